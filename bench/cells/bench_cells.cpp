// Fills 2,000,000 rows x 20 cells of 8-byte texts into a CellTable and reports the fill time,
// the heap bytes per cell and the peak resident memory.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cell_table.h"

namespace {

// Peak resident set in bytes, from /proc where there is one; 0 elsewhere.
long long PeakRssBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 2000000;
  const int cols = argc > 2 ? std::atoi(argv[2]) : 20;
  const long long rss_before = PeakRssBytes();

  const auto start = std::chrono::steady_clock::now();
  acctsort::CellTable table;
  table.SetColCount(cols);
  table.SetRowCount(rows);
  std::vector<std::string> texts(static_cast<size_t>(cols));
  std::vector<std::string_view> views(static_cast<size_t>(cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Eight digits: two of the column, six of the row.
      char text[8];
      int v = (c % 100) * 1000000 + r % 1000000;
      for (int i = 7; i >= 0; --i, v /= 10) text[i] = static_cast<char>('0' + v % 10);
      texts[static_cast<size_t>(c)].assign(text, 8);
      views[static_cast<size_t>(c)] = texts[static_cast<size_t>(c)];
    }
    table.SetRow(r, views);
  }
  const double row_fill_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long rss = PeakRssBytes();

  // The same table again, one cell at a time, as code that writes Cells[c, r] does.
  const auto start2 = std::chrono::steady_clock::now();
  acctsort::CellTable by_cell;
  by_cell.SetColCount(cols);
  by_cell.SetRowCount(rows / 10);
  for (int r = 0; r < rows / 10; ++r) {
    for (int c = 0; c < cols; ++c) by_cell.SetCell(c, r, "ABCDEFGH");
  }
  const double cell_fill_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start2).count();

  const double cells = static_cast<double>(rows) * cols;
  const double heap = static_cast<double>(table.HeapBytes());
  std::printf("table             %d rows x %d cols, 8-byte texts\n", rows, cols);
  std::printf("fill by rows      %.2f s (%.0f ns per cell)\n", row_fill_s,
              row_fill_s * 1e9 / cells);
  std::printf("fill by cells     %.2f s for a tenth of the rows (%.0f ns per cell)\n", cell_fill_s,
              cell_fill_s * 1e9 / (cells / 10));
  std::printf("heap              %.1f MiB, %.2f bytes per cell\n", heap / 1048576.0, heap / cells);
  if (rss > 0) {
    std::printf("peak RSS          %.1f MiB (%.1f MiB before), %.2f bytes per cell\n",
                rss / 1048576.0, rss_before / 1048576.0, (rss - rss_before) / cells);
  }
  return by_cell.Cell(0, 0) == "ABCDEFGH" ? 0 : 1;
}
