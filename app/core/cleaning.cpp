#include "cleaning.h"

#include <vector>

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

// Position of the first character that the cleaning drops; text.size() when there is none.
size_t FirstDropped(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
      if (!kAllowed.ascii[b0]) return pos;
      ++pos;
      continue;
    }
    const size_t len = Utf8CharLength(text, pos);
    if (!AllowedChar(text, pos, len)) return pos;
    pos += len;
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

bool CleanInto(std::string_view text, std::string& out) {
  const size_t first = FirstDropped(text);
  if (first == text.size()) return false;
  out.assign(text.substr(0, first));
  AppendKept(text, first, out);
  return true;
}

std::string CleanText(std::string_view text) {
  std::string result;
  if (!CleanInto(text, result)) result.assign(text);
  return result;
}

}  // namespace acctsort::core
