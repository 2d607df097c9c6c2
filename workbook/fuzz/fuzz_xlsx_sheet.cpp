// The worksheet and shared-string XML of a well-formed package: input is
// SHEET-XML '\x01' SHARED-STRINGS-XML '\x01' STYLES-XML (later parts optional).
#include <zip.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sheet_data.h"
#include "xlsx_reader.h"

namespace {

std::string Package(const std::vector<std::string_view>& parts) {
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
      "</Relationships>";
  const std::string workbook =
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"a\" r:id=\"s\"/></sheets></workbook>";
  const std::string workbookRels =
      "<Relationships><Relationship Id=\"s\" Type=\"x/worksheet\" Target=\"sheet.xml\"/>"
      "<Relationship Id=\"t\" Type=\"x/sharedStrings\" Target=\"strings.xml\"/>"
      "<Relationship Id=\"u\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  auto add = [&](const char* name, std::string_view text) {
    zip_source_t* s = zip_source_buffer(archive, text.data(), text.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name, s, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  };
  add("_rels/.rels", rels);
  add("xl/workbook.xml", workbook);
  add("xl/_rels/workbook.xml.rels", workbookRels);
  add("xl/sheet.xml", parts[0]);
  add("xl/strings.xml", parts.size() > 1 ? parts[1] : "<sst/>");
  add("xl/styles.xml", parts.size() > 2 ? parts[2] : "<styleSheet/>");
  zip_close(archive);
  std::string bytes;
  zip_source_open(out);
  char buf[65536];
  zip_int64_t n;
  while ((n = zip_source_read(out, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t cut; parts.size() < 2 && (cut = input.find('\x01')) != input.npos;) {
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  parts.push_back(input);
  const std::string package = Package(parts);
  FileBytes bytes;
  bytes.data = std::make_unique<char[]>(package.size() + 1);
  std::memcpy(bytes.data.get(), package.data(), package.size());
  bytes.size = package.size();
  SheetData sheet("fuzz.xlsx", kMaxSheetRows);
  try {
    ReadXlsx(std::move(bytes), sheet, {});
    (void)sheet.CellView(sheet.UsedRangeRows(), sheet.UsedRangeColumns());
  } catch (const WorkbookError&) {
  }
  return 0;
}
