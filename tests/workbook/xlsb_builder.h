// Builds small .xlsb packages record by record, for what SheetJS does not write (the 1904
// flag, formula results, rich strings) and for damaged input.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "package_builder.h"

namespace acctsort::workbook::testing {

// One record: type and size as 7-bit groups, then the payload.
inline std::string Record(uint32_t type, const std::string& payload = "") {
  std::string out;
  do {
    out.push_back(static_cast<char>((type & 0x7F) | (type > 0x7F ? 0x80 : 0)));
    type >>= 7;
  } while (type);
  uint32_t size = static_cast<uint32_t>(payload.size());
  do {
    out.push_back(static_cast<char>((size & 0x7F) | (size > 0x7F ? 0x80 : 0)));
    size >>= 7;
  } while (size);
  return out + payload;
}

inline std::string U8(uint8_t v) {
  return std::string(1, static_cast<char>(v));
}
inline std::string U16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string U32(uint32_t v) {
  return U16(static_cast<uint16_t>(v & 0xFFFF)) + U16(static_cast<uint16_t>(v >> 16));
}
inline std::string F64(double v) {
  std::string out(8, '\0');
  std::memcpy(out.data(), &v, 8);
  return out;
}
// XLWideString of ASCII text.
inline std::string Wide(const std::string& ascii) {
  std::string out = U32(static_cast<uint32_t>(ascii.size()));
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

// A cell record's start: column (from 0) and cell format.
inline std::string CellHead(uint32_t column, uint32_t style = 0) {
  return U32(column) + U32(style);
}
inline std::string RowHeader(uint32_t row) {
  return Record(0, U32(row) + U32(0) + U16(300) + U16(0) + U8(0) + U32(0));
}
inline std::string SheetBin(const std::string& rowsAndCells) {
  return Record(129) + Record(145) + rowsAndCells + Record(146) + Record(130);
}

// Sheet records in order: name and relationship type ("worksheet", "chartsheet", ...).
struct BinSheet {
  std::string type = "worksheet";
  std::string bin;  // the part's bytes
  uint32_t state = 0;
};

// A binary workbook with the given sheets (xl/worksheets/sheetN.bin), the last one active,
// and shared strings and styles when given.
inline Parts BinaryWorkbook(const std::vector<BinSheet>& sheets, const std::string& sst = "",
                            const std::string& styles = "", bool date1904 = false) {
  Parts p;
  p["[Content_Types].xml"] =
      "<?xml version=\"1.0\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  p["_rels/.rels"] = Rels(Rel("rId1", "officeDocument", "xl/workbook.bin"));
  std::string bundles, rels;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    bundles += Record(156, U32(sheets[i].state) + U32(static_cast<uint32_t>(i + 1)) +
                               Wide("rId" + n) + Wide("S" + n));
    const std::string folder = sheets[i].type == "worksheet" ? "worksheets" : "chartsheets";
    rels += Rel("rId" + n, sheets[i].type, folder + "/sheet" + n + ".bin");
    p["xl/" + folder + "/sheet" + n + ".bin"] = sheets[i].bin;
  }
  // BrtBookView: the last sheet is the active one.
  const uint32_t active = sheets.empty() ? 0 : static_cast<uint32_t>(sheets.size() - 1);
  const std::string view =
      Record(135) +
      Record(158, std::string(16, '\0') + U32(500) + U32(0) + U32(active) + U8(0x78)) + Record(136);
  p["xl/workbook.bin"] = Record(131) + Record(153, U32(date1904 ? 1 : 0) + U32(0) + Wide("")) +
                         view + Record(143) + bundles + Record(144) + Record(132);
  if (!sst.empty()) {
    rels += Rel("rIdS", "sharedStrings", "sharedStrings.bin");
    p["xl/sharedStrings.bin"] = Record(159, U32(0) + U32(0)) + sst + Record(160);
  }
  if (!styles.empty()) {
    rels += Rel("rIdT", "styles", "styles.bin");
    p["xl/styles.bin"] = Record(278) + styles + Record(279);
  }
  p["xl/_rels/workbook.bin.rels"] = Rels(rels);
  return p;
}

inline std::string SstItem(const std::string& ascii) {
  return Record(19, U8(0) + Wide(ascii));
}

}  // namespace acctsort::workbook::testing
