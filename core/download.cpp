#include "download.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "csv_export.h"
#include "parallel.h"
#include "platform.h"

namespace acctsort::core {
namespace fs = std::filesystem;

std::string DefaultOutputDir() {
  const std::string dir = platform::DefaultOutputDir();
  // A fresh Windows has no c:\temp. When it cannot be made, writing there says why.
  std::error_code ec;
  fs::create_directories(platform::PathFromUtf8(dir), ec);
  return dir;
}

namespace {

constexpr int32_t kSlice = 16384;        // rows a worker takes at a time
constexpr int32_t kChunk = 256;          // rows formatted between looks at the buffer's size
constexpr size_t kFlushBytes = 4 << 20;  // a slice of long rows is written out in parts

[[noreturn]] void WriteFailed(int err) {
  throw std::runtime_error(std::string("write failed: ") + std::strerror(err));
}

// With many workers one thread's writes into the file would hold the others up: each copies
// its text into the file itself, through a mapping of just that stretch (where the system
// offers that), so the text stays out of the process's memory.
class MappedStretches {
 public:
  explicit MappedStretches(std::FILE* out) : file_(out) {
    if (file_.StartError() != 0) WriteFailed(file_.StartError());
  }
  bool Usable() const { return file_.Usable(); }
  void Reserve(uint64_t end) { Check(file_.Reserve(end)); }
  void Copy(uint64_t at, std::string_view bytes) const { Check(file_.Copy(at, bytes)); }
  void Finish(uint64_t size) const { Check(file_.Finish(size)); }

 private:
  static void Check(int err) {
    if (err != 0) WriteFailed(err);
  }
  platform::MappedStretches file_;
};

// Slices are formatted side by side and go into the file in their order: slice i's bytes
// take their place once slice i - 1's are placed, and meanwhile the next workers format
// theirs. Each worker reuses one buffer, so the text never lives in memory whole.
class OrderedWrite {
 public:
  OrderedWrite(const CellTable& table, char delimiter, std::FILE* out)
      : table_(table),
        format_(delimiter),
        out_(out),
        rows_(table.RowCount()),
        slices_(static_cast<size_t>((rows_ + kSlice - 1) / kSlice)) {}

  size_t Slices() const { return slices_; }
  int32_t RowsDone() const { return done_.load(); }

  // From here on the text is copied into the file in stretches rather than written.
  void CopyInto(MappedStretches* stretches) { stretches_ = stretches; }
  uint64_t Size() const { return size_; }

  // One worker: takes slices until none is left.
  void Work() {
    try {
      CsvText text;
      for (size_t i; (i = next_++) < slices_;) {
        const int32_t begin = static_cast<int32_t>(i) * kSlice;
        const int32_t end = std::min(rows_, begin + kSlice);
        bool turn = false;
        for (int32_t r = begin; r < end; r += kChunk) {
          format_.Append(table_, r, std::min(end, r + kChunk), text);
          if (text.Size() >= kFlushBytes && !Place(i, turn, text, false)) return;
        }
        if (!Place(i, turn, text, true)) return;
        done_ += end - begin;
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        failed_ = true;
      }
      changed_.notify_all();
      throw;
    }
  }

 private:
  // Waits for slice i's turn (unless `turn` says it came already) and puts `text` next in the
  // file; with `last`, hands the turn on. False when another worker failed meanwhile.
  bool Place(size_t i, bool& turn, CsvText& text, bool last) {
    if (!turn) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return turn_ == i || failed_; });
      if (failed_) return false;
      turn = true;
    }
    const std::string_view bytes = text.View();
    const uint64_t at = size_;
    size_ += bytes.size();
    if (stretches_) stretches_->Reserve(size_);
    const bool copy = stretches_ != nullptr;
    if (!copy && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
      WriteFailed(errno);
    if (last) {
      {
        std::lock_guard lock(mutex_);
        turn_ = i + 1;
      }
      changed_.notify_all();
    }
    if (copy) stretches_->Copy(at, bytes);
    text.Clear();
    return true;
  }

  const CellTable& table_;
  const CsvFormatter format_;
  std::FILE* const out_;
  const int32_t rows_;
  const size_t slices_;
  MappedStretches* stretches_ = nullptr;
  std::atomic<size_t> next_{0};
  std::atomic<int32_t> done_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t turn_ = 0;
  uint64_t size_ = 0;  // bytes placed so far, by the turn's holder
  bool failed_ = false;
};

// Fewer workers than this write with one thread: the mapping's faults would cost more than
// the waiting for the writes.
constexpr unsigned kCopyingWorkers = 4;

}  // namespace

void WriteTableCsvParallel(const CellTable& table, char delimiter, std::FILE* out,
                           const WriteHooks& hooks) {
  if (table.RowCount() == 0 || table.ColCount() == 0) return;
  OrderedWrite write(table, delimiter, out);
  const unsigned workers = threads::WorkerCount(0, write.Slices());
  std::optional<MappedStretches> stretches;
  if (workers >= kCopyingWorkers) {
    stretches.emplace(out);
    if (stretches->Usable()) write.CopyInto(&*stretches);
  }
  const auto work = [&] {
    threads::ParallelFor(workers, workers, [&](size_t, size_t) { write.Work(); });
  };
  if (hooks.pump || hooks.progress) {
    threads::RunPumping(work, [&] {
      if (hooks.pump) hooks.pump();
      if (hooks.progress) hooks.progress(write.RowsDone(), table.RowCount());
    });
  } else {
    work();
  }
  if (stretches && stretches->Usable()) stretches->Finish(write.Size());
  if (hooks.progress) hooks.progress(table.RowCount(), table.RowCount());
}

namespace {

void WriteInto(const CellTable& table, const fs::path& folder, const fs::path& target,
               const WriteHooks& hooks) {
  TempFile temp(folder);
  WriteTableCsvParallel(table, ';', temp.Stream(), hooks);
  temp.RenameOnto(target);
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

DownloadResult DownloadTable(const CellTable& table, const std::string& dir,
                             const WriteHooks& hooks) {
  DownloadResult result;
  std::error_code ec;
  const fs::path folder = platform::PathFromUtf8(dir);
  if (!fs::is_directory(folder, ec)) {
    result.error = dir + ": no such folder";
    return result;
  }
  for (int k = 1; k <= kMaxListNumber; ++k) {
    const std::string name_text = platform::JoinPath(dir, "list" + std::to_string(k) + ".csv");
    const fs::path name = platform::PathFromUtf8(name_text);
    std::FILE* claim = CreateExclusive(name);
    if (!claim) {
      if (fs::exists(fs::symlink_status(name, ec))) continue;  // taken by a file, folder, link
      result.error = name_text + ": cannot create it";
      return result;
    }
    std::fclose(claim);
    try {
      WriteInto(table, folder, name, hooks);
    } catch (const std::exception& e) {
      fs::remove(name, ec);  // the empty claim is ours
      result.error = e.what();
      return result;
    }
    result.ok = true;
    result.path = name_text;
    return result;
  }
  result.error = dir + ": list1.csv to list10000.csv are all taken";
  return result;
}

DownloadResult SaveTableAtomically(const CellTable& table, const std::string& path,
                                   const WriteHooks& hooks) {
  DownloadResult result;
  try {
    const fs::path target = platform::PathFromUtf8(path);
    WriteInto(table, FolderOf(target), target, hooks);
    result.ok = true;
    result.path = path;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

std::string DownloadMessage(const DownloadResult& result) {
  if (!result.ok) return "No Data transfered.";
  return "Data successfully transfered to " + result.path + ".";
}

}  // namespace acctsort::core
