// Download without the window: the table goes to the lowest free listN.csv of the output
// folder. The name is claimed by creating it exclusively (a name taken by anything, file or
// folder, is skipped), the text is written to a temporary file in the same folder and renamed
// onto the claimed name, so a failed write leaves no listN.csv behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cell_table.h"

namespace acctsort::core {

// For a caller that must stay responsive while a large table is written: `pump` is called
// about every 50 ms and `progress` with the rows written so far, both on the calling thread.
struct WriteHooks {
  std::function<void()> pump;
  std::function<void(int32_t rows_done, int32_t rows_total)> progress;
};

// WriteTableCsv with the rows formatted on several threads and written in order, through a
// few MiB per thread. With many threads and an empty file open for reading and writing, they
// copy their text into the file side by side through shared mappings. Throws
// std::runtime_error when the disk is full or a write fails.
void WriteTableCsvParallel(const CellTable& table, char delimiter, std::FILE* out,
                           const WriteHooks& hooks = {});

// c:\temp on Windows, /tmp elsewhere.
std::string DefaultOutputDir();

inline constexpr int kMaxListNumber = 10000;

struct DownloadResult {
  bool ok = false;
  std::string path;   // the file written, when ok
  std::string error;  // why not, when not ok
};

// Writes `table` (semicolon CSV) to the lowest free DIR/listN.csv, N = 1..10000. Fails when
// the folder is missing or not writable, all names are taken, or the write fails.
DownloadResult DownloadTable(const CellTable& table, const std::string& dir,
                             const WriteHooks& hooks = {});

// Writes `table` to `path`, replacing a file there atomically (temporary file in the same
// folder, then rename); never replaces a folder. Same result shape as DownloadTable.
DownloadResult SaveTableAtomically(const CellTable& table, const std::string& path,
                                   const WriteHooks& hooks = {});

// The window's message: "Data successfully transfered to PATH." or "No Data transfered.".
std::string DownloadMessage(const DownloadResult& result);

}  // namespace acctsort::core
