#include "csv_reader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "parallel.h"
#include "text_encoding.h"

namespace acctsort::workbook {
namespace {

class RecordParser {
 public:
  // Fields after `cap` (0 = none) are not kept; a record never keeps more than a sheet's
  // columns.
  RecordParser(std::string_view text, char delimiter, uint32_t cap) : text_(text) {
    keep_ = cap == 0 ? kMaxSheetColumns : std::min<uint32_t>(cap, kMaxSheetColumns);
    std::memset(stop_, 0, sizeof stop_);
    stop_[static_cast<unsigned char>('\r')] = true;
    stop_[static_cast<unsigned char>('\n')] = true;
    if (delimiter) stop_[static_cast<unsigned char>(delimiter)] = true;
    delimiter_ = delimiter;
#ifdef __SSE2__
    stops_[0] = _mm_set1_epi8(delimiter ? delimiter : '\n');
    stops_[1] = _mm_set1_epi8('\r');
    stops_[2] = _mm_set1_epi8('\n');
#endif
  }

  // Parses records from `pos` (a record start) while they start before `limit`; returns the
  // start of the next record.
  size_t Parse(size_t pos, size_t limit, std::vector<CellRow>& rows) {
    const size_t size = text_.size();
    while (pos < limit && pos < size) {
      pos = ParseRecord(pos);
      size_t cells = fields_.size();
      if (cells > kMaxSheetColumns + 1) {
        too_wide_ = true;
        cells = kMaxSheetColumns + 1;
      }
      if (fields_.size() > keep_ + 1) {
        // The used range ends at the last non-empty field, kept or not.
        while (cells > keep_ + 1 && fields_[cells - 1].empty()) --cells;
        widest_ = std::max(widest_, static_cast<uint32_t>(cells));
        fields_.resize(keep_ + 1);
      }
      widest_ = std::max(widest_, rows.emplace_back(fields_).Size());
    }
    return pos;
  }
  // Cells of the widest row parsed so far, those left out included.
  uint32_t Widest() const {
    return widest_;
  }
  // Some record had more fields than a sheet has columns.
  bool TooWide() const {
    return too_wide_;
  }

 private:
  size_t ParseRecord(size_t pos) {
    const char* data = text_.data();
    const size_t size = text_.size();
    fields_.assign(1, std::string_view());  // cell 0 of a stored row stays empty
    fixups_.clear();
    scratch_.clear();
    for (;;) {
      if (pos < size && data[pos] == '"') {
        pos = ParseQuoted(pos + 1);
      } else {
        const size_t begin = pos;
        pos = FindStop(pos);
        fields_.emplace_back(data + begin, pos - begin);
      }
      if (pos >= size) break;
      const char c = data[pos];
      if (c == delimiter_ && c != '\r' && c != '\n') {
        ++pos;
        continue;
      }
      // Line end.
      ++pos;
      if (c == '\r' && pos < size && data[pos] == '\n') ++pos;
      break;
    }
    for (const auto& [index, offset] : fixups_)
      fields_[index] = {scratch_.data() + offset, fields_[index].size()};
    return pos;
  }

