// Delimited-text export of a cell table: one line per row, every column, CR LF after every
// line. A cell holding a control character, a space, a double quote or the delimiter is
// quoted with its quotes doubled; with a single column an empty cell is written as "" so
// that the line is not lost. A table without rows or columns gives an empty file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cell_table.h"

namespace acctsort {

// Bytes formatted by CsvFormatter. Clear keeps the memory, so a writer that formats in slices
// and writes each one out reuses the same few pages instead of faulting in fresh ones.
class CsvText {
 public:
  std::string_view View() const noexcept { return {data_.get(), size_}; }
  size_t Size() const noexcept { return size_; }
  void Clear() noexcept { size_ = 0; }

 private:
  friend class CsvFormatter;
  // Makes room for `extra` more bytes after `end` (a pointer into the text) and returns the
  // new end; `limit` is set to the end of the room.
  char* Grow(char* end, size_t extra, char*& limit);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The one formatter of the export: every writer (whole files, slices formatted side by side)
// goes through it, so they all give the same bytes.
class CsvFormatter {
 public:
  explicit CsvFormatter(char delimiter);
  // Appends rows [begin, end) of `table` to `out`.
  void Append(const CellTable& table, int32_t begin, int32_t end, CsvText& out) const;

 private:
  char delimiter_;
};

// Rows [begin, end) of `table` formatted and appended to a string.
void AppendCsvRows(const CellTable& table, int32_t begin, int32_t end, char delimiter,
                   std::string& out);

// Writes to an open stream; throws std::runtime_error when a write fails.
void WriteTableCsv(const CellTable& table, char delimiter, std::FILE* out);
// Creates or replaces the file; throws std::runtime_error when it cannot be created or written.
void SaveTableToCsvFile(const CellTable& table, const std::string& path, char delimiter);

}  // namespace acctsort
