#include "csv_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace acctsort {
namespace {

void Flush(CsvText& text, std::FILE* out) {
  const std::string_view bytes = text.View();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
    throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
  text.Clear();
}

}  // namespace

char* CsvText::Grow(char* end, size_t extra, char*& limit) {
  const size_t used = static_cast<size_t>(end - data_.get());
  size_t capacity = std::max<size_t>(capacity_ * 2, 64 * 1024);
  while (capacity - used < extra) capacity *= 2;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (used > 0) std::memcpy(data.get(), data_.get(), used);
  data_ = std::move(data);
  capacity_ = capacity;
  limit = data_.get() + capacity_;
  return data_.get() + used;
}

CsvFormatter::CsvFormatter(char delimiter) : delimiter_(delimiter) {
  for (int c = 0; c <= 32; ++c) kind_[c] = 1;
  kind_[static_cast<unsigned char>(delimiter)] = 1;
  kind_[static_cast<unsigned char>('"')] = 3;
}

void CsvFormatter::Append(const CellTable& table, int32_t begin, int32_t end, CsvText& out) const {
  const int32_t cols = table.ColCount();
  if (cols == 0) return;
  char* at = out.data_.get() + out.size_;
  char* limit = out.data_.get() + out.capacity_;
  for (int32_t r = begin; r < end; ++r) {
    const CellRow& row = table.Row(r);
    if (cols == 1 && row.Cell(0).empty()) {
      if (limit - at < 4) at = out.Grow(at, 4, limit);
      std::memcpy(at, "\"\"\r\n", 4);
      at += 4;
      continue;
    }
    for (int32_t c = 0; c < cols; ++c) {
      const std::string_view cell = row.Cell(static_cast<uint32_t>(c));
      const size_t size = cell.size();
      // The delimiter, two quotes, every byte doubled at worst, and the line end.
      const size_t room = 2 * size + 5;
      if (static_cast<size_t>(limit - at) < room) at = out.Grow(at, room, limit);
      if (c > 0) *at++ = delimiter_;
      // One pass over the cell tells both whether it is quoted and whether it holds quotes.
      unsigned kinds = 0;
      for (const unsigned char b : cell) kinds |= kind_[b];
      if (kinds != 0) *at++ = '"';
      if (kinds & 2) {
        for (const char b : cell) {
          *at++ = b;
          if (b == '"') *at++ = '"';
        }
      } else if (size > 0) {
        std::memcpy(at, cell.data(), size);
        at += size;
      }
      if (kinds != 0) *at++ = '"';
    }
    *at++ = '\r';
    *at++ = '\n';
  }
  out.size_ = static_cast<size_t>(at - out.data_.get());
}

void AppendCsvRows(const CellTable& table, int32_t begin, int32_t end, char delimiter,
                   std::string& out) {
  CsvText text;
  CsvFormatter(delimiter).Append(table, begin, end, text);
  out.append(text.View());
}

void WriteTableCsv(const CellTable& table, char delimiter, std::FILE* out) {
  const int32_t rows = table.RowCount();
  if (table.ColCount() == 0 || rows == 0) return;
  const CsvFormatter format(delimiter);
  CsvText text;
  constexpr int32_t kStep = 1024;
  for (int32_t r = 0; r < rows; r += kStep) {
    format.Append(table, r, std::min(rows, r + kStep), text);
    if (text.Size() >= (1 << 20)) Flush(text, out);
  }
  Flush(text, out);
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
