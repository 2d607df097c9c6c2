// What the function groups share: argument coercion, criteria ("<>x", ">=5", "a*"), date
// serials.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "evaluator.h"
#include "value.h"

namespace acctsort::workbook::formula {

// A single argument (a reference taken to its one cell) as number, text or boolean. On
// failure `error` holds the value to give.
bool ArgNumber(Evaluator& ev, const Value& arg, double& out, Value& error);
bool ArgText(Evaluator& ev, const Value& arg, std::string& out, Value& error);
bool ArgBool(Evaluator& ev, const Value& arg, bool& out, Value& error);
// An integer argument, truncated toward zero.
bool ArgInt(Evaluator& ev, const Value& arg, int64_t& out, Value& error);

// The numbers of the arguments as SUM takes them: a number, boolean or numeric text given
// directly counts, from a reference or array only numbers do; the first error wins.
bool Numbers(Evaluator& ev, std::span<const Value> args, std::vector<double>& out, Value& error);

// The second argument of SUMIF, COUNTIF and the like.
class Criterion {
 public:
  Criterion(Evaluator& ev, const Value& criterion);
  bool Matches(const Value& v) const;

 private:
  enum class Op : uint8_t { kEq, kNe, kLt, kLe, kGt, kGe };
  bool Holds(int cmp) const;  // the comparison's outcome `cmp` (-1, 0, 1) under op_
  Op op_ = Op::kEq;
  Value operand_;
  bool numeric_ = false;   // compares numbers
  bool wildcard_ = false;  // text with * or ?
  std::string pattern_;    // lower-case text to match
};

// Text matching with * and ? (~ escapes), case-insensitive; `pattern` in lower case.
bool WildcardMatch(std::string_view pattern, std::string_view lower_text);

// Date serials: the 1900 system counts a 29 February 1900 (serial 60).
bool SerialToDate(double serial, bool date1904, int64_t& y, int& m, int& d);
double DateToSerial(int64_t y, int64_t m, int64_t d, bool date1904);  // months may overflow
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d);             // 1970-01-01 = 0

// A calculated number; #NUM! when it is not finite.
Value NumberResult(double x);
// Number of UTF-8 characters, and the byte offset of character `n`.
size_t Utf8Length(std::string_view s);
size_t Utf8Offset(std::string_view s, size_t n);

}  // namespace acctsort::workbook::formula
