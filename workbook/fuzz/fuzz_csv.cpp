// Raw bytes as a .csv file: encodings, delimiter choice, quoting, line ends.
#include "csv_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  FileBytes bytes = FuzzInputBytes(data, size);
  SheetData sheet("fuzz.csv", kMaxCsvRows);
  try {
    ReadCsv(std::move(bytes), sheet, {});
    const int32_t rows = sheet.UsedRangeRows(), cols = sheet.UsedRangeColumns();
    size_t total = 0;
    for (int32_t r = 1; r <= rows; ++r)
      for (int32_t c = 1; c <= cols; ++c) total += sheet.CellView(r, c).size();
    if (total > size * 3 + 16) __builtin_trap();  // Windows-1252 grows a byte to three at most
  } catch (const WorkbookError&) {
  }
  return 0;
}
