/*
 * Evaluates one formula tree for one cell: Run starts at the root, and Eval calls itself for the
 * operands, handing operators to Binary or Elementwise and functions to Call. References stay
 * areas until an operator or the final result needs values; Scalar then picks one cell, or
 * ToMatrix copies them all when the formula is worked out as an array. Errors travel as ordinary
 * values, while tainted_ records on the side that a read touched columns whose texts are not at
 * hand. The free functions hold the conversion and comparison rules the operators apply.
 */
#include "evaluator.h"

#include <charconv>
#include <cmath>

#include "function_helpers.h"
#include "functions.h"

namespace acctsort::workbook::formula {
namespace {

constexpr int kMaxDepth = 256;
// 1,048,576 values, for instance 1024 rows by 1024 columns. Both ToMatrix and Elementwise check it
// before they allocate the result.
constexpr size_t kMaxArrayCells = 1u << 20;
constexpr size_t kMaxText = 32767;  // the application's limit of a cell's text

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Rounds to 15 significant digits by way of text: one digit before the point and 14 after. 0.1 +
// 0.2, stored as 0.30000000000000004, is written as 3.00000000000000e-01 and read back as 0.3.
double Round15(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double y = x;
  std::from_chars(buf, r.ptr, y);
  return y;
}

// Changes bytes in place, so the length stays the same. Letters outside ASCII and Latin-1 keep
// their case and therefore compare case-sensitively.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // The umlauts and other letters of Latin-1 in UTF-8.
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    const auto a = static_cast<unsigned char>(out[i]), b = static_cast<unsigned char>(out[i + 1]);
    // The capitals are C3 80 to C3 9E, and each small letter lies 32 higher: C3 84 becomes C3 A4.
    // C3 97 is the multiplication sign, which has no small form.
    if (a == 0xC3 && b >= 0x80 && b <= 0x9E && b != 0x97) out[i + 1] = static_cast<char>(b + 32);
  }
  return out;
}

// Accepts a date as yyyy-mm-dd or a plain number with at most one sign and one percent sign, with
// blanks around it. `out` is written only when the result is true.
bool TextToNumber(std::string_view s, double& out, bool date1904) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  if (s.empty()) return false;
  // yyyy-mm-dd
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    unsigned y = 0, m = 0, d = 0;
    auto num = [&](size_t at, size_t n, unsigned& v) {
      // from_chars stops at the first character that is not a digit, so ending exactly at the
      // field's end proves that the whole field is digits; "2024-0x-05" fails here.
      return std::from_chars(s.data() + at, s.data() + at + n, v).ptr == s.data() + at + n;
    };
    if (num(0, 4, y) && num(5, 2, m) && num(8, 2, d) && m >= 1 && m <= 12 && d >= 1 && d <= 31 &&
        y >= 1900) {
      out = DateToSerial(y, m, d, date1904);
      return true;
    }
    return false;
  }
  bool percent = false;
  // The sign is taken off first and applied last: "-12%" is read as 12, negated, then divided by
  // 100, giving -0.12. A lone "%" leaves an empty text, which is refused below.
  if (s.back() == '%') {
    percent = true;
    s.remove_suffix(1);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars accepts a minus of its own, so without this test "--5" would pass as 5 and "+-5" as
  // -5.
  if (s.empty() || s.front() == '-' || s.front() == '+') return false;
  double v;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the whole text, which refuses "12abc" and "1,5"; a number too large for
  // a double is refused through ec.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (s.find_first_of("nNiI") != std::string_view::npos) return false;  // nan, inf
  if (negative) v = -v;
  if (percent) v /= 100;
  out = v;
  return true;
}

// `error` is set only when the result is false: an error value is passed on unchanged, anything
// else unusable becomes kValue. Areas and arrays end in the default case, so callers reduce them
// first.
bool ToNumber(const Value& v, double& out, Value& error) {
  switch (v.kind) {
    case Value::Kind::kNumber:
    case Value::Kind::kBool:
      out = v.number;
      return true;
    case Value::Kind::kEmpty:
      out = 0;
      return true;
    case Value::Kind::kText:
      if (TextToNumber(v.text, out, false)) return true;
      error = Value::Err(Error::kValue);
      return false;
    case Value::Kind::kError:
      error = v;
      return false;
    default:
      error = Value::Err(Error::kValue);
      return false;
  }
}

