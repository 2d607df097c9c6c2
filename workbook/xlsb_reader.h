#pragma once

#include <string>

#include "file_access.h"
#include "sheet_data.h"
#include "workbook.h"
#include "zip_archive.h"

namespace acctsort::workbook {

// Reads the first worksheet of a binary workbook (.xlsb) into `sheet`; `zip` is the package
// over `bytes`, `workbook_part` its office document (xl/workbook.bin).
void ReadXlsb(const FileBytes& bytes, const ZipArchive& zip, const std::string& workbook_part,
              SheetData& sheet, const ReadProgress& progress);

}  // namespace acctsort::workbook
