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

namespace acctsort::core {
namespace fs = std::filesystem;

std::string DefaultOutputDir() {
#ifdef _WIN32
  return "c:\\temp";
#else
  return "/tmp";
#endif
}

namespace {

constexpr int32_t kSlice = 4096;         // rows a worker takes at a time
constexpr int32_t kChunk = 256;          // rows formatted between looks at the buffer's size
constexpr size_t kFlushBytes = 4 << 20;  // a slice of long rows is written out in parts

// Slices are formatted side by side and written in their order: slice i's bytes go out once
// slice i - 1 is written, and meanwhile the next workers format theirs. Each worker reuses
// one buffer, so the text never lives in memory whole.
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
          if (text.Size() >= kFlushBytes && !WriteOut(i, turn, text)) return;
        }
        if (!WriteOut(i, turn, text)) return;
        done_ += end - begin;
        {
          std::lock_guard lock(mutex_);
          turn_ = i + 1;
        }
        changed_.notify_all();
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
  // Waits for slice i's turn (unless `turn` says it came already) and writes `text`; false
  // when another worker failed meanwhile.
  bool WriteOut(size_t i, bool& turn, CsvText& text) {
    if (!turn) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return turn_ == i || failed_; });
      if (failed_) return false;
      turn = true;
    }
    const std::string_view bytes = text.View();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
      throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
    text.Clear();
    return true;
  }

  const CellTable& table_;
  const CsvFormatter format_;
  std::FILE* const out_;
  const int32_t rows_;
  const size_t slices_;
  std::atomic<size_t> next_{0};
  std::atomic<int32_t> done_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t turn_ = 0;
  bool failed_ = false;
};

}  // namespace

void WriteTableCsvParallel(const CellTable& table, char delimiter, std::FILE* out,
                           const WriteHooks& hooks) {
  if (table.RowCount() == 0 || table.ColCount() == 0) return;
  OrderedWrite write(table, delimiter, out);
  const unsigned workers = WorkerCount(0, write.Slices());
  const auto work = [&] { ParallelFor(workers, workers, [&](size_t, size_t) { write.Work(); }); };
  if (hooks.pump || hooks.progress) {
    RunPumping(work, [&] {
      if (hooks.pump) hooks.pump();
      if (hooks.progress) hooks.progress(write.RowsDone(), table.RowCount());
    });
  } else {
    work();
  }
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
  const fs::path folder(dir);
  if (!fs::is_directory(folder, ec)) {
    result.error = dir + ": no such folder";
    return result;
  }
  for (int k = 1; k <= kMaxListNumber; ++k) {
    const fs::path name = folder / ("list" + std::to_string(k) + ".csv");
    std::FILE* claim = CreateExclusive(name);
    if (!claim) {
      if (fs::exists(fs::symlink_status(name, ec))) continue;  // taken by a file, folder, link
      result.error = name.string() + ": cannot create it";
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
    result.path = name.string();
    return result;
  }
  result.error = dir + ": list1.csv to list10000.csv are all taken";
  return result;
}

DownloadResult SaveTableAtomically(const CellTable& table, const std::string& path,
                                   const WriteHooks& hooks) {
  DownloadResult result;
  try {
    WriteInto(table, FolderOf(path), path, hooks);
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
