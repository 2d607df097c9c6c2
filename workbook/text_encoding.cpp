#include "text_encoding.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace acctsort::workbook {

Bom DetectBom(std::string_view b, size_t& length) {
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return length = 3, Bom::kUtf8;
  if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return length = 2, Bom::kUtf16Le;
  if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return length = 2, Bom::kUtf16Be;
  length = 0;
  return Bom::kNone;
}

namespace {

// Checks the character at p (p < end); returns the byte after it, or nullptr when it is not
// well-formed.
const unsigned char* ValidCharEnd(const unsigned char* p, const unsigned char* end) {
  const unsigned c = *p;
  if (c < 0x80) return p + 1;
  int n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF)
    n = 1, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 2, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 3, cp = c & 0x07;
  else
    return nullptr;
  if (end - p <= n) return nullptr;
  for (int i = 1; i <= n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return nullptr;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
    return nullptr;
  return p + n + 1;
}

#ifdef __SSE2__
// Bytes from p (a character start) that are ASCII or whole two-byte sequences, in steps of
// 16: the text of most files. Stops at a character start before the first step that holds
// anything else.
const unsigned char* SkipAsciiAndPairs(const unsigned char* p, const unsigned char* end) {
  const __m128i cont_limit = _mm_set1_epi8(-64);  // 0x80..0xBF are below, as signed bytes
  const __m128i lead_low = _mm_set1_epi8(-63);    // 0xC2..0xDF lie strictly between these
  const __m128i lead_high = _mm_set1_epi8(-32);
  unsigned carry = 0;  // the step before ended with a lead byte
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, cont_limit)));
    const unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, lead_low), _mm_cmplt_epi8(v, lead_high))));
    // Every continuation byte right after a lead byte and every lead byte followed by one.
    if ((lead | cont) != high || cont != (((lead << 1) | carry) & 0xFFFF)) break;
    carry = lead >> 15;
    p += 16;
  }
  return p - carry;
}
#endif

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
#ifdef __SSE2__
    p = SkipAsciiAndPairs(p, end);
    // Anything else: character by character for a step's worth, then back to the fast loop.
    for (const unsigned char* stop = std::min(end, p + 16); p < stop;)
      if (!(p = ValidCharEnd(p, end))) return false;
#else
    // ASCII runs eight bytes at a time.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p < end && !(p = ValidCharEnd(p, end))) return false;
#endif
  }
  return true;
}

void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  AppendUtf16ToUtf8(bytes, big_endian, out);
  return out;
}

void AppendUtf16ToUtf8(std::string_view bytes, bool big_endian, std::string& out) {
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = unit(i);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    AppendUtf8(u, out);
  }
}

namespace {

void AppendCp1252(unsigned char c, std::string& out) {
  // 0x80..0x9F; zero = the byte stands for the C1 control of the same value.
  static constexpr uint16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0xA0) {
    AppendUtf8(kHigh[c - 0x80] ? kHigh[c - 0x80] : c, out);
  } else {
    AppendUtf8(c, out);
  }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) AppendCp1252(static_cast<unsigned char>(ch), out);
  return out;
}

std::string Utf8OrCp1252ToUtf8(std::string_view bytes, size_t& cp1252_bytes, bool& any_utf8) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  cp1252_bytes = 0;
  any_utf8 = false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      out.push_back(static_cast<char>(*p++));
    } else if (const unsigned char* next = ValidCharEnd(p, end)) {
      out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(next - p));
      p = next;
      any_utf8 = true;
    } else {
      AppendCp1252(*p++, out);
      ++cp1252_bytes;
    }
  }
  return out;
}

}  // namespace acctsort::workbook
