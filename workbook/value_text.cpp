/*
 * Turns cell values into text: plain numbers, and dates and times held as day serials or as ISO
 * 8601 text. A number format is first reduced to a DateKind, from its code or its built-in id, and
 * that kind steers AppendDate and AppendIsoDate. Both work in whole seconds, use the civil-date
 * helpers and write YYYY-MM-DD, HH:MM:SS or both. AppendDate falls back to AppendNumber for a
 * serial it can't show as a date, while AppendIsoDate returns false without touching the output
 * when the text doesn't fit.
 */
#include "value_text.h"

#include <charconv>
#include <cmath>

namespace acctsort::workbook {

// Letters in quotes, after a backslash or in a bracket such as [Red] don't count. An m in plain
// text means month unless h or s occurs somewhere in the code: yyyy-mm gives a date, mm:ss a time.
DateKind DateKindOfCode(std::string_view code) {
  bool d = false, m = false, y = false, h = false, s = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '[') {
      const size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inner = code.substr(i + 1, close - i - 1);
      // Elapsed time: [h], [hh], [mm], [ss] and so on count as time letters.
      const bool elapsed = !inner.empty() && inner.find_first_not_of(inner[0]) == inner.npos &&
                           std::string_view("hHmMsS").find(inner[0]) != std::string_view::npos;
      if (!elapsed) {
        i = close;
        continue;
      }
      const char e = static_cast<char>(inner[0] | 0x20);
      h |= e == 'h';
      m |= e == 'm';
      s |= e == 's';
      i = close;
      continue;
    }
    switch (c | 0x20) {
      case 'd':
        d = true;
        break;
      case 'm':
        m = true;
        break;
      case 'y':
        y = true;
        break;
      case 'h':
        h = true;
        break;
      case 's':
        s = true;
        break;
      default:
        break;
    }
  }
  const bool time = h || s;
  const bool date = d || y || (m && !time);
  // The cast relies on DateKind being numbered as two bits, 1 for date and 2 for time.
  return static_cast<DateKind>((date ? 1 : 0) | (time ? 2 : 0));
}

DateKind DateKindOfBuiltin(uint32_t id) {
  if (id >= 14 && id <= 17) return DateKind::kDate;
  if (id >= 18 && id <= 21) return DateKind::kTime;
  if (id == 22) return DateKind::kDateTime;
  if (id >= 45 && id <= 47) return DateKind::kTime;
  return DateKind::kNone;
}

void AppendNumber(double value, std::string& out) {
  if (value == 0) {  // also -0
    out.push_back('0');
    return;
  }
  char buf[40];
  std::to_chars_result r;
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
  } else {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3. NaN and infinity land here
    // too, as they fail the size test above.
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  }
  out.append(buf, r.ptr);
}

// True only for text that AppendNumber would write back unchanged; exponent forms are refused
// altogether. So 12.5 passes, while 12.50, 007, +5 and .5 do not.
bool IsNumberAsWritten(std::string_view text) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  size_t digits = 0;  // significant ones
  if (text[i] == '0') {
    if (++i == text.size()) return i == 1;  // "0", but not "-0"
    if (text[i++] != '.') return false;
    // %.15g writes 1e-05 from the fifth zero on.
    for (size_t zeros = 0; i < text.size() && text[i] == '0'; ++i)
      if (++zeros > 3) return false;
  } else {
    for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
    if (digits == 0 || digits > 15) return false;
    if (i == text.size()) return true;
    if (text[i++] != '.') return false;
  }
  const size_t fraction = i;
  for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
  // The digits of both parts count together, and a last zero fails because AppendNumber writes
  // none at the end of a fraction.
  return i == text.size() && i > fraction && text[i - 1] != '0' && digits <= 15;
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Counting starts at 0000-03-01, so a leap day is the last day of its year. Day 0 becomes
  // 719468: era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January, and the last line
  // lifts 1969 to 1970.
  z += 719468;
  // Division truncates toward zero, so a negative z is shifted first to round down.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// A civil date (proleptic Gregorian) to days since 1970-01-01.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // d is not checked against the month: a day too many runs into the next month, which
  // AppendIsoDate uses to find such dates.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads the ISO 8601 text at the front of `s` piece by piece; every read says whether it
// matched, and a failed one leaves `s` as it was.
struct IsoText {
  std::string_view s;

