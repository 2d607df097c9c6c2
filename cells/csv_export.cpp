#include "csv_export.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace acctsort {
namespace {

bool NeedsQuotes(std::string_view cell, char delimiter) {
  for (unsigned char c : cell)
    if (c <= 32 || c == '"' || c == static_cast<unsigned char>(delimiter)) return true;
  return false;
}

void AppendCell(std::string& out, std::string_view cell, char delimiter) {
  if (!NeedsQuotes(cell, delimiter)) {
    out.append(cell);
    return;
  }
  out.push_back('"');
  for (char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void Flush(std::string& buffer, std::FILE* out) {
  if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
    throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
  buffer.clear();
}

}  // namespace

void WriteTableCsv(const CellTable& table, char delimiter, std::FILE* out) {
  const int32_t cols = table.ColCount();
  const int32_t rows = table.RowCount();
  if (cols == 0 || rows == 0) return;
  std::string buffer;
  buffer.reserve(1 << 20);
  for (int32_t r = 0; r < rows; ++r) {
    const CellRow& row = table.Row(r);
    if (cols == 1 && row.Cell(0).empty()) {
      buffer.append("\"\"");
    } else {
      for (int32_t c = 0; c < cols; ++c) {
        if (c > 0) buffer.push_back(delimiter);
        AppendCell(buffer, row.Cell(static_cast<uint32_t>(c)), delimiter);
      }
    }
    buffer.append("\r\n");
    if (buffer.size() >= (1 << 20)) Flush(buffer, out);
  }
  Flush(buffer, out);
}

void SaveTableToCsvFile(const CellTable& table, const std::string& path, char delimiter) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error(path + ": " + std::strerror(errno));
  try {
    WriteTableCsv(table, delimiter, out);
  } catch (...) {
    std::fclose(out);
    throw;
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    const int err = errno;
    std::fclose(out);
    throw std::runtime_error(path + ": " + std::strerror(err));
  }
  if (std::fclose(out) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace acctsort
