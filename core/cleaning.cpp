#include "cleaning.h"

#include <bit>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "parallel.h"

namespace acctsort::core {
namespace {

// Same answers as the linear scan over KeysAllowed, for one byte or one two-byte sequence
// (every allowed character is one of these).
struct AllowedLookup {
  bool ascii[128] = {};
  bool lead_c2[64] = {};  // second byte - 0x80 after 0xC2
  bool lead_c3[64] = {};
  constexpr AllowedLookup() {
    for (std::string_view key : KeysAllowed) {
      const auto b0 = static_cast<unsigned char>(key[0]);
      if (key.size() == 1) {
        ascii[b0] = true;
      } else {
        const auto b1 = static_cast<unsigned char>(key[1]) - 0x80;
        (b0 == 0xC2 ? lead_c2 : lead_c3)[b1] = true;
      }
    }
  }
};
constexpr AllowedLookup kAllowed;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Whether the character of `len` bytes at text[pos] is allowed.
bool AllowedChar(std::string_view text, size_t pos, size_t len) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (len == 1) return b0 < 0x80 && kAllowed.ascii[b0];
  if (len != 2) return false;
  const auto b1 = static_cast<unsigned char>(text[pos + 1]) - 0x80;
  return b0 == 0xC2 ? kAllowed.lead_c2[b1] : b0 == 0xC3 && kAllowed.lead_c3[b1];
}

}  // namespace

bool In(std::string_view s, std::span<const std::string_view> table) {
  for (std::string_view entry : table)
    if (entry == s) return true;
  return false;
}

size_t Utf8CharLength(std::string_view text, size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return 1;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (pos + len > text.size()) return 1;
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  if (b1 < lo || b1 > hi) return 1;
  for (size_t i = 2; i < len; ++i)
    if (!IsContinuation(static_cast<unsigned char>(text[pos + i]))) return 1;
  return len;
}

namespace {

#ifdef __SSE2__
// Bytes from the start of `text` that are kept, in steps of 16: allowed ASCII and the allowed
// two-byte characters, tested all at once. Stops at the first character that goes, or before
// the last few bytes.
size_t KeptPrefix(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const begin = p;
  const unsigned char* const end = p + text.size();
  auto is = [](__m128i v, int byte) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
  };
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    // The ASCII that goes: controls, DEL and " & ' ( ) ^ ` | ~.
    __m128i dropped = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), is(v, 0x7F));
    dropped = _mm_or_si128(dropped, _mm_or_si128(is(v, '"'), is(v, '&')));
    dropped = _mm_or_si128(dropped, _mm_or_si128(is(v, '\''), is(v, '(')));
    dropped = _mm_or_si128(dropped, _mm_or_si128(is(v, ')'), is(v, '^')));
    dropped = _mm_or_si128(dropped, _mm_or_si128(is(v, '`'), is(v, '|')));
    dropped = _mm_or_si128(dropped, is(v, '~'));
    unsigned kept = ~(static_cast<unsigned>(_mm_movemask_epi8(dropped)) | high) & 0xFFFF;
    // Second bytes that follow their lead byte: the umlauts and sharp s, and the section sign.
    const __m128i prev = _mm_slli_si128(v, 1);
    __m128i after_c3 = _mm_or_si128(_mm_or_si128(is(v, 0x84), is(v, 0x96)),
                                    _mm_or_si128(is(v, 0x9C), is(v, 0x9F)));
    after_c3 =
        _mm_or_si128(after_c3, _mm_or_si128(_mm_or_si128(is(v, 0xA4), is(v, 0xB6)), is(v, 0xBC)));
    const __m128i second = _mm_or_si128(_mm_and_si128(is(prev, 0xC3), after_c3),
                                        _mm_and_si128(is(prev, 0xC2), is(v, 0xA7)));
    const unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(second));
    kept |= pairs | pairs >> 1;
    // The run of kept bytes ends where a character ends. A run of 15 may stop only at a lead
    // byte whose second byte is in the next step, so it goes on from there.
    const int run = std::countr_one(kept);
    p += run;
    if (run < 15) break;
  }
  return static_cast<size_t>(p - begin);
}
#endif

