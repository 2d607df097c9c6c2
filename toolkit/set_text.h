// A set property's text, as a form stores it: the names of its members, "goVertLine,goTabs".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "trimmed.h"
#include "types.h"

namespace acctsort::toolkit {

template <typename E>
struct SetMemberName {
  const char* name;
  E member;
};

// The members named in `text`: names separated by commas or bars, blanks around a name
// ignored, an empty text the empty set. An unknown name raises EConvertError(unknown(name)).
template <typename E, typename Message>
TSet<E> SetFromText(std::string_view text, std::span<const SetMemberName<E>> names,
                    Message unknown) {
  TSet<E> set;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find_first_of(",|", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view name = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (name.empty()) continue;
    bool known = false;
    for (const SetMemberName<E>& n : names) {
      if (name == n.name) {
        set.Include(n.member);
        known = true;
      }
    }
    if (!known) throw EConvertError(unknown(std::string(name)));
  }
  return set;
}

// The names of the members of `set`, in the order of `names`, separated by commas.
template <typename E>
std::string SetToText(TSet<E> set, std::span<const SetMemberName<E>> names) {
  std::string text;
  for (const SetMemberName<E>& n : names) {
    if (!set.Contains(n.member)) continue;
    if (!text.empty()) text += ',';
    text += n.name;
  }
  return text;
}

}  // namespace acctsort::toolkit
