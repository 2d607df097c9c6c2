// Whether a text is a number a numeric grid column accepts. One conversion for every locale:
// the point is the decimal separator, and blanks around the number, hexadecimal and the
// words for infinity and not-a-number are refused.
#pragma once

#include <string_view>

namespace acctsort::grids {

// An optional sign, then decimal digits; within 32-bit signed range.
bool IsIntegerText(std::string_view text);
// An optional sign, digits with at most one point (at least one digit), an optional exponent
// (e or E, optional sign, digits); finite as a double.
bool IsRealText(std::string_view text);

}  // namespace acctsort::grids
