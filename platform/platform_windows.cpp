// The platform interface on Windows (built with mingw-w64; tried under wine).
// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform.h"

namespace acctsort::platform {
namespace fs = std::filesystem;
namespace {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                        nullptr, nullptr);
  return text;
}

// The errno value nearest to a system error, so that messages read as on the other systems.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

HANDLE HandleOf(std::FILE* f) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
}

}  // namespace

fs::path PathFromUtf8(std::string_view text) {
  return fs::path(Wide(text));
}
std::string Utf8FromPath(const fs::path& path) {
  return Utf8(path.native());
}
std::string DefaultOutputDir() {
  return "c:\\temp";
}
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\' && path.back() != ':') {
    const bool slashes =
        path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    path += slashes ? '/' : '\\';
  }
  return path.append(name);
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
  return ::_wfopen(path.c_str(), Wide(mode).c_str());
}

std::FILE* CreateExclusive(const fs::path& path, bool readable) {
  // CREATE_NEW fails on any name that exists. Others may read, rename and delete it meanwhile,
  // as they may on the other systems.
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE | (readable ? GENERIC_READ : 0),
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(::GetLastError());
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h),
                                   (readable ? _O_RDWR : _O_WRONLY) | _O_BINARY);
  std::FILE* f = fd < 0 ? nullptr : ::_fdopen(fd, readable ? "w+b" : "wb");
  if (!f) {
    if (fd < 0)
      ::CloseHandle(h);
    else
      ::_close(fd);
    ::DeleteFileW(path.c_str());
    errno = ENOMEM;
  }
  return f;
}

bool SyncToDisk(std::FILE* f) {
  if (::FlushFileBuffers(HandleOf(f))) return true;
  errno = ErrnoOf(::GetLastError());
  return false;
}

void RenameReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  // Write-through: the call returns once the new name is on the disk, as after a rename and
  // the sync of its folder.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ec.clear();
  else
    ec.assign(ErrnoOf(::GetLastError()), std::generic_category());
}

// Mapping stretches of a file needs the file's size set first and a mapping object per size;
// the stream is written instead.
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

InputFile::InputFile(const std::string& path) {
  // Backup semantics open a folder too, so that Stat can say it is one.
  const HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  open_ = h != INVALID_HANDLE_VALUE;
  if (open_)
    handle_ = reinterpret_cast<intptr_t>(h);
  else
    error_ = ErrnoOf(::GetLastError());
}

InputFile::~InputFile() {
  if (open_) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool InputFile::Stat(Kind& kind, uint64_t& size) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  size = 0;
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    kind = Kind::kOther;  // a pipe, the console, a device
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) {
    error_ = ErrnoOf(::GetLastError());
    return false;
  }
  kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kDirectory : Kind::kRegular;
  size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

int64_t InputFile::ReadAt(char* out, size_t size, uint64_t offset) const {
  // An offset per call: threads reading one handle do not share a file position.
  size_t done = 0;
  while (done < size) {
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), out + done, want, &got, &where)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return -ErrnoOf(error);
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

// Freeing pages in the middle of a heap block: Windows has no call that keeps the block and
// zeroes the pages, so they stay until the buffer is freed.
void DiscardPages(const char*, const char*) {}

int64_t LocalTimeOffset(int64_t t) {
  const __time64_t time = t;
  std::tm local{};
  if (::_localtime64_s(&local, &time) != 0) return 0;
  // The local broken-down time read back as if it were UTC.
  return static_cast<int64_t>(::_mkgmtime64(&local)) - t;
}

unsigned UsableCpus() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(__builtin_popcountll(process));
  return std::max(1u, std::thread::hardware_concurrency());
}

int ProcessId() {
  return static_cast<int>(::GetCurrentProcessId());
}

// The C runtime's heap hands whole free regions back by itself.
void GiveBackFreedMemory() {}

void ExitNow(int status) {
  // All threads at once: exiting thread by thread, wine lets a worker waiting in the system
  // print a complaint about its lost connection into our standard error.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

void SetUpStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

bool IsTerminal(std::FILE* f) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleOf(f), &mode) != 0;
}

bool TerminalTakesEscapes(std::FILE* f) {
  const HANDLE h = HandleOf(f);
  DWORD mode = 0;
  if (!::GetConsoleMode(h, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool PipeClosed(std::FILE* f) {
  const HANDLE h = HandleOf(f);
  if (::GetFileType(h) != FILE_TYPE_PIPE) return false;
  DWORD available = 0;
  return !::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) &&
         ::GetLastError() == ERROR_BROKEN_PIPE;
}

void SetEnvironment(const char* name, const char* value) {
  // An empty value removes the variable.
  ::_putenv_s(name, value ? value : "");
}

std::string UserLocale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return "";
  std::string text = Utf8(name);  // "de-DE", ICU's "de_DE"
  for (char& c : text)
    if (c == '-') c = '_';
  return text;
}

}  // namespace acctsort::platform
