// Dates as serial numbers in the workbook's date system.
#include <cmath>

#include "function_helpers.h"
#include "functions.h"

namespace acctsort::workbook::formula {
namespace {

using Args = std::span<const Value>;

bool Date1904(Evaluator& ev) {
  return ev.GetBook().Settings().date1904;
}

// A date argument: a serial, or text that reads as one.
bool ArgDate(Evaluator& ev, const Value& arg, int64_t& y, int& m, int& d, double& serial,
             Value& error) {
  const Value v = ev.Scalar(arg);
  if (v.IsText()) {
    // Text is read in the workbook's own date system because the serial is decoded with the same
    // flag below.
    if (!TextToNumber(v.text, serial, Date1904(ev))) {
      error = Value::Err(Error::kValue);
      return false;
    }
  } else if (!ToNumber(v, serial, error)) {
    return false;
  }
  if (!SerialToDate(serial, Date1904(ev), y, m, d)) {
    error = Value::Err(Error::kNum);
    return false;
  }
  return true;
}

// Years below 1900 count from 1900, so 124 means 2024. Months and days may run over:
// DATE(2024,14,1) is 1 February 2025. That is why the range is checked again on the finished
// serial.
Value Date(Evaluator& ev, Args args) {
  int64_t y, m, d;
  Value e;
  if (!ArgInt(ev, args[0], y, e) || !ArgInt(ev, args[1], m, e) || !ArgInt(ev, args[2], d, e))
    return e;
  if (y < 0 || y > 9999) return Value::Err(Error::kNum);
  if (y < 1900) y += 1900;
  const double s = DateToSerial(y, m, d, Date1904(ev));
  if (s < 0 || s >= 2958466.0) return Value::Err(Error::kNum);
  return Value::Number(s);
}

template <int kPart>
Value Part(Evaluator& ev, Args args) {
  int64_t y;
  int m, d;
  double s;
  Value e;
  if (!ArgDate(ev, args[0], y, m, d, s, e)) return e;
  return Value::Number(kPart == 0 ? static_cast<double>(y) : kPart == 1 ? m : d);
}

bool IsLeap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysIn(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

template <bool kEnd>
Value MonthShift(Evaluator& ev, Args args) {
  int64_t y, months;
  int m, d;
  double s;
  Value e;
  if (!ArgDate(ev, args[0], y, m, d, s, e) || !ArgInt(ev, args[1], months, e)) return e;
  // Counts months from year 0, so a shift across years needs no special case. One month after 31
  // January 2024 is 2024*12 + 0 + 1 = 24289, which splits into 2024 and month 2; EDATE then cuts
  // day 31 to 29.
  int64_t total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = static_cast<int>(total % 12) + 1;
  // Must come before DaysIn: a negative total can leave `m` below 1, outside the table of month
  // lengths.
  if (y < 1900 || y > 9999) return Value::Err(Error::kNum);
  const int day = kEnd ? DaysIn(y, m) : std::min(d, DaysIn(y, m));
  return Value::Number(DateToSerial(y, m, day, Date1904(ev)));
}

Value Weekday(Evaluator& ev, Args args) {
  double s;
  Value e;
  if (!ArgNumber(ev, args[0], s, e)) return e;
  int64_t type = 1;
  if (args.size() > 1 && !ArgInt(ev, args[1], type, e)) return e;
  if (s < 0) return Value::Err(Error::kNum);
  // Adding 1462 turns a 1904 serial into its 1900 equivalent, so one formula serves both systems.
  // Serial 45292, 1 January 2024, gives (45292 + 6) % 7 = 1, a Monday.
  int64_t day = static_cast<int64_t>(std::floor(s)) + (Date1904(ev) ? 1462 : 0);
  const int sunday0 = static_cast<int>(((day + 6) % 7 + 7) % 7);  // 0 = Sunday
  switch (type) {
    case 1:
    case 17:
      return Value::Number(sunday0 + 1);
    case 2:
    case 11:
      return Value::Number((sunday0 + 6) % 7 + 1);
    case 3:
      return Value::Number((sunday0 + 6) % 7);
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      // Types 12 to 16 start the week on Tuesday to Saturday; type - 10 is that first day counted
      // from Sunday = 0. Adding 14 keeps the remainder from going negative.
      return Value::Number((sunday0 - (static_cast<int>(type) - 10) + 14) % 7 + 1);
    default:
      return Value::Err(Error::kNum);
  }
}

Value Days(Evaluator& ev, Args args) {
  int64_t y;
  int m, d;
  double end, start;
  Value e;
  // The calendar parts are discarded; ArgDate is used for its text conversion and range check.
  if (!ArgDate(ev, args[0], y, m, d, end, e) || !ArgDate(ev, args[1], y, m, d, start, e)) return e;
  return Value::Number(std::floor(end) - std::floor(start));
}

Value DateDif(Evaluator& ev, Args args) {
  int64_t y1, y2;
  int m1, d1, m2, d2;
  double s1, s2;
  std::string unit;
  Value e;
  if (!ArgDate(ev, args[0], y1, m1, d1, s1, e) || !ArgDate(ev, args[1], y2, m2, d2, s2, e) ||
      !ArgText(ev, args[2], unit, e))
    return e;
  if (s1 > s2) return Value::Err(Error::kNum);
  unit = Lower(unit);
  // A month counts only once its day is reached: 20 January to 5 March 2024 is 2 - 1 = 1 month.
  int64_t months = (y2 - y1) * 12 + (m2 - m1) - (d2 < d1 ? 1 : 0);
  if (unit == "d") return Value::Number(std::floor(s2) - std::floor(s1));
  if (unit == "m") return Value::Number(static_cast<double>(months));
  if (unit == "y") return Value::Number(static_cast<double>(months / 12));
  if (unit == "ym") return Value::Number(static_cast<double>(months % 12));
  if (unit == "md") {
    int days = d2 - d1;
    if (days < 0) {
      int pm = m2 - 1;
      int64_t py = y2;
      if (pm == 0) pm = 12, --py;
      // Borrows the length of the month before the end date. In the same example, 5 - 20 + 29 = 14
      // days.
      days += DaysIn(py, pm);
    }
    return Value::Number(days);
  }
  if (unit == "yd") {
    int64_t yy = y2;
    // Picks the last anniversary of the start that is not after the end. From 1 November 2022 to
    // 15 January 2024 it counts from 1 November 2023, giving 75 days.
    if (m2 < m1 || (m2 == m1 && d2 < d1)) --yy;
    const double from = DateToSerial(yy, m1, d1, Date1904(ev));
    return Value::Number(std::floor(s2) - from);
  }
  return Value::Err(Error::kNum);
}

Value Today(Evaluator& ev, Args) {
  // The moment comes from the book's settings, not from the system clock.
  return Value::Number(std::floor(ev.GetBook().Settings().now));
}
Value Now(Evaluator& ev, Args) {
  return Value::Number(ev.GetBook().Settings().now);
}

// The functions index `args` up to their minimum count without checking its size, so the counts
// here must agree with the code above.
constexpr FunctionInfo kDate[] = {
    {"DATE", 3, 3, Date},
    {"YEAR", 1, 1, Part<0>},
    {"MONTH", 1, 1, Part<1>},
    {"DAY", 1, 1, Part<2>},
    {"EDATE", 2, 2, MonthShift<false>},
    {"EOMONTH", 2, 2, MonthShift<true>},
    {"WEEKDAY", 1, 2, Weekday},
    {"DATEDIF", 3, 3, DateDif},
    {"DAYS", 2, 2, Days},
    {"TODAY", 0, 0, Today},
    {"NOW", 0, 0, Now},
};

}  // namespace

std::span<const FunctionInfo> DateFunctions() {
  return kDate;
}

}  // namespace acctsort::workbook::formula
