// The function table: one entry per function the engine knows, grouped by kind in
// functions_*.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "value.h"

namespace acctsort::workbook::formula {

class Evaluator;

// Arguments come evaluated; references stay references (Value::Kind::kArea).
using Function = Value (*)(Evaluator& ev, std::span<const Value> args);

struct FunctionInfo {
  std::string_view name;
  uint8_t min_args, max_args;  // max 255: any number
  Function call;
  // Its arguments are evaluated as arrays (A1:A5*B1:B5 element by element).
  bool array_args = false;
};

std::span<const FunctionInfo> MathFunctions();
std::span<const FunctionInfo> LogicFunctions();
std::span<const FunctionInfo> TextFunctions();
std::span<const FunctionInfo> DateFunctions();
std::span<const FunctionInfo> LookupFunctions();

// Index of the function named `upper` (upper case, no _xlfn. prefix), or -1.
int32_t FindFunction(std::string_view upper);
const FunctionInfo& FunctionAt(int32_t index);
bool ArgumentCountFits(int32_t index, size_t count);

}  // namespace acctsort::workbook::formula
