// Raw bytes as an .xls file: the compound file, the BIFF records, the values and their text.
#include "budget.h"
#include "fuzz_input.h"
#include "sheet_data.h"
#include "xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  SheetData sheet("fuzz.xls", kMaxSheetRows);
  const fuzz::HeapBudget budget;
  try {
    ReadXls(FuzzInputBytes(data, size), sheet);
    (void)sheet.CellView(sheet.UsedRangeRows(), sheet.UsedRangeColumns());
  } catch (const WorkbookError&) {
  }
  budget.Check(sheet.HeapBytes());
  return 0;
}
