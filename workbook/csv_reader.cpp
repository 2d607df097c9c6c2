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
#include "segmented_scan.h"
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
  // start of the next record. More than `max_rows` rows in `rows` fail the file. `all_rows`
  // counts the rows of all pieces parsed at once: once there are more than the sheet may
  // have, this piece stops early (Stopped), for one thread to go on from there.
  size_t Parse(size_t pos, size_t limit, std::vector<CellRow>& rows, size_t max_rows,
               std::atomic<size_t>* all_rows, const SheetData& sheet) {
    const size_t size = text_.size();
    while (pos < limit && pos < size) {
      pos = ParseRecord(pos);
      const size_t fields = fields_.size() + left_out_;
      if (fields > kMaxSheetColumns + 1) too_wide_ = true;
      // The used range ends at the last non-empty field, kept or not.
      if (left_out_ > 0)
        widest_ =
            std::max(widest_, std::max(static_cast<uint32_t>(fields_.size()), last_filled_ + 1));
      widest_ = std::max(widest_, rows.emplace_back(fields_).Size());
      if (rows.size() > max_rows) throw TooManyRows(sheet);
      constexpr size_t kCount = 4096;
      if (all_rows && rows.size() % kCount == 0 &&
          all_rows->fetch_add(kCount) + kCount > static_cast<size_t>(sheet.RowLimit())) {
        stopped_ = true;
        break;
      }
    }
    return pos;
  }
  bool Stopped() const {
    return stopped_;
  }
  static WorkbookError TooManyRows(const SheetData& sheet) {
    return WorkbookError(sheet.File(), "more than " + std::to_string(sheet.RowLimit()) + " rows");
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
    left_out_ = 0;
    last_filled_ = 0;
    fixups_.clear();
    scratch_.clear();
    for (;;) {
      if (pos < size && data[pos] == '"') {
        pos = ParseQuoted(pos + 1);
      } else {
        const size_t begin = pos;
        pos = FindStop(pos);
        AddField(data + begin, pos - begin);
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

  // Fields beyond those kept are only counted, and where the last non-empty one is.
  void AddField(const char* data, size_t size) {
    if (fields_.size() <= keep_) {
      fields_.emplace_back(data, size);
      return;
    }
    const size_t index = fields_.size() + left_out_++;
    if (size > 0 && index <= kMaxSheetColumns) last_filled_ = static_cast<uint32_t>(index);
  }

  // `pos` is just after the opening quote; returns the position after the field.
  size_t ParseQuoted(size_t pos) {
    const char* data = text_.data();
    const size_t size = text_.size();
    const size_t begin = pos;
    const char* quote = static_cast<const char*>(std::memchr(data + pos, '"', size - pos));
    if (quote && (quote + 1 == data + size || stop_[static_cast<unsigned char>(quote[1])])) {
      AddField(data + begin, quote - (data + begin));  // the usual case: no escapes
      return static_cast<size_t>(quote - data) + 1;
    }
    // Escaped quotes, text after the closing quote, or no closing quote: build in scratch.
    const bool keep = fields_.size() <= keep_;
    const size_t mark = scratch_.size();
    size_t length = 0;
    auto put = [&](const char* text, size_t n) {
      if (keep) scratch_.append(text, n);
      length += n;
    };
    for (;;) {
      if (!quote) {
        put(data + pos, size - pos);
        pos = size;
        break;
      }
      const size_t q = static_cast<size_t>(quote - data);
      put(data + pos, q - pos);
      if (q + 1 < size && data[q + 1] == '"') {
        put("\"", 1);
        pos = q + 2;
        quote = static_cast<const char*>(std::memchr(data + pos, '"', size - pos));
        continue;
      }
      // Closing quote; anything up to the next delimiter or line end is kept as it is.
      pos = q + 1;
      const size_t rest = pos;
      while (pos < size && !stop_[static_cast<unsigned char>(data[pos])]) ++pos;
      put(data + rest, pos - rest);
      break;
    }
    if (keep) fixups_.emplace_back(fields_.size(), mark);
    AddField(nullptr, length);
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
  size_t left_out_ = 0;       // fields of this record after those kept
  uint32_t last_filled_ = 0;  // index of the last non-empty one of them, within a sheet's columns
  uint32_t widest_ = 0;
  bool too_wide_ = false;
  bool stopped_ = false;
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
  // Cut at line starts; a cut inside a quoted field is found afterwards and parsed again.
  const std::vector<size_t> starts = threads::EvenCuts(text, threads, NextLineStart);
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
  // Pieces are added in order, so the accepted text grows steadily; the text before the end
  // of the last piece accepted is read no more. Too many rows in the accepted pieces fail the
  // file: no more pieces are parsed then.
  threads::SegmentedScan scan(workers);
  const size_t row_limit = static_cast<size_t>(sheet.RowLimit());
  size_t discarded = 0, counted = 0, accepted_rows = 0;
  std::atomic<bool> too_long{false};
  std::atomic<size_t> all_rows{0};
  scan.OnAccepted([&](size_t accepted) {
    for (; counted < accepted; ++counted) accepted_rows += rows[counted].size();
    if (accepted_rows > row_limit) too_long = true;
    if (!discard_parsed || chunks == 1) return;
    // A piece still being parsed may have begun before that end (inside a quoted field).
    const size_t end = stops[accepted - 1];
    const size_t unread = accepted < chunks ? std::min(end, starts[accepted]) : end;
    if (unread > discarded) {
      DiscardPages(text.data() + discarded, text.data() + unread);
      discarded = unread;
    }
  });
  // Any other failure of a piece (out of memory) fails the file too.
  for (size_t k = 0; k < chunks && !too_long && !scan.Failed(); ++k) {
    scan.Add([&, k] {
      WarmUpAllocator((starts[k + 1] - starts[k]) * 3 / 2);
      RecordParser parser(text, delimiter, sheet.ColumnCap());
      rows[k].reserve((starts[k + 1] - starts[k]) / 64);
      stops[k] = parser.Parse(starts[k], starts[k + 1], rows[k], row_limit, &all_rows, sheet);
      widest[k] = parser.Widest();
      too_wide[k] = parser.TooWide();
      // A piece stopped at the count of rows ends before its cut: the rest is parsed after it.
      return threads::PieceEnd{!parser.Stopped() && stops[k] == starts[k + 1], false};
    });
  }
  const size_t used = scan.Finish([&](size_t k) {
    // Piece k + 1 began inside a quoted field, or stopped at the count of rows: parse the
    // rest from the true record start, as far as the sheet may have rows.
    for (size_t j = k + 1; j < chunks; ++j) rows[j] = {};
    size_t before = 0;
    for (size_t j = 0; j < k; ++j) before += rows[j].size();
    if (before > row_limit) throw RecordParser::TooManyRows(sheet);
    RecordParser parser(text, delimiter, sheet.ColumnCap());
    parser.Parse(stops[k], text.size(), rows[k], row_limit - before, nullptr, sheet);
    widest[k] = std::max(widest[k], parser.Widest());
    too_wide[k] = too_wide[k] || parser.TooWide();
  });
  size_t total = 0;
  for (size_t k = 0; k < used; ++k) {
    total += rows[k].size();
    if (too_wide[k]) sheet.AddNote("columns beyond 16,384 left out");
  }
  if (total > row_limit) throw RecordParser::TooManyRows(sheet);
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
