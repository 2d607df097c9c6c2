#pragma once

#include <string_view>

#include "file_access.h"
#include "sheet_data.h"

namespace acctsort::workbook {

// Whether `bytes` start like a bare BIFF stream (a BOF record), as BIFF2-BIFF4 files do.
bool LooksLikeBiffStream(std::string_view bytes);

// Reads the first worksheet of a BIFF (.xls) workbook, a compound file or a bare BIFF stream,
// into `sheet` and finishes it.
void ReadXls(FileBytes bytes, SheetData& sheet);

}  // namespace acctsort::workbook