  // The first delimiter or line end at or after `pos`; the text size when there is none.
  size_t FindStop(size_t pos) const {
    const char* data = text_.data();
    const size_t size = text_.size();
#ifdef __SSE2__
    for (; size - pos >= 16; pos += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
      const __m128i hits =
          _mm_or_si128(_mm_cmpeq_epi8(v, stops_[0]),
                       _mm_or_si128(_mm_cmpeq_epi8(v, stops_[1]), _mm_cmpeq_epi8(v, stops_[2])));
      if (const int mask = _mm_movemask_epi8(hits))
        return pos + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (pos < size && !stop_[static_cast<unsigned char>(data[pos])]) ++pos;
    return pos;
  }

  // `pos` is just after the opening quote; returns the position after the field.
  size_t ParseQuoted(size_t pos) {
    const char* data = text_.data();
    const size_t size = text_.size();
    const size_t begin = pos;
    const char* quote = static_cast<const char*>(std::memchr(data + pos, '"', size - pos));
    if (quote && (quote + 1 == data + size || stop_[static_cast<unsigned char>(quote[1])])) {
      fields_.emplace_back(data + begin, quote - (data + begin));  // the usual case: no escapes
      return static_cast<size_t>(quote - data) + 1;
    }
    // Escaped quotes, text after the closing quote, or no closing quote: build in scratch.
    const size_t mark = scratch_.size();
    for (;;) {
      if (!quote) {
        scratch_.append(data + pos, size - pos);
        pos = size;
        break;
      }
      const size_t q = static_cast<size_t>(quote - data);
      scratch_.append(data + pos, q - pos);
      if (q + 1 < size && data[q + 1] == '"') {
        scratch_.push_back('"');
        pos = q + 2;
        quote = static_cast<const char*>(std::memchr(data + pos, '"', size - pos));
        continue;
      }
      // Closing quote; anything up to the next delimiter or line end is kept as it is.
      pos = q + 1;
      const size_t rest = pos;
      while (pos < size && !stop_[static_cast<unsigned char>(data[pos])]) ++pos;
      scratch_.append(data + rest, pos - rest);
      break;
    }
    fixups_.emplace_back(fields_.size(), mark);
    fields_.emplace_back(static_cast<const char*>(nullptr), scratch_.size() - mark);
    return pos;
  }

  std::string_view text_;
  char delimiter_ = 0;
  bool stop_[256];
#ifdef __SSE2__
  __m128i stops_[3];
#endif
  std::vector<std::string_view> fields_;
  std::vector<std::pair<size_t, size_t>> fixups_;
  std::string scratch_;
  uint32_t keep_;
  uint32_t widest_ = 0;
  bool too_wide_ = false;
};

// Row blocks are many small allocations. Taking the memory for a chunk's rows in a few big
// steps first, and handing it back, lets this thread's heap grow once instead of a page at a
// time, each step under the address-space lock that the other threads' page faults need too.
void WarmUpAllocator(size_t bytes) {
  constexpr size_t kPiece = 96u << 10;  // below the allocator's direct-mapping threshold
  if (bytes < (4u << 20)) return;
  std::vector<void*> pieces;
  pieces.reserve(bytes / kPiece + 1);
  for (size_t got = 0; got < bytes; got += kPiece) pieces.push_back(std::malloc(kPiece));
  for (void* p : pieces) std::free(p);
}

// Start of the line after the first LF at or after `pos` (text size when none).
size_t NextLineStart(std::string_view text, size_t pos) {
  const size_t lf = text.find('\n', pos);
  return lf == text.npos ? text.size() : lf + 1;
}

}  // namespace

char DetectCsvDelimiter(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  size_t semicolons = 0, commas = 0, tabs = 0;
  bool field_start = true;  // a quote opens a quoted field only here, as in the parser
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"' && field_start) {
      for (++pos; pos < text.size(); ++pos) {
        if (text[pos] != '"') continue;
        if (pos + 1 < text.size() && text[pos + 1] == '"') {
          ++pos;
          continue;
        }
        break;
      }
      field_start = false;
      continue;
    }
    if (c == '\r' || c == '\n') break;
    field_start = c == ';' || c == ',' || c == '\t';
    semicolons += c == ';';
    commas += c == ',';
    tabs += c == '\t';
  }
  if (semicolons == 0 && commas == 0 && tabs == 0) return '\0';
  if (semicolons >= commas && semicolons >= tabs) return ';';
  return commas >= tabs ? ',' : '\t';
}

