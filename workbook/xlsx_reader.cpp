#include "xlsx_reader.h"

namespace acctsort::workbook {

void ReadXlsx(FileBytes, SheetData& sheet, const ReadProgress&) {
  throw WorkbookError(sheet.File(), "xlsx reading is not available yet");
}

}  // namespace acctsort::workbook
