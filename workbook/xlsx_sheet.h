#pragma once

#include <string>
#include <vector>

#include "shared_strings.h"
#include "sheet_data.h"
#include "value_text.h"
#include "workbook.h"
#include "zip_archive.h"

namespace acctsort::workbook {

// Reads worksheet part `part` into `sheet` (without Finish). `strings` may still be filling
// on another thread; `formats` gives the date kind of every cell style.
void ReadWorksheet(const ZipArchive& zip, const std::string& file, const std::string& part,
                   SharedStrings& strings, const std::vector<DateKind>& formats, bool date1904,
                   SheetData& sheet, const ReadProgress& progress);

}  // namespace acctsort::workbook
