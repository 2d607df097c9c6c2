#pragma once

#include <string>
#include <vector>

#include "formula/sheet_cells.h"
#include "shared_strings.h"
#include "sheet_data.h"
#include "value_text.h"
#include "workbook.h"
#include "zip_archive.h"

namespace acctsort::workbook {

// Reads worksheet part `part` into `sheet` (without Finish). `strings` may still be filling
// on another thread; `formats` gives the date kind of every cell style. With `formulas`, it
// notes whether a formula has no stored value; with `typed` as well, it also collects every
// formula and the cells whose text does not tell their type, for the formula engine.
void ReadWorksheet(const ZipArchive& zip, const std::string& file, const std::string& part,
                   SharedStrings& strings, const std::vector<DateKind>& formats, bool date1904,
                   SheetData& sheet, const ReadProgress& progress,
                   formula::SheetCells* formulas = nullptr, bool typed = false);

}  // namespace acctsort::workbook
