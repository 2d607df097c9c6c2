#include "value.h"

#include <charconv>

#include "sheet_cells.h"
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

Value::Kind KindOfText(std::string_view text, double& number, Error& error) {
  if (text.empty()) return Value::Kind::kEmpty;
  const char c = text[0];
  if ((c >= '0' && c <= '9') || (c == '-' && text.size() > 1 && text[1] >= '0' && text[1] <= '9')) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return Value::Kind::kNumber;
    return Value::Kind::kText;
  }
  if (text == "TRUE" || text == "FALSE") {
    number = text == "TRUE";
    return Value::Kind::kBool;
  }
  if (c == '#' && ParseError(text, error)) return Value::Kind::kError;
  return Value::Kind::kText;
}

std::string NumberText(double n) {
  std::string out;
  AppendNumber(n, out);
  return out;
}

}  // namespace acctsort::workbook::formula