// Position of the first character that the cleaning drops; text.size() when there is none.
size_t FirstDropped(std::string_view text) {
  size_t pos = 0;
#ifdef __SSE2__
  if (text.size() >= 16) pos = KeptPrefix(text);
#endif
  while (pos < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
      if (!kAllowed.ascii[b0]) return pos;
      ++pos;
      continue;
    }
    // Every other character kept is a lead byte and a continuation byte, which are always a
    // whole character together.
    if (pos + 1 == text.size()) return pos;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if (!IsContinuation(b1) || !AllowedChar(text, pos, 2)) return pos;
    pos += 2;
  }
  return text.size();
}

void AppendKept(std::string_view text, size_t pos, std::string& out) {
  while (pos < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
      if (kAllowed.ascii[b0]) out.push_back(static_cast<char>(b0));
      ++pos;
      continue;
    }
    const size_t len = Utf8CharLength(text, pos);
    if (AllowedChar(text, pos, len)) out.append(text.substr(pos, len));
    pos += len;
  }
}

}  // namespace

bool IsClean(std::string_view text) {
  return FirstDropped(text) == text.size();
}

bool CellsClean(const CellRow& row, uint32_t first) {
  // The texts are checked joined; a character joined across two cells would pass, so no cell
  // may start with a continuation byte (on its own, such a byte goes).
  for (uint32_t c = first + 1; c < row.Size(); ++c) {
    const std::string_view text = row.Cell(c);
    if (!text.empty() && IsContinuation(static_cast<unsigned char>(text[0]))) return false;
  }
  return IsClean(row.Texts(first));
}

bool CleanInto(std::string_view text, std::string& out) {
  const size_t first = FirstDropped(text);
  if (first == text.size()) return false;
  out.assign(text.substr(0, first));
  AppendKept(text, first, out);
  return true;
}

void CleanRow(CellRow& row, uint32_t first) {
  const uint32_t n = row.Size();
  if (first >= n) return;
  // Where the cells starting with a continuation byte begin, the joined texts no longer tell
  // the cells' characters: those rows go cell by cell.
  bool joined = true;
  for (uint32_t c = first + 1; c < n && joined; ++c) {
    const std::string_view text = row.Cell(c);
    joined = text.empty() || !IsContinuation(static_cast<unsigned char>(text[0]));
  }
  row.EditInPlace([&](char* texts, uint32_t* ends, uint32_t) {
    if (!joined) {
      uint32_t from = first == 0 ? 0 : ends[first - 1], at = from;
      for (uint32_t c = first; c < n; ++c) {
        const std::string_view text(texts + from, ends[c] - from);
        std::string cleaned;
        if (!CleanInto(text, cleaned)) cleaned.assign(text);
        std::memmove(texts + at, cleaned.data(), cleaned.size());
        from = ends[c];
        at += static_cast<uint32_t>(cleaned.size());
        ends[c] = at;
      }
      return;
    }
    // One pass over the joined texts: kept stretches move down over the dropped characters
    // (none spans two cells), and each cell's end by what was dropped before it.
    const size_t end = ends[n - 1];
    const std::string_view all(texts, end);
    size_t pos = first == 0 ? 0 : ends[first - 1];
    uint32_t dropped = 0, c = first;
    for (;;) {
      const size_t kept = pos + FirstDropped(all.substr(pos));
      if (dropped != 0) std::memmove(texts + pos - dropped, texts + pos, kept - pos);
      for (; c < n && ends[c] <= kept; ++c) ends[c] -= dropped;
      if (kept == end) return;
      const size_t len = Utf8CharLength(all, kept);
      dropped += static_cast<uint32_t>(len);
      pos = kept + len;
    }
  });
}

void CleanRows(std::span<CellRow> rows, uint32_t first) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + 8 < rows.size()) {  // each row is a miss in the cache
      const auto* block = static_cast<const char*>(rows[i + 8].Storage());
      __builtin_prefetch(block);
      __builtin_prefetch(block + 64);
    }
    CleanRow(rows[i], first);
  }
}

std::string CleanText(std::string_view text) {
  std::string result;
  if (!CleanInto(text, result)) result.assign(text);
  return result;
}

}  // namespace acctsort::core
