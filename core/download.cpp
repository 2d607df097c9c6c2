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

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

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

constexpr int32_t kSlice = 16384;        // rows a worker takes at a time
constexpr int32_t kChunk = 256;          // rows formatted between looks at the buffer's size
constexpr size_t kFlushBytes = 4 << 20;  // a slice of long rows is written out in parts

[[noreturn]] void WriteFailed(int err) {
  throw std::runtime_error(std::string("write failed: ") + std::strerror(err));
}

#ifdef __linux__
// With many workers one thread's writes into the file would hold the others up: each copies
// its text into the file itself, through a mapping of just that stretch, unmapped at once so
// the text stays out of the process's memory. The blocks are reserved ahead, so a full disk
// is an error of the reservation and not a fault while copying.
class MappedStretches {
 public:
  // Nothing is reserved unless the file (empty) can be reserved and mapped; Usable says.
  explicit MappedStretches(std::FILE* out) {
    if (std::fflush(out) != 0) return;
    fd_ = ::fileno(out);
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_END) != 0) return;
    if (::fallocate(fd_, 0, 0, 1) != 0) {
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) WriteFailed(errno);
      return;
    }
    void* page = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (page == MAP_FAILED) {
      if (::ftruncate(fd_, 0) != 0) WriteFailed(errno);
      return;
    }
    ::munmap(page, 1);
    reserved_ = 1;
  }
  bool Usable() const { return reserved_ > 0; }

  // Makes the file at least `end` bytes long; called by one thread at a time.
  void Reserve(uint64_t end) {
    if (end <= reserved_) return;
    // Ahead by a step, or just what is needed when the disk has no more.
    uint64_t more = std::max<uint64_t>(end - reserved_, kStep);
    if (!Allocate(more)) {
      const int err = errno;
      more = end - reserved_;
      if (!Allocate(more)) WriteFailed(more == 0 ? err : errno);
    }
    reserved_ += more;
  }

  // Copies `bytes` to `at` in a reserved stretch; any number of threads at once.
  void Copy(uint64_t at, std::string_view bytes) const {
    if (bytes.empty()) return;
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t from = at / page * page;
    const size_t size = static_cast<size_t>(at + bytes.size() - from);
    void* map =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(from));
    if (map == MAP_FAILED) WriteFailed(errno);
    std::memcpy(static_cast<char*>(map) + (at - from), bytes.data(), bytes.size());
    if (::munmap(map, size) != 0) WriteFailed(errno);
  }

  // Cuts the reservation back to the text's length.
  void Finish(uint64_t size) const {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) WriteFailed(errno);
  }

 private:
  bool Allocate(uint64_t more) const {
    return ::fallocate(fd_, 0, static_cast<off_t>(reserved_), static_cast<off_t>(more)) == 0;
  }

  static constexpr uint64_t kStep = 8 << 20;
  int fd_ = -1;
  uint64_t reserved_ = 0;
};
#endif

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

#ifdef __linux__
  // From here on the text is copied into the file in stretches rather than written.
  void CopyInto(MappedStretches* stretches) {
    stretches_ = stretches;
  }
  uint64_t Size() const {
    return size_;
  }
#endif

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
#ifdef __linux__
    if (stretches_) stretches_->Reserve(size_);
#endif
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
#ifdef __linux__
    if (copy) stretches_->Copy(at, bytes);
#endif
    text.Clear();
    return true;
  }

  const CellTable& table_;
  const CsvFormatter format_;
  std::FILE* const out_;
  const int32_t rows_;
  const size_t slices_;
#ifdef __linux__
  MappedStretches* stretches_ = nullptr;
#else
  void* const stretches_ = nullptr;
#endif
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
#ifdef __linux__
  std::optional<MappedStretches> stretches;
  if (workers >= kCopyingWorkers) {
    stretches.emplace(out);
    if (stretches->Usable()) write.CopyInto(&*stretches);
  }
#endif
  const auto work = [&] { threads::ParallelFor(workers, workers, [&](size_t, size_t) { write.Work(); }); };
  if (hooks.pump || hooks.progress) {
    threads::RunPumping(work, [&] {
      if (hooks.pump) hooks.pump();
      if (hooks.progress) hooks.progress(write.RowsDone(), table.RowCount());
    });
  } else {
    work();
  }
#ifdef __linux__
  if (stretches && stretches->Usable()) stretches->Finish(write.Size());
#endif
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
