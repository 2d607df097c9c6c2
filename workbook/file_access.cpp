// Reading whole input files through the platform's file calls: a non-blocking open, so a FIFO
// never stalls us, and reads at offsets from several threads.
#include "file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "parallel.h"
#include "platform.h"
#include "workbook.h"

namespace acctsort::workbook {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw WorkbookError(path, reason);
}

size_t OpenChecked(const std::string& path, platform::InputFile& file) {
  using Kind = platform::InputFile::Kind;
  if (!file.IsOpen()) {
    const int err = file.Error();
    if (err == ENOENT || err == ENOTDIR) Fail(path, "file not found");
    Fail(path, std::string("cannot open: ") + std::strerror(err));
  }
  Kind kind = Kind::kOther;
  uint64_t size = 0;
  if (!file.Stat(kind, size))
    Fail(path, std::string("cannot stat: ") + std::strerror(file.Error()));
  if (kind == Kind::kDirectory) Fail(path, "is a directory");
  if (kind != Kind::kRegular) Fail(path, "not a regular file");
  return static_cast<size_t>(size);
}

}  // namespace

size_t CheckRegularFile(const std::string& path) {
  platform::InputFile file(path);
  return OpenChecked(path, file);
}

FileBytes ReadWholeFile(const std::string& path) {
  platform::InputFile file(path);
  const size_t size = OpenChecked(path, file);
  // A big buffer is fresh pages: memory an earlier read freed cannot hold it, and unless it
  // is handed back first, both stay resident until this file's rows have filled that memory.
  if (size >= (64u << 20)) threads::GiveBackFreedMemory();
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
      got[k] = file.ReadAt(bytes.data.get() + begin, std::min(size, begin + step) - begin, begin);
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
  platform::DiscardPages(begin, end);
}

}  // namespace acctsort::workbook