std::string ToText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::kNumber:
      return NumberText(v.number);
    case Value::Kind::kText:
      return v.text;
    case Value::Kind::kBool:
      return v.number != 0 ? "TRUE" : "FALSE";
    case Value::Kind::kError:
      return std::string(ErrorText(v.error));
    default:
      return {};
  }
}

// Text counts only when it spells true or false, in any case; "1" as text is an error although the
// number 1 is true.
bool ToBool(const Value& v, bool& out, Value& error) {
  switch (v.kind) {
    case Value::Kind::kNumber:
    case Value::Kind::kBool:
      out = v.number != 0;
      return true;
    case Value::Kind::kEmpty:
      out = false;
      return true;
    case Value::Kind::kText: {
      const std::string l = Lower(v.text);
      if (l == "true" || l == "false") {
        out = l == "true";
        return true;
      }
      error = Value::Err(Error::kValue);
      return false;
    }
    case Value::Kind::kError:
      error = v;
      return false;
    default:
      error = Value::Err(Error::kValue);
      return false;
  }
}

// Orders numbers before texts before booleans, whatever their content: 5 < "abc" < FALSE. Errors
// have no place in this order and would be compared as numbers, so Binary returns them before it
// calls this.
int Compare(const Value& a, const Value& b) {
  auto rank = [](const Value& v) {
    switch (v.kind) {
      case Value::Kind::kText:
        return 1;
      case Value::Kind::kBool:
        return 2;
      default:
        return 0;
    }
  };
  // An empty cell is 0, "" or FALSE, whichever the other side is.
  if (a.IsEmpty() && b.IsEmpty()) return 0;
  if (a.IsEmpty()) {
    if (b.IsText()) return b.text.empty() ? 0 : -1;
    // The empty side takes the type of the other and the comparison starts again: empty against -3
    // becomes 0 against -3 and gives 1.
    return Compare(b.IsBool() ? Value::Bool(false) : Value::Number(0), b);
  }
  if (b.IsEmpty()) return -Compare(b, a);
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1) {
    // The order is that of the UTF-8 bytes after lowering, not of a language: "ä" comes after "z".
    const std::string la = Lower(a.text), lb = Lower(b.text);
    return la < lb ? -1 : la > lb ? 1 : 0;
  }
  if (a.number == b.number) return 0;
  // Equal to 15 digits is equal.
  const double scale = std::max(std::fabs(a.number), std::fabs(b.number));
  // The tolerance grows with the larger number: 0.1 + 0.2 differs from 0.3 by about 5.6e-17,
  // within 3e-16, and so counts as equal.
  if (std::fabs(a.number - b.number) <= scale * 1e-15) return 0;
  return a.number < b.number ? -1 : 1;
}

Value Evaluator::Run(bool array) {
  const Formula& f = book_.Tree(tree_);
  if (f.syntax_error || f.nodes.empty()) return Value::Err(Error::kName);
  Value v = Eval(f.root, array);
  if (v.IsArea()) {
    if (array) return Value::Array(ToMatrix(v));
    v = Scalar(v);
  }
  if (v.IsArray() && !array) v = (*v.array)[0][0];
  return v;
}

// Reduces a value to a single one. A range of one column gives the cell in the formula's own row,
// one of a single row the cell in its own column: a formula in row 5 reading A1:A10 gets A5, one
// in row 12 gets kValue. An array gives its top left element.
Value Evaluator::Scalar(const Value& v) {
  if (v.IsArray()) return (*v.array)[0][0];
  if (!v.IsArea()) return v;
  const Area& a = v.area;
  if (a.row1 == a.row2 && a.col1 == a.col2) return CellAt(a.sheet, a.row1, a.col1);
  if (a.col1 == a.col2 && row_ >= a.row1 && row_ <= a.row2 && a.sheet >= 0)
    return CellAt(a.sheet, row_, a.col1);
  if (a.row1 == a.row2 && column_ >= a.col1 && column_ <= a.col2 && a.sheet >= 0)
    return CellAt(a.sheet, a.row1, column_);
  return Value::Err(Error::kValue);
}

