// How stored values become cell texts: numbers, dates and times, booleans.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace acctsort::workbook {

// What a number format shows of a date serial.
enum class DateKind : uint8_t { kNone = 0, kDate = 1, kTime = 2, kDateTime = 3 };

// The kind of a custom format code: quoted text, backslash-escaped characters and [...]
// sections (except elapsed [h] [m] [s]) are ignored; then d/m/y/h/s in any case make it a date.
DateKind DateKindOfCode(std::string_view code);
// Built-in format ids 14-22 and 45-47; kNone for every other id.
DateKind DateKindOfBuiltin(uint32_t id);

// C-locale %.15g with negative zero written as 0. Appends to `out`.
void AppendNumber(double value, std::string& out);
// True when `text` is what AppendNumber writes for the number it reads as: a plain decimal of
// at most 15 significant digits without exponent, leading or trailing zeros, or a sign on
// zero, and with at most three zeros between the point and the first digit.
bool IsNumberAsWritten(std::string_view text);
// A date serial as ISO text rounded to the second; falls back to AppendNumber for serials no
// calendar date belongs to (negative, past 9999-12-31).
void AppendDate(double serial, bool date1904, DateKind kind, std::string& out);
// An ISO 8601 date, date and time (T or a space between, seconds and zone optional), time of
// day or duration (PT0H11M0.000S), as written by t="d" cells: rounded to the second like a
// serial, shown as `kind` or, for kNone, as what it holds. Returns false, appending nothing,
// for any other text.
bool AppendIsoDate(std::string_view value, DateKind kind, std::string& out);

}  // namespace acctsort::workbook
