/*
 * Matches cells, row start tags and shared strings in one forward pass over the bytes, using a
 * table that classes each byte. A function returns the length it matched, so the caller can step
 * straight to the next element, or 0 when it meets anything it does not expect. Results are views
 * into the caller's buffer, so nothing is copied and the buffer must outlive them. After a 0 the
 * outputs may be partly filled and must not be used.
 */
#include "plain_elements.h"

#include <cstdint>
#include <cstring>

namespace acctsort::workbook {
namespace {

// Byte classes: what may go on in an attribute name the scanner would take as one unprefixed
// name, and what ends or spoils an attribute value or the text of <v>.
enum : uint8_t { kName = 1, kValueStop = 2, kTextStop = 4, kQualifiedName = 8 };
// Built at compile time, so a test costs one lookup and a mask. One byte can be in several
// classes: '<' stops both values and text.
struct ByteClasses {
  uint8_t table[256];
  constexpr ByteClasses() : table() {
    for (int c = 0; c < 256; ++c) table[c] = kName | kQualifiedName;
    for (const char c : std::string_view(" \t\n\r=>/<\"'&:\0", 14))
      table[static_cast<unsigned char>(c)] = 0;
    // The loop above cleared the colon from both name classes; this puts it back for qualified
    // names only, so a cell with a prefixed attribute is refused while a row may have one.
    table[static_cast<unsigned char>(':')] = kQualifiedName;
    for (const char c : std::string_view("\"<&"))
      table[static_cast<unsigned char>(c)] |= kValueStop;
    // A CR in text is a line end for the scanner to read.
    for (const char c : std::string_view("<&\r")) table[static_cast<unsigned char>(c)] |= kTextStop;
  }
  bool Is(char c, uint8_t what) const { return table[static_cast<unsigned char>(c)] & what; }
};
constexpr ByteClasses kBytes;

}  // namespace

size_t ReadPlainCell(std::string_view xml, PlainCell& cell) {
  const char* const begin = xml.data();
  const char* const end = begin + xml.size();
  if (xml.size() < 4 || begin[0] != '<' || begin[1] != 'c') return 0;
  // `value` and `end_tag` keep what an earlier cell left there, so read them only when has_value
  // is set.
  cell.ref = cell.style = cell.type = {};
  cell.has_value = false;
  const char* p = begin + 2;
  for (;;) {
    if (p == end) return 0;
    if (*p == '>') break;
    if (*p == '/') return end - p >= 2 && p[1] == '>' ? static_cast<size_t>(p + 2 - begin) : 0;
    if (*p != ' ') return 0;
    const char* const name = ++p;
    while (p < end && kBytes.Is(*p, kName)) ++p;
    if (p == name || end - p < 2 || p[0] != '=' || p[1] != '"') return 0;
    const char* const value = p += 2;
    while (p < end && !kBytes.Is(*p, kValueStop)) ++p;
    if (p == end || *p != '"') return 0;
    // `value` lies past the name, '=' and '"', so a distance of 3 means a name of one letter.
    if (value - name == 3) {
      std::string_view* slot = *name == 'r'   ? &cell.ref
                               : *name == 's' ? &cell.style
                               : *name == 't' ? &cell.type
                                              : nullptr;
      if (slot) {
        if (slot->data()) return 0;  // given twice: left to the scanner, which keeps both
        *slot = std::string_view(value, static_cast<size_t>(p - value));
      }
    }
    ++p;
  }
  ++p;
  if (end - p >= 4 && std::memcmp(p, "</c>", 4) == 0) return static_cast<size_t>(p + 4 - begin);
  if (end - p < 3 || std::memcmp(p, "<v>", 3) != 0) return 0;
  const char* const text = p += 3;
  while (p < end && !kBytes.Is(*p, kTextStop)) ++p;
  // The text loop stops at any '<', '&' or CR, and only a '<' that begins exactly these 8 bytes
  // passes. An entity, a raw CR or another element inside the cell therefore gives 0.
  if (end - p < 8 || std::memcmp(p, "</v></c>", 8) != 0) return 0;
  cell.value = std::string_view(text, static_cast<size_t>(p - text));
  cell.has_value = true;
  // For <c r="B3"><v>17</v></c> `p` stops at offset 15, giving an end_tag of 19 and a length of
  // 23.
  cell.end_tag = static_cast<size_t>(p + 4 - begin);
  return static_cast<size_t>(p + 8 - begin);
}

size_t ReadPlainRowStart(std::string_view xml, std::string_view& ref) {
  if (!xml.starts_with("<row")) return 0;
  const char* const begin = xml.data();
  const char* const end = begin + xml.size();
  ref = {};
  const char* p = begin + 4;
  for (;;) {
    if (p == end) return 0;
    // <row r="7" spans="1:12"> gives 24. A row closed by "/>" fails the next check and is left to
    // the scanner.
    if (*p == '>') return static_cast<size_t>(p + 1 - begin);
    if (*p != ' ') return 0;
    const char* const name = ++p;
    // Moves past each colon, so that x:r has the local name r, while xr does not match.
    const char* local = name;
    for (; p < end && kBytes.Is(*p, kQualifiedName); ++p)
      if (*p == ':') local = p + 1;
    if (p == name || end - p < 2 || p[0] != '=' || p[1] != '"') return 0;
    const char* const value = p += 2;
    while (p < end && !kBytes.Is(*p, kValueStop)) ++p;
    if (p == end || *p != '"') return 0;
    if (value - local == 3 && *local == 'r') {
      if (ref.data()) return 0;  // given twice: left to the scanner, which takes the first
      ref = std::string_view(value, static_cast<size_t>(p - value));
    }
    ++p;
  }
}

size_t ReadPlainItem(std::string_view xml, std::string_view& text) {
  constexpr std::string_view kOpen = "<si><t>", kPreserve = "<si><t xml:space=\"preserve\">";
  size_t at;
  if (xml.starts_with(kOpen))
    at = kOpen.size();
  else if (xml.starts_with(kPreserve))
    at = kPreserve.size();
  else
    return 0;
  const char* const begin = xml.data();
  const char* const end = begin + xml.size();
  const char* p = begin + at;
  while (p < end && !kBytes.Is(*p, kTextStop)) ++p;
  // Requires </t> and </si> back to back, so an item with anything after its <t> is refused. For
  // <si><t>text</t></si> the text is bytes 7 to 10 and the length is 20.
  if (end - p < 9 || std::memcmp(p, "</t></si>", 9) != 0) return 0;
  text = std::string_view(begin + at, static_cast<size_t>(p - begin) - at);
  return static_cast<size_t>(p + 9 - begin);
}

}  // namespace acctsort::workbook
