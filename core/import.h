// The import without the window: every file is read completely (on worker threads, each with
// its own reader) and its rows are placed into a new table strictly in the order given:
//  - file k (k counts the files read so far, from 1) with p data rows before it, used range
//    U rows x V columns, R = U + 1 and C = min(V, 50): the table gets R + p + k + 2 rows;
//    sheet row Y goes to table row Y + p + k, sheet column X to table column X; row 1 of
//    every file but the first is skipped; the file adds R - 2 data rows;
//  - the table has as many data columns as the widest file read (at most 50), so a narrower
//    later file loses nothing of the earlier ones;
//  - a file that fails anywhere (open, sheet, a cell, no columns, any exception) places
//    nothing and its outcome says why; the table is the one the readable files alone give;
//  - the data columns are numbered in row 1 and every cell is cleaned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cell_table.h"
#include "file_outcome.h"
#include "first_sheet.h"

namespace acctsort::core {

struct ImportOptions {
  // Readers working at once; 0 = as many as the thread budget allows, at most one per file.
  unsigned threads = 0;
  // Creates the reader of one file; empty = workbook::CreateApplication().
  ApplicationFactory create_application;
  // Number the columns and clean the cells. Off only for tests of the bare placement.
  bool number_and_clean = true;
};

struct ImportedTable {
  CellTable table;
  std::vector<FileOutcome> files;  // one per path, in the order given
  int32_t data_columns = 0;        // columns numbered in row 1 (-1 when nothing was read)
  int32_t data_rows = 0;           // data rows of all files read
  int32_t files_read = 0;
  bool AllOk() const { return files_read == static_cast<int32_t>(files.size()); }
};

ImportedTable ImportFiles(std::span<const std::string> paths, FileObserver& observer,
                          const ImportOptions& options = {});

// Column numbering: data columns = ColCount - 1, at most 50; row 1 gets "1".."N". Returns N.
int32_t NumberColumns(CellTable& table);

// Frees the rows on a worker thread (two million take most of a second) and hands the memory
// back to the system, calling `pump` about every 50 ms on this thread; small sets are freed
// here at once.
void FreeRows(std::vector<CellRow> rows, const std::function<void()>& pump = {});

}  // namespace acctsort::core
