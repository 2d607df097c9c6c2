#include "import.h"

#include <algorithm>
#include <new>

#include "cleaning.h"
#include "parallel.h"

namespace acctsort::core {
namespace {

// Sheet rows 1..R, R = U + 1 (the row below the used range, as the reader visits it), as
// table rows: column 0 empty, then C cells.
FirstSheet ReadOne(const std::string& path, const ApplicationFactory& factory, bool clean,
                   unsigned threads) {
  SheetReading how;
  how.create_application = factory;
  how.row_below = true;
  return ReadFirstSheet(path, how, [&](FirstSheet& sheet) {
    if (sheet.used_columns <= 0) throw std::runtime_error("the used range has no columns");
    if (sheet.used_rows < 1) throw std::runtime_error("the used range has no rows");
    if (!clean) return;
    // Rows 1..U are cleaned here, since every one of them ends up inside the cleaning bound;
    // the row below the used range is left as read and cleaned after placement, where the
    // bound decides. Cleaning allocates nothing, so every core given may take part.
    const size_t used = sheet.rows.size() - 1;
    threads::ParallelFor(used, threads::WorkerCount(threads, used / 8192),
                         [&](size_t begin, size_t end) {
                           CleanRows(std::span(sheet.rows).subspan(begin, end - begin), 1);
                         });
  });
}

// The heading cells of a row, trailing empty ones left out, for comparing headings.
std::vector<std::string_view> HeadingCells(const CellRow& row) {
  std::vector<std::string_view> cells;
  for (uint32_t c = 1; c < row.Size(); ++c) cells.push_back(row.Cell(c));
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  return cells;
}

}  // namespace

void FreeRows(std::vector<CellRow> rows, const std::function<void()>& pump) {
  if (rows.size() < 65536) return;  // freed here, at once
  threads::RunPumping(
      [&rows] {
        std::vector<CellRow>().swap(rows);
        threads::GiveBackFreedMemory();
      },
      pump);
}

int32_t NumberColumns(CellTable& table) {
  const int32_t columns = std::min(table.ColCount() - 1, kMaxDataColumns);
  for (int32_t x = 1; x <= columns; ++x) table.SetCell(x, 1, std::to_string(x));
  return columns;
}

ImportedTable ImportFiles(std::span<const std::string> paths, FileObserver& observer,
                          const ImportOptions& options) {
  ImportedTable result;
  result.files.resize(paths.size());
  const bool clean = options.number_and_clean;
  const unsigned threads = threads::WorkerCount(options.threads, paths.size());
  // The readers' own parts share the one pool with them.
  const unsigned inner = threads::ThreadBudget();
  threads::ReadAhead<FirstSheet> reader(paths.size(), threads, [&](size_t i) {
    return ReadOne(paths[i], options.create_application, clean, inner);
  });
  const std::function<void()> pump = [&observer] { observer.Pump(); };

  CellTable& table = result.table;
  int32_t startpos = 0;      // data rows placed so far (the window's startposgrid1)
  int32_t files_placed = 0;  // k: the files placed so far, this one included once placed
  int64_t rows_total = 0, rows_placed = 0;
  std::vector<int32_t> rows_below;  // table rows of the rows read from below a used range
  std::vector<std::string> first_heading;
  for (size_t i = 0; i < paths.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i) + 1;
    observer.Pump();
    observer.FileStarting(index, FileNamePart(paths[i]));
    observer.Pump();
    FirstSheet file = reader.Take(i, pump);
    FileOutcome& outcome = result.files[i];
    outcome.rows_so_far = startpos;
    // R: the sheet's used rows and the one below; p: the data rows of the files before.
    const int32_t sheet_rows = static_cast<int32_t>(file.rows.size());
    const int32_t rows_before = startpos;
    if (file.Ok() && int64_t{sheet_rows} + rows_before + files_placed + 3 > INT32_MAX)
      file.reason = "the table would have more rows than a grid can hold";
    if (!file.Ok()) {
      outcome.ok = false;
      outcome.reason = std::move(file.reason);
      observer.FileDone(index, outcome);
      continue;
    }
    outcome.notes = std::move(file.notes);
    // Headings compare after cleaning, so only differences that reach the table count.
    const std::vector<std::string_view> heading = HeadingCells(file.rows[0]);
    if (files_placed == 0) {
      first_heading.assign(heading.begin(), heading.end());
    } else if (!std::equal(heading.begin(), heading.end(), first_heading.begin(),
                           first_heading.end())) {
      outcome.notes.emplace_back(kHeadingDiffersNote);
    }
    ++files_placed;
    rows_total += sheet_rows;
    // Sheet row Y goes to table row Y + p + k: after row 1, which numbers the columns, come the
    // data rows of the files before, each followed by the row below its used range. The table
    // keeps one row after this file's last.
    const int32_t offset = rows_before + files_placed;
    table.SetRowCount(sheet_rows + offset + 2);
    if (table.ColCount() < file.columns + 1) table.SetColCount(file.columns + 1);
    // Placed in steps side by side (each row is a miss in the cache), progress between steps.
    constexpr int32_t kStep = 262144;
    // Row 1 of every file but the first is its heading, left out.
    for (int32_t from = files_placed == 1 ? 1 : 2; from <= sheet_rows; from += kStep) {
      const int32_t to = std::min(sheet_rows, from + kStep - 1);
      const size_t count = static_cast<size_t>(to - from + 1);
      threads::ParallelFor(count, threads::WorkerCount(0, count / 8192), [&](size_t b, size_t e) {
        for (size_t j = b; j < e; ++j) {
          const int32_t y = from + static_cast<int32_t>(j);
          table.SetRow(y + offset, std::move(file.rows[static_cast<size_t>(y - 1)]));
        }
      });
      rows_placed += static_cast<int64_t>(count);
      if (to < sheet_rows) observer.Progress(rows_placed, rows_total);
    }
    rows_below.push_back(sheet_rows + offset);
    file.rows = {};
    // The data rows: R less the heading and the row below the used range.
    const int32_t added = sheet_rows - 2;
    startpos = rows_before + added;
    outcome.rows_added = added;
    outcome.rows_so_far = startpos;
    observer.Progress(rows_placed, rows_total);
    observer.FileDone(index, outcome);
  }
  result.files_read = files_placed;
  result.data_rows = startpos;
  if (!options.number_and_clean) return result;

  observer.Pump();
  result.data_columns = NumberColumns(table);
  // Rows 1..U of every file were cleaned as they were read; what is left inside the cleaning
  // bound are the rows read from below the used ranges (normally empty).
  const int64_t bound = int64_t{static_cast<int32_t>(paths.size())} + result.data_rows + 1;
  for (int32_t row : rows_below) {
    if (row > bound) continue;
    const CellRow& below = table.Row(row);
    for (uint32_t c = 1; c < below.Size() && static_cast<int32_t>(c) <= result.data_columns; ++c) {
      const std::string_view text = table.Cell(static_cast<int32_t>(c), row);
      if (!IsClean(text)) table.SetCell(static_cast<int32_t>(c), row, CleanText(text));
    }
  }
  return result;
}

}  // namespace acctsort::core
