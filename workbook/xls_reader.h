#pragma once

#include <string>

#include "file_access.h"
#include "sheet_data.h"

namespace acctsort::workbook {

// Reads the first worksheet of a BIFF (.xls) workbook at `path`, whose bytes are `bytes`,
// into `sheet`.
void ReadXls(const std::string& path, FileBytes bytes, SheetData& sheet);

}  // namespace acctsort::workbook
