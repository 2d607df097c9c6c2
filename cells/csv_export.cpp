#include "csv_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace acctsort {
namespace {

struct StringSink {
  std::string& out;
  void Put(std::string_view text) { out.append(text); }
  void Put(char c) { out.push_back(c); }
};

void Flush(std::string& buffer, std::FILE* out) {
  if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
    throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
  buffer.clear();
}

}  // namespace

void AppendCsvRows(const CellTable& table, int32_t begin, int32_t end, char delimiter,
                   std::string& out) {
  StringSink sink{out};
  FormatCsvRows(table, begin, end, delimiter, sink);
}

void WriteTableCsv(const CellTable& table, char delimiter, std::FILE* out) {
  const int32_t rows = table.RowCount();
  if (table.ColCount() == 0 || rows == 0) return;
  std::string buffer;
  buffer.reserve(1 << 20);
  constexpr int32_t kStep = 4096;
  for (int32_t r = 0; r < rows; r += kStep) {
    AppendCsvRows(table, r, std::min(rows, r + kStep), delimiter, buffer);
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
