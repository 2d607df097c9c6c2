// Raw bytes as an .xlsx file: the zip layer, the package parts and the cells.
#include "budget.h"
#include "fuzz_input.h"
#include "sheet_data.h"
#include "xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  FileBytes bytes = FuzzInputBytes(data, size);
  SheetData sheet("fuzz.xlsx", kMaxSheetRows);
  const fuzz::HeapBudget budget;
  try {
    ReadXlsx(std::move(bytes), sheet, {});
    (void)sheet.CellView(sheet.UsedRangeRows(), sheet.UsedRangeColumns());
  } catch (const WorkbookError&) {
  }
  budget.Check(sheet.HeapBytes());
  return 0;
}
