/*
 * Reads one simple worksheet cell directly from its bytes, without a parser. It walks the
 * attributes by index, keeps those named r, s and t as views into the input, then accepts an empty
 * cell or a single <v>. Anything else returns 0, so that the caller can fall back to the full
 * scanner. The views stay valid only as long as the input does.
 */
#include "plain_cell.h"

#include <cstring>

namespace acctsort::workbook {
namespace {

// Bytes of an attribute name the scanner would take as one unprefixed name.
struct PlainNameChars {
  bool table[256];
  constexpr PlainNameChars() : table() {
    for (int c = 0; c < 256; ++c) table[c] = true;
    // The length 14 takes in the NUL, which a view made from the bare literal would stop at.
    for (const char c : std::string_view(" \t\n\r=>/<\"'&:\0", 14))
      table[static_cast<unsigned char>(c)] = false;
  }
  bool operator[](char c) const { return table[static_cast<unsigned char>(c)]; }
};
constexpr PlainNameChars kPlainNameChar;

// First `c` at or after `from`, or npos. Values are short: a plain loop beats memchr.
size_t Find(std::string_view s, size_t from, char c) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] == c) return i;
  return std::string_view::npos;
}

bool HasMarkup(std::string_view s) {
  for (const char c : s)
    if (c == '<' || c == '&') return true;
  return false;
}

}  // namespace

size_t ReadPlainCell(std::string_view xml, PlainCell& cell) {
  // xml[0] is not looked at: the caller must pass bytes that start at a '<'.
  if (xml.size() < 4 || xml[1] != 'c') return 0;
  cell = PlainCell();
  size_t i = 2;
  for (;;) {
    if (i >= xml.size()) return 0;
    if (xml[i] == '>') break;
    if (xml[i] == '/') {
      return i + 1 < xml.size() && xml[i + 1] == '>' ? i + 2 : 0;
    }
    // Also turns away longer element names such as <col, whose third character is not a space.
    if (xml[i] != ' ') return 0;
    const size_t name = ++i;
    while (i < xml.size() && kPlainNameChar[xml[i]]) ++i;
    if (i == name || i + 1 >= xml.size() || xml[i] != '=' || xml[i + 1] != '"') return 0;
    const size_t open = i + 2;
    const size_t close = Find(xml, open, '"');
    if (close == std::string_view::npos) return 0;
    const std::string_view value = xml.substr(open, close - open);
    if (HasMarkup(value)) return 0;
    if (i - name == 1) {
      std::string_view* slot = xml[name] == 'r'   ? &cell.ref
                               : xml[name] == 's' ? &cell.style
                               : xml[name] == 't' ? &cell.type
                                                  : nullptr;
      if (slot) {
        // An empty value still has a non-null data(), so r="" followed by another r counts as a
        // repeat.
        if (slot->data()) return 0;  // given twice: left to the scanner, which keeps both
        *slot = value;
      }
    }
    i = close + 1;
  }
  ++i;
  const std::string_view rest = xml.substr(i);
  if (rest.starts_with("</c>")) return i + 4;
  if (!rest.starts_with("<v>")) return 0;
  const size_t text = i + 3;
  const size_t lt = Find(xml, text, '<');
  if (lt == std::string_view::npos) return 0;
  cell.value = xml.substr(text, lt - text);
  if (cell.value.find('&') != std::string_view::npos) return 0;
  if (xml.substr(lt, 8) != "</v></c>") return 0;
  cell.has_value = true;
  // For <c r="B3"><v>17</v></c> the text starts at 13 and `lt` is 15, so end_tag is 19 and the
  // length returned is 23.
  cell.end_tag = lt + 4;
  return lt + 8;
}

}  // namespace acctsort::workbook
