// Reading a whole input file, refusing directories, FIFOs and devices without blocking on them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace acctsort::workbook {

struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  const char* begin() const { return data.get(); }
  const char* end() const { return data.get() + size; }
};

// Raises WorkbookError (file = path) when the path is not a readable regular file.
FileBytes ReadWholeFile(const std::string& path);

// The same checks without reading; returns the file's size.
size_t CheckRegularFile(const std::string& path);

// Hands the whole memory pages inside [begin, end) of a buffer of this process back to the
// system; they read as zeros afterwards. Does nothing where the system has no such call.
void DiscardPages(const char* begin, const char* end);

}  // namespace acctsort::workbook
