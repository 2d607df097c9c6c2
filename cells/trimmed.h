// The one trimming of text every floor shares.
#pragma once

#include <string_view>

namespace acctsort {

// `text` without its leading and trailing blanks (space, tab, CR, LF).
constexpr std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace acctsort
