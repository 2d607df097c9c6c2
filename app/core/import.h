// Impl./Concatenate without the window: every selected file is read completely (on worker
// threads, each with its own reader) and placed into the grid strictly in selection order on
// the calling thread:
//  - file k (k counts the files read so far, from 1) with np = startposgrid1, used range
//    U rows x V columns, R = U + 1 and C = min(V, 50): the grid gets R + np + k + 2 rows;
//    sheet row Y goes to grid row Y + np + k, sheet column X to grid column X; row 1 of every
//    file but the first is skipped; then F = R - 2 and startposgrid1 += F;
//  - the grid has as many data columns as the widest file read (at most 50), so a narrower
//    later file loses nothing of the earlier ones;
//  - a file that fails anywhere (open, sheet, a cell, no columns) places nothing and is
//    marked "> access error"; the table is the one the readable files alone give;
//  - every import starts afresh: grid emptied, startposgrid1 = 0, every state "all data
//    added correctly".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid_access.h"
#include "workbook.h"

namespace acctsort::core {

inline constexpr std::string_view kStateOk = "> all data added correctly";
inline constexpr std::string_view kStateError = "> access error";
// Data columns of the grid and of a merged workbook.
inline constexpr int32_t kMaxDataColumns = 50;

// The file-name part of a path ('/' and '\' both separate folders).
std::string FileNamePart(std::string_view path);
// What LabelDatnam shows for a file name: its last 50 bytes.
std::string_view LabelName(std::string_view name);
// The path without leading and trailing blanks and control characters.
std::string_view TrimPath(std::string_view path);

// Calls come on the thread that runs ImportFiles only.
class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // File k (1-based selection index) is next to be placed; `name` is its file-name part.
  virtual void FileStarting(int32_t /*k*/, std::string_view /*name*/) {}
  // File k is done. ok: F = added rows, C = the new startposgrid1 (the "F:" and "C:" labels);
  // not ok: F and C are unchanged values to be ignored and `reason` says why. When ok,
  // `reason` is what the reader left out, if anything.
  virtual void FileDone(int32_t /*k*/, bool /*ok*/, int32_t /*F*/, int32_t /*C*/,
                        std::string_view /*reason*/) {}
  // Every ~50 ms while waiting for a reader, and between placement steps.
  virtual void Pump() {}
  // Rows placed so far out of the rows of all files read so far.
  virtual void RowsPlaced(int64_t /*done*/, int64_t /*total*/) {}
};

using ApplicationFactory = std::function<std::unique_ptr<workbook::Application>()>;

struct ImportOptions {
  // Reader threads; 0 = one per core, at most one per file.
  unsigned threads = 0;
  // Creates the reader of one file; empty = workbook::CreateApplication().
  ApplicationFactory create_application;
  // Run the column numbering and the cleaning (steps 6 and 9 of the command) before
  // returning. Off only for tests of the bare placement.
  bool number_and_clean = true;
};

struct FileResult {
  bool ok = true;
  std::string state{kStateOk};  // kStateOk or kStateError
  std::string reason;           // why it failed, or what was left out of a file read
  int32_t added = 0;            // F
  int32_t startpos = 0;         // startposgrid1 after the file (C), when ok
};

struct ImportResult {
  std::vector<FileResult> files;  // one per path, in selection order
  int32_t spalten1 = 0;           // data columns numbered in row 1 (-1 when nothing was read)
  int32_t zeilen1 = 0;            // row figure: startposgrid1 at the end
  int32_t startposgrid1 = 0;
  int32_t files_read = 0;
  bool AllOk() const { return files_read == static_cast<int32_t>(files.size()); }
};

// Runs steps 1, 5, 6, 8 and 9 of Impl./Concatenate on `grid`: empties it, reads and places
// every file, numbers the columns (sgnum) and cleans the table (the same result as KorrSG with
// spalten1, zeilen1 and the number of files; the cleaning is done as rows are placed). The
// caller rebuilds its tree from the file states afterwards (step 7).
ImportResult ImportFiles(std::span<const std::string> paths, GridAccess& grid,
                         ImportObserver& observer, const ImportOptions& options = {});

// Removes every row and column of the grid through its count setters. A large table's rows
// are freed on a worker thread meanwhile (two million take most of a second), with `pump`
// called about every 50 ms on this thread.
void EmptyGrid(GridAccess& grid, const std::function<void()>& pump = {});

// Column numbering: spalten1 := ColCount - 1, at most 50; row 1 gets "1".."spalten1".
// Returns spalten1.
int32_t sgnum(GridAccess& grid);

}  // namespace acctsort::core
