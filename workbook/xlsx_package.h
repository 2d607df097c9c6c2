// The parts of an Office Open XML workbook around the cells: package and workbook
// relationships, the workbook part (sheet order, date system) and the styles part (which
// cell formats show dates).
#pragma once

#include <string>
#include <vector>

#include "value_text.h"
#include "zip_archive.h"

namespace acctsort::workbook {

struct WorkbookParts {
  std::string worksheet;      // part name of the first worksheet
  std::string sharedStrings;  // empty when the workbook has none
  std::string styles;         // empty when the workbook has none
  bool date1904 = false;
};

// Resolves `target` against the folder of part `source` ("" = package root). Returns empty
// for a target that leaves the package.
std::string ResolveTarget(const std::string& source, const std::string& target);

WorkbookParts FindWorkbookParts(const ZipArchive& zip, const std::string& file);

// The date kind of every cell format (index = the cell's s attribute).
std::vector<DateKind> ReadCellFormats(const ZipArchive& zip, const std::string& file,
                                      const std::string& part);

}  // namespace acctsort::workbook