Matrix Evaluator::ToMatrix(const Value& v) {
  if (v.IsArray()) return *v.array;
  if (!v.IsArea()) return Matrix{{v}};
  const Area& a = v.area;
  // Whole columns and rows: up to the sheet's last cell.
  const auto [rows, columns] = book_.Extent(a.sheet);
  // The outer max keeps at least one row even when the area begins below the sheet's last cell,
  // because callers read element [0][0] of the result. A whole column on a sheet of 200 rows
  // becomes 200 rows.
  const int32_t r2 = std::max(a.row1, std::min(a.row2, rows - 1));
  const int32_t c2 = std::max(a.col1, std::min(a.col2, columns - 1));
  if (static_cast<size_t>(r2 - a.row1 + 1) * static_cast<size_t>(c2 - a.col1 + 1) >
      kMaxArrayCells) {
    Unsupported("large array");
    return Matrix{{Value::Err(Error::kNum)}};
  }
  // Every element starts out empty, since ForEach skips empty cells and fills in only the others.
  Matrix m(static_cast<size_t>(r2 - a.row1 + 1),
           std::vector<Value>(static_cast<size_t>(c2 - a.col1 + 1)));
  book_.ForEach(Area{a.sheet, a.row1, a.col1, r2, c2}, tainted_,
                [&](int32_t r, int32_t c, const Value& x) { m[r - a.row1][c - a.col1] = x; });
  return m;
}

// Turns a reference node into an area for the current cell. Relative parts are resolved against
// row_ and column_, which lets one tree serve all copies of a formula.
Value Evaluator::Reference(const Node& n) {
  const int32_t sheet = n.sheet < 0 ? sheet_ : book_.SheetOf(tree_, n.sheet, sheet_);
  if (sheet < 0) return Value::Err(Error::kRef);
  Area a{sheet, n.row1.At(row_), n.col1.At(column_), 0, 0};
  if (n.kind == Node::Kind::kCell) {
    a.row2 = a.row1;
    a.col2 = a.col1;
  } else {
    a.row2 = n.row2.At(row_);
    a.col2 = n.col2.At(column_);
  }
  // With one end fixed and the other relative, the ends can change places from copy to copy.
  // Sorting them first also means that the limits need checking on one side of each end only.
  if (a.row1 > a.row2) std::swap(a.row1, a.row2);
  if (a.col1 > a.col2) std::swap(a.col1, a.col2);
  if (a.row1 < 0 || a.col1 < 0 || a.row2 >= kSheetRows || a.col2 >= kSheetColumns)
    return Value::Err(Error::kRef);
  return Value::Ref(a);
}

