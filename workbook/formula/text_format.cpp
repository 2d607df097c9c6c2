/*
 * Renders a number as text by a spreadsheet format code. FormatNumber chooses the section for the
 * sign of the value, Split cuts it into literals and code runs, and FormatDate or FormatDecimal
 * builds the text from those parts. False means that the code uses something not handled here, and
 * the output is then left empty.
 */
#include "text_format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "evaluator.h"
#include "function_helpers.h"

namespace acctsort::workbook::formula {
namespace {

constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
constexpr std::string_view kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The sections of a code, split at ';' outside quotes.
std::vector<std::string_view> Sections(std::string_view code) {
  // There is at least one section, even for an empty code, so the caller can read the first
  // without a check.
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '"')
      quoted = !quoted;
    else if (code[i] == '\\')
      ++i;
    else if (code[i] == ';' && !quoted) {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(code.substr(start));
  return out;
}

// Date letters are gathered into one run per part, while digit placeholders come one character
// each and are joined again in FormatDecimal.
struct Part {
  bool literal;
  std::string text;  // the literal, or the run of one code letter ("yyyy", "0.00")
};

// Splits a section into literals and code runs; false on [conditions] and elapsed time.
bool Split(std::string_view s, std::vector<Part>& parts, bool& isDate) {
  // Set as soon as a date letter is met, and read again further on in the same pass to decide what
  // '/' means.
  isDate = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      parts.push_back({true, std::string(s.substr(i + 1, close - i - 1))});
      i = close;
    } else if (c == '\\') {
      if (i + 1 < s.size()) parts.push_back({true, std::string(1, s[++i])});
    } else if (c == '[') {
      const size_t close = s.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      const std::string_view inner = s.substr(i + 1, close - i - 1);
      // Colours are ignored; conditions, elapsed time and locales are not handled.
      if (inner.empty() || inner.find_first_of("<>=hHmMsS$") != std::string_view::npos) {
        // Needed because White and Magenta contain letters that otherwise mark elapsed time; [h]
        // and [>100] still end in false.
        bool colour = false;
        for (std::string_view name :
             {"Red", "Black", "Blue", "Green", "White", "Yellow", "Magenta", "Cyan"})
          colour |= inner == name;
        if (!colour) return false;
      }
      i = close;
    } else if (c == '_' || c == '*') {
      // Skips the character that gives the width or fill: "_)" becomes one space and "*-" nothing.
      ++i;  // padding: nothing in text
      if (c == '_') parts.push_back({true, " "});
    } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
      isDate = true;
      size_t j = i;
      while (j < s.size() && Lower(s[j]) == Lower(c)) ++j;
      // Stored in lower case, so MM and mm are the same run; FormatDate tells months from minutes
      // by their neighbours.
      parts.push_back({false, std::string(j - i, Lower(c))});
      i = j - 1;
    } else if (s.substr(i, 5) == "AM/PM" || s.substr(i, 5) == "am/pm") {
      isDate = true;
      parts.push_back({false, "ampm"});
      i += 4;
    } else if (c == '0' || c == '#' || c == '?' || c == '.' || c == ',' || c == '%' || c == 'E' ||
               c == 'e' || c == '/') {
      // After a date letter '/' is plain text, as in d/m/yyyy. Otherwise it stays a code, which
      // FormatDecimal refuses as a fraction.
      if (c == '/' && isDate) {
        parts.push_back({true, "/"});
        continue;
      }
      parts.push_back({false, std::string(1, c)});
    } else {
      parts.push_back({true, std::string(1, c)});
    }
  }
  return true;
}

