// windows.h first: psapi.h builds on its types.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform.h"
#include "test_platform.h"

namespace acctsort::testing {
namespace {
constexpr const char* kChildVariable = "ACCTSORT_TEST_CHILD";
}

ChildEnd RunChild(const std::string& argument) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  wchar_t self[MAX_PATH * 4] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  const std::wstring filter = L"\"" + std::wstring(self) + L"\" --gtest_filter=" +
                              platform::PathFromUtf8(test->test_suite_name()).wstring() + L"." +
                              platform::PathFromUtf8(test->name()).wstring();
  std::wstring command = filter;
  platform::SetEnvironment(kChildVariable, argument.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
  platform::SetEnvironment(kChildVariable, nullptr);
  ChildEnd end;
  if (!started) return end;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Codes from 0xC0000000 up are the system's exceptions (an access violation and the like).
  end.exited = code < 0xC0000000u;
  end.status = static_cast<int>(code);
  return end;
}

std::string ChildArgument() {
  const char* value = std::getenv(kChildVariable);
  return value ? value : "";
}

void KillThisProcess() {
  ::TerminateProcess(::GetCurrentProcess(), 137);
  std::_Exit(137);
}

bool LimitMemory(uint64_t extra) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
    return false;
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (!job) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
  limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limit.ProcessMemoryLimit = static_cast<SIZE_T>(counters.PrivateUsage + extra);
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit) ||
      !::AssignProcessToJobObject(job, ::GetCurrentProcess()))
    return false;
  // A limit the system records but does not keep is no limit: try to commit past it.
  void* probe = ::VirtualAlloc(nullptr, static_cast<SIZE_T>(2 * extra), MEM_COMMIT, PAGE_READWRITE);
  if (!probe) return true;
  ::VirtualFree(probe, 0, MEM_RELEASE);
  return false;
}

// Windows has no limit on the size of the files a process writes.
FileSizeLimit::FileSizeLimit(uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}

uint64_t BytesWritten() {
  IO_COUNTERS counters{};
  if (!::GetProcessIoCounters(::GetCurrentProcess(), &counters)) return 0;
  return counters.WriteTransferCount;
}

// Named pipes live in a namespace of their own, not among the files.
bool MakeFifo(const std::filesystem::path&) {
  return false;
}

}  // namespace acctsort::testing
