#include "value_text.h"

#include <charconv>
#include <cmath>

namespace acctsort::workbook {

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
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  }
  out.append(buf, r.ptr);
}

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
  return i == text.size() && i > fraction && text[i - 1] != '0' && digits <= 15;
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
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
      if (days < 60) ++days;
      CivilFromDays(days - 25569, y, m, d);  // 1899-12-30 = day 0 from March 1900 on
    }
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