bool ParseCsvText(std::string_view text, SheetData& sheet, const ReadProgress& progress,
                  bool require_utf8, bool discard_parsed, std::optional<char> given) {
  const char delimiter = given ? *given : DetectCsvDelimiter(text);
  // Chunks of 8 to 24 MiB, at least one per hardware thread when there is enough text; 8 MiB
  // when parsed text is handed back, so that little of it waits for its rows at a time.
  const size_t hw = threads::ThreadBudget();
  const size_t threads = std::max<size_t>({1, std::min(hw, text.size() / (8u << 20)),
                                           text.size() / ((discard_parsed ? 8u : 24u) << 20)});
  // Split at line starts; a split inside a quoted field is found afterwards and re-parsed.
  std::vector<size_t> starts{0};
  for (size_t k = 1; k < threads; ++k) {
    const size_t s = NextLineStart(text, std::max(starts.back(), text.size() / threads * k));
    if (s >= text.size()) break;
    if (s > starts.back()) starts.push_back(s);
  }
  starts.push_back(text.size());
  const size_t chunks = starts.size() - 1;
  const unsigned workers = static_cast<unsigned>(std::min(hw, chunks));
  if (require_utf8) {
    // All of it before any parsing: the fallback decodes the whole text again.
    // Chunks start after a LF, which never sits inside a UTF-8 sequence.
    std::vector<char> invalid(chunks, 0);
    threads::ParallelFor(chunks, workers, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k)
        invalid[k] = !IsValidUtf8(text.substr(starts[k], starts[k + 1] - starts[k]));
    });
    if (std::find(invalid.begin(), invalid.end(), 1) != invalid.end()) return false;
  }
  std::vector<std::vector<CellRow>> rows(chunks);
  std::vector<size_t> stops(chunks);
  std::vector<char> too_wide(chunks, 0);
  std::vector<uint32_t> widest(chunks, 0);
  // The text before the end of the last chunk accepted in order is read no more.
  std::mutex accepting;
  std::vector<char> parsed(chunks, 0);
  size_t accepted = 0, accepted_end = 0, discarded = 0;
  auto accept = [&](size_t k) {
    const std::lock_guard lock(accepting);
    parsed[k] = 1;
    while (accepted < chunks && parsed[accepted] && starts[accepted] == accepted_end)
      accepted_end = stops[accepted++];
    // A chunk still being parsed may have begun before that end (inside a quoted field).
    const size_t unread =
        accepted < chunks ? std::min(accepted_end, starts[accepted]) : accepted_end;
    if (unread > discarded) {
      DiscardPages(text.data() + discarded, text.data() + unread);
      discarded = unread;
    }
  };
  auto work = [&](size_t k) {
    WarmUpAllocator((starts[k + 1] - starts[k]) * 3 / 2);
    RecordParser parser(text, delimiter, sheet.ColumnCap());
    rows[k].reserve((starts[k + 1] - starts[k]) / 64);
    stops[k] = parser.Parse(starts[k], starts[k + 1], rows[k]);
    widest[k] = parser.Widest();
    too_wide[k] = parser.TooWide();
    if (discard_parsed && chunks > 1) accept(k);
  };
  // Chunks are taken in order, so the accepted text grows steadily. Any other failure of a
  // chunk (out of memory) comes back here and fails the file.
  std::atomic<size_t> next{0};
  threads::ParallelFor(workers, workers, [&](size_t, size_t) {
    for (size_t k; (k = next.fetch_add(1)) < chunks;) work(k);
  });
  // Accept chunks while each began where the one before it ended.
  size_t expected = 0;
  size_t used = chunks;
  for (size_t k = 0; k < chunks; ++k) {
    if (starts[k] != expected) {
      // Chunk k began inside a quoted field: parse the rest from the true record start.
      for (size_t j = k; j < chunks; ++j) rows[j].clear();
      RecordParser parser(text, delimiter, sheet.ColumnCap());
      parser.Parse(expected, text.size(), rows[k]);
      widest[k] = parser.Widest();
      too_wide[k] = parser.TooWide();
      used = k + 1;
      break;
    }
    expected = stops[k];
  }
  size_t total = 0;
  for (size_t k = 0; k < used; ++k) {
    total += rows[k].size();
    if (too_wide[k]) sheet.AddNote("columns beyond 16,384 left out");
  }
  if (total > static_cast<size_t>(sheet.RowLimit()))
    throw WorkbookError(sheet.File(), "more than " + std::to_string(sheet.RowLimit()) + " rows");
  // Every chunk's rows moved into place side by side.
  std::vector<size_t> base(used + 1, 0);
  for (size_t k = 0; k < used; ++k) base[k + 1] = base[k] + rows[k].size();
  const std::span<CellRow> target =
      sheet.RowsToFill(total, *std::max_element(widest.begin(), widest.begin() + used));
  threads::ParallelFor(used, static_cast<unsigned>(std::min(hw, used)),
                       [&](size_t begin, size_t end) {
                         for (size_t k = begin; k < end; ++k) {
                           std::move(rows[k].begin(), rows[k].end(),
                                     target.begin() + static_cast<ptrdiff_t>(base[k]));
                           rows[k] = {};
                         }
                       });
  if (progress) progress(text.size(), text.size());
  return true;
}

std::optional<char> StripCsvMarks(std::string_view& text) {
  if (text.size() > 1 && text.back() == '\x1A' &&
      (text[text.size() - 2] == '\n' || text[text.size() - 2] == '\r'))
    text.remove_suffix(1);
  if (text.size() < 5 || !text.starts_with("sep=")) return std::nullopt;
  const char delimiter = text[4];
  if (delimiter != ';' && delimiter != ',' && delimiter != '\t') return std::nullopt;
  size_t end = 5;
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  if (end == 5 && end < text.size()) return std::nullopt;  // more on the line: data
  text.remove_prefix(end);
  return delimiter;
}

namespace {

// 12345 as "12,345", as the other notes write counts.
std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

void ReadCsv(FileBytes bytes, SheetData& sheet, const ReadProgress& progress) {
  if (bytes.size == 0) throw WorkbookError(sheet.File(), "the file is empty");
  std::string_view raw(bytes.data.get(), bytes.size);
  size_t bom_length = 0;
  const Bom bom = DetectBom(raw, bom_length);
  raw.remove_prefix(bom_length);
  if (bom == Bom::kUtf16Le || bom == Bom::kUtf16Be) {
    std::string text = Utf16ToUtf8(raw, bom == Bom::kUtf16Be);
    bytes = {};
    std::string_view rest = text;
    const std::optional<char> delimiter = StripCsvMarks(rest);
    ParseCsvText(rest, sheet, progress, false, true, delimiter);
    sheet.Finish();
    return;
  }
  const std::optional<char> delimiter = StripCsvMarks(raw);
  if (!ParseCsvText(raw, sheet, progress, bom != Bom::kUtf8, true, delimiter)) {
    // Stray bytes in UTF-8 text are taken as Windows-1252 one by one, keeping the rest's
    // umlauts; text without a single UTF-8 sequence is Windows-1252 throughout.
    size_t stray = 0;
    bool any_utf8 = false;
    std::string text = Utf8OrCp1252ToUtf8(raw, stray, any_utf8);
    bytes = {};
    if (any_utf8)
      sheet.AddNote(Grouped(stray) + (stray == 1 ? " byte" : " bytes") + " read as Windows-1252");
    ParseCsvText(text, sheet, progress, false, true, delimiter);
  }
  sheet.Finish();
}

}  // namespace acctsort::workbook
