#pragma once

#include <string>

#include "sheet_data.h"

namespace acctsort::workbook {

// Reads the first worksheet of a BIFF (.xls) workbook at `path` into `sheet`.
void ReadXls(const std::string& path, SheetData& sheet);

}  // namespace acctsort::workbook
