// Where the reader hands a worksheet to the formula engine: the file leaves some formula
// values to the application (none stored, or a request to calculate them all on opening).
#pragma once

#include <string>
#include <vector>

#include "formula/sheet_cells.h"
#include "shared_strings.h"
#include "sheet_data.h"
#include "value_text.h"
#include "xlsx_package.h"
#include "zip_archive.h"

namespace acctsort::workbook {

// True when the first 256 KiB of worksheet part `part` hold a formula. A workbook asking
// for calculation on opening is read with its cells collected for the engine only then:
// most such files (every one some writers make) have no formula at all.
bool FormulasEarly(const ZipArchive& zip, const std::string& part);

// True when the sheet read with `formulas` collected has formulas to calculate.
bool NeedsCalculation(const WorkbookParts& parts, const formula::SheetCells& formulas);

// Calculates what the formulas of the first worksheet give and writes it into `sheet`
// (before Finish); formulas it cannot calculate keep what the file holds, and `sheet` gets a
// note. `cells`: the worksheet's typed cells when the first read collected them (`typed`),
// else they are read again. Other sheets are read when a formula refers to them.
void CalculateFormulas(const ZipArchive& zip, const std::string& file, const WorkbookParts& parts,
                       SharedStrings& strings, const std::vector<DateKind>& formats,
                       formula::SheetCells cells, bool typed, SheetData& sheet);

}  // namespace acctsort::workbook
