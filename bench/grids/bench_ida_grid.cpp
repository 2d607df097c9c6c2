// Times TIDAGrid's structural edits on a large filled table: inserting and deleting a block
// of rows at the top, appending a row, and inserting a column.
//
//   bench_ida_grid [--rows N] [--cols N] [--block N] [--runs N]
//     defaults: 2,000,000 rows of 10 columns (8-byte texts), blocks of 1,000 rows, 5 runs
#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ida_grid.h"

using acctsort::CellTable;
using acctsort::grids::TIDAGrid;

namespace {

using Clock = std::chrono::steady_clock;

// Fills a table, moves it into a TIDAGrid and times edits on it. Every run takes back the rows it
// added, so the next one starts from the same table; a check afterwards ends the program with 1 if
// the row count or a sample cell differs. The column insert comes last because nothing undoes it
// and it would shift the checked cell. Millis takes the times and Median sums them up, with 0 for
// an empty list.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the work once, on this thread. Whatever it leaves to the event loop isn't counted.
double Millis(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int rows = 2'000'000, cols = 10, block = 1000, runs = 5;
  // Reads names and values in pairs. An unknown name is skipped with its value, and a last name
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (arg == "--rows") rows = value;
    if (arg == "--cols") cols = value;
    if (arg == "--block") block = value;
    // At least one run, so --runs 0 still gives figures.
    if (arg == "--runs") runs = std::max(1, value);
  }
  QApplication app(argc, argv);
  TIDAGrid grid;
  grid.resize(800, 600);

  // The table is built apart from the grid and handed over at the end, so the time covers both the
  // filling and AssignTable.
  const double fill = Millis([&] {
    CellTable table;
    table.SetColCount(cols);
    table.SetRowCount(rows);
    // Eight bytes a cell: the row number in seven digits and a letter for the column.
    std::vector<std::array<char, 8>> texts(static_cast<size_t>(cols));
    // The views point into texts, which is sized once and overwritten for each row. SetRow must
    // therefore be done with the bytes when it returns.
    std::vector<std::string_view> views(static_cast<size_t>(cols));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        std::array<char, 8>& text = texts[static_cast<size_t>(c)];
        // Writes the digits from the right: row 42 becomes 0000042. From row 10,000,000 on the
        // leading digits are lost.
        for (int k = 6, n = r; k >= 0; --k, n /= 10)
          text[static_cast<size_t>(k)] = char('0' + n % 10);
        text[7] = static_cast<char>('a' + c % 26);
        views[static_cast<size_t>(c)] = std::string_view(text.data(), text.size());
      }
      table.SetRow(r, std::span<const std::string_view>(views));
    }
    // Moved, so the filled table isn't copied.
    grid.AssignTable(std::move(table));
  });
  std::printf("table %d x %d filled in %.0f ms\n", rows, cols, fill);

  std::vector<double> insert_clear, insert_keep, remove, add_row, add_col;
  for (int run = 0; run < runs; ++run) {
    insert_clear.push_back(Millis([&] { grid.InsertRows(1, block, true); }));
    remove.push_back(Millis([&] { grid.DeleteRows(1, block); }));
    insert_keep.push_back(Millis([&] { grid.InsertRows(1, block, false); }));
    // Not timed, as the delete above already gave this run's figure. It removes the second block
    // before the append is measured.
    grid.DeleteRows(1, block);
    add_row.push_back(Millis([&] { grid.AddRow(); }));
    // Removes the row just appended, which is the last one.
    grid.DeleteRows(grid.RowCount() - 1, 1);
  }
  // Cell (1, 1) was filled as 0000001b, and it is back in place only when the blocks inserted at
  // row 1 are gone. The test needs at least two rows and two columns.
  if (grid.RowCount() != rows || grid.Cells(1, 1) != std::string("0000001b")) {
    std::fprintf(stderr, "the table did not come back: %d rows, cell (1,1) %s\n", grid.RowCount(),
                 grid.Cells(1, 1).c_str());
    return 1;
  }
  // A single sample, which is then its own median.
  add_col.push_back(Millis([&] { grid.InsertColumns(1, 1, true); }));
  std::printf("medians of %d runs, %d rows at the top of %d:\n", runs, block, rows);
  std::printf("  InsertRows(1, %d, true)   %8.2f ms\n", block, Median(insert_clear));
  std::printf("  InsertRows(1, %d, false)  %8.2f ms\n", block, Median(insert_keep));
  std::printf("  DeleteRows(1, %d)         %8.2f ms\n", block, Median(remove));
  std::printf("  AddRow()                    %8.2f ms\n", Median(add_row));
  std::printf("  InsertColumns(1, 1, true)   %8.2f ms (once; every row is rebuilt)\n",
              Median(add_col));
  return 0;
}
