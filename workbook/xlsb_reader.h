#pragma once

#include <string>

#include "sheet_data.h"
#include "workbook.h"
#include "zip_archive.h"

namespace acctsort::workbook {

// Reads the first worksheet of a binary workbook (.xlsb) into `sheet`; `workbookPart` is the
// package's office document (xl/workbook.bin).
void ReadXlsb(const ZipArchive& zip, const std::string& workbookPart, SheetData& sheet,
              const ReadProgress& progress);

}  // namespace acctsort::workbook
