// Delimited-text export of a cell table: one line per row, every column, CR LF after every
// line. A cell holding a control character, a space, a double quote or the delimiter is
// quoted with its quotes doubled; with a single column an empty cell is written as "" so
// that the line is not lost. A table without rows or columns gives an empty file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cell_table.h"

namespace acctsort {

// The one formatter of the export: rows [begin, end) of `table` go to `out`, which has
// Put(std::string_view) and Put(char). Every writer (whole files, slices formatted side by
// side, sizes counted before a mapped write) goes through it, so they give the same bytes.
template <typename Sink>
void FormatCsvRows(const CellTable& table, int32_t begin, int32_t end, char delimiter, Sink& out) {
  const int32_t cols = table.ColCount();
  if (cols == 0) return;
  // One look-up per byte: the scan runs over every byte of the table, twice for a mapped write.
  bool special[256] = {};
  for (int c = 0; c <= 32; ++c) special[c] = true;
  special[static_cast<unsigned char>('"')] = true;
  special[static_cast<unsigned char>(delimiter)] = true;
  const auto needs_quotes = [&special](std::string_view cell) {
    for (const unsigned char c : cell)
      if (special[c]) return true;
    return false;
  };
  for (int32_t r = begin; r < end; ++r) {
    const CellRow& row = table.Row(r);
    if (cols == 1 && row.Cell(0).empty()) {
      out.Put("\"\"\r\n");
      continue;
    }
    for (int32_t c = 0; c < cols; ++c) {
      if (c > 0) out.Put(delimiter);
      const std::string_view cell = row.Cell(static_cast<uint32_t>(c));
      if (!needs_quotes(cell)) {
        out.Put(cell);
        continue;
      }
      out.Put('"');
      for (size_t pos = 0;;) {
        const size_t quote = cell.find('"', pos);
        if (quote == std::string_view::npos) {
          out.Put(cell.substr(pos));
          break;
        }
        out.Put(cell.substr(pos, quote + 1 - pos));
        out.Put('"');
        pos = quote + 1;
      }
      out.Put('"');
    }
    out.Put("\r\n");
  }
}

// FormatCsvRows into a string.
void AppendCsvRows(const CellTable& table, int32_t begin, int32_t end, char delimiter,
                   std::string& out);

// Writes to an open stream; throws std::runtime_error when a write fails.
void WriteTableCsv(const CellTable& table, char delimiter, std::FILE* out);
// Creates or replaces the file; throws std::runtime_error when it cannot be created or written.
void SaveTableToCsvFile(const CellTable& table, const std::string& path, char delimiter);

}  // namespace acctsort
