// Evaluates one formula tree at one cell, with the application's rules for operators,
// coercion and errors. The helpers below are what the function groups share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book.h"
#include "parser.h"
#include "value.h"

namespace acctsort::workbook::formula {

class Evaluator {
 public:
  Evaluator(Book& book, int32_t tree, int32_t sheet, int32_t row, int32_t column)
      : book_(book), tree_(tree), sheet_(sheet), row_(row), column_(column) {}

  // `array`: the formula is an array formula, its ranges taken whole.
  Value Run(bool array);

  Book& GetBook() { return book_; }
  int32_t Row() const { return row_; }
  int32_t Column() const { return column_; }
  int32_t SheetIndex() const { return sheet_; }
  // A value read from a cell that could not be calculated taints the result.
  bool Tainted() const { return tainted_; }
  void Taint() { tainted_ = true; }
  // A case the engine does not calculate (a format code TEXT does not know...).
  void Unsupported(std::string_view name) {
    tainted_ = true;
    book_.NoteUnknown(name);
  }

  // A reference as one value: a single cell, or the cell of the formula's row (or column)
  // in a one-column (one-row) range; #VALUE! otherwise. Arrays give their first element.
  Value Scalar(const Value& v);
  Value CellAt(int32_t sheet, int32_t row, int32_t column) {
    return book_.CellValue(sheet, row, column, tainted_);
  }
  // A range or array as a matrix of values (a scalar as 1x1).
  Matrix ToMatrix(const Value& v);
  // fn(row, column, value) for every non-empty cell of `a`.
  template <typename F>
  void ForEachCell(const Area& a, F&& fn) {
    book_.ForEach(a, tainted_, fn);
  }
  // Every value of a range (its non-empty cells), an array or a scalar.
  template <typename F>
  void ForEach(const Value& v, F&& fn) {
    if (v.IsArea()) {
      book_.ForEach(v.area, tainted_, [&](int32_t, int32_t, const Value& c) { fn(c, true); });
    } else if (v.IsArray()) {
      for (const auto& row : *v.array)
        for (const Value& c : row) fn(c, true);
    } else {
      fn(v, false);
    }
  }

 private:
  Value Eval(uint32_t node, bool array);
  Value Call(const Node& n, bool array);
  Value Reference(const Node& n);
  Value Binary(Node::Op op, const Value& a, const Value& b);
  Value Elementwise(const Value& a, const Value& b, Node::Op op);

  Book& book_;
  int32_t tree_, sheet_, row_, column_;
  int depth_ = 0;
  bool tainted_ = false;
};

// Coercions as arithmetic does them: numbers, TRUE/FALSE as 1/0, empty as 0, text that
// reads as a number. On failure `error` holds the error value to give.
bool ToNumber(const Value& v, double& out, Value& error);
// Text that reads as a number: "12", " -1.5e3 ", "50%", "2024-01-31" (as a date serial).
bool TextToNumber(std::string_view text, double& out, bool date1904);
std::string ToText(const Value& v);
bool ToBool(const Value& v, bool& out, Value& error);
// -1, 0, 1 as the comparison operators order them: numbers < text < booleans; text without
// regard to case.
int Compare(const Value& a, const Value& b);
std::string Lower(std::string_view s);
// Rounds to 15 significant digits, as the application keeps its results.
double Round15(double x);

}  // namespace acctsort::workbook::formula
