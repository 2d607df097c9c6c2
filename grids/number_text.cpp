/*
 * Checks number texts in two stages: a scan by hand settles which characters may stand where, then
 * std::from_chars decides whether the value is in range. Both checks first strip one sign through
 * Unsigned, so a second sign fails the scan.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace acctsort::grids {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Past an optional sign; from_chars takes '-' but not '+'.
std::string_view Unsigned(std::string_view text, bool& negative) {
  negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text;
}

}  // namespace

bool IsIntegerText(std::string_view text) {
  bool negative = false;
  const std::string_view digits = Unsigned(text, negative);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  // The magnitude is compared apart from its sign because the negative side reaches one further:
  // -2147483648 passes, 2147483648 does not.
  return negative ? value <= uint64_t{1} << 31 : value < uint64_t{1} << 31;
}

bool IsRealText(std::string_view text) {
  bool negative = false;
  const std::string_view body = Unsigned(text, negative);
  size_t i = 0, digits = 0;
  while (i < body.size() && IsDigit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && IsDigit(body[i])) ++i, ++digits;
  }
  // Digits before and after the point count together, so "5." and ".5" pass while "." does not.
  if (digits == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const size_t exponent_start = i;
    while (i < body.size() && IsDigit(body[i])) ++i;
    if (i == exponent_start) return false;
  }
  if (i != body.size()) return false;
  double value = 0;
  // A text such as 1e999 passes the scan but fails here as out of range.
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  return error == std::errc() && end == body.data() + body.size() && std::isfinite(value);
}

}  // namespace acctsort::grids
