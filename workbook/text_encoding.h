// Byte-order marks, UTF-8 validation and conversions to UTF-8 for text input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace acctsort::workbook {

enum class Bom : uint8_t { kNone, kUtf8, kUtf16Le, kUtf16Be };

// The byte-order mark at the start of `bytes` and its length in `length`.
Bom DetectBom(std::string_view bytes, size_t& length);
bool IsValidUtf8(std::string_view bytes);
// Unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);
void AppendUtf16ToUtf8(std::string_view bytes, bool big_endian, std::string& out);
// Windows-1252; the five unassigned bytes map to the C1 controls of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);
// Well-formed UTF-8 sequences as they are, every other byte as Windows-1252: text that is
// mostly UTF-8 with a few stray bytes. `cp1252_bytes` counts those; `any_utf8` tells whether
// any multi-byte sequence was well-formed (without one, the result is Cp1252ToUtf8's).
std::string Utf8OrCp1252ToUtf8(std::string_view bytes, size_t& cp1252_bytes, bool& any_utf8);
// Appends code point `cp` (at most 0x10FFFF, no surrogates) as UTF-8.
void AppendUtf8(uint32_t cp, std::string& out);

}  // namespace acctsort::workbook
