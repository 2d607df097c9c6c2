// Reduction of cell texts to the allowed characters: letters, digits, the German umlauts and
// sharp s, blanks and a set of punctuation marks. Everything else goes, so that bars, quotes,
// tabs and line breaks never reach the merge file or the sort.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cell_table.h"

namespace acctsort::core {

// The characters that survive the cleaning, in table order (index 0 here is entry 1).
inline constexpr std::array<std::string_view, 94> KeysAllowed = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",  "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "Ö", "Ü", "Ä", "a", "b",  "c", "d", "e", "f", "g", "h", "i",
    "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",  "v", "w", "x", "y", "z", "ö", "ü",
    "ä", ",", ";", ".", ":", "-", "_", "<", ">", "+", "*", "#",  "=", "ß", "1", "2", "3", "4", "5",
    "6", "7", "8", "9", "0", "?", "!", "§", "$", "%", "/", "\\", "{", "}", "[", "]", "@", " "};

// Membership: true when `s` equals one of the entries exactly (whole string, case-sensitive).
bool In(std::string_view s, std::span<const std::string_view> table);

// Length in bytes of the UTF-8 character that starts text[pos]: 1 to 4 for a well-formed
// sequence, 1 for a byte that does not start one (such a byte is a character of its own).
size_t Utf8CharLength(std::string_view text, size_t pos);

// The text with every character that is not in KeysAllowed dropped; one character is one
// UTF-8 sequence. Order is kept, nothing is replaced, trimmed or merged. Never fails.
std::string CleanText(std::string_view text);

// True when CleanText(text) == text; cheap, for skipping clean cells.
bool IsClean(std::string_view text);

// True when every cell of `row` from `first` on is clean, looked at in one pass.
bool CellsClean(const CellRow& row, uint32_t first);

// Cleans the cells of `row` from `first` on where they lie (the cleaning only drops), as
// CleanText would each of them; empty cells left at the end go.
void CleanRow(CellRow& row, uint32_t first);
// The same for every row.
void CleanRows(std::span<CellRow> rows, uint32_t first);

// One pass of both: returns false when `text` is clean (and leaves `out` alone), else puts
// CleanText(text) into `out` and returns true.
bool CleanInto(std::string_view text, std::string& out);

}  // namespace acctsort::core
