/*
 * Turns the first sheet of each source workbook into cleaned text lines and joins them in one
 * file. ReadWorkbook runs ahead on reader threads and hands back a MergedWorkbook, while the loop
 * in MergeFiles takes the results by index, so the output keeps the source order whichever read
 * ends first. MergeTarget collects the text and keeps its first error to itself. Read failures
 * land in the workbook's own FileOutcome, write failures in the overall outcome, and neither stops
 * the loop.
 */
#include "merge.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "atomic_file.h"
#include "cleaning.h"
#include "parallel.h"
#include "platform.h"

namespace acctsort::core {
namespace fs = std::filesystem;
namespace {

// One workbook turned into its merge lines (in slices, in order), or the reason it could not
// be.
struct MergedWorkbook {
  bool ok = false;
  std::string reason;
  std::vector<std::string> notes;
  std::vector<std::string> lines;
  // Rows, not slices: lines.size() would give 3 for 40,000 rows.
  int64_t count = 0;
};

// Starts at column 1, so column 0 never reaches the output. The bar follows the last cell too:
// cells "a" and "" give "a||" and CR LF.
void AppendLine(const CellRow& row, int32_t cols, std::string& text, std::string& scratch) {
  for (int32_t x = 1; x <= cols; ++x) {
    const std::string_view cell = row.Cell(static_cast<uint32_t>(x));
    text.append(CleanInto(cell, scratch) ? std::string_view(scratch) : cell);
    text.push_back('|');
  }
  text.append("\r\n");
}

// Reads a whole workbook on a reader thread, rows 1..min(R, kMergeMaxRows); the lines are
// built in slices side by side. Any failure leaves no lines.
MergedWorkbook ReadWorkbook(const std::string& path, const ApplicationFactory& factory,
                            unsigned threads) {
  MergedWorkbook result;
  SheetReading how;
  how.create_application = factory;
  how.row_cap = kMergeMaxRows;
  how.close_may_fail = true;
  FirstSheet sheet = ReadFirstSheet(path, how, [&](FirstSheet& read) {
    std::vector<CellRow>& taken = read.rows;
    constexpr size_t kSlice = 16384;
    // Rounds up: 40,000 rows give 3 slices, the last with 7,232 rows, and no rows give none. Sized
    // before the threads start, so each writes only to its own strings and needs no lock.
    result.lines.resize((taken.size() + kSlice - 1) / kSlice);
    threads::ParallelFor(result.lines.size(),
                         std::min<unsigned>(threads, threads::ThreadsForRows(taken.size())),
                         [&](size_t begin, size_t end) {
                           std::string scratch;
                           for (size_t s = begin; s < end; ++s) {
                             const size_t last = std::min(taken.size(), (s + 1) * kSlice);
                             for (size_t y = s * kSlice; y < last; ++y) {
                               AppendLine(taken[y], read.columns, result.lines[s], scratch);
                               // Dropped as soon as its line is built, so the cells and the text
                               // of a large sheet do not pile up together.
                               taken[y] = CellRow();
                             }
                           }
                         });
    result.count = static_cast<int64_t>(taken.size());
  });
  if (!sheet.Ok()) {
    // The callback may already have filled lines and count, so the whole result is replaced, not
    // just marked.
    result = MergedWorkbook{};
    result.reason = std::move(sheet.reason);
    return result;
  }
  result.ok = true;
  result.notes = std::move(sheet.notes);
  return result;
}

// The merge file so far: the lines go to a private temporary file, which becomes the
// target by one rename at the end.
class MergeTarget {
 public:
  explicit MergeTarget(const fs::path& target) : target_(target) {
    fs::path folder = target.parent_path();
    // A bare file name has no parent path; the temporary file then goes to the current folder,
    // where the target will be too.
    if (folder.empty()) folder = ".";
    try {
      lines_ = std::make_unique<TempFile>(folder);
      lines_->SyncOnClose();
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }

  void Append(const std::vector<std::string>& slices) {
    for (const std::string& lines : slices) {
      // Tested for every slice, because a failed write drops the file halfway through the loop.
      if (!lines_) return;
      if (!lines.empty() &&
          std::fwrite(lines.data(), 1, lines.size(), lines_->Stream()) != lines.size()) {
        // The message needs the path, so it is built before the file is let go.
        Fail(platform::Utf8FromPath(lines_->Path()) + ": write failed");
        lines_.reset();
      }
    }
  }

  // Call once, after the last Append. After a failed write there is no file left here, so a
  // partial merge never replaces the target.
  void Finish() {
    if (!lines_) return;
    try {
      lines_->RenameOnto(target_);
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    lines_.reset();
  }

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  void Fail(const std::string& why) {
    // The first error wins. An empty reason gets a text because Failed() goes by error_ being
    // non-empty.
    if (error_.empty()) error_ = why.empty() ? "write failed" : why;
  }

  fs::path target_;
  std::unique_ptr<TempFile> lines_;
  std::string error_;
};

}  // namespace

bool MergeResult::AllOk() const {
  // Also true for the empty list of a refused merge, so check the outcome as well.
  return std::all_of(files.begin(), files.end(), [](const FileOutcome& f) { return f.ok; });
}

MergeResult MergeFiles(std::span<const std::string> source_files, const std::string& target_file,
                       FileObserver& observer, const MergeOptions& options) {
  MergeResult result;
  if (source_files.size() < 2) {
    result.outcome = MergeOutcome::kRefused;
    return result;
  }
  result.files.resize(source_files.size());
  MergeTarget target{platform::PathFromUtf8(target_file)};
  observer.Pump();

  const unsigned threads = threads::WorkerCount(options.threads, source_files.size());
  // The readers' own parts share the one pool with them.
  const unsigned inner = threads::ThreadBudget();
  threads::ReadAhead<MergedWorkbook> reader(source_files.size(), threads, [&](size_t i) {
    return ReadWorkbook(source_files[i], options.create_application, inner);
  });
  const std::function<void()> pump = [&observer] { observer.Pump(); };
  for (size_t i = 0; i < source_files.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i) + 1;
    observer.Pump();
    observer.FileStarting(index, std::string(TrimPath(FileNamePart(source_files[i]))));
    MergedWorkbook workbook = reader.Take(i, pump);
    FileOutcome& file = result.files[i];
    if (workbook.ok) {
      target.Append(workbook.lines);
      file.lines = workbook.count;
      file.notes = std::move(workbook.notes);
      observer.Progress(workbook.count, workbook.count);
    } else {
      file.ok = false;
      file.reason = std::move(workbook.reason);
    }
    // Frees the text before the observer is called.
    workbook.lines = {};
    observer.FileDone(index, file);
  }
  target.Finish();
  // Asked only after Finish, since the rename can fail too. Unreadable workbooks leave the outcome
  // at kSuccess, even if all of them failed; AllOk tells.
  if (target.Failed()) {
    result.outcome = MergeOutcome::kSaveFailed;
    result.save_error = target.Error();
  }
  return result;
}

std::string MergeTargetIn(const std::string& dir) {
  return platform::JoinPath(dir, kMergeFileName);
}

std::string MergeMessage(MergeOutcome outcome, const std::string& target) {
  switch (outcome) {
    case MergeOutcome::kSuccess:
      return "Merging was successful in " + target + ".";
    case MergeOutcome::kRefused:
      return "Merging with one file is not possible.";
    case MergeOutcome::kSaveFailed:
      break;
  }
  return "Merging was not successful. No new File transfered.";
}

}  // namespace acctsort::core
