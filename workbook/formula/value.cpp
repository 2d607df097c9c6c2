/*
 * Converts between typed values and the text that stands for them. KindOfText sorts by the first
 * character: a digit or minus leads to the number and date checks, a hash sign to the error names,
 * and whatever matches nothing stays text. The date checks run from DateText through TimeAt and
 * Digits, each refusing text that is not in the exact layout.
 */
#include "value.h"

#include <charconv>

#include "function_helpers.h"
#include "sheet_cells.h"
#include "value_text.h"

namespace acctsort::workbook::formula {
namespace {
// Same order as the enumerators of Error: ErrorText indexes by the enum and ParseError casts the
// index back, so a change to one needs the other.
constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                        "#NAME?", "#NUM!",   "#N/A"};
}

std::string_view ErrorText(Error e) {
  return kErrors[static_cast<size_t>(e)];
}

bool ParseError(std::string_view text, Error& e) {
  for (size_t i = 0; i < std::size(kErrors); ++i)
    if (text == kErrors[i]) {
      e = static_cast<Error>(i);
      return true;
    }
  return false;
}

namespace {

bool Digits(std::string_view s, size_t at, size_t n, int& value) {
  value = 0;
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// "HH:MM:SS" at `at` as a fraction of a day.
bool TimeAt(std::string_view s, size_t at, double& fraction) {
  int h, m, sec;
  // The exact length is tested first, which keeps the indexing that follows in range. "06:00:00"
  // gives 21600 / 86400 = 0.25.
  if (s.size() != at + 8 || s[at + 2] != ':' || s[at + 5] != ':' || !Digits(s, at, 2, h) ||
      !Digits(s, at + 3, 2, m) || !Digits(s, at + 6, 2, sec) || h > 23 || m > 59 || sec > 59)
    return false;
  fraction = (h * 3600 + m * 60 + sec) / 86400.0;
  return true;
}

// What AppendDate writes: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
bool DateText(std::string_view s, bool date1904, double& serial) {
  if (s.size() == 8) return TimeAt(s, 0, serial);
  int y, m, d;
  // Day 0 passes here because the 1900 system's day 0 is handled below; other dates with it are
  // refused after that.
  if ((s.size() != 10 && s.size() != 19) || s[4] != '-' || s[7] != '-' || !Digits(s, 0, 4, y) ||
      !Digits(s, 5, 2, m) || !Digits(s, 8, 2, d) || m < 1 || m > 12 || d > 31)
    return false;
  double time = 0;
  if (s.size() == 19 && (s[10] != ' ' || !TimeAt(s, 11, time))) return false;
  if (!date1904 && y == 1900 && m == 1 && d == 0) {
    serial = time;  // the 1900 system's day 0
    return true;
  }
  // Serial 60 belongs to a day the real calendar lacks, so it is answered before DateToSerial is
  // asked.
  if (!date1904 && y == 1900 && m == 2 && d == 29) {
    serial = 60 + time;
    return true;
  }
  if (d < 1) return false;
  serial = DateToSerial(y, m, d, date1904) + time;
  return serial >= 0;
}

}  // namespace

Value::Kind KindOfText(std::string_view text, bool date1904, double& number, Error& error) {
  if (text.empty()) return Value::Kind::kEmpty;
  const char c = text[0];
  if ((c >= '0' && c <= '9') || (c == '-' && text.size() > 1 && text[1] >= '0' && text[1] <= '9')) {
    // Only as the reader writes a number: "0012" and "1.50" are texts.
    const bool exponent = text.find('e') != std::string_view::npos;
    if (IsNumberAsWritten(text) || exponent) {
      const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
      // The whole text must be consumed and fit a double: "12e" stops after 12 and "1e999" is out
      // of range, so neither becomes a number.
      if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return Value::Kind::kNumber;
    }
    if (c != '-' && DateText(text, date1904, number)) return Value::Kind::kNumber;
    return Value::Kind::kText;
  }
  if (text == "TRUE" || text == "FALSE") {
    number = text == "TRUE";
    return Value::Kind::kBool;
  }
  if (c == '#' && ParseError(text, error)) return Value::Kind::kError;
  return Value::Kind::kText;
}

std::string NumberText(double n) {
  std::string out;
  AppendNumber(n, out);
  return out;
}

}  // namespace acctsort::workbook::formula
