// Conditions, choices and the IS functions.
#include "function_helpers.h"
#include "functions.h"

namespace acctsort::workbook::formula {
namespace {

using Args = std::span<const Value>;

// A function's result as a cell value: a reference becomes its value.
Value Result(Evaluator& ev, const Value& v) {
  // Only references are reduced; an array passes through whole, unlike in the Arg helpers, which
  // call Scalar on whatever they get.
  return v.IsArea() ? ev.Scalar(v) : v;
}

// A chosen argument that is empty gives 0, while a branch left out altogether gives TRUE or FALSE.
// A chosen reference is returned as a reference.
Value If(Evaluator& ev, Args args) {
  bool c;
  Value e;
  if (!ArgBool(ev, args[0], c, e)) return e;
  if (c)
    return args.size() > 1 ? (args[1].IsEmpty() ? Value::Number(0) : args[1]) : Value::Bool(true);
  if (args.size() > 2) return args[2].IsEmpty() ? Value::Number(0) : args[2];
  return Value::Bool(false);
}

// Conditions are tested in order, so an error in one matters only if no earlier condition was
// true. With no true condition the result is #N/A.
Value Ifs(Evaluator& ev, Args args) {
  if (args.size() % 2 != 0) return Value::Err(Error::kValue);
  for (size_t i = 0; i < args.size(); i += 2) {
    bool c;
    Value e;
    if (!ArgBool(ev, args[i], c, e)) return e;
    if (c) return args[i + 1];
  }
  return Value::Err(Error::kNA);
}

// AND, OR, XOR over every boolean or number; text in references is skipped.
template <int kKind>  // 0 and, 1 or, 2 xor
Value Logical(Evaluator& ev, Args args) {
  // `result` starts at the value that leaves the operation unchanged: true for AND, false for OR
  // and XOR. XOR ends up true for an odd number of true values. There is no early exit once the
  // outcome is settled, so OR(TRUE, #N/A) still gives the error.
  bool any = false, result = kKind == 0;
  Value error;
  bool failed = false;
  for (const Value& a : args) {
    ev.ForEach(a, [&](const Value& v, bool fromRange) {
      if (failed) return;
      bool b;
      if (v.IsError()) {
        error = v;
        failed = true;
        return;
      }
      if (v.IsNumber() || v.IsBool()) {
        b = v.number != 0;
      } else if (v.IsText() && !fromRange) {
        Value e;
        if (!ToBool(v, b, e)) {
          error = e;
          failed = true;
          return;
        }
      } else {
        // Empty values and text from ranges leave `any` unset; if nothing else turns up, the
        // result is #VALUE!.
        return;
      }
      any = true;
      if (kKind == 0)
        result = result && b;
      else if (kKind == 1)
        result = result || b;
      else
        result = result != b;
    });
    if (failed) return error;
  }
  if (!any) return Value::Err(Error::kValue);
  return Value::Bool(result);
}

Value Not(Evaluator& ev, Args args) {
  bool b;
  Value e;
  if (!ArgBool(ev, args[0], b, e)) return e;
  return Value::Bool(!b);
}

// The tested argument is reduced to a value first, since a reference is not itself an error even
// when its cell holds one.
Value IfError(Evaluator& ev, Args args) {
  const Value v = Result(ev, args[0]);
  return v.IsError() ? args[1] : v;
}

Value IfNa(Evaluator& ev, Args args) {
  const Value v = Result(ev, args[0]);
  return v.IsError() && v.error == Error::kNA ? args[1] : v;
}

Value Choose(Evaluator& ev, Args args) {
  int64_t i;
  Value e;
  if (!ArgInt(ev, args[0], i, e)) return e;
  // args[0] is the index itself, so choice `i` sits at args[i] and the largest valid index is
  // args.size() - 1. ArgInt truncates, so 2.9 picks the second choice.
  if (i < 1 || static_cast<size_t>(i) >= args.size()) return Value::Err(Error::kValue);
  return args[static_cast<size_t>(i)];
}

Value Switch(Evaluator& ev, Args args) {
  const Value v = Result(ev, args[0]);
  if (v.IsError()) return v;
  size_t i = 1;
  for (; i + 1 < args.size(); i += 2) {
    const Value c = Result(ev, args[i]);
    if (c.IsError()) return c;
    // The extra test keeps text from matching a value that is not text, even where Compare finds
    // the two equal.
    if (Compare(v, c) == 0 && v.IsText() == c.IsText()) return args[i + 1];
  }
  // The loop stops on a leftover argument if there is one, and that is the default. With four
  // arguments `i` ends at 3, the default; with five it ends at 5, past the end, which gives #N/A.
  return i < args.size() ? args[i] : Value::Err(Error::kNA);
}

template <int kKind>
Value Is(Evaluator& ev, Args args) {
  // An error in the argument is something to test here, so it is not passed on as the result.
  const Value v = Result(ev, args[0]);
  switch (kKind) {
    case 0:
      return Value::Bool(v.IsEmpty());
    case 1:
      return Value::Bool(v.IsNumber());
    case 2:
      return Value::Bool(v.IsText());
    case 3:
      return Value::Bool(v.IsError());
    case 4:
      return Value::Bool(v.IsError() && v.error == Error::kNA);
    case 5:
      return Value::Bool(v.IsBool());
    default:
      return Value::Bool(v.IsError() && v.error != Error::kNA);
  }
}

Value Na(Evaluator&, Args) {
  return Value::Err(Error::kNA);
}
Value True(Evaluator&, Args) {
  return Value::Bool(true);
}
Value False(Evaluator&, Args) {
  return Value::Bool(false);
}

// Text and empty values give 0, booleans 1 or 0, and errors pass through.
Value N(Evaluator& ev, Args args) {
  const Value v = Result(ev, args[0]);
  if (v.IsError()) return v;
  return Value::Number(v.IsNumber() || v.IsBool() ? v.number : 0);
}

// The template numbers must stay in step with the cases in Is and Logical. A maximum of 255 means
// no limit, whereas the 254 of IFS is a real one, an even number because its arguments come in
// pairs.
constexpr FunctionInfo kLogic[] = {
    {"IF", 1, 3, If},           {"IFS", 2, 254, Ifs},        {"AND", 1, 255, Logical<0>},
    {"OR", 1, 255, Logical<1>}, {"XOR", 1, 255, Logical<2>}, {"NOT", 1, 1, Not},
    {"IFERROR", 2, 2, IfError}, {"IFNA", 2, 2, IfNa},        {"CHOOSE", 2, 255, Choose},
    {"SWITCH", 3, 255, Switch}, {"ISBLANK", 1, 1, Is<0>},    {"ISNUMBER", 1, 1, Is<1>},
    {"ISTEXT", 1, 1, Is<2>},    {"ISERROR", 1, 1, Is<3>},    {"ISNA", 1, 1, Is<4>},
    {"ISLOGICAL", 1, 1, Is<5>}, {"ISERR", 1, 1, Is<6>},      {"NA", 0, 0, Na},
    {"TRUE", 0, 0, True},       {"FALSE", 0, 0, False},      {"N", 1, 1, N},
};

}  // namespace

std::span<const FunctionInfo> LogicFunctions() {
  return kLogic;
}

}  // namespace acctsort::workbook::formula
