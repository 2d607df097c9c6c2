/*
 * Gives tests child processes, limits and counters through POSIX calls and Linux's /proc. RunChild
 * starts this same executable, filtered to the current test, and hands over the argument in an
 * environment variable that ChildArgument reads on the other side. LimitMemory lowers a limit of
 * the whole process and nothing here raises it again, while FileSizeLimit puts the old limit back
 * when destroyed.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform.h"
#include "test_platform.h"

extern char** environ;

namespace acctsort::testing {
namespace {
constexpr const char* kChildVariable = "ACCTSORT_TEST_CHILD";
}

ChildEnd RunChild(const std::string& argument) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  // The child inherits environ as it stands at the spawn, so the variable is set before it and
  // cleared right after, or ChildArgument would answer in the parent too.
  platform::SetEnvironment(kChildVariable, argument.c_str());
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
  platform::SetEnvironment(kChildVariable, nullptr);
  ChildEnd end;
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return end;
  end.exited = WIFEXITED(status);
  // An exit with 3 gives true and 3; a SIGKILL gives false and 9.
  end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return end;
}

std::string ChildArgument() {
  const char* value = std::getenv(kChildVariable);
  return value ? value : "";
}

void KillThisProcess() {
  ::kill(::getpid(), SIGKILL);
  std::_Exit(137);
}

bool LimitMemory(uint64_t extra) {
  uint64_t mapped = 0;
  std::ifstream status("/proc/self/status");
  // The value is in kB: "VmSize: 2048 kB" gives 2097152 bytes. Without such a line it stays 0 and
  // no limit is set.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) mapped = std::stoull(line.substr(7)) * 1024;
  if (mapped == 0) return false;
  const rlimit limit{mapped + extra, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit old{};
  if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return;
  old_[0] = old.rlim_cur;
  old_[1] = old.rlim_max;
  // Past the limit a write fails with EFBIG instead of the process getting SIGXFSZ.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  // Only the soft limit drops, so the destructor may raise it again without privileges.
  limit.rlim_cur = bytes;
  active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  const rlimit old{old_[0], old_[1]};
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler_);
}

uint64_t BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

bool MakeFifo(const std::filesystem::path& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace acctsort::testing
