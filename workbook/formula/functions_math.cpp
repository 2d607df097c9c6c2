// Sums, counts, averages, rounding and the other arithmetic functions.
#include <cmath>

#include "function_helpers.h"
#include "functions.h"

namespace acctsort::workbook::formula {
namespace {

using Args = std::span<const Value>;

// Numbers collects the numeric arguments into xs. When it returns false, e holds the error to hand
// back, a pattern shared by the functions below.
Value Sum(Evaluator& ev, Args args) {
  std::vector<double> xs;
  Value e;
  if (!Numbers(ev, args, xs, e)) return e;
  double s = 0;
  for (double x : xs) s += x;
  return NumberResult(s);
}

Value Product(Evaluator& ev, Args args) {
  std::vector<double> xs;
  Value e;
  if (!Numbers(ev, args, xs, e)) return e;
  // Without any numbers the result is 0, not the 1 that an empty product would leave.
  double p = xs.empty() ? 0 : 1;
  for (double x : xs) p *= x;
  return NumberResult(p);
}

Value Average(Evaluator& ev, Args args) {
  std::vector<double> xs;
  Value e;
  if (!Numbers(ev, args, xs, e)) return e;
  // Tested before the division, so an average over no numbers is an error value and not NaN.
  if (xs.empty()) return Value::Err(Error::kDiv0);
  double s = 0;
  for (double x : xs) s += x;
  return NumberResult(s / static_cast<double>(xs.size()));
}

template <bool kMax>
Value MinMax(Evaluator& ev, Args args) {
  std::vector<double> xs;
  Value e;
  if (!Numbers(ev, args, xs, e)) return e;
  if (xs.empty()) return Value::Number(0);
  // Starts from the first number rather than 0, so the maximum of -5 and -2 is -2. The result is 0
  // only for an empty list or when 0 really is the extreme.
  double m = xs[0];
  for (double x : xs) m = kMax ? std::max(m, x) : std::min(m, x);
  return Value::Number(m);
}

// Booleans and numeric text count when given directly but not when they come from a range:
// COUNT(TRUE, "7", A1) with TRUE in A1 is 2. Errors are passed over without being returned.
Value Count(Evaluator& ev, Args args) {
  double n = 0;
  for (const Value& a : args)
    ev.ForEach(a, [&](const Value& v, bool fromRange) {
      double d;
      if (v.IsNumber() || (!fromRange && v.IsBool()) ||
          (!fromRange && v.IsText() && TextToNumber(v.text, d, false)))
        ++n;
    });
  return Value::Number(n);
}

Value CountA(Evaluator& ev, Args args) {
  double n = 0;
  // Everything but an empty cell counts, including errors and empty text.
  for (const Value& a : args) ev.ForEach(a, [&](const Value& v, bool) { n += !v.IsEmpty(); });
  return Value::Number(n);
}

// Counts the filled cells and subtracts them from the size of the area, so cells that ForEach does
// not visit still count as blank. Empty text counts as blank too, unlike in CountA.
Value CountBlank(Evaluator& ev, Args args) {
  const Value& r = args[0];
  if (!r.IsArea()) return Value::Err(Error::kValue);
  double filled = 0;
  ev.ForEach(
      r, [&](const Value& v, bool) { filled += !(v.IsEmpty() || (v.IsText() && v.text.empty())); });
  // Multiplied as double, since 1048576 rows by 16384 columns is 17179869184 and does not fit into
  // 32 bits.
  return Value::Number(double(r.area.Rows()) * r.area.Columns() - filled);
}

// The cell at (dr, dc) of a range or array argument.
Value At(Evaluator& ev, const Value& range, int32_t dr, int32_t dc) {
  // Places outside the range read as empty instead of failing. Callers pass offsets that are not
  // negative.
  if (range.IsArea()) {
    if (dr >= range.area.Rows() || dc >= range.area.Columns()) return Value{};
    return ev.CellAt(range.area.sheet, range.area.row1 + dr, range.area.col1 + dc);
  }
  if (range.IsArray()) {
    const Matrix& m = *range.array;
    if (size_t(dr) < m.size() && size_t(dc) < m[0].size()) return m[dr][dc];
    return Value{};
  }
  // A single value behaves like a range of one cell.
  return dr == 0 && dc == 0 ? range : Value{};
}

std::pair<int32_t, int32_t> Shape(const Value& v) {
  if (v.IsArea()) return {v.area.Rows(), v.area.Columns()};
  if (v.IsArray()) return {int32_t(v.array->size()), int32_t((*v.array)[0].size())};
  return {1, 1};
}

// Calls fn(dr, dc) for every place where each range matches its criterion. Returns the
// number of matching places beyond the sheets' cells (all empty), or -1 when the ranges
// differ in shape.
template <typename F>
double ForMatches(Evaluator& ev, const std::vector<std::pair<Value, Criterion>>& tests, F&& fn) {
  // The list of tests must not be empty, as the first one sets the shape and drives the scan.
  const auto shape = Shape(tests[0].first);
  for (const auto& t : tests)
    if (Shape(t.first) != shape) return -1;
  // Starts at 1 because both loops below check the first test themselves before calling this.
  auto others = [&](int32_t dr, int32_t dc) {
    for (size_t i = 1; i < tests.size(); ++i)
      if (!tests[i].second.Matches(At(ev, tests[i].first, dr, dc))) return false;
    return true;
  };
  const Value& first = tests[0].first;
  // These two flags differ: emptyMatches says that every criterion accepts an empty cell, anyEmpty
  // that at least one does. The first decides what is counted past the last cells, the second
  // which scan can be used.
  bool emptyMatches = true;
  for (const auto& t : tests) emptyMatches &= t.second.Matches(Value{});
  bool anyEmpty = false;
  for (const auto& t : tests) anyEmpty |= t.second.Matches(Value{});
  // When no criterion accepts an empty cell, an empty place cannot match, so visiting the cells
  // that ForEachCell supplies is enough. Its coordinates are those of the sheet and are made
  // relative to the range before fn sees them.
  if (first.IsArea() && !anyEmpty) {
    const Area& a = first.area;
    ev.ForEachCell(a, [&](int32_t r, int32_t c, const Value& v) {
      if (tests[0].second.Matches(v) && others(r - a.row1, c - a.col1)) fn(r - a.row1, c - a.col1);
    });
    return 0;
  }
  int32_t rows = shape.first, columns = shape.second;
  double beyond = 0;
  if (first.IsArea()) {
    // Past the last cell of every sheet involved all cells are empty.
    int32_t maxRows = 0, maxColumns = 0;
    // Takes the furthest reach over all ranges, because one may still hold cells where another has
    // run out.
    for (const auto& t : tests) {
      if (!t.first.IsArea()) continue;
      const auto [er, ec] = ev.GetBook().Extent(t.first.area.sheet);
      maxRows = std::max(maxRows, er - t.first.area.row1);
      maxColumns = std::max(maxColumns, ec - t.first.area.col1);
    }
    // A range that starts past the last cell gives a negative reach, which becomes 0. The upper
    // bound keeps the scan inside the ranges' shape.
    const int32_t r = std::clamp(maxRows, 0, rows), c = std::clamp(maxColumns, 0, columns);
    // For a range of 1000 rows and 1 column on a sheet with 10 rows in use, 10 places are scanned
    // and 990 are added here, provided that every criterion accepts an empty cell.
    if (emptyMatches) beyond = double(rows) * columns - double(r) * c;
    rows = r;
    columns = c;
  }
  for (int32_t dr = 0; dr < rows; ++dr)
    for (int32_t dc = 0; dc < columns; ++dc)
      if (tests[0].second.Matches(At(ev, first, dr, dc)) && others(dr, dc)) fn(dr, dc);
  return beyond;
}

bool IsRange(const Value& v) {
  return v.IsArea() || v.IsArray();
}

// SUMIF, AVERAGEIF, COUNTIF: (range, criterion[, sum range]).
template <int kKind>  // 0 sum, 1 count, 2 average
Value ConditionalOne(Evaluator& ev, Args args) {
  if (!IsRange(args[0])) return Value::Err(Error::kValue);
  std::vector<std::pair<Value, Criterion>> tests;
  tests.emplace_back(args[0], Criterion(ev, args[1]));
  // Without a sum range the tested range itself is summed.
  Value sum = args.size() > 2 && !args[2].IsEmpty() ? args[2] : args[0];
  // Only the upper left corner of the sum range matters: with A1:A10 as the tested range, C1 is
  // widened to C1:C10.
  if (sum.IsArea() && args.size() > 2) {  // the sum range takes the shape of the first
    sum.area.row2 = sum.area.row1 + args[0].area.Rows() - 1;
    sum.area.col2 = sum.area.col1 + args[0].area.Columns() - 1;
  }
  double s = 0, n = 0;
  Value error;
  bool failed = false;
  const double beyond = ForMatches(ev, tests, [&](int32_t dr, int32_t dc) {
    // n counts matches. For an average it is reduced again below when the value is not a number,
    // so that it ends up as the divisor.
    ++n;
    // Counting does not read the sum range, so errors there do not affect it.
    if (kKind == 1 || failed) return;
    const Value v = At(ev, sum, dr, dc);
    if (v.IsError()) {
      // The callback cannot stop the scan, so the first error is kept and later matches are
      // ignored.
      error = v;
      failed = true;
    } else if (v.IsNumber()) {
      s += v.number;
    } else if (kKind == 2) {
      --n;
    }
  });
  // Adds the empty places that were not visited: 3 matches among the cells and 990 beyond give
  // 993.
  if (kKind == 1) return Value::Number(n + std::max(beyond, 0.0));
  if (failed) return error;
  if (kKind == 0) return NumberResult(s);
  return n == 0 ? Value::Err(Error::kDiv0) : NumberResult(s / n);
}

// SUMIFS, AVERAGEIFS (sum range first), COUNTIFS.
template <int kKind>
Value ConditionalMany(Evaluator& ev, Args args) {
  // COUNTIFS starts with a criterion pair, while the others have the sum range in front.
  const size_t first = kKind == 1 ? 0 : 1;
  // Ranges and criteria must come in pairs: SUMIFS with 4 arguments leaves 3 after the sum range
  // and is refused.
  if ((args.size() - first) % 2 != 0 || args.size() < first + 2) return Value::Err(Error::kValue);
  std::vector<std::pair<Value, Criterion>> tests;
  for (size_t i = first; i < args.size(); i += 2) {
    if (!IsRange(args[i])) return Value::Err(Error::kValue);
    tests.emplace_back(args[i], Criterion(ev, args[i + 1]));
  }
  // The sum range is not widened here as in the single-criterion functions; it must already have
  // the shape of the first criterion range. ForMatches compares the remaining ranges.
  if (kKind != 1 && Shape(args[0]) != Shape(args[1])) return Value::Err(Error::kValue);
  double s = 0, n = 0;
  Value error;
  bool failed = false;
  const double beyond = ForMatches(ev, tests, [&](int32_t dr, int32_t dc) {
    ++n;
    if (kKind == 1 || failed) return;
    const Value v = At(ev, args[0], dr, dc);
    if (v.IsError()) {
      error = v;
      failed = true;
    } else if (v.IsNumber()) {
      s += v.number;
    } else if (kKind == 2) {
      --n;
    }
  });
  // Differing shapes are found before any callback runs, so s and n are still untouched here.
  if (beyond < 0) return Value::Err(Error::kValue);
  if (kKind == 1) return Value::Number(n + beyond);
  if (failed) return error;
  if (kKind == 0) return NumberResult(s);
  return n == 0 ? Value::Err(Error::kDiv0) : NumberResult(s / n);
}

Value SumProduct(Evaluator& ev, Args args) {
  std::vector<Matrix> ms;
  for (const Value& a : args) {
    if (a.IsError()) return a;
    ms.push_back(ev.ToMatrix(a));
  }
  // Every argument must have the shape of the first. A single value among ranges is not spread
  // over them but gives #VALUE!.
  for (const Matrix& m : ms)
    if (m.size() != ms[0].size() || m[0].size() != ms[0][0].size())
      return Value::Err(Error::kValue);
  double s = 0;
  for (size_t r = 0; r < ms[0].size(); ++r)
    for (size_t c = 0; c < ms[0][0].size(); ++c) {
      double p = 1;
      for (const Matrix& m : ms) {
        // An error ends the calculation at once, the first in row order winning. Text, booleans
        // and empty cells count as 0 and so cancel the product of their place.
        const Value& v = m[r][c];
        if (v.IsError()) return v;
        p *= v.IsNumber() ? v.number : 0;
      }
      s += p;
    }
  return NumberResult(s);
}

// Rounding on the decimal digits the number shows, half away from zero.
double RoundTo(double x, int64_t digits, int mode) {  // 0 round, 1 up, -1 down
  // Limits the power of ten to 10^15 in either direction.
  if (digits > 15) digits = 15;
  if (digits < -15) digits = -15;
  const double p = std::pow(10.0, static_cast<double>(std::llabs(digits)));
  // Moves the wanted digit to the units place: 1250 with -2 digits becomes 12.5, is rounded to 13
  // and is scaled back to 1300.
  double y = digits >= 0 ? x * p : x / p;
  // Has to come before the digits are cut. 1.005 * 100 is 100.49999999999999 in binary and would
  // round down, where 100.5 gives 1.01.
  y = Round15(y);
  // Comparing with the truncated value tells whether a fraction is left. Rounding up moves away
  // from zero only then: 2.1 gives 3, -2.1 gives -3 and 2 stays 2.
  const double t = std::trunc(y);
  if (mode == 0)
    y = std::round(y);
  else if (mode > 0)
    y = t == y ? t : t + (y > 0 ? 1 : -1);
  else
    y = t;
  return Round15(digits >= 0 ? y / p : y * p);
}

template <int kMode>
Value Round(Evaluator& ev, Args args) {
  double x;
  int64_t d = 0;
  Value e;
  if (!ArgNumber(ev, args[0], x, e)) return e;
  if (!ArgInt(ev, args[1], d, e)) return e;
  return NumberResult(RoundTo(x, d, kMode));
}

// Like rounding down, but the digits may be left out. It cuts toward zero, so -2.7 gives -2, where
// Floor gives -3.
Value Trunc(Evaluator& ev, Args args) {
  double x;
  int64_t d = 0;
  Value e;
  if (!ArgNumber(ev, args[0], x, e)) return e;
  if (args.size() > 1 && !ArgInt(ev, args[1], d, e)) return e;
  return NumberResult(RoundTo(x, d, -1));
}

// For functions that accept every number: F has no way to report an error, which is why Sqrt is
// written out separately.
template <double (*F)(double)>
Value Unary(Evaluator& ev, Args args) {
  double x;
  Value e;
  if (!ArgNumber(ev, args[0], x, e)) return e;
  return NumberResult(F(x));
}

// Round15 comes first so that a result such as (0.1 + 0.7) * 10, stored as 7.999999999999999, is
// not cut down to 7.
double Floor(double x) {
  return std::floor(Round15(x));
}
double Abs(double x) {
  return std::fabs(x);
}
double Sign(double x) {
  return x > 0 ? 1 : x < 0 ? -1 : 0;
}

Value Sqrt(Evaluator& ev, Args args) {
  double x;
  Value e;
  if (!ArgNumber(ev, args[0], x, e)) return e;
  if (x < 0) return Value::Err(Error::kNum);
  return NumberResult(std::sqrt(x));
}

Value Mod(Evaluator& ev, Args args) {
  double x, y;
  Value e;
  if (!ArgNumber(ev, args[0], x, e) || !ArgNumber(ev, args[1], y, e)) return e;
  if (y == 0) return Value::Err(Error::kDiv0);
  // Using floor gives the result the sign of the divisor: -7 and 3 give 2, while 7 and -3 give -2.
  double r = x - y * std::floor(x / y);
  // A remainder this close to 0 or to the whole divisor is taken as rounding noise from the
  // division and becomes 0.
  if (std::fabs(r) < std::fabs(y) * 1e-15 || std::fabs(r - y) < std::fabs(y) * 1e-15) r = 0;
  return NumberResult(r);
}

Value Power(Evaluator& ev, Args args) {
  double x, y;
  Value e;
  if (!ArgNumber(ev, args[0], x, e) || !ArgNumber(ev, args[1], y, e)) return e;
  // Both cases with base 0 are settled here because std::pow would return 1 for the first and
  // infinity for the second.
  if (x == 0 && y == 0) return Value::Err(Error::kNum);
  if (x == 0 && y < 0) return Value::Err(Error::kDiv0);
  return NumberResult(std::pow(x, y));
}

// The template arguments pick the variant, so they must agree with the names: 0 sums, 1 counts and
// 2 averages. The argument limits also protect the handlers, which read required arguments
// unchecked.
constexpr FunctionInfo kMath[] = {
    {"SUM", 1, 255, Sum},
    {"PRODUCT", 1, 255, Product},
    {"AVERAGE", 1, 255, Average},
    {"MIN", 1, 255, MinMax<false>},
    {"MAX", 1, 255, MinMax<true>},
    {"COUNT", 1, 255, Count},
    {"COUNTA", 1, 255, CountA},
    {"COUNTBLANK", 1, 1, CountBlank},
    {"SUMIF", 2, 3, ConditionalOne<0>},
    {"COUNTIF", 2, 2, ConditionalOne<1>},
    {"AVERAGEIF", 2, 3, ConditionalOne<2>},
    {"SUMIFS", 3, 255, ConditionalMany<0>},
    {"COUNTIFS", 2, 255, ConditionalMany<1>},
    {"AVERAGEIFS", 3, 255, ConditionalMany<2>},
    {"SUMPRODUCT", 1, 255, SumProduct, true},
    {"ROUND", 2, 2, Round<0>},
    {"ROUNDUP", 2, 2, Round<1>},
    {"ROUNDDOWN", 2, 2, Round<-1>},
    {"TRUNC", 1, 2, Trunc},
    {"INT", 1, 1, Unary<Floor>},
    {"ABS", 1, 1, Unary<Abs>},
    {"SIGN", 1, 1, Unary<Sign>},
    {"SQRT", 1, 1, Sqrt},
    {"MOD", 2, 2, Mod},
    {"POWER", 2, 2, Power},
};

}  // namespace

std::span<const FunctionInfo> MathFunctions() {
  return kMath;
}

}  // namespace acctsort::workbook::formula
