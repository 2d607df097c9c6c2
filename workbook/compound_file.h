// The compound file container of .xls workbooks: a header, sectors of 512 or 4,096 bytes
// chained through the FAT (whose own sectors the DIFAT lists), a directory of named entries,
// and a mini stream of 64-byte units for streams under the cutoff size. Every chain is
// bounded: no sector is visited twice, and no id points past the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::workbook {

class CompoundFile {
 public:
  static bool HasSignature(std::string_view bytes);

  // Reads the header, FAT, directory and mini stream of `bytes` (which must outlive the
  // object). Raises WorkbookError (file = `file`) naming what is wrong.
  CompoundFile(std::string_view bytes, const std::string& file);

  // Whether the root storage holds a stream named `name` (compared without case).
  bool HasStream(std::string_view name) const;
  // The whole stream `name` of the root storage; raises WorkbookError when it is missing or
  // its chain is broken.
  std::string ReadStream(std::string_view name) const;

 private:
  struct Entry {
    std::u16string name;
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  [[noreturn]] void Fail(const std::string& what) const;
  void ReadFat();
  void ReadDirectory();
  const Entry* Find(std::string_view name) const;
  // Follows `start` through `table` (FAT, or the mini FAT when `mini`) for `size` bytes, or to
  // the end of the chain when `size` is unbounded.
  std::string Chain(uint32_t start, uint64_t size, bool mini, const char* what) const;

  std::string_view bytes_;
  const std::string& file_;
  size_t sector_ = 512;
  uint64_t sectors_ = 0;  // whole or partial sectors after the header
  uint32_t mini_cutoff_ = 4096;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::string mini_stream_;
};

}  // namespace acctsort::workbook
