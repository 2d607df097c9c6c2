// The platform interface on Linux and other POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform.h"

namespace acctsort::platform {
namespace fs = std::filesystem;

// Names are bytes here; UTF-8 ones pass through unchanged, and so do any others.
fs::path PathFromUtf8(std::string_view text) {
  return fs::path(std::string(text));
}
std::string Utf8FromPath(const fs::path& path) {
  return path.native();
}
std::string DefaultOutputDir() {
  return "/tmp";
}
// An empty folder adds no separator, so the name stays relative: "" with "x" gives "x", while
// "out" with "x" gives "out/x".
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // A trailing '\\' is taken as typed for Windows, as the window's folders may be.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path.append(name);
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::FILE* CreateExclusive(const fs::path& path, bool readable) {
  // O_EXCL fails on any name that exists and never follows a link there.
  const int fd =
      ::open(path.c_str(), (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, readable ? "w+b" : "wb");
  if (!f) {
    // close and unlink may overwrite errno, so the fdopen error is kept and put back for the
    // caller. The file removed is the one this call has just created.
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
  }
  return f;
}

bool SyncToDisk(std::FILE* f) {
  return ::fsync(::fileno(f)) == 0;
}

void RenameReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  // rename(2) swaps the name over in one step.
  fs::rename(from, to, ec);
}

#ifdef __linux__
MappedStretches::MappedStretches(std::FILE* out) {
  // Buffered bytes must reach the file first, or the size check below would take a file with
  // pending output for an empty one.
  if (std::fflush(out) != 0) return;
  const int fd = ::fileno(out);
  // A file that already has content, or a pipe that cannot seek, leaves Usable() false without an
  // error.
  if (fd < 0 || ::lseek(fd, 0, SEEK_END) != 0) return;
  // One byte is reserved as a trial, since not every file system supports fallocate. Only errors
  // about space, quota or file size are kept in start_error_; others just lead to the stream.
  if (::fallocate(fd, 0, 0, 1) != 0) {
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) start_error_ = errno;
    return;
  }
  // The reservation does not prove that a shared mapping works: this one needs a descriptor open
  // for reading as well as writing.
  void* page = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) {
    // The trial byte is cut off again so that the stream starts on an empty file. If that fails,
    // the write must fail too.
    if (::ftruncate(fd, 0) != 0) start_error_ = errno;
    return;
  }
  ::munmap(page, 1);
  fd_ = fd;
  // The trial byte counts as reserved, which is what makes Usable() true.
  reserved_ = 1;
}

int MappedStretches::Reserve(uint64_t end) {
  if (end <= reserved_) return 0;
  // Steps of 8 MiB keep the system calls few: with 1 byte reserved, asking for 100 reserves 8 MiB
  // more, and later calls within that return at once.
  constexpr uint64_t kStep = 8 << 20;
  const auto allocate = [&](uint64_t more) {
    return ::fallocate(fd_, 0, static_cast<off_t>(reserved_), static_cast<off_t>(more)) == 0;
  };
  // Ahead by a step, or just what is needed when the disk has no more.
  uint64_t more = std::max<uint64_t>(end - reserved_, kStep);
  if (!allocate(more)) {
    const int err = errno;
    more = end - reserved_;
    if (!allocate(more)) return more == 0 ? err : errno;
  }
  // Changed without a lock, hence one thread at a time. Copy reads only fd_, which stays fixed
  // after construction.
  reserved_ += more;
  return 0;
}

// The range must have been reserved before: touching mapped pages beyond the end of the file
// raises SIGBUS instead of returning an error.
int MappedStretches::Copy(uint64_t at, std::string_view bytes) const {
  if (bytes.empty()) return 0;
  static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // A mapping must start on a page boundary. With 4096-byte pages, 100 bytes at 5000 map from 4096
  // with size 1004, and the text goes 904 bytes in.
  const uint64_t from = at / page * page;
  const size_t size = static_cast<size_t>(at + bytes.size() - from);
  // Unmapped at once, so the text stays out of the process's memory.
  void* map =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(from));
  if (map == MAP_FAILED) return errno;
  std::memcpy(static_cast<char*>(map) + (at - from), bytes.data(), bytes.size());
  return ::munmap(map, size) == 0 ? 0 : errno;
}

// Reserve runs ahead of the data, so without this cut the file would keep a tail of zeros.
int MappedStretches::Finish(uint64_t size) const {
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
}
#else
// Without fallocate the reservation cannot promise the blocks: the stream is written instead.
MappedStretches::MappedStretches(std::FILE*) {}
int MappedStretches::Reserve(uint64_t) {
  return ENOTSUP;
}
int MappedStretches::Copy(uint64_t, std::string_view) const {
  return ENOTSUP;
}
int MappedStretches::Finish(uint64_t) const {
  return ENOTSUP;
}
#endif

InputFile::InputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  handle_ = fd;
  open_ = fd >= 0;
  if (!open_) error_ = errno;
}

InputFile::~InputFile() {
  if (open_) ::close(static_cast<int>(handle_));
}

bool InputFile::Stat(Kind& kind, uint64_t& size) {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) {
    error_ = errno;
    return false;
  }
  kind = S_ISDIR(st.st_mode)   ? Kind::kDirectory
         : S_ISREG(st.st_mode) ? Kind::kRegular
                               : Kind::kOther;
  // Only for a regular file is this the number of bytes to read.
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

int64_t InputFile::ReadAt(char* out, size_t size, uint64_t offset) const {
  size_t done = 0;
  while (done < size) {
    // pread takes its own offset and leaves the shared file position alone, so threads do not
    // disturb each other. It may return less than asked, hence the loop.
    const ssize_t n = ::pread(static_cast<int>(handle_), out + done, size - done,
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      // A signal interrupted the call before it read anything; the same stretch is tried again.
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

void DiscardPages(const char* begin, const char* end) {
  static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down, so bytes of neighbours on a shared page survive.
  // With 4096-byte pages, [5000, 13000) gives 8192 to 12288, a single page; a range holding no
  // whole page does nothing.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
  // Only a hint: when it fails, the pages simply stay until the buffer is freed.
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

int64_t LocalTimeOffset(int64_t t) {
  const std::time_t time = static_cast<std::time_t>(t);
  std::tm local{};
  // A time that cannot be broken down counts as UTC.
  if (!::localtime_r(&time, &local)) return 0;
  return local.tm_gmtoff;
}

unsigned UsableCpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // This fails on machines with more CPUs than cpu_set_t holds; the count then comes from the
  // library, which may answer 0, hence the minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

int ProcessId() {
  return static_cast<int>(::getpid());
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void ExitNow(int status) {
  std::_Exit(status);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void SetUpStandardStreams() {}

bool IsTerminal(std::FILE* f) {
  return ::isatty(::fileno(f)) != 0;
}

bool TerminalTakesEscapes(std::FILE* f) {
  return IsTerminal(f);
}

bool PipeClosed(std::FILE* f) {
  pollfd out{::fileno(f), POLLOUT, 0};
  // With a timeout of 0 the call never waits. POLLERR on the writing end of a pipe means that no
  // reader is left.
  return ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

// An empty value leaves the variable set but empty here; only nullptr removes it.
void SetEnvironment(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

std::string UserLocale() {
  return "";
}

}  // namespace acctsort::platform
