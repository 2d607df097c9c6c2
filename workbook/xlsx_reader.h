#pragma once

#include "file_access.h"
#include "sheet_data.h"
#include "workbook.h"

namespace acctsort::workbook {

// Reads the first worksheet of an Office Open XML workbook (.xlsx, .xlsm) into `sheet`, or of
// a binary one (.xlsb) when the package's workbook part is a .bin part.
void ReadXlsx(FileBytes bytes, SheetData& sheet, const ReadProgress& progress);

}  // namespace acctsort::workbook