// Cells and ranges come back as areas, not as their values, because the range operator and
// functions may need the position. `array` tells operators whether to take all cells of an area or
// the one Scalar picks.
Value Evaluator::Eval(uint32_t index, bool array) {
  // Counts the nesting and counts back on every return path below.
  struct Depth {
    explicit Depth(int& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    int& d_;
  } depth(depth_);
  if (depth_ > kMaxDepth) return Value::Err(Error::kNum);
  const Formula& f = book_.Tree(tree_);
  const Node& n = f.nodes[index];
  switch (n.kind) {
    case Node::Kind::kNumber:
      return Value::Number(n.number);
    case Node::Kind::kText:
      return Value::Text(n.text);
    case Node::Kind::kBool:
      return Value::Bool(n.number != 0);
    case Node::Kind::kError:
      return Value::Err(n.error);
    case Node::Kind::kMissing:
      return Value{};
    case Node::Kind::kCell:
    case Node::Kind::kArea:
      return Reference(n);
    case Node::Kind::kName: {
      const int32_t t = book_.NameTree(n.text, sheet_);
      if (t < 0) return Value::Err(Error::kName);
      // The name is evaluated as if its text stood in this cell, so its relative references follow
      // the cell that uses it.
      Evaluator inner(book_, t, sheet_, row_, column_);
      // Names can refer to further names; carrying the depth on makes kMaxDepth hold for the whole
      // chain instead of starting again in each name.
      inner.depth_ = depth_;
      const Formula& nf = book_.Tree(t);
      if (nf.syntax_error || !nf.unsupported.empty()) {
        Unsupported(n.text);
        return Value::Err(Error::kName);
      }
      Value v = inner.Eval(nf.root, array);
      // The inner evaluator has a flag of its own; without this the outer formula would not know
      // that the name read unavailable cells.
      tainted_ |= inner.tainted_;
      return v;
    }
    case Node::Kind::kArray: {
      // The elements are stored row by row: {1,2,3;4,5,6} has 6 kids in 2 rows, hence 3 columns,
      // and kid 4 lands in row 1, column 1, counted from 0.
      const size_t columns = n.kids.size() / std::max<uint32_t>(1, n.rows);
      Matrix m(n.rows, std::vector<Value>(columns));
      for (size_t i = 0; i < n.kids.size(); ++i)
        m[i / columns][i % columns] = Eval(n.kids[i], array);
      return Value::Array(std::move(m));
    }
    case Node::Kind::kNeg:
    case Node::Kind::kPercent: {
      Value v = Eval(n.kids[0], array);
      if (v.IsArea()) v = array ? Value::Array(ToMatrix(v)) : Scalar(v);
      const bool neg = n.kind == Node::Kind::kNeg;
      auto one = [neg](const Value& x) {
        double d;
        Value e;
        if (!ToNumber(x, d, e)) return e;
        return Value::Number(neg ? -d : d / 100);
      };
      if (v.IsArray()) {
        Matrix m = *v.array;
        for (auto& row : m)
          for (Value& x : row) x = one(x);
        return Value::Array(std::move(m));
      }
      return one(v);
    }
    case Node::Kind::kBinary: {
      // Handled before the other operators because it needs the areas themselves, which the code
      // below turns into values.
      if (n.op == Node::Op::kRange) {
        const Value a = Eval(n.kids[0], array), b = Eval(n.kids[1], array);
        if (a.IsError()) return a;
        if (b.IsError()) return b;
        if (!a.IsArea() || !b.IsArea() || a.area.sheet != b.area.sheet)
          return Value::Err(Error::kValue);
        // The result is the smallest rectangle around both operands: A1:B2 joined with D5 gives
        // A1:D5.
        return Value::Ref(Area{
            a.area.sheet, std::min(a.area.row1, b.area.row1), std::min(a.area.col1, b.area.col1),
            std::max(a.area.row2, b.area.row2), std::max(a.area.col2, b.area.col2)});
      }
      Value a = Eval(n.kids[0], array), b = Eval(n.kids[1], array);
      if (a.IsArea()) a = array ? Value::Array(ToMatrix(a)) : Scalar(a);
      if (b.IsArea()) b = array ? Value::Array(ToMatrix(b)) : Scalar(b);
      if (a.IsArray() || b.IsArray()) return Elementwise(a, b, n.op);
      return Binary(n.op, a, b);
    }
    case Node::Kind::kCall:
      return Call(n, array);
  }
  return Value::Err(Error::kValue);
}

// A column of 3 and a row of 4 give 3 by 4 results. Where neither stretching nor the operand's own
// size supplies an element, as in row 3 of 3 rows against 2, the result is kNA.
Value Evaluator::Elementwise(const Value& a, const Value& b, Node::Op op) {
  const Matrix ma = ToMatrix(a), mb = ToMatrix(b);
  // A single row or column stretches over the other operand.
  const size_t rows = std::max(ma.size(), mb.size());
  const size_t columns = std::max(ma[0].size(), mb[0].size());
  // Operands within the limit can still exceed it together: a column of 2000 and a row of 1000
  // would need 2,000,000 elements.
  if (rows * columns > kMaxArrayCells) {
    Unsupported("large array");
    return Value::Err(Error::kNum);
  }
  Matrix m(rows, std::vector<Value>(columns));
  auto at = [](const Matrix& x, size_t r, size_t c) -> const Value* {
    const size_t rr = x.size() == 1 ? 0 : r, cc = x[0].size() == 1 ? 0 : c;
    if (rr >= x.size() || cc >= x[0].size()) return nullptr;
    return &x[rr][cc];
  };
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < columns; ++c) {
      const Value* x = at(ma, r, c);
      const Value* y = at(mb, r, c);
      m[r][c] = x && y ? Binary(op, *x, *y) : Value::Err(Error::kNA);
    }
  return Value::Array(std::move(m));
}

