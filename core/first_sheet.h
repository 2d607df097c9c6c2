// The first worksheet of one file as the import and the merge read it, and the observer both
// commands report to.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cell_table.h"
#include "file_outcome.h"
#include "workbook.h"

namespace acctsort::core {

// Calls come on the thread that runs the command only.
class FileObserver {
 public:
  virtual ~FileObserver() = default;
  // File k (from 1) is next; `name` is its file-name part.
  virtual void FileStarting(int32_t /*k*/, std::string_view /*name*/) {}
  virtual void FileDone(int32_t /*k*/, const FileOutcome& /*outcome*/) {}
  // Every ~50 ms while waiting for a reader, and between steps.
  virtual void Pump() {}
  // The import: rows placed so far, out of the rows of all files read so far. The merge: lines
  // written of the current workbook, out of its rows.
  virtual void Progress(int64_t /*done*/, int64_t /*total*/) {}
};

using ApplicationFactory = std::function<std::unique_ptr<workbook::Application>()>;

struct SheetReading {
  // Creates the reader of the file; empty = workbook::CreateApplication().
  ApplicationFactory create_application;
  int32_t column_cap = kMaxDataColumns;  // cells taken of each row, from column 1
  int32_t row_cap = INT32_MAX;           // rows taken at most, from row 1
  bool row_below = false;                // the row below the used range is taken too
  bool close_may_fail = false;           // a failing close leaves the file read
};

struct FirstSheet {
  std::string reason;              // why the file could not be read; empty when it was
  std::vector<std::string> notes;  // the reader's, then the columns left out
  int32_t used_rows = 0;
  int32_t used_columns = 0;
  int32_t columns = 0;        // cells taken of each row: the used columns, at most the cap
  std::vector<CellRow> rows;  // from row 1; cell k is column k, cell 0 stays empty
  bool Ok() const { return reason.empty(); }
};

// Opens `path` (without surrounding blanks) through an application of its own, takes the
// rows of its first worksheet, closes it, and calls `then` on what was read. Any failure on the
// way (of an operation, of `then`, for want of memory) leaves only its reason.
FirstSheet ReadFirstSheet(const std::string& path, const SheetReading& how,
                          const std::function<void(FirstSheet&)>& then = {});

}  // namespace acctsort::core
