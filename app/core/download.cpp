#include "download.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <vector>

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

struct CountSink {
  size_t bytes = 0;
  void Put(std::string_view text) { bytes += text.size(); }
  void Put(char) { ++bytes; }
};

struct MemorySink {
  char* at;
  void Put(std::string_view text) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void Put(char c) { *at++ = c; }
};

constexpr int32_t kSlice = 16384;

}  // namespace

void WriteTableCsvParallel(const CellTable& table, char delimiter, std::FILE* out,
                           const WriteHooks& hooks) {
  const int32_t rows = table.RowCount();
  if (rows == 0 || table.ColCount() == 0) return;
  const size_t slices = static_cast<size_t>((rows + kSlice - 1) / kSlice);
  ReadAhead<std::string> formatted(slices, WorkerCount(0, slices), [&](size_t i) {
    std::string text;
    const int32_t begin = static_cast<int32_t>(i) * kSlice;
    AppendCsvRows(table, begin, std::min(rows, begin + kSlice), delimiter, text);
    return text;
  });
  for (size_t i = 0; i < slices; ++i) {
    const std::string text = formatted.Take(i, hooks.pump);
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
      throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
    if (hooks.progress)
      hooks.progress(static_cast<int32_t>(std::min<int64_t>(rows, int64_t(i + 1) * kSlice)), rows);
  }
}

bool WriteTableCsvMapped(const CellTable& table, char delimiter, std::FILE* out,
                         const WriteHooks& hooks) {
#ifdef __linux__
  const int32_t rows = table.RowCount();
  if (rows == 0 || table.ColCount() == 0) return true;
  if (std::fflush(out) != 0) return false;
  const int fd = fileno(out);
  if (fd < 0 || ::lseek(fd, 0, SEEK_END) != 0) return false;  // only into an empty file
  const size_t slices = static_cast<size_t>((rows + kSlice - 1) / kSlice);
  const unsigned threads = WorkerCount(0, slices);
  auto slice_end = [rows](size_t i) {
    return static_cast<int32_t>(std::min<int64_t>(rows, int64_t(i + 1) * kSlice));
  };
  std::vector<size_t> offsets(slices + 1, 0);
  ParallelFor(slices, threads, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
      CountSink count;
      FormatCsvRows(table, static_cast<int32_t>(i) * kSlice, slice_end(i), delimiter, count);
      offsets[i + 1] = count.bytes;
    }
  });
  for (size_t i = 0; i < slices; ++i) offsets[i + 1] += offsets[i];
  const size_t total = offsets[slices];
  if (total == 0) return true;
  if (total > static_cast<size_t>(std::numeric_limits<off_t>::max())) return false;
  // Reserving every block first turns a full disk into an error here rather than a fault
  // while the mapping is written.
  if (::fallocate(fd, 0, 0, static_cast<off_t>(total)) != 0) {
    const int err = errno;
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
      throw std::runtime_error(std::string("write failed: ") + std::strerror(err));
    return false;
  }
  void* map = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    if (::ftruncate(fd, 0) != 0)
      throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
    return false;
  }
  char* const text = static_cast<char*>(map);
  std::atomic<int64_t> done{0};
  const auto write = [&] {
    ParallelFor(slices, threads, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i) {
        MemorySink sink{text + offsets[i]};
        FormatCsvRows(table, static_cast<int32_t>(i) * kSlice, slice_end(i), delimiter, sink);
        done += slice_end(i) - static_cast<int32_t>(i) * kSlice;
      }
    });
  };
  try {
    if (hooks.pump || hooks.progress) {
      RunPumping(write, [&] {
        if (hooks.pump) hooks.pump();
        if (hooks.progress) hooks.progress(static_cast<int32_t>(done.load()), rows);
      });
    } else {
      write();
    }
  } catch (...) {
    ::munmap(map, total);
    throw;
  }
  if (::munmap(map, total) != 0)
    throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
  if (hooks.progress) hooks.progress(rows, rows);
  return true;
#else
  (void)table, (void)delimiter, (void)out, (void)hooks;
  return false;
#endif
}

namespace {

void WriteInto(const CellTable& table, const fs::path& folder, const fs::path& target,
               const WriteHooks& hooks) {
  TempFile temp(folder);
  if (!WriteTableCsvMapped(table, ';', temp.Stream(), hooks))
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