bool FormatDate(double x, const std::vector<Part>& parts, bool date1904, std::string& out) {
  int64_t y;
  int m, d;
  if (!SerialToDate(x, date1904, y, m, d)) return false;
  bool ampm = false;
  // Looked up in advance, because the hour usually stands before AM/PM and has to know about it.
  for (const Part& p : parts) ampm |= !p.literal && p.text == "ampm";
  // A fraction of 0.999999 is 86399.91 seconds and rounds to 86400, which would be hour 24; the
  // next line makes it 23:59:59.
  int64_t secs = std::llround((x - std::floor(x)) * 86400.0);
  if (secs >= 86400) secs = 86399;  // the date stays; rare rounding at midnight
  const int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
            second = static_cast<int>(secs % 60);
  const int64_t serialDay = static_cast<int64_t>(std::floor(x)) + (date1904 ? 1462 : 0);
  // Serial 25569, 1 January 1970, gives 25575 % 7 = 4, a Thursday. The second modulo keeps the
  // index from going negative.
  const int weekday = static_cast<int>(((serialDay + 6) % 7 + 7) % 7);  // 0 = Sunday
  auto two = [&](int v, bool pad) {
    if (pad && v < 10) out.push_back('0');
    out.append(std::to_string(v));
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    if (p.literal) {
      out.append(p.text);
      continue;
    }
    const char c = p.text[0];
    const size_t n = p.text.size();
    if (p.text == "ampm") {
      out.append(hour < 12 ? "AM" : "PM");
    } else if (c == 'y') {
      if (n <= 2)
        two(static_cast<int>(y % 100), true);
      else
        out.append(std::to_string(y));
    } else if (c == 'd') {
      if (n <= 2)
        two(d, n == 2);
      else if (n == 3)
        out.append(kDays[weekday].substr(0, 3));
      else
        out.append(kDays[weekday]);
    } else if (c == 'h') {
      int h = hour;
      // Hours 0 and 12 both show as 12, and 13 as 1.
      if (ampm) h = h % 12 == 0 ? 12 : h % 12;
      two(h, n >= 2);
    } else if (c == 's') {
      two(second, n >= 2);
    } else if (c == 'm') {
      // Minutes right after hours or right before seconds, months otherwise.
      bool minutes = false;
      // The nearest code on each side decides, literals skipped: in h:mm the one before is h, in
      // mm:ss the one after is s, and in d/m/yyyy neither fits, so m is the month.
      for (size_t k = i; k-- > 0;) {
        if (parts[k].literal) continue;
        minutes = parts[k].text[0] == 'h';
        break;
      }
      for (size_t k = i + 1; k < parts.size() && !minutes; ++k) {
        if (parts[k].literal) continue;
        minutes = parts[k].text[0] == 's';
        break;
      }
      if (minutes && n <= 2)
        two(minute, n == 2);
      else if (n <= 2)
        two(m, n == 2);
      else if (n == 3)
        out.append(kMonths[m - 1].substr(0, 3));
      else if (n == 4)
        out.append(kMonths[m - 1]);
      else
        out.push_back(kMonths[m - 1][0]);
    } else {
      out.append(p.text);  // a stray digit placeholder among date codes
    }
  }
  return true;
}

