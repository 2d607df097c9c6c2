// The merge without the window: the first worksheet of every workbook, in the order given,
// becomes lines "cell|cell|...|" + CR LF in one text file; every row 1..R (heading rows
// included), at most 2,000,000 rows and 50 columns per workbook, each cell cleaned. A
// workbook that fails anywhere (open, sheet, counts, a cell) adds no lines, its outcome says
// why, and the merge goes on. The lines go to a temporary file in the target's folder, which
// is synced and renamed onto the target once at the end: the target, whenever it exists,
// holds whole workbooks in order, and a link planted at its path is replaced, not followed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_outcome.h"
#include "first_sheet.h"

namespace acctsort::core {

inline constexpr int32_t kMergeMaxRows = 2000000;

enum class MergeOutcome {
  kSuccess,     // "Merging was successful in TARGET."
  kRefused,     // fewer than two files: nothing read, the target untouched
  kSaveFailed,  // the target could not be written (all workbooks were still read)
};

struct MergeOptions {
  unsigned threads = 0;  // readers working ahead; 0 = as the thread budget allows
  ApplicationFactory create_application;
};

struct MergeResult {
  MergeOutcome outcome = MergeOutcome::kSuccess;
  std::vector<FileOutcome> files;  // empty when refused
  std::string save_error;          // why the target could not be written, when kSaveFailed
  bool AllOk() const;
};

MergeResult MergeFiles(std::span<const std::string> source_files, const std::string& target_file,
                       FileObserver& observer, const MergeOptions& options = {});

inline constexpr std::string_view kMergeFileName = "mergefile.txt";
// The merge's target in folder `dir`: DIR/mergefile.txt, joined as platform::JoinPath joins.
std::string MergeTargetIn(const std::string& dir);

// The window's message for an outcome; `target` is the path named on success.
std::string MergeMessage(MergeOutcome outcome, const std::string& target);

}  // namespace acctsort::core
