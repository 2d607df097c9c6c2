/*
 * Turns rows of a cell table into delimited text and writes that text to a stream or a file.
 * WriteTableCsv and AppendCsvRows both have CsvFormatter::Append put bytes into a CsvText; the
 * first flushes it to the stream as it fills, the second copies it into a string.
 * SaveTableToCsvFile opens the file and hands it to WriteTableCsv. Append works with raw pointers
 * into the buffer of the CsvText, so after each Grow it has to go on with the new pointers, and
 * the size is stored only when all its rows are done.
 */
#include "csv_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>

#include "platform.h"
#endif

namespace acctsort {
namespace {

// The text is cleared only after fwrite took every byte; a short write throws and leaves it as it
// was. Empty text writes nothing.
void Flush(CsvText& text, std::FILE* out) {
  const std::string_view bytes = text.View();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
    throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
  text.Clear();
}

}  // namespace

char* CsvText::Grow(char* end, size_t extra, char*& limit) {
  // The length comes from `end`, not from size_, because Append has not stored its new bytes in
  // size_ yet. In an empty CsvText both pointers are null and the length is 0.
  const size_t used = static_cast<size_t>(end - data_.get());
  // Capacity at least doubles, so the cost of copying stays small per byte. With 65000 bytes used
  // of 65536 and 70005 more wanted, 131072 leaves only 66072, so the loop goes on to 262144.
  size_t capacity = std::max<size_t>(capacity_ * 2, 64 * 1024);
  while (capacity - used < extra) capacity *= 2;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (used > 0) std::memcpy(data.get(), data_.get(), used);
  // The old buffer is freed here: every pointer into it is dead, which is why both the new end and
  // the new limit go back to the caller.
  data_ = std::move(data);
  capacity_ = capacity;
  limit = data_.get() + capacity_;
  return data_.get() + used;
}

namespace {

// memcpy makes the load valid at any alignment; cell texts start at arbitrary offsets in their
// block.
uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Copies a cell whose room at `to` is known to be large enough; short cells without a call.
inline char* CopyCell(char* to, const char* from, size_t size) {
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    // Two loads that may overlap cover every size from 8 to 16: for 11 bytes they take bytes 0..7
    // and 3..10, and the shared bytes are stored twice with the same values.
    const uint64_t head = Load64(from), tail = Load64(from + size - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4) {
    const uint32_t head = Load32(from), tail = Load32(from + size - 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else if (size > 0) {
    // Sizes 1 to 3 without a branch: size 1 writes index 0 three times, size 2 writes 0, 1, 1 and
    // size 3 writes 0, 1, 2.
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
  return to + size;
}

// Sorted rows lie all over the heap, so the formatter would wait for every row's block: it
// asks for the blocks some rows ahead.
constexpr int32_t kAhead = 12;

void Prefetch(const CellRow& row) {
  const char* block = static_cast<const char*>(row.Storage());
  if (!block) return;
#if defined(__GNUC__) || defined(__clang__)
  // Asks for the first 384 bytes, however long the block is. A prefetch is only a hint and does
  // not fault past the block's end.
  for (int line = 0; line < 6; ++line) __builtin_prefetch(block + 64 * line);
#endif
}

// 1 when the cell must be quoted, 2 more when it holds a double quote (doubled inside).
#if defined(__SSE2__) || defined(_M_X64)
// Sixteen bytes at a time. A cell is read as whole vectors, the last one ending at its end
// (overlapping the one before), and a short one as a few loads repeated to fill a vector:
// bytes seen twice do not change a yes-or-no answer, and nothing past the cell is read.
inline unsigned Kinds(const char* text, size_t size, char delimiter_byte) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i delimiter = _mm_set1_epi8(delimiter_byte);
  const __m128i space = _mm_set1_epi8(' ');
  __m128i special = _mm_setzero_si128(), quotes = _mm_setzero_si128();
  const auto look = [&](__m128i v) {
    quotes = _mm_or_si128(quotes, _mm_cmpeq_epi8(v, quote));
    // The unsigned minimum with a space equals the byte just when the byte is 32 or less. A signed
    // comparison would also pick bytes from 0x80 up, and so quote every cell with non-ASCII text.
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(v, delimiter),
                                                 _mm_cmpeq_epi8(_mm_min_epu8(v, space), v)));
  };
  const auto load = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  if (size >= 16) {
    size_t i = 0;
    for (; i + 16 <= size; i += 16) look(load(text + i));
    // For 20 bytes the loop looks at 0..15 and this load at 4..19.
    if (i < size) look(load(text + size - 16));
  } else if (size >= 8) {
    look(_mm_set_epi64x(static_cast<int64_t>(Load64(text + size - 8)),
                        static_cast<int64_t>(Load64(text))));
  } else if (size >= 4) {
    look(_mm_set1_epi64x(
        static_cast<int64_t>(Load32(text) | uint64_t{Load32(text + size - 4)} << 32)));
  } else if (size > 0) {
    const auto byte = [text](size_t i) { return uint32_t{static_cast<unsigned char>(text[i])}; };
    // Size 2 gives bytes 0, 1, 1, 1 and size 3 gives 0, 1, 2, 2, repeated across the vector.
    look(_mm_set1_epi32(static_cast<int32_t>(byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16 |
                                             byte(size - 1) << 24)));
  } else {
    return 0;
  }
  const int has_quotes = _mm_movemask_epi8(quotes);
  // A double quote yields 3, another special byte 1, a plain cell 0.
  return (has_quotes | _mm_movemask_epi8(special) ? 1u : 0u) | (has_quotes ? 2u : 0u);
}
#else
// Must give the same answers as the vector version, or the exported bytes would differ between
// platforms.
inline unsigned Kinds(const char* text, size_t size, char delimiter_byte) {
  unsigned kinds = 0;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b <= ' ' || b == static_cast<unsigned char>(delimiter_byte)) kinds |= 1;
    if (b == '"') kinds |= 3;
  }
  return kinds;
}
#endif

}  // namespace