  bool Take(char c) {
    if (s.empty() || s[0] != c) return false;
    s.remove_prefix(1);
    return true;
  }
  // `min` to `max` digits, as a number.
  bool Digits(size_t min, size_t max, uint64_t& value) {
    size_t n = 0;
    value = 0;
    while (n < s.size() && n < max && s[n] >= '0' && s[n] <= '9')
      value = value * 10 + static_cast<uint64_t>(s[n++] - '0');
    if (n < min) return false;
    s.remove_prefix(n);
    return true;
  }
  // Whole seconds with an optional fraction, rounded half up.
  bool Seconds(size_t max, uint64_t& value) {
    if (!Digits(1, max, value)) return false;
    if (!Take('.') && !Take(',')) return true;
    uint64_t first = 0;
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    first = static_cast<uint64_t>(s[0] - '0');
    while (!s.empty() && s[0] >= '0' && s[0] <= '9') s.remove_prefix(1);
    value += first >= 5;
    return true;
  }
  // HH:MM[:SS[.fff]] as seconds of the day.
  bool Time(uint64_t& seconds) {
    uint64_t h, m, sec = 0;
    if (!Digits(1, 2, h) || !Take(':') || !Digits(2, 2, m)) return false;
    if (Take(':') && !Seconds(2, sec)) return false;
    // A second of 60 is let through, for leap seconds and for rounding up, so 23:59:59.5 yields
    // 86400, a full day that the caller carries over.
    if (h > 23 || m > 59 || sec > 60) return false;
    seconds = h * 3600 + m * 60 + sec;
    return true;
  }
  // Z, +HH[:MM] or -HH[:MM]: the clock time is shown as written.
  void Zone() {
    if (Take('Z')) return;
    // The copy keeps s untouched when no two digits follow the sign; the caller then rejects what
    // is left.
    IsoText rest{s};
    uint64_t v;
    if ((rest.Take('+') || rest.Take('-')) && rest.Digits(2, 2, v)) {
      rest.Take(':');
      rest.Digits(2, 2, v);
      s = rest.s;
    }
  }
  // PnDTnHnMn.nS, each part optional, as seconds.
  bool Duration(uint64_t& seconds) {
    if (!Take('P')) return false;
    seconds = 0;
    uint64_t v;
    if (Digits(1, 7, v)) {
      if (!Take('D')) return false;
      seconds += v * 86400;
    }
    if (!Take('T')) return s.empty();
    bool any = false;
    for (const auto& [unit, factor] : {std::pair{'H', 3600}, std::pair{'M', 60}}) {
      // Tried on a copy, since the number may belong to a later unit: in PT5M the H try reads 5,
      // meets M and is dropped.
      IsoText rest{s};
      if (rest.Digits(1, 9, v) && rest.Take(unit)) {
        seconds += v * static_cast<uint64_t>(factor);
        s = rest.s;
        any = true;
      }
    }
    if (Seconds(9, v)) {
      if (!Take('S')) return false;
      seconds += v;
      any = true;
    }
    return any;
  }
};

// Two digits of `v` at `at`.
char* Put2(unsigned v, char* at) {
  at[0] = static_cast<char>('0' + v / 10 % 10);
  at[1] = static_cast<char>('0' + v % 10);
  return at + 2;
}

}  // namespace

