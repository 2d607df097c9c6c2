#include "value.h"

#include "value_text.h"

namespace acctsort::workbook::formula {
namespace {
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

std::string NumberText(double n) {
  std::string out;
  AppendNumber(n, out);
  return out;
}

}  // namespace acctsort::workbook::formula