CsvFormatter::CsvFormatter(char delimiter) : delimiter_(delimiter) {}

void CsvFormatter::Append(const CellTable& table, int32_t begin, int32_t end, CsvText& out) const {
  const int32_t cols = table.ColCount();
  if (cols == 0) return;
  const int32_t rows = table.RowCount();
  const char delimiter = delimiter_;
  char* at = out.data_.get() + out.size_;
  char* limit = out.data_.get() + out.capacity_;
  for (int32_t r = begin; r < end; ++r) {
    const CellRow& row = table.Row(r);
    // The bound is the table's row count, not `end`, so the last rows of a slice already fetch the
    // start of the next one.
    if (r + kAhead < rows) Prefetch(table.Row(r + kAhead));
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
      // Three double quotes need all 11 bytes: delimiter, opening quote, six bytes, closing quote,
      // CR LF. The last cell's reserve also covers the line end, so nothing below checks for room
      // again.
      if (static_cast<size_t>(limit - at) < room) at = out.Grow(at, room, limit);
      if (c > 0) *at++ = delimiter;
      const unsigned kinds = Kinds(cell.data(), size, delimiter);
      if (kinds == 0) {
        at = CopyCell(at, cell.data(), size);
        continue;
      }
      *at++ = '"';
      if (kinds & 2) {
        for (const char b : cell) {
          *at++ = b;
          if (b == '"') *at++ = '"';
        }
      } else {
        at = CopyCell(at, cell.data(), size);
      }
      *at++ = '"';
    }
    *at++ = '\r';
    *at++ = '\n';
  }
  // If Grow throws on the way, this is not reached and the text still ends where it did before the
  // call.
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
    // Checked between slices of 1024 rows, so the buffer can pass one mebibyte by up to a slice
    // before it is written out and reused.
    if (text.Size() >= (1 << 20)) Flush(text, out);
  }
  Flush(text, out);
}

void SaveTableToCsvFile(const CellTable& table, const std::string& path, char delimiter) {
  // Binary mode keeps CR LF as written; text mode on Windows would turn each LF into CR LF.
  std::FILE* out = platform::OpenFile(platform::PathFromUtf8(path), "wb");
  if (!out) throw std::runtime_error(path + ": " + std::strerror(errno));
  try {
    WriteTableCsv(table, delimiter, out);
  } catch (...) {
    // Closes the stream before passing the error on; the file keeps whatever was written until
    // then.
    std::fclose(out);
    throw;
  }
  // Writes may sit in the stream's buffer until now, so a full disk can first show here or in the
  // fclose below.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    // Saved first, because fclose may change errno.
    const int err = errno;
    std::fclose(out);
    throw std::runtime_error(path + ": " + std::strerror(err));
  }
  if (std::fclose(out) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace acctsort
