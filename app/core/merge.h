// Merge without the window: the first worksheet of every selected workbook, in selection
// order, becomes lines "cell|cell|...|" + CR LF in one text file; every row 1..R (heading rows
// included), at most 2,000,000 rows and 50 columns per workbook, each cell cleaned by
// Einzelzeichen. A workbook that fails anywhere (open, sheet, counts, a cell) is marked
// "> access error", adds no lines, and the merge goes on. The target is replaced atomically
// (temporary file in the same folder + rename, which replaces a link planted at the path
// rather than following it), so it always holds the complete lines of the workbooks merged
// so far: first an empty file, then after each workbook, except that workbooks whose
// successors are already read go out together with them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import.h"

namespace acctsort::core {

inline constexpr int32_t kMergeMaxRows = 2000000;

enum class MergeOutcome {
  Success,     // "Merging was successful in TARGET."
  Refused,     // fewer than two files: nothing read, the target untouched
  SaveFailed,  // some replacement of the target failed (all workbooks were still read)
};

// Calls come on the thread that runs CopyExcelFiles only.
class MergeObserver {
 public:
  virtual ~MergeObserver() = default;
  // Workbook i (1-based) is next; `name` is its file-name part (for LabelDatnam).
  virtual void FileStarting(int32_t /*i*/, std::string_view /*name*/) {}
  virtual void FileDone(int32_t /*i*/, bool /*ok*/, std::string_view /*reason*/) {}
  // Every ~50 ms while waiting for a reader, and between workbooks.
  virtual void Pump() {}
  // Lines written of the current workbook, out of its R.
  virtual void LinesWritten(int64_t /*done*/, int64_t /*total*/) {}
};

struct MergeOptions {
  unsigned threads = 0;  // readers working ahead; 0 = one per core
  ApplicationFactory create_application;
};

struct MergeFileResult {
  bool ok = true;
  std::string state{kStateOk};
  std::string reason;
  int64_t lines = 0;
};

struct MergeResult {
  MergeOutcome outcome = MergeOutcome::Success;
  std::vector<MergeFileResult> files;  // empty when refused
  std::string save_error;              // first failed save, when SaveFailed
  bool AllOk() const;
};

// The merge proper (CopyExcelFiles): the file states and the outcome.
MergeResult CopyExcelFiles(std::span<const std::string> source_files,
                           const std::string& target_file, MergeObserver& observer,
                           const MergeOptions& options = {});

// The window's message for an outcome; `target` is the path named on success.
std::string MergeMessage(MergeOutcome outcome, const std::string& target);

}  // namespace acctsort::core
