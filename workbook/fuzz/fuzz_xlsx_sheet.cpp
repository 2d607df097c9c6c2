// The worksheet and shared-string XML of a well-formed package: input is
// SHEET-XML '\x01' SHARED-STRINGS-XML '\x01' STYLES-XML (later parts optional). The sheet is
// read with and without the scanner's shortcuts for plain elements: cells and errors must be
// the same.
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "fuzz_input.h"
#include "fuzz_package.h"
#include "sheet_data.h"
#include "xlsx_reader.h"
#include "xml_scanner.h"

namespace {

std::string Package(const std::vector<std::string_view>& parts) {
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
      "</Relationships>";
  const std::string workbook =
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"a\" r:id=\"s\"/></sheets></workbook>";
  const std::string workbook_rels =
      "<Relationships><Relationship Id=\"s\" Type=\"x/worksheet\" Target=\"sheet.xml\"/>"
      "<Relationship Id=\"t\" Type=\"x/sharedStrings\" Target=\"strings.xml\"/>"
      "<Relationship Id=\"u\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
  return acctsort::workbook::StoredZip(
      {{"_rels/.rels", rels},
       {"xl/workbook.xml", workbook},
       {"xl/_rels/workbook.xml.rels", workbook_rels},
       {"xl/sheet.xml", parts[0]},
       {"xl/strings.xml", parts.size() > 1 ? parts[1] : "<sst/>"},
       {"xl/styles.xml", parts.size() > 2 ? parts[2] : "<styleSheet/>"}});
}

// Everything the reader yields: the used range and every cell, or the error.
std::string Read(const std::string& package, bool shortcuts) {
  using namespace acctsort::workbook;
  XmlScanner::AllowShortcuts(shortcuts);
  FileBytes bytes =
      FuzzInputBytes(reinterpret_cast<const uint8_t*>(package.data()), package.size());
  SheetData sheet("fuzz.xlsx", kMaxSheetRows);
  const fuzz::HeapBudget budget;
  try {
    ReadXlsx(std::move(bytes), sheet, {});
  } catch (const WorkbookError& e) {
    budget.Check(sheet.HeapBytes());
    return std::string("error: ") + e.what();
  }
  budget.Check(sheet.HeapBytes());
  std::string out =
      std::to_string(sheet.UsedRangeRows()) + "x" + std::to_string(sheet.UsedRangeColumns()) + "\n";
  const int32_t columns = sheet.UsedRangeColumns();
  for (int32_t r = 1; r <= sheet.UsedRangeRows(); ++r) {
    const acctsort::CellRow row = sheet.TakeRow(r, columns, 1);
    for (uint32_t c = 1; c < row.Size(); ++c) {
      out += row.Cell(c);
      out += '\x01';
    }
    out += '\n';
  }
  for (const std::string& note : sheet.Notes()) out += note + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = Package(acctsort::workbook::SplitFuzzParts(
      std::string_view(reinterpret_cast<const char*>(data), size), "\x01", 3));
  if (Read(package, true) != Read(package, false)) __builtin_trap();
  return 0;
}