void AppendDate(double serial, bool date1904, DateKind kind, std::string& out) {
  // 2958466 = 10000-01-01 in the 1900 system.
  if (!(serial >= 0) || serial >= 2958466.0 || kind == DateKind::kNone) {
    AppendNumber(serial, out);
    return;
  }
  // Rounded before the split so that a carry reaches the day: 0.999999 of a day is 86399.91
  // seconds, which becomes 86400, the next day at 00:00:00.
  const int64_t seconds = std::llround(serial * 86400.0);
  int64_t days = seconds / 86400;
  const int64_t secs = seconds % 86400;
  char text[20];  // "YYYY-MM-DD HH:MM:SS"
  char* p = text;
  if (kind != DateKind::kTime) {
    int64_t y;
    unsigned m, d;
    if (date1904) {
      CivilFromDays(days - 24107, y, m, d);  // 1904-01-01 = day 0
    } else if (days == 60) {
      y = 1900, m = 2, d = 29;  // the 1900 system counts a 29 February that never was
    } else if (days == 0) {
      y = 1900, m = 1, d = 0;  // shown this way by the spreadsheet program
    } else {
      // Before the false leap day the serial is one short of the count from 1899-12-30: 1 becomes
      // 2, which is 1900-01-01, and 59 becomes 60, which is 1900-02-28.
      if (days < 60) ++days;
      CivilFromDays(days - 25569, y, m, d);  // 1899-12-30 = day 0 from March 1900 on
    }
    // The limit on serial is not enough: the same serial lies 1462 days later in the 1904 system,
    // and rounding can reach the next day. The two Put2 calls hold four year digits.
    if (y > 9999) {
      AppendNumber(serial, out);
      return;
    }
    const unsigned yy = static_cast<unsigned>(y);
    p = Put2(yy / 100, p);
    p = Put2(yy % 100, p);
    *p++ = '-';
    p = Put2(m, p);
    *p++ = '-';
    p = Put2(d, p);
    if (kind == DateKind::kDate) {
      out.append(text, p);
      return;
    }
    *p++ = ' ';
  }
  const unsigned s = static_cast<unsigned>(secs);
  p = Put2(s / 3600, p);
  *p++ = ':';
  p = Put2(s / 60 % 60, p);
  *p++ = ':';
  p = Put2(s % 60, p);
  out.append(text, p);
}

}  // namespace acctsort::workbook

namespace acctsort::workbook {

bool AppendIsoDate(std::string_view value, DateKind kind, std::string& out) {
  IsoText text{value};
  uint64_t year, month, day, seconds = 0;
  const bool dated = text.Digits(4, 4, year) && text.Take('-') && text.Digits(2, 2, month) &&
                     text.Take('-') && text.Digits(2, 2, day);
  int64_t y;
  unsigned m, d;
  if (dated) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    // Going to days and back exposes a day the month lacks: 2023-02-30 returns as 2 March, and 2
    // differs from 30.
    CivilFromDays(DaysFromCivil(static_cast<int64_t>(year), static_cast<unsigned>(month),
                                static_cast<unsigned>(day)),
                  y, m, d);
    if (d != day) return false;  // 31 April
    if ((text.Take('T') || text.Take(' ')) && !text.Time(seconds)) return false;
  } else {
    // The failed date reads may have consumed part of text, so each further form starts over from
    // value.
    text = IsoText{value};
    if (!text.Time(seconds)) {
      text = IsoText{value};
      if (!text.Duration(seconds)) return false;
    }
  }
  text.Zone();
  if (!text.s.empty()) return false;
  if (!dated) {
    // A time of day or a duration is a serial number without a date.
    AppendDate(static_cast<double>(seconds) / 86400.0, false,
               kind == DateKind::kNone ? DateKind::kTime : kind, out);
    return true;
  }
  // Rounding may carry into the next day.
  CivilFromDays(DaysFromCivil(static_cast<int64_t>(year), static_cast<unsigned>(month),
                              static_cast<unsigned>(day)) +
                    static_cast<int64_t>(seconds / 86400),
                y, m, d);
  // Reached by 9999-12-31T23:59:60, which carries into the year 10000.
  if (y > 9999) return false;
  const unsigned secs = static_cast<unsigned>(seconds % 86400);
  // Without a kind from the format the text decides, and midnight counts as no time:
  // 2024-02-28T23:59:59.5 carries to 2024-02-29 with secs 0 and is written as a date alone.
  if (kind == DateKind::kNone) kind = secs == 0 ? DateKind::kDate : DateKind::kDateTime;
  char buffer[20];
  char* p = buffer;
  if (kind != DateKind::kTime) {
    const unsigned yy = static_cast<unsigned>(y);
    p = Put2(yy / 100, p);
    p = Put2(yy % 100, p);
    *p++ = '-';
    p = Put2(m, p);
    *p++ = '-';
    p = Put2(d, p);
    if (kind == DateKind::kDateTime) *p++ = ' ';
  }
  if (kind != DateKind::kDate) {
    p = Put2(secs / 3600, p);
    *p++ = ':';
    p = Put2(secs / 60 % 60, p);
    *p++ = ':';
    p = Put2(secs % 60, p);
  }
  out.append(buffer, p);
  return true;
}

}  // namespace acctsort::workbook
