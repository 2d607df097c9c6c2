// The worksheet and shared-string XML of a well-formed package: input is
// SHEET-XML '\x01' SHARED-STRINGS-XML '\x01' STYLES-XML (later parts optional).
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_package.h"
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
  return acctsort::workbook::StoredZip(
      {{"_rels/.rels", rels},
       {"xl/workbook.xml", workbook},
       {"xl/_rels/workbook.xml.rels", workbookRels},
       {"xl/sheet.xml", parts[0]},
       {"xl/strings.xml", parts.size() > 1 ? parts[1] : "<sst/>"},
       {"xl/styles.xml", parts.size() > 2 ? parts[2] : "<styleSheet/>"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  const std::string package = Package(
      SplitFuzzParts(std::string_view(reinterpret_cast<const char*>(data), size), "\x01", 3));
  FileBytes bytes =
      FuzzInputBytes(reinterpret_cast<const uint8_t*>(package.data()), package.size());
  SheetData sheet("fuzz.xlsx", kMaxSheetRows);
  try {
    ReadXlsx(std::move(bytes), sheet, {});
    (void)sheet.CellView(sheet.UsedRangeRows(), sheet.UsedRangeColumns());
  } catch (const WorkbookError&) {
  }
  return 0;
}
