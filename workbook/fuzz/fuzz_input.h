// The fuzzer's bytes as the reader's file contents (the readers expect one spare byte).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "file_access.h"

namespace acctsort::workbook {

inline FileBytes FuzzInputBytes(const uint8_t* data, size_t size) {
  FileBytes bytes;
  bytes.data = std::make_unique<char[]>(size + 1);
  if (size) std::memcpy(bytes.data.get(), data, size);
  bytes.size = size;
  return bytes;
}

}  // namespace acctsort::workbook
