// The parts of a binary workbook, separated by "|PART|" in the fuzzer's bytes (workbook.bin,
// sheet1.bin, sharedStrings.bin, styles.bin), packed into an uncompressed zip package so that
// mutations reach the records rather than the deflate stream.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "fuzz_input.h"
#include "fuzz_package.h"
#include "sheet_data.h"
#include "xlsx_reader.h"

namespace {

constexpr std::string_view kSeparator = "|PART|";

// Matched to the parts by position, so the order decides which bytes become which file. The paths
// have to agree with the targets in the relationships below.
const char* const kPartNames[] = {"xl/workbook.bin", "xl/worksheets/sheet1.bin",
                                  "xl/sharedStrings.bin", "xl/styles.bin"};

constexpr std::string_view kPackageRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
    "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.bin\"/>"
    "</Relationships>";

// These targets are relative to xl/, the folder of the workbook part.
constexpr std::string_view kWorkbookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/sharedStrings\" Target=\"sharedStrings.bin\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.bin\"/></Relationships>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  // With no limit on the parts, a fifth and later ones are split off and then dropped, rather than
  // left on the end of the styles.
  const std::vector<std::string_view> parts = SplitFuzzParts(
      std::string_view(reinterpret_cast<const char*>(data), size), kSeparator, SIZE_MAX);
  std::vector<std::pair<const char*, std::string_view>> files = {
      {"_rels/.rels", kPackageRels}, {"xl/_rels/workbook.bin.rels", kWorkbookRels}};
  // Parts the input lacks get no entry, though the relationships still name them. "a|PART||PART|c"
  // gives a workbook "a", an empty sheet and shared strings "c", but no styles.
  for (size_t k = 0; k < parts.size() && k < std::size(kPartNames); ++k)
    files.emplace_back(kPartNames[k], parts[k]);
  const std::string zip = StoredZip(files);
  if (zip.empty()) return 0;
  FileBytes bytes = FuzzInputBytes(reinterpret_cast<const uint8_t*>(zip.data()), zip.size());
  SheetData sheet("fuzz.xlsb", kMaxSheetRows);
  // The input's length picks the cap, so both settings are exercised without spending a byte of
  // input: 17 bytes give 50, 18 give 0.
  sheet.SetColumnCap(size % 2 ? 50 : 0);
  // Built after the package and its copy, so that their memory is part of the starting level and
  // not charged to the reader.
  const fuzz::HeapBudget budget;
  try {
    ReadXlsx(std::move(bytes), sheet, {});
    (void)sheet.CellView(sheet.UsedRangeRows(), sheet.UsedRangeColumns());
  } catch (const WorkbookError&) {
  }
  // Also reached after a WorkbookError, so a refused file is held to the same memory limit.
  budget.Check(sheet.HeapBytes());
  return 0;
}
