// What the tests need from the system beyond the program's own platform module: child
// processes, resource limits and counters. One implementation per system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace acctsort::testing {

// The running test again in a fresh process of this test program, with ChildArgument()
// returning `argument` there. The test checks ChildArgument() first and, in the child, does its
// part and ends with std::_Exit.
struct ChildEnd {
  bool exited = false;  // by exit rather than by a signal or an exception of the system
  int status = 0;       // the exit status, or the signal or exception
};
ChildEnd RunChild(const std::string& argument);
// Empty in the test's own process.
std::string ChildArgument();

// Ends this process at once, as a kill from outside would: no handler, no flush.
[[noreturn]] void KillThisProcess();

// Lets this process have `extra` more bytes of memory than it has now. False when the system
// cannot enforce such a limit (then nothing was changed).
bool LimitMemory(uint64_t extra);

// Makes writes past `bytes` into any file fail with EFBIG while it lives. Active() is false
// where the system has no such limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  uint64_t old_[2] = {};
  void (*old_handler_)(int) = nullptr;
};

// Bytes this process has written so far through any system call; 0 where the system does
// not count them.
uint64_t BytesWritten();

// Creates a FIFO at `path`; false where the system has none.
bool MakeFifo(const std::filesystem::path& path);

}  // namespace acctsort::testing
