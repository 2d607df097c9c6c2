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

}  // namespace acctsort::workbook
