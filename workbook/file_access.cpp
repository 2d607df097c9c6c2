// The only place with operating-system calls: POSIX open/fstat/read/madvise (non-blocking open, so
// a FIFO never stalls us), and a std::filesystem fallback for Windows.
#include "file_access.h"

#include <cerrno>
#include <cstring>

#include "parallel.h"
#include "workbook.h"

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace acctsort::workbook {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw WorkbookError(path, reason);
}

#ifndef _WIN32
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

size_t OpenChecked(const std::string& path, Fd& fd) {
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) Fail(path, "file not found");
    Fail(path, std::string("cannot open: ") + std::strerror(err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail(path, std::string("cannot stat: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail(path, "is a directory");
  if (!S_ISREG(st.st_mode)) Fail(path, "not a regular file");
  return static_cast<size_t>(st.st_size);
}

int OpenNonBlocking(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
#endif

}  // namespace

#ifndef _WIN32

size_t CheckRegularFile(const std::string& path) {
  Fd fd(OpenNonBlocking(path));
  return OpenChecked(path, fd);
}

namespace {

// Reads [offset, offset + size) into `out`; returns the bytes read (fewer at end of file) or
// -errno.
int64_t ReadAt(int fd, char* out, size_t size, size_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
  Fd fd(OpenNonBlocking(path));
  const size_t size = OpenChecked(path, fd);
  FileBytes bytes;
  bytes.data = std::make_unique_for_overwrite<char[]>(size + 1);
  // Big files are read in slices on several threads: copying from the page cache and
  // faulting in the fresh buffer are what cost here.
  constexpr size_t kSlice = 32u << 20;
  const size_t slices = std::clamp<size_t>(size / kSlice, 1, 8);
  const size_t step = (size + slices - 1) / slices;
  std::vector<int64_t> got(slices);
  threads::ParallelFor(slices, static_cast<unsigned>(slices), [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      const size_t begin = std::min(size, k * step);
      got[k] =
          ReadAt(fd.get(), bytes.data.get() + begin, std::min(size, begin + step) - begin, begin);
    }
  });
  size_t done = 0;
  for (size_t k = 0; k < slices; ++k) {
    if (got[k] < 0)
      Fail(path, std::string("read error: ") + std::strerror(static_cast<int>(-got[k])));
    const size_t begin = std::min(size, k * step);
    const size_t want = std::min(size, begin + step) - begin;
    done += static_cast<size_t>(got[k]);
    if (static_cast<size_t>(got[k]) < want) break;  // the file shrank while we read it
  }
  bytes.size = done;
  bytes.data[done] = '\0';
  return bytes;
}

void DiscardPages(const char* begin, const char* end) {
  static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
  // Only a hint: when it fails, the pages simply stay until the buffer is freed.
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

#else

void DiscardPages(const char*, const char*) {}

size_t CheckRegularFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(std::filesystem::u8path(path), ec);
  if (ec || !std::filesystem::exists(status)) Fail(path, "file not found");
  if (std::filesystem::is_directory(status)) Fail(path, "is a directory");
  if (!std::filesystem::is_regular_file(status)) Fail(path, "not a regular file");
  const auto size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
  if (ec) Fail(path, "cannot read the file size");
  return static_cast<size_t>(size);
}

FileBytes ReadWholeFile(const std::string& path) {
  const size_t size = CheckRegularFile(path);
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) Fail(path, "cannot open");
  FileBytes bytes;
  bytes.data = std::make_unique_for_overwrite<char[]>(size + 1);
  in.read(bytes.data.get(), static_cast<std::streamsize>(size));
  bytes.size = static_cast<size_t>(in.gcount());
  bytes.data[bytes.size] = '\0';
  return bytes;
}

#endif

}  // namespace acctsort::workbook
