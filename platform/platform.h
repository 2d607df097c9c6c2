// What differs between the systems, behind one interface: paths from text, creating, syncing
// and replacing files, reading input files, writing through mappings, the console and the
// arguments, the user's locale, memory hints. platform_posix.cpp and platform_windows.cpp
// implement it; nothing else in the tree asks which system it runs on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace acctsort::platform {

// ---- Paths. Text in this program is UTF-8; these are the only ways between text and paths.

std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);
// Where output goes when no folder is named: "/tmp", or "c:\temp" on Windows.
std::string DefaultOutputDir();
// `name` inside `folder`, joined as the folder's text joins its own parts ("c:\temp" with '\',
// "out/x" with '/'), so that messages show paths the way the user typed them.
std::string JoinPath(std::string_view folder, std::string_view name);

// ---- Files written.

// fopen with the name as UTF-8; nullptr with errno set on failure.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);
// Creates `path` exclusively, failing when anything has that name, a dangling link included:
// open for writing, and for reading too when `readable`. nullptr with errno set on failure.
std::FILE* CreateExclusive(const std::filesystem::path& path, bool readable);
// Pushes what was written through `f` (flushed already) to the disk; false with errno set.
bool SyncToDisk(std::FILE* f);
// Renames `from` onto `to`, replacing a file there: `to` is the old file or the whole new one,
// whenever the program or the system stops.
void RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec);

// Writing into an empty file through shared mappings of stretches of it, so that many threads
// can copy their parts in at once; the blocks are reserved ahead, so a full disk fails the
// reservation and not a copy. Where the system offers no such path, Usable() is false and the
// caller writes the stream. The errors are errno values.
class MappedStretches {
 public:
  explicit MappedStretches(std::FILE* out);
  // Nonzero when setting up failed in a way the write must fail for (a full disk).
  int StartError() const { return start_error_; }
  bool Usable() const { return reserved_ > 0; }
  // Makes the file at least `end` bytes long; one thread at a time. 0 or an errno.
  int Reserve(uint64_t end);
  // Copies `bytes` to `at` inside the reservation; any number of threads at once.
  int Copy(uint64_t at, std::string_view bytes) const;
  // Cuts the file back to `size`.
  int Finish(uint64_t size) const;

 private:
  int fd_ = -1;
  uint64_t reserved_ = 0;
  int start_error_ = 0;
};

// ---- Files read.

class InputFile {
 public:
  enum class Kind { kRegular, kDirectory, kOther };
  // Opens `path` (UTF-8) for reading without waiting on it: a FIFO never stalls the open.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  bool IsOpen() const { return open_; }
  // The errno value of the failed open or Stat.
  int Error() const { return error_; }
  // The kind and size of the open file; false (Error() set) when they cannot be had.
  bool Stat(Kind& kind, uint64_t& size);
  // Reads [offset, offset + size) into `out`, from any number of threads at once: the bytes
  // read (fewer at the end of the file) or -errno.
  int64_t ReadAt(char* out, size_t size, uint64_t offset) const;

 private:
  intptr_t handle_ = -1;
  bool open_ = false;
  int error_ = 0;
};

// Hands the whole memory pages inside [begin, end) of a buffer of this process back to the
// system; they read as zeros afterwards. Does nothing where the system has no such call.
void DiscardPages(const char* begin, const char* end);

// ---- Time.

// How far local time is ahead of UTC at `t` (seconds since 1970), in seconds.
int64_t LocalTimeOffset(int64_t t);

// ---- Processes.

// The CPUs this process may run on (its affinity, where the system has one), at least 1.
unsigned UsableCpus();
// Changes after a fork, where there is one.
int ProcessId();
// Returns the heap's free memory to the system, where the allocator keeps it otherwise.
void GiveBackFreedMemory();
// Ends the process at once with `status`, nothing freed and no handler run (flush first). The
// pool's idle workers end with it.
[[noreturn]] void ExitNow(int status);

// ---- The console, the arguments, the environment.

// The program's arguments as UTF-8 (Windows hands main() its own code page's bytes).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Standard output and error pass the program's bytes unchanged (no LF to CR LF), and a console
// shows them as UTF-8. Once, before anything is printed.
void SetUpStandardStreams();
bool IsTerminal(std::FILE* f);
// Whether the terminal on `f` moves the cursor on escape codes (turning them on where needed).
bool TerminalTakesEscapes(std::FILE* f);
// The reader of the pipe on `f` went away.
bool PipeClosed(std::FILE* f);
// Sets (or with nullptr removes) an environment variable of this process.
void SetEnvironment(const char* name, const char* value);
// The user's locale as the system keeps it apart from LC_ALL, LC_COLLATE and LANG, as an ICU
// name ("de_DE"); empty where those variables are the system's only say.
std::string UserLocale();

}  // namespace acctsort::platform
