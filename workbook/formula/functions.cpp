/*
 * Joins the function groups into one table, built on first use, and finds entries in it by name. A
 * lookup yields an index, which the other calls take in place of the name; they do not check it,
 * so -1 must be handled first.
 */
#include "functions.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace acctsort::workbook::formula {
namespace {

const std::vector<FunctionInfo>& Table() {
  static const std::vector<FunctionInfo> table = [] {
    std::vector<FunctionInfo> all;
    for (auto group :
         {MathFunctions(), LogicFunctions(), TextFunctions(), DateFunctions(), LookupFunctions()})
      all.insert(all.end(), group.begin(), group.end());
    return all;
  }();
  return table;
}

}  // namespace

int32_t FindFunction(std::string_view upper) {
  static const std::unordered_map<std::string_view, int32_t> index = [] {
    std::unordered_map<std::string_view, int32_t> m;
    // The keys are views of the table's names. emplace keeps the first entry if a name occurs
    // twice.
    for (size_t i = 0; i < Table().size(); ++i) m.emplace(Table()[i].name, int32_t(i));
    return m;
  }();
  const auto it = index.find(upper);
  return it == index.end() ? -1 : it->second;
}

const FunctionInfo& FunctionAt(int32_t index) {
  return Table()[static_cast<size_t>(index)];
}

bool ArgumentCountFits(int32_t index, size_t count) {
  const FunctionInfo& f = FunctionAt(index);
  return count >= f.min_args && (f.max_args == 255 || count <= f.max_args);
}

}  // namespace acctsort::workbook::formula