// Checks the whole code before it appends anything. With $#,##0.00 the value 1234.5 is scaled to
// 123450, split into 1234 and 50, grouped, and put together as $1,234.50.
bool FormatDecimal(double x, const std::vector<Part>& parts, bool negativeSection,
                   std::string& out) {
  // prefix literals, one run of placeholders, suffix literals
  size_t first = parts.size(), last = 0;
  for (size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].literal && parts[i].text != "%") {
      first = std::min(first, i);
      last = i;
    }
  int percent = 0;
  for (const Part& p : parts) percent += !p.literal && p.text == "%";
  if (first == parts.size()) {  // no digits at all: only literals (and %)
    for (const Part& p : parts) out.append(p.literal ? p.text : "");
    return true;
  }
  std::string digits;
  for (size_t i = first; i <= last; ++i) {
    if (parts[i].literal) return false;  // text between digits
    digits += parts[i].text;
  }
  if (digits.find_first_of("eE?/") != std::string::npos) return false;
  const size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  if (fraction.find_first_of(".,") != std::string::npos) return false;
  if (!whole.empty() && whole.back() == ',') return false;  // scaling by thousands
  const bool thousands = whole.find(',') != std::string::npos;
  size_t minWhole = 0;
  for (char c : whole) minWhole += c == '0';
  size_t required = 0, optional = 0;
  // '0' demands a digit; any other placeholder shows one only when it is needed.
  for (char c : fraction) (c == '0' ? required : optional)++;
  // Each % multiplies by 100 before rounding: 0.256 with 0% becomes 25.6 and shows as 26%.
  for (int i = 0; i < percent; ++i) x *= 100;
  const bool negative = x < 0;
  x = std::fabs(x);
  const size_t decimals = required + optional;
  // Round on the digits the number shows, half away from zero.
  const double p = std::pow(10.0, static_cast<double>(decimals));
  // 1.005 * 100 is 100.49999999999999 in binary, and std::round on that alone would give 1.00
  // where 1.01 is expected.
  double scaled = Round15(x * p);
  scaled = std::round(scaled);
  // A finite double has at most 309 digits before the point, so the buffer holds it.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::fixed, 0);
  std::string all(buf, r.ptr);
  while (all.size() < decimals + 1) all.insert(all.begin(), '0');
  // The last `decimals` digits are the fraction. Padding made sure that one digit is left in
  // front: 0.05 with 0.00 is scaled to 5, padded to 005 and split into 0 and 05.
  std::string intPart = all.substr(0, all.size() - decimals);
  std::string frac = all.substr(all.size() - decimals);
  while (frac.size() > required && !frac.empty() && frac.back() == '0') frac.pop_back();
  // Without a '0' before the point a lone zero is dropped, so #.00 shows 0.5 as .50; with 000 the
  // next line pads 7 to 007.
  if (intPart == "0" && minWhole == 0) intPart.clear();
  while (intPart.size() < minWhole) intPart.insert(intPart.begin(), '0');
  if (thousands && intPart.size() > 3) {
    std::string grouped;
    for (size_t i = 0; i < intPart.size(); ++i) {
      if (i > 0 && (intPart.size() - i) % 3 == 0) grouped.push_back(',');
      grouped.push_back(intPart[i]);
    }
    intPart = grouped;
  }
  // Tested after rounding, so -0.001 with 0.00 shows 0.00 without a minus sign.
  const bool zero = scaled == 0;
  if (negative && !zero && !negativeSection) out.push_back('-');
  for (size_t i = 0; i < first; ++i) out.append(parts[i].literal ? parts[i].text : "%");
  out.append(intPart);
  // The point stays even when all optional digits were dropped: 5 with 0.## shows as "5.".
  if (point != std::string::npos && (!frac.empty() || required > 0 || optional > 0))
    out.push_back('.');
  out.append(frac);
  for (size_t i = last + 1; i < parts.size(); ++i)
    out.append(parts[i].literal ? parts[i].text : "%");
  return true;
}

}  // namespace

bool FormatNumber(double x, std::string_view code, bool date1904, std::string& out) {
  out.clear();
  const std::vector<std::string_view> sections = Sections(code);
  if (sections.size() > 4) return false;
  std::string_view section = sections[0];
  bool negativeSection = false;
  // A negative section brings its own sign or brackets, so the value is passed on without one: -5
  // with 0;(0) gives (5). With a single section FormatDecimal writes the minus itself.
  if (x < 0 && sections.size() >= 2) {
    section = sections[1];
    negativeSection = true;
  } else if (x == 0 && sections.size() >= 3) {
    section = sections[2];
  }
  std::string lower;
  for (char c : section) lower.push_back(Lower(c));
  if (lower == "general" || lower.empty() || lower == "@") {
    out = NumberText(negativeSection ? -x : x);
    return true;
  }
  std::vector<Part> parts;
  bool isDate;
  if (!Split(section, parts, isDate)) return false;
  // Dates get the value with its sign, because a serial is a position in time and not an amount.
  if (isDate) return FormatDate(x, parts, date1904, out);
  return FormatDecimal(negativeSection ? -x : x, parts, negativeSection, out);
}

}  // namespace acctsort::workbook::formula
