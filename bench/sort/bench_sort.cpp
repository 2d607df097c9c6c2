// The sort alone: imports the files once, zero-fills the column, then sorts copies of the
// same rows again and again, printing the CPU and wall seconds of each sort.
//   bench_sort [--threads N] [--runs N] COLUMN FILE...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  namespace core = acctsort::core;
  unsigned threads = 0;
  int runs = 5;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--threads") {
      threads = static_cast<unsigned>(std::stoul(argv[i + 1]));
    } else if (a == "--runs") {
      runs = std::stoi(argv[i + 1]);
    } else {
      break;
    }
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: bench_sort [--threads N] [--runs N] COLUMN FILE...\n");
    return 2;
  }
  const int column = std::stoi(argv[i++]);
  const std::vector<std::string> files(argv + i, argv + argc);
  acctsort::CellTable table;
  acctsort::bench::Import(files, table);
  acctsort::bench::ZeroFill(table, column);
  std::vector<acctsort::CellRow> rows;
  for (int32_t y = 0; y < table.RowCount(); ++y) rows.push_back(table.Row(y));
  core::SortOptions options;
  options.threads = threads;
  for (int r = 0; r < runs; ++r) {
    for (int32_t y = 0; y < table.RowCount(); ++y) table.SetRow(y, rows[static_cast<size_t>(y)]);
    const double cpu = CpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    acctsort::bench::Sort(table, column, options);
    std::printf("sort of %d rows: cpu %.3f s wall %.3f s\n", table.RowCount() - 3,
                CpuSeconds() - cpu,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
  }
  return 0;
}
