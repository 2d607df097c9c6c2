/*
 * Turns formula arguments into plain C++ values, tests values against SUMIF-style criteria, and
 * converts between calendar dates and serial numbers. The single-argument coercions reduce a
 * reference to one value through the evaluator, then signal failure by returning false with the
 * error value filled in, which the caller hands back as its result. A criterion is parsed once,
 * when built, and can then be tested against many values without the evaluator. Both date
 * directions must be given the same date1904 flag, or a date comes back 1462 days off.
 */
#include "function_helpers.h"

#include <cmath>

namespace acctsort::workbook::formula {

bool ArgNumber(Evaluator& ev, const Value& arg, double& out, Value& error) {
  return ToNumber(ev.Scalar(arg), out, error);
}

bool ArgText(Evaluator& ev, const Value& arg, std::string& out, Value& error) {
  const Value v = ev.Scalar(arg);
  // ToText has no way to report an error, so an error value has to be caught before the
  // conversion.
  if (v.IsError()) {
    error = v;
    return false;
  }
  out = ToText(v);
  return true;
}

bool ArgBool(Evaluator& ev, const Value& arg, bool& out, Value& error) {
  return ToBool(ev.Scalar(arg), out, error);
}

bool ArgInt(Evaluator& ev, const Value& arg, int64_t& out, Value& error) {
  double d;
  if (!ArgNumber(ev, arg, d, error)) return false;
  // Written as a negated "less than" so that NaN fails too. The bound lies below 2^53, where
  // doubles still hold each integer exactly, and keeps the cast below well defined.
  if (!(std::fabs(d) < 9e15)) {
    error = Value::Err(Error::kNum);
    return false;
  }
  out = static_cast<int64_t>(std::trunc(d));
  return true;
}

bool Numbers(Evaluator& ev, std::span<const Value> args, std::vector<double>& out, Value& error) {
  bool ok = true;
  for (const Value& a : args) {
    ev.ForEach(a, [&](const Value& v, bool fromRange) {
      // ForEach cannot be stopped early, so after the first error the remaining values are passed
      // over here. `out` may then hold a partial list.
      if (!ok) return;
      if (v.IsError()) {
        error = v;
        ok = false;
      } else if (v.IsNumber()) {
        out.push_back(v.number);
      } else if (!fromRange && v.IsBool()) {
        out.push_back(v.number);
      } else if (!fromRange && v.IsText()) {
        double d;
        if (!TextToNumber(v.text, d, false)) {
          error = Value::Err(Error::kValue);
          ok = false;
        } else {
          out.push_back(d);
        }
      }
    });
    if (!ok) return false;
  }
  return true;
}

Criterion::Criterion(Evaluator& ev, const Value& criterion) {
  const Value c = ev.Scalar(criterion);
  if (!c.IsText()) {
    operand_ = c.IsEmpty() ? Value::Number(0) : c;
    numeric_ = operand_.IsNumber();
    return;
  }
  std::string_view s = c.text;
  // Two-character operators come first: with "<" ahead of "<>", the criterion "<>5" would parse as
  // "less than" with the operand ">5".
  static constexpr std::pair<std::string_view, Op> kOps[] = {{"<>", Op::kNe}, {"<=", Op::kLe},
                                                             {">=", Op::kGe}, {"<", Op::kLt},
                                                             {">", Op::kGt},  {"=", Op::kEq}};
  for (const auto& [text, op] : kOps)
    if (s.starts_with(text)) {
      op_ = op;
      s.remove_prefix(text.size());
      break;
    }
  double d;
  if (TextToNumber(s, d, false)) {
    operand_ = Value::Number(d);
    numeric_ = true;
    return;
  }
  const std::string lower = Lower(s);
  if (lower == "true" || lower == "false") {
    operand_ = Value::Bool(lower == "true");
    return;
  }
  operand_ = Value::Text(s);
  pattern_ = lower;
  // Wildcards count only for equality and inequality; under "<" or ">=" a "*" is compared as an
  // ordinary character.
  wildcard_ =
      (op_ == Op::kEq || op_ == Op::kNe) && s.find_first_of("*?~") != std::string_view::npos;
}

bool Criterion::Holds(int cmp) const {
  switch (op_) {
    case Op::kEq:
      return cmp == 0;
    case Op::kNe:
      return cmp != 0;
    case Op::kLt:
      return cmp < 0;
    case Op::kLe:
      return cmp <= 0;
    case Op::kGt:
      return cmp > 0;
    default:
      return cmp >= 0;
  }
}

bool Criterion::Matches(const Value& v) const {
  if (operand_.IsText()) {
    // "=" and "" match empty cells; "<>" matches every non-empty one.
    if (v.IsEmpty()) {
      if (op_ == Op::kEq) return pattern_.empty();
      if (op_ == Op::kNe) return !pattern_.empty();
      return false;
    }
    if (!v.IsText()) return op_ == Op::kNe;
    const std::string lower = Lower(v.text);
    if (wildcard_) return Holds(WildcardMatch(pattern_, lower) ? 0 : 1);  // = and <> only
    return Holds(lower < pattern_ ? -1 : lower > pattern_ ? 1 : 0);
  }
  // An empty cell is not treated as 0 here: the criterion 0 does not match it, while "<>0" does.
  if (v.IsEmpty()) return op_ == Op::kNe;
  if (numeric_) {
    double d;
    if (v.IsNumber()) {
      d = v.number;
    } else if (v.IsText() && op_ == Op::kEq && TextToNumber(v.text, d, false)) {
      // "5" in a cell matches the criterion 5 for equality only
    } else {
      return op_ == Op::kNe;
    }
    return Holds(Compare(Value::Number(d), operand_));
  }
  // Booleans and errors compare only within their own kind, so the number 1 does not match TRUE.
  if (v.kind != operand_.kind) return op_ == Op::kNe;
  return Holds(Compare(v, operand_));
}

// On a mismatch the last '*' takes one more byte and matching resumes after it. With "a*c" on
// "abcbc", the first "c" matches but text remains, so the star grows until the final "c" ends both
// strings. A '~' at the very end of the pattern has nothing to escape and matches itself.
bool WildcardMatch(std::string_view p, std::string_view t) {
  // Iterative with one back-track point for the last '*': linear in practice.
  size_t i = 0, j = 0, star = std::string_view::npos, mark = 0;
  while (j < t.size()) {
    if (i < p.size() && p[i] == '~' && i + 1 < p.size()) {
      if (p[i + 1] == t[j]) {
        i += 2;
        ++j;
        continue;
      }
    } else if (i < p.size() && p[i] == '?') {
      ++i;
      ++j;
      while (j < t.size() && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80) ++j;
      continue;
    } else if (i < p.size() && p[i] == '*') {
      star = i++;
      mark = j;
      continue;
    } else if (i < p.size() && p[i] == t[j]) {
      ++i;
      ++j;
      continue;
    }
    if (star == std::string_view::npos) return false;
    i = star + 1;
    j = ++mark;
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end of the year, so month offsets
  // do not depend on leap years.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool SerialToDate(double serial, bool date1904, int64_t& y, int& m, int& d) {
  // The negated test also rejects NaN. In the 1900 system the upper limit is the day after
  // 9999-12-31.
  if (!(serial >= 0) || serial >= 2958466.0) return false;
  int64_t days = static_cast<int64_t>(std::floor(serial));
  if (!date1904) {
    if (days == 60) {
      y = 1900, m = 2, d = 29;
      return true;
    }
    if (days == 0) {
      y = 1900, m = 1, d = 0;
      return true;
    }
    // Serials before the fictitious 29 February lie one day closer to the epoch: serial 59 becomes
    // 60 - 25569 = -25509, which is 28 February 1900.
    if (days < 60) ++days;
    days -= 25569;  // 1899-12-30 = 0
  } else {
    days -= 24107;
  }
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
  // The 1904 system starts later, so its serials can pass the limit above and still fall after the
  // year 9999.
  return y <= 9999;
}

double DateToSerial(int64_t y, int64_t m, int64_t d, bool date1904) {
  // Months beyond 12 or below 1 move the year; days are added.
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // The day is added outside DaysFromCivil, so zero, negative or oversized days roll into
  // neighbouring months.
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(m), 1) + (d - 1);
  if (date1904) return static_cast<double>(days + 24107);
  days += 25569;
  if (days < 61) --days;  // before 1 March 1900 the fake 29 February is not yet counted
  return static_cast<double>(days);
}

Value NumberResult(double x) {
  if (!std::isfinite(x)) return Value::Err(Error::kNum);
  return Value::Number(x);
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx; counting the other bytes counts characters.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Steps over whole characters, so a cut at the result never splits one: for "aéb" and n = 2 it
// gives 3. An `n` past the end gives the size of the string.
size_t Utf8Offset(std::string_view s, size_t n) {
  size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

}  // namespace acctsort::workbook::formula
