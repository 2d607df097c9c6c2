// Reader benchmark: time to read files into a cell table, against the plain inflate time of
// the workbook parts that hold the cells.
//
//   reader_bench read [--runs N] FILE...      files one after the other
//   reader_bench parallel [--runs N] FILE...  all files at once, side by side on the pool
//   reader_bench inflate [--runs N] FILE...   inflate worksheet + shared strings parts only
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cell_table.h"
#include "parallel.h"
#include "workbook.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  uint64_t cells = 0;
  size_t heap = 0;
  std::unique_ptr<acctsort::CellTable> table;  // dropped after the clock stops
};

// Reads worksheet 1 the way the import does: the used range, handed over row by row.
Result ReadIntoTable(const std::string& path) {
  auto app = acctsort::workbook::CreateApplication();
  app->Open(path);
  auto& sheet = app->Worksheets(1);
  const int32_t rows = sheet.UsedRangeRows();
  const int32_t cols = sheet.UsedRangeColumns();
  auto table = std::make_unique<acctsort::CellTable>();
  table->SetColCount(cols + 1);  // column 0 empty, as in the grid
  table->SetRowCount(rows);
  for (int32_t r = 1; r <= rows; ++r) table->SetRow(r - 1, sheet.TakeRow(r, cols, 1));
  app->Close();
  const size_t heap = table->HeapBytes();
  return {static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols), heap, std::move(table)};
}

uint64_t Inflate(const std::string& path) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) throw std::runtime_error(path + ": not a zip");
  uint64_t bytes = 0;
  std::vector<char> buffer(1 << 20);
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
    zip_file_t* f = zip_fopen(zip, part, 0);
    if (!f) continue;
    zip_int64_t n;
    while ((n = zip_fread(f, buffer.data(), buffer.size())) > 0) bytes += static_cast<uint64_t>(n);
    zip_fclose(f);
  }
  zip_discard(zip);
  return bytes;
}

double PeakRssMb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reader_bench read|parallel|inflate [--runs N] FILE...\n");
    return 2;
  }
  const std::string mode = argv[1];
  int runs = 3;
  int first = 2;
  if (std::strcmp(argv[2], "--runs") == 0 && argc > 4) {
    runs = std::max(1, std::atoi(argv[3]));
    first = 4;
  }
  const std::vector<std::string> files(argv + first, argv + argc);
  std::vector<double> times;
  uint64_t cells = 0, bytes = 0;
  size_t heap = 0;
  try {
    for (int run = 0; run < runs; ++run) {
      cells = bytes = heap = 0;
      std::vector<Result> kept;
      const auto start = Clock::now();
      if (mode == "read") {
        for (const auto& f : files) {
          Result r = ReadIntoTable(f);
          cells += r.cells;
          heap = std::max(heap, r.heap);
          kept.push_back(std::move(r));
        }
      } else if (mode == "parallel") {
        std::vector<Result> results(files.size());
        acctsort::threads::ParallelFor(files.size(), static_cast<unsigned>(files.size()),
                                       [&](size_t begin, size_t end) {
                                         for (size_t i = begin; i < end; ++i)
                                           results[i] = ReadIntoTable(files[i]);
                                       });
        for (Result& r : results) {
          cells += r.cells, heap = std::max(heap, r.heap);
          kept.push_back(std::move(r));
        }
      } else if (mode == "inflate") {
        for (const auto& f : files) bytes += Inflate(f);
      } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
      }
      times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      kept.clear();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reader_bench: %s\n", e.what());
    return 1;
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("%s %zu file(s): median %.3f s of %d run(s) [", mode.c_str(), files.size(), median,
              runs);
  for (size_t i = 0; i < times.size(); ++i) std::printf(i ? " %.3f" : "%.3f", times[i]);
  std::printf("]");
  if (mode == "inflate") {
    std::printf(", %.1f MB inflated, %.0f MB/s", bytes / 1e6, bytes / 1e6 / median);
  } else {
    // Table bytes per cell of the largest table (text + 4-byte offset + row overhead).
    const double perCell = cells ? static_cast<double>(heap) * files.size() / cells : 0.0;
    std::printf(", %llu cells, %.1f M cells/s, table %.1f B/cell",
                static_cast<unsigned long long>(cells), cells / 1e6 / median, perCell);
  }
  std::printf(", peak RSS %.0f MB\n", PeakRssMb());
  return 0;
}
