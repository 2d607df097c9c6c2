// The parts of an Office Open XML workbook around the cells: package and workbook
// relationships, the workbook part (sheet order, date system) and the styles part (which
// cell formats show dates).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_access.h"
#include "parallel.h"
#include "shared_strings.h"
#include "value_text.h"
#include "zip_archive.h"

namespace acctsort::workbook {

struct WorkbookParts {
  std::string worksheet;       // part name of the first worksheet
  std::string shared_strings;  // empty when the workbook has none
  std::string styles;          // empty when the workbook has none
  bool date1904 = false;
  // For the formula engine: every worksheet by name, the defined names, and whether the
  // workbook asks for its formulas to be calculated on opening.
  struct Sheet {
    std::string name, part;
  };
  std::vector<Sheet> sheets;
  std::string first_sheet_name;
  struct Name {
    std::string name, formula;
    std::string sheet;  // the sheet it belongs to; empty for the workbook's
  };
  std::vector<Name> names;
  bool full_calc_on_load = false;
};

// Resolves `target` against the folder of part `source` ("" = package root). Returns empty
// for a target that leaves the package.
std::string ResolveTarget(const std::string& source, const std::string& target);

// The part the package's relationships name as the office document (the workbook part).
std::string FindDocumentPart(const ZipArchive& zip, const std::string& file);

WorkbookParts FindWorkbookParts(const ZipArchive& zip, const std::string& file);

// The parts around workbook part `workbook_part` whose sheets' relationship ids are `sheet_ids`,
// in sheet order: the first of them that is a worksheet, the shared strings and the styles.
WorkbookParts PartsOfWorkbook(const ZipArchive& zip, const std::string& file,
                              const std::string& workbook_part,
                              const std::vector<std::string>& sheet_ids, bool date1904);

// The date kind of every cell format (index = the cell's s attribute).
std::vector<DateKind> ReadCellFormats(const ZipArchive& zip, const std::string& file,
                                      const std::string& part);

// Parses the shared-string part `part` on a thread of its own while the sheet is read, or
// finishes the table at once when there is no such part. Not a task of the pool: the sheet's
// pieces on the pool wait for its strings, so it must not queue behind them. The destructor
// stops the parse and waits for it, also when the sheet's read throws.
class SharedStringsThread {
 public:
  using Parser = void (*)(const FileBytes& bytes, const std::string& file, const std::string& part,
                          SharedStrings& strings);
  SharedStringsThread(const ZipArchive& zip, const FileBytes& bytes, const std::string& file,
                      const std::string& part, SharedStrings& strings, Parser parse);
  ~SharedStringsThread();
  SharedStringsThread(const SharedStringsThread&) = delete;
  SharedStringsThread& operator=(const SharedStringsThread&) = delete;

 private:
  SharedStrings& strings_;
  std::optional<threads::OwnThread> thread_;
};

}  // namespace acctsort::workbook
