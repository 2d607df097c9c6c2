// Times the phases of one job on real files: import (read + place + clean), zero-fill, sort,
// CSV write. Usage: job_phases [--sort N] [--merge | --read-only] OUTPUT FILE...
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "download.h"
#include "import.h"
#include "merge.h"
#include "sorting.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int sort_column = 0;
  bool merge = false, read_only = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sort" && i + 1 < argc) {
      sort_column = std::stoi(argv[++i]);
    } else if (a == "--merge") {
      merge = true;
    } else if (a == "--read-only") {
      read_only = true;
    } else {
      break;
    }
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: job_phases [--sort N] [--merge | --read-only] OUTPUT FILE...\n");
    return 2;
  }
  const std::string output = argv[i++];
  const std::vector<std::string> files(argv + i, argv + argc);
  using acctsort::core::ImportObserver;
  namespace core = acctsort::core;

  auto t = std::chrono::steady_clock::now();
  if (merge) {
    struct Timeline : core::MergeObserver {
      std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
      void FileDone(int32_t i, const core::FileOutcome&) override {
        std::printf("  workbook %d merged at %.3f s\n", i, Since(start));
      }
    } timeline;
    const core::MergeResult r = core::MergeFiles(files, output, timeline);
    std::printf("merge %.3f s (%s)\n", Since(t),
                r.outcome == core::MergeOutcome::Success ? "ok" : "failed");
    return 0;
  }
  ImportObserver quiet;
  core::ImportedTable r = core::ImportFiles(files, quiet);
  acctsort::CellTable& table = r.table;
  std::printf("import %.3f s: %d of %zu files, %d rows x %d columns, %.0f MB in cells\n", Since(t),
              r.files_read, files.size(), table.RowCount(), table.ColCount(),
              static_cast<double>(table.HeapBytes()) / 1e6);
  if (read_only) return 0;
  if (sort_column > 0) {
    t = std::chrono::steady_clock::now();
    core::ZeroFillColumn(table, sort_column);
    std::printf("zero-fill %.3f s\n", Since(t));
    t = std::chrono::steady_clock::now();
    core::SortRows(table, sort_column);
    std::printf("sort %.3f s (locale '%s')\n", Since(t), core::CollationLocale().c_str());
  }
  t = std::chrono::steady_clock::now();
  const core::DownloadResult w = core::SaveTableAtomically(table, output);
  std::printf("write %.3f s %s\n", Since(t), w.ok ? w.path.c_str() : w.error.c_str());
  t = std::chrono::steady_clock::now();
  table.Clear();
  std::printf("free %.3f s\n", Since(t));
  return w.ok ? 0 : 1;
}