// Takes single values only. When both operands are errors, the left one is the result.
Value Evaluator::Binary(Node::Op op, const Value& a, const Value& b) {
  switch (op) {
    case Node::Op::kConcat:
      if (a.IsError()) return a;
      if (b.IsError()) return b;
      if (std::string t = ToText(a) + ToText(b); t.size() <= kMaxText) return Value::Text(t);
      return Value::Err(Error::kValue);
    case Node::Op::kEq:
    case Node::Op::kNe:
    case Node::Op::kLt:
    case Node::Op::kLe:
    case Node::Op::kGt:
    case Node::Op::kGe: {
      if (a.IsError()) return a;
      if (b.IsError()) return b;
      const int c = Compare(a, b);
      switch (op) {
        case Node::Op::kEq:
          return Value::Bool(c == 0);
        case Node::Op::kNe:
          return Value::Bool(c != 0);
        case Node::Op::kLt:
          return Value::Bool(c < 0);
        case Node::Op::kLe:
          return Value::Bool(c <= 0);
        case Node::Op::kGt:
          return Value::Bool(c > 0);
        default:
          return Value::Bool(c >= 0);
      }
    }
    default:
      break;
  }
  double x, y;
  Value e;
  if (!ToNumber(a, x, e)) return e;
  if (!ToNumber(b, y, e)) return e;
  double r;
  switch (op) {
    case Node::Op::kAdd:
    case Node::Op::kSub: {
      // In 0.1 + 0.2 - 0.3 the last step leaves about 5.6e-17, below the limit of 3e-16, and
      // becomes 0; the 0.1 left of 1 - 0.9 stays.
      r = op == Node::Op::kAdd ? x + y : x - y;
      // What is left of two numbers equal to 15 digits is 0.
      if (std::fabs(r) < std::max(std::fabs(x), std::fabs(y)) * 1e-15) r = 0;
      break;
    }
    case Node::Op::kMul:
      r = x * y;
      break;
    case Node::Op::kDiv:
      if (y == 0) return Value::Err(Error::kDiv0);
      r = x / y;
      break;
    default:  // kPow
      if (x == 0 && y == 0) return Value::Err(Error::kNum);
      // pow would return infinity here, which the check at the end would report as kNum instead of
      // a division by zero.
      if (x == 0 && y < 0) return Value::Err(Error::kDiv0);
      r = std::pow(x, y);
      break;
  }
  // Catches overflow, such as 1e308 * 10, and powers without a real result, such as (-8) ^ 0.5.
  if (!std::isfinite(r)) return Value::Err(Error::kNum);
  return Value::Number(r);
}

// Evaluates all arguments before the function runs, including those it may not use. Errors are
// handed over as values and references as areas, so each function decides how to treat them.
Value Evaluator::Call(const Node& n, bool array) {
  if (n.function < 0) {  // the tree is marked unsupported; this is for safety only
    Unsupported("function");
    return Value::Err(Error::kName);
  }
  const FunctionInfo& fn = FunctionAt(n.function);
  // A function with array_args gets whole arrays even in an ordinary formula: A1:A3*B1:B3 as its
  // argument arrives as three products, not as the one for the formula's row.
  const bool arrays = array || fn.array_args;
  // Most calls have a few arguments: those stay on the stack.
  if (n.kids.size() <= 4) {
    Value args[4];
    for (size_t i = 0; i < n.kids.size(); ++i) args[i] = Eval(n.kids[i], arrays);
    return fn.call(*this, std::span<const Value>(args, n.kids.size()));
  }
  std::vector<Value> args;
  args.reserve(n.kids.size());
  for (uint32_t k : n.kids) args.push_back(Eval(k, arrays));
  return fn.call(*this, args);
}

}  // namespace acctsort::workbook::formula
