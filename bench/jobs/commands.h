// The commands as the benchmarks call them, both in this tree and in the baseline that
// compare.sh builds with the same bench folder (there the commands still went through a grid).
#pragma once

#include <span>
#include <string>

#include "cleaning.h"
#include "download.h"
#include "import.h"
#include "merge.h"
#include "sorting.h"
#if __has_include("grid_access.h")
#include "grid_access.h"
#define ACCTSORT_BENCH_GRID_COMMANDS 1
#endif

// Trees before the whole-row check say no row is clean, so every cell is looked at, as their
// import did. Qualified lookup prefers the real core::CellsClean where it is declared.
namespace acctsort::core {
namespace bench_fallback {
template <typename... Args>
bool CellsClean(Args&&...) {
  return false;
}
}  // namespace bench_fallback
using namespace bench_fallback;
}  // namespace acctsort::core

namespace acctsort::bench {

#ifdef ACCTSORT_BENCH_GRID_COMMANDS

// Returns the files read.
inline int32_t Import(std::span<const std::string> files, CellTable& table) {
  core::TableGridAccess grid(table);
  core::ImportObserver quiet;
  return core::ImportFiles(files, grid, quiet).files_read;
}
inline void ZeroFill(CellTable& table, int32_t column) {
  core::TableGridAccess grid(table);
  core::Korr(grid, column);
}
inline void Sort(CellTable& table, int32_t column, const core::SortOptions& options = {}) {
  core::TableGridAccess grid(table);
  core::SortStringGrid(grid, column, options);
}
inline bool Merge(std::span<const std::string> files, const std::string& output) {
  core::MergeObserver quiet;
  return core::CopyExcelFiles(files, output, quiet).outcome == core::MergeOutcome::Success;
}
#else
inline int32_t Import(std::span<const std::string> files, CellTable& table) {
  core::FileObserver quiet;
  core::ImportedTable imported = core::ImportFiles(files, quiet);
  table = std::move(imported.table);
  return imported.files_read;
}
inline void ZeroFill(CellTable& table, int32_t column) {
  core::ZeroFillColumn(table, column);
}
inline void Sort(CellTable& table, int32_t column, const core::SortOptions& options = {}) {
  core::SortRows(table, column, options);
}
inline bool Merge(std::span<const std::string> files, const std::string& output) {
  core::FileObserver quiet;
  return core::MergeFiles(files, output, quiet).outcome == core::MergeOutcome::kSuccess;
}
#endif

}  // namespace acctsort::bench
