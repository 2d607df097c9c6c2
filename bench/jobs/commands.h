// The commands as the benchmarks call them.
#pragma once

#include <span>
#include <string>

#include "cleaning.h"
#include "download.h"
#include "import.h"
#include "merge.h"
#include "sorting.h"

namespace acctsort::bench {

// Returns the files read.
inline int32_t Import(std::span<const std::string> files, CellTable& table) {
  core::FileObserver quiet;
  core::ImportedTable imported = core::ImportFiles(files, quiet);
  // Replaces what the table held before. Moving spares a copy of the cells, and files_read is a
  // separate member that can still be read afterwards.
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
  // Any outcome other than kSuccess becomes false, so the caller can't tell the reasons apart.
  return core::MergeFiles(files, output, quiet).outcome == core::MergeOutcome::kSuccess;
}

}  // namespace acctsort::bench
