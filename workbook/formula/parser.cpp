/*
 * Recursive descent turns formula text into a flat vector of nodes that refer to their operands by
 * index. Each precedence level has its own method, which calls the next tighter level before
 * looking for its own operators, so operands are stored ahead of the node that uses them. The
 * methods share one read position and one Formula under construction. Text that breaks the grammar
 * throws Failure, which Run turns into a bare syntax_error result; a construct that is recognized
 * but cannot be calculated leaves a reason in `unsupported` instead. Key later serializes a
 * finished tree so that equal trees can be found by comparing strings.
 */
#include "parser.h"

#include <charconv>
#include <cstring>

#include "functions.h"

namespace acctsort::workbook::formula {
namespace {

// Compared with a byte count, so a character outside ASCII uses up more than one.
constexpr size_t kMaxText = 16384;  // the application's own limit is 8192 characters
// Bounds the recursion. A bracket or call level passes Comparison, Unary and Primary and so costs
// three counts: 41 nested parentheses reach 3 * 42 = 126, while 42 would reach 129 and fail.
constexpr int kMaxDepth = 128;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Bytes from 0x80 up count as name characters, which keeps a UTF-8 name in one piece; the cast is
// needed because char may be signed. '$' is left out, and Word adds it where a reference may
// stand.
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Abandons the parse from any depth; Run catches it.
struct Failure {};

// Good for one Run, since the result is moved out and the position is not reset. It holds a view,
// so the text must outlive it.
class Parser {
 public:
  Parser(std::string_view text, int32_t row, int32_t column)
      : s_(text), row_(row), column_(column) {}

  // Text left after a complete expression is an error too: "1 2" stops at the 2. On failure a
  // fresh Formula is returned, so no half-built nodes, sheet names or row spans reach the caller.
  Formula Run() {
    try {
      if (s_.size() > kMaxText) throw Failure{};
      f_.root = Comparison();
      Space();
      if (at_ != s_.size()) throw Failure{};
    } catch (const Failure&) {
      Formula bad;
      bad.syntax_error = true;
      bad.unsupported = "unreadable formula";
      return bad;
    }
    return std::move(f_);
  }

 private:
  // Links are indices because the vector moves its nodes as it grows. Callers fill a local node
  // and add it after its kids, so a kid has a lower index than its parent.
  uint32_t Add(Node n) {
    f_.nodes.push_back(std::move(n));
    return static_cast<uint32_t>(f_.nodes.size() - 1);
  }
  void Space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t'))
      ++at_;
  }
  // Blanks before the token stay skipped even when it does not match. The match is exact, case
  // included.
  bool Eat(std::string_view t) {
    Space();
    if (s_.substr(at_, t.size()) != t) return false;
    at_ += t.size();
    return true;
  }
  char Peek() {
    Space();
    return at_ < s_.size() ? s_[at_] : '\0';
  }
  // Counts nesting while the guard lives. When the constructor throws, the destructor does not run
  // and the count stays raised, which is harmless because the parse ends there.
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > kMaxDepth) throw Failure{};
    }
    ~Depth() { --d_; }
    int& d_;
  };

  uint32_t Binary(Node::Op op, uint32_t a, uint32_t b) {
    Node n;
    n.kind = Node::Kind::kBinary;
    n.op = op;
    n.kids = {a, b};
    return Add(std::move(n));
  }

  // The loosest level, and the entry for whatever is nested in parentheses or arguments. Equal
  // operators group to the left: 1<2=TRUE is (1<2)=TRUE.
  uint32_t Comparison() {
    Depth d(depth_);
    uint32_t left = Concat();
    for (;;) {
      Node::Op op;
      // The two-character operators go first: were "<" tried earlier, "<=" would lose its first
      // half and leave "=" where an operand must start.
      if (Eat("<>"))
        op = Node::Op::kNe;
      else if (Eat("<="))
        op = Node::Op::kLe;
      else if (Eat(">="))
        op = Node::Op::kGe;
      else if (Eat("<"))
        op = Node::Op::kLt;
      else if (Eat(">"))
        op = Node::Op::kGt;
      else if (Eat("="))
        op = Node::Op::kEq;
      else
        return left;
      left = Binary(op, left, Concat());
    }
  }
  uint32_t Concat() {
    uint32_t left = Additive();
    while (Eat("&")) left = Binary(Node::Op::kConcat, left, Additive());
    return left;
  }
  // Groups to the left, so 10-3-2 is (10-3)-2 = 5.
  uint32_t Additive() {
    uint32_t left = Multiplicative();
    for (;;) {
      if (Eat("+"))
        left = Binary(Node::Op::kAdd, left, Multiplicative());
      else if (Eat("-"))
        left = Binary(Node::Op::kSub, left, Multiplicative());
      else
        return left;
    }
  }
  uint32_t Multiplicative() {
    uint32_t left = Power();
    for (;;) {
      if (Eat("*"))
        left = Binary(Node::Op::kMul, left, Power());
      else if (Eat("/"))
        left = Binary(Node::Op::kDiv, left, Power());
      else
        return left;
    }
  }
  // Groups to the left as well: 2^3^2 is (2^3)^2 = 64. The right side goes through Percent and
  // Unary, so 2^-1 needs no parentheses.
  uint32_t Power() {
    uint32_t left = Percent();
    while (Eat("^")) left = Binary(Node::Op::kPow, left, Percent());
    return left;
  }
  // A postfix sign that may repeat, each one wrapping the node before it. It applies to what Unary
  // returned, so -5% is the percentage of -5.
  uint32_t Percent() {
    uint32_t operand = Unary();
    while (Eat("%")) {
      Node n;
      n.kind = Node::Kind::kPercent;
      n.kids = {operand};
      operand = Add(std::move(n));
    }
    return operand;
  }
  // Unary minus binds tighter than ^: -2^2 is 4.
  uint32_t Unary() {
    // Needed besides the guard in Comparison: a run of signs such as ----1 recurses here alone.
    Depth d(depth_);
    if (Eat("-")) {
      Node n;
      n.kind = Node::Kind::kNeg;
      n.kids = {Unary()};
      return Add(std::move(n));
    }
    if (Eat("+")) return Unary();
    return Range();
  }
  // A1:B2 becomes a kRange operator over two cells; kArea is kept for whole rows and columns. Each
  // end is a Primary, so it may also be a call, as in A1:INDEX(B:B,3).
  uint32_t Range() {
    uint32_t left = Primary();
    while (Peek() == ':') {
      ++at_;
      left = Binary(Node::Op::kRange, left, Primary());
    }
    return left;
  }

  // The first character decides the form of the operand. RowRange has to come before
  // NumberLiteral, which would take the 3 of 3:5 as a number.
  uint32_t Primary() {
    Depth d(depth_);
    const char c = Peek();
    if (c == '\0') throw Failure{};
    if (c == '(') {
      ++at_;
      const uint32_t inner = Comparison();
      if (!Eat(")")) throw Failure{};
      return inner;
    }
    if (c == '"') return TextLiteral();
    if (c == '{') return ArrayLiteral();
    if (c == '#') return ErrorLiteral();
    if (c == '[') {
      // Digits closed by ']' mark another workbook, as in [1]Sheet1!A1; other bracketed text, such
      // as [Qty], counts as a table column.
      size_t i = at_ + 1;
      while (i < s_.size() && IsDigit(s_[i])) ++i;
      const bool external = i > at_ + 1 && i < s_.size() && s_[i] == ']';
      return Unsupported(external ? "external reference" : "table reference");
    }
    // A row range (3:5, $3:$5) before a number.
    if (const size_t n = RowRange(at_, -1)) return n - 1;
    if (IsDigit(c) || c == '.') return NumberLiteral();
    return Word();
  }

  // Puts an error node in place of the construct so that the tree stays whole. The first reason
  // found is kept; later ones are dropped.
  uint32_t Unsupported(std::string why) {
    if (f_.unsupported.empty()) f_.unsupported = std::move(why);
    Node n;
    n.kind = Node::Kind::kError;
    n.error = Error::kName;
    // Skip to something the rest of the grammar can go on from.
    int depth = 0;
    // With [1]Sheet1!$B$2+1 this loop ends after the ']' that brings the depth back to 0, and the
    // next one takes Sheet1!$B$2, leaving +1 for the operator levels.
    while (at_ < s_.size()) {
      const char c = s_[at_];
      if (c == '[') ++depth;
      if (c == ']' && --depth <= 0) {
        ++at_;
        if (depth <= 0 && (at_ >= s_.size() || s_[at_] != '[')) break;
        continue;
      }
      ++at_;
    }
    while (at_ < s_.size() && (IsNameChar(s_[at_]) || s_[at_] == '!' || s_[at_] == '$' ||
                               s_[at_] == ':' || s_[at_] == '\''))
      ++at_;
    return Add(std::move(n));
  }

  // A doubled quote stands for one quote character: "a""b" gives a"b. Text that ends before the
  // closing quote fails.
  uint32_t TextLiteral() {
    ++at_;
    Node n;
    n.kind = Node::Kind::kText;
    for (;;) {
      if (at_ >= s_.size()) throw Failure{};
      if (s_[at_] == '"') {
        if (at_ + 1 < s_.size() && s_[at_ + 1] == '"') {
          n.text.push_back('"');
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      n.text.push_back(s_[at_++]);
    }
    return Add(std::move(n));
  }

  uint32_t NumberLiteral() {
    size_t end = at_;
    while (end < s_.size() && (IsDigit(s_[end]) || s_[end] == '.')) ++end;
    // The exponent is taken only when a digit follows, with or without a sign: 1E5 and 1e+5 are
    // read whole, while 2e ends after the 2.
    if (end < s_.size() && (s_[end] == 'e' || s_[end] == 'E')) {
      size_t e = end + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && IsDigit(s_[e])) {
        end = e;
        while (end < s_.size() && IsDigit(s_[end])) ++end;
      }
    }
    Node n;
    n.kind = Node::Kind::kNumber;
    const auto r = std::from_chars(s_.data() + at_, s_.data() + end, n.number);
    // The number must use up the whole span: 1.2.3 is collected as one run, but from_chars stops
    // after 1.2. A value out of range for a double fails here too.
    if (r.ec != std::errc() || r.ptr != s_.data() + end) throw Failure{};
    at_ = end;
    return Add(std::move(n));
  }

  // Case is ignored, and ParseError gets the spelling of the table, so #n/a and #N/A give the same
  // node.
  uint32_t ErrorLiteral() {
    static constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                   "#NAME?", "#NUM!",   "#N/A"};
    for (std::string_view e : kErrors) {
      if (s_.size() - at_ >= e.size()) {
        bool same = true;
        for (size_t i = 0; i < e.size(); ++i) same &= Upper(s_[at_ + i]) == e[i];
        if (same) {
          at_ += e.size();
          Node n;
          n.kind = Node::Kind::kError;
          ParseError(e, n.error);
          return Add(std::move(n));
        }
      }
    }
    throw Failure{};
  }

  // Kids are stored row by row: {1,2;3,4} gives four kids and rows = 2.
  uint32_t ArrayLiteral() {
    ++at_;
    Node n;
    n.kind = Node::Kind::kArray;
    size_t columns = 0, inRow = 0;
    for (;;) {
      uint32_t item;
      Space();
      const bool minus = Eat("-");
      const char c = Peek();
      if (c == '"')
        item = TextLiteral();
      else if (c == '#')
        item = ErrorLiteral();
      else if (IsDigit(c) || c == '.')
        item = NumberLiteral();
      else {
        // Word may also return a cell, a name or a call; TRUE and FALSE are all that an array
        // accepts from it.
        const uint32_t w = Word();
        if (f_.nodes[w].kind != Node::Kind::kBool) throw Failure{};
        item = w;
      }
      if (minus) {
        if (f_.nodes[item].kind != Node::Kind::kNumber) throw Failure{};
        // Negated in place, so the element stays a plain number without a kNeg node above it.
        f_.nodes[item].number = -f_.nodes[item].number;
      }
      n.kids.push_back(item);
      ++inRow;
      if (Eat(",")) continue;
      if (Eat(";") || Eat("}")) {
        // The first row sets the width and the others must match, which keeps kids.size() / rows
        // exact: {1,2;3} fails with one item against two.
        if (columns == 0) columns = inRow;
        if (inRow != columns) throw Failure{};
        inRow = 0;
        ++n.rows;
        // Either ';' or '}' was just eaten; the character before the position tells which.
        if (s_[at_ - 1] == '}') break;
        continue;
      }
      throw Failure{};
    }
    return Add(std::move(n));
  }

  // Column letters at `i` (with an optional '$'): returns the end, 0 when none.
  size_t ColumnAt(size_t i, Coord& c, int32_t origin) const {
    const bool abs = i < s_.size() && s_[i] == '$';
    if (abs) ++i;
    int32_t col = 0;
    size_t n = 0;
    while (i < s_.size() && IsLetter(s_[i]) && n < 4) {
      // Base 26 with digits from 1 to 26: AB is 1 * 26 + 2 = 28, and XFD is 16384, the last column
      // allowed.
      col = col * 26 + (Upper(s_[i]) - 'A' + 1);
      ++i, ++n;
    }
    // A fourth letter is read only to be refused here, so a longer word is not cut down to a
    // column.
    if (n == 0 || n > 3 || col > kSheetColumns) return 0;
    c.absolute = abs;
    // Stored from 0: AB is index 27, and for a formula in column 3 a relative AB becomes the
    // offset 24.
    c.value = abs ? col - 1 : col - 1 - origin;
    return i;
  }
  // Works like ColumnAt for digits, also returning 0 for none. Row 0 is refused, and so is any row
  // above kSheetRows. A relative 7 in the formula of row index 4 is stored as 6 - 4 = 2.
  size_t RowAt(size_t i, Coord& c, int32_t origin) const {
    const bool abs = i < s_.size() && s_[i] == '$';
    if (abs) ++i;
    int64_t row = 0;
    size_t n = 0;
    while (i < s_.size() && IsDigit(s_[i]) && n < 8) {
      row = row * 10 + (s_[i] - '0');
      ++i, ++n;
    }
    if (n == 0 || row < 1 || row > kSheetRows) return 0;
    c.absolute = abs;
    c.value = abs ? static_cast<int32_t>(row - 1) : static_cast<int32_t>(row - 1) - origin;
    return i;
  }
  // Called once a reference has been accepted, since a failed attempt must leave no span behind. A
  // relative row has no '$', so `begin` is its first digit.
  void NoteRow(size_t begin, size_t end) {
    f_.relative_rows.emplace_back(static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
  }
  // Keeps a longer word from being cut: LOG10( is a call although LOG10 could be a cell, A1!
  // starts with a sheet name, and A1B is a name.
  bool EndsRef(size_t i) const {
    return i >= s_.size() || !(IsNameChar(s_[i]) || s_[i] == '(' || s_[i] == '!');
  }
  // "3:5" at i: the node + 1, or 0.
  size_t RowRange(size_t i, int32_t sheet) {
    Node n;
    n.kind = Node::Kind::kArea;
    n.whole_rows = true;
    n.sheet = sheet;
    size_t j = RowAt(i, n.row1, row_);
    if (j == 0 || j >= s_.size() || s_[j] != ':') return 0;
    const size_t first_end = j;
    j = RowAt(j + 1, n.row2, row_);
    if (j == 0 || !EndsRef(j)) return 0;
    // The full width is absolute, so the range does not shift when the formula is copied sideways.
    n.col1 = {0, true};
    n.col2 = {kSheetColumns - 1, true};
    if (!n.row1.absolute) NoteRow(i, first_end);
    if (!n.row2.absolute) NoteRow(first_end + 1, j);
    at_ = j;
    return Add(std::move(n)) + 1;
  }
  // A cell, "A:C" or a row range at `at_`: the node + 1, or 0.
  size_t Reference(int32_t sheet) {
    // The position moves only when a reference is accepted, so after a 0 the caller can try
    // another reading of the same text.
    if (const size_t r = RowRange(at_, sheet)) return r;
    Node n;
    n.sheet = sheet;
    size_t j = ColumnAt(at_, n.col1, column_);
    if (j == 0) return 0;
    if (j < s_.size() && s_[j] == ':') {  // A:C
      Node area = n;
      const size_t k = ColumnAt(j + 1, area.col2, column_);
      if (k != 0 && EndsRef(k)) {
        area.kind = Node::Kind::kArea;
        area.whole_columns = true;
        area.row1 = {0, true};
        area.row2 = {kSheetRows - 1, true};
        at_ = k;
        return Add(std::move(area)) + 1;
      }
    }
    const size_t row_at = j;
    j = RowAt(j, n.row1, row_);
    if (j == 0 || !EndsRef(j)) return 0;
    n.kind = Node::Kind::kCell;
    if (!n.row1.absolute) NoteRow(row_at, j);
    at_ = j;
    return Add(std::move(n)) + 1;
  }

  // Names are matched without case, so Sheet1!A1+SHEET1!B2 uses one entry, under the spelling met
  // first.
  int32_t SheetIndex(std::string name) {
    for (size_t i = 0; i < f_.sheets.size(); ++i)
      if (SameName(f_.sheets[i], name)) return static_cast<int32_t>(i);
    f_.sheets.push_back(std::move(name));
    return static_cast<int32_t>(f_.sheets.size() - 1);
  }

  // A quoted or plain sheet name and '!', then a reference.
  uint32_t SheetReference(std::string name) {
    if (name.find(':') != std::string::npos) return Unsupported("reference to several sheets");
    const int32_t sheet = SheetIndex(std::move(name));
    if (const size_t r = Reference(sheet)) {
      if (Peek() == ':') {  // Sheet1!A1:B2: the second end belongs to the same sheet
        const size_t save = at_;
        ++at_;
        if (const size_t r2 = Reference(sheet)) return Binary(Node::Op::kRange, r - 1, r2 - 1);
        // The ':' is given back, and Range then joins the first end with whatever operand follows.
        at_ = save;
      }
      return r - 1;
    }
    if (Eat("#REF!")) {
      Node n;
      n.kind = Node::Kind::kError;
      n.error = Error::kRef;
      return Add(std::move(n));
    }
    // A name local to another sheet.
    return Unsupported("sheet-level name");
  }

  // Tries the readings of a word in order: quoted sheet name, '$' reference, plain sheet name,
  // reference, call, table, and last a logical value or name. Moving a step changes meaning: B2
  // would also pass as a name.
  uint32_t Word() {
    Space();
    if (s_[at_] == '\'') {
      std::string name;
      size_t i = at_ + 1;
      for (;; ++i) {
        if (i >= s_.size()) throw Failure{};
        if (s_[i] == '\'') {
          if (i + 1 < s_.size() && s_[i + 1] == '\'') {
            name.push_back('\'');
            ++i;
            continue;
          }
          break;
        }
        name.push_back(s_[i]);
      }
      at_ = i + 1;
      if (at_ >= s_.size() || s_[at_] != '!') throw Failure{};
      ++at_;
      if (!name.empty() && name[0] == '[') return Unsupported("external reference");
      return SheetReference(std::move(name));
    }
    if (s_[at_] == '$') {
      if (const size_t r = Reference(-1)) return r - 1;
      throw Failure{};
    }
    // Only measured here; the position stays at the start of the word because Reference reads from
    // there.
    size_t end = at_;
    while (end < s_.size() && (IsNameChar(s_[end]) || s_[end] == '$')) ++end;
    if (end == at_) throw Failure{};
    const std::string_view word = s_.substr(at_, end - at_);
    if (end < s_.size() && s_[end] == '!') {
      at_ = end + 1;
      return SheetReference(std::string(word));
    }
    if (end < s_.size() && s_[end] == ':' && word.find('$') == std::string_view::npos) {
      // Sheet1:Sheet3!A1, or a range A1:B2 / A:C handled by Reference below.
      size_t k = end + 1;
      while (k < s_.size() && IsNameChar(s_[k])) ++k;
      if (k < s_.size() && s_[k] == '!') return Unsupported("reference to several sheets");
    }
    if (const size_t r = Reference(-1)) return r - 1;
    size_t after = end;
    while (after < s_.size() && s_[after] == ' ') ++after;
    // Checked before the logical values, so TRUE() is a call while TRUE alone is a constant.
    if (after < s_.size() && s_[after] == '(') {
      at_ = after + 1;
      return Call(word);
    }
    if (end < s_.size() && s_[end] == '[') return Unsupported(std::string(word) + "[]");
    at_ = end;
    std::string upper;
    for (char c : word) upper.push_back(Upper(c));
    Node n;
    if (upper == "TRUE" || upper == "FALSE") {
      n.kind = Node::Kind::kBool;
      n.number = upper == "TRUE";
    } else {
      n.kind = Node::Kind::kName;
      n.text = std::move(upper);
    }
    return Add(std::move(n));
  }

  // An unknown function keeps index -1 and its arguments are still parsed. Its name is noted
  // before they are read, so in FOO(BAR(1)) with both unknown the reason is FOO.
  uint32_t Call(std::string_view word) {
    std::string upper;
    for (char c : word) upper.push_back(Upper(c));
    std::string_view name = upper;
    // Storage prefixes are dropped before the lookup: _xlfn.XLOOKUP is looked up as XLOOKUP.
    for (std::string_view prefix : {"_XLFN._XLWS.", "_XLFN.", "_XLWS."})
      if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
    Node n;
    n.kind = Node::Kind::kCall;
    n.function = FindFunction(name);
    if (n.function < 0 && f_.unsupported.empty())
      f_.unsupported = name.empty() ? std::string(word) : std::string(name);
    if (Peek() == ')') {
      ++at_;
    } else {
      for (;;) {
        const char c = Peek();
        // An argument left out still takes its place: IF(A1,,2) has three kids, the second
        // kMissing. Empty parentheses were handled above and give no kids.
        if (c == ',' || c == ')') {
          Node missing;
          missing.kind = Node::Kind::kMissing;
          n.kids.push_back(Add(std::move(missing)));
        } else {
          n.kids.push_back(Comparison());
        }
        if (Eat(",")) continue;
        if (Eat(")")) break;
        throw Failure{};
      }
    }
    if (n.function >= 0 && !ArgumentCountFits(n.function, n.kids.size())) {
      // The application refuses such a formula; a file should not hold one.
      if (f_.unsupported.empty()) f_.unsupported = std::string(name);
    }
    return Add(std::move(n));
  }

  std::string_view s_;
  size_t at_ = 0;
  int32_t row_, column_;
  int depth_ = 0;
  Formula f_;
};

// The letter tells $A from an equal offset and also separates the numbers, as in r0r-1.
void PutCoord(const Coord& c, std::string& out) {
  out.push_back(c.absolute ? 'a' : 'r');
  out.append(std::to_string(c.value));
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

Formula Parse(std::string_view text, int32_t row, int32_t column) {
  return Parser(text, row, column).Run();
}

// Sheet names come first because nodes hold just their indices. A1 seen from B1 is written
// f-1r0r-1; and so is A2 seen from B2, which is how copied formulas come to share a key.
std::string Formula::Key() const {
  std::string out;
  out.reserve(nodes.size() * 8);
  for (const std::string& s : sheets) out.append(s).push_back('\x01');
  out.push_back('\x02');
  for (const Node& n : nodes) {
    out.push_back(static_cast<char>('a' + static_cast<int>(n.kind)));
    switch (n.kind) {
      case Node::Kind::kNumber:
      case Node::Kind::kBool: {
        char buf[sizeof(double)];
        // The raw bytes keep every bit, so numbers that differ only in the last digits get
        // different keys.
        std::memcpy(buf, &n.number, sizeof buf);
        out.append(buf, sizeof buf);
        break;
      }
      case Node::Kind::kText:
      case Node::Kind::kName:
        // The length in front keeps text that contains separators from running into the next
        // field.
        out.append(std::to_string(n.text.size())).push_back(':');
        out.append(n.text);
        break;
      case Node::Kind::kError:
        out.push_back(static_cast<char>('0' + static_cast<int>(n.error)));
        break;
      case Node::Kind::kCell:
      case Node::Kind::kArea:
        out.append(std::to_string(n.sheet));
        PutCoord(n.row1, out);
        PutCoord(n.col1, out);
        if (n.kind == Node::Kind::kArea) {
          PutCoord(n.row2, out);
          PutCoord(n.col2, out);
          out.push_back(n.whole_rows ? 'R' : n.whole_columns ? 'C' : '-');
        }
        break;
      case Node::Kind::kBinary:
        out.push_back(static_cast<char>('A' + static_cast<int>(n.op)));
        break;
      case Node::Kind::kCall:
        out.append(std::to_string(n.function));
        break;
      case Node::Kind::kArray:
        out.append(std::to_string(n.rows));
        break;
      default:
        break;
    }
    for (uint32_t k : n.kids) out.append(std::to_string(k)).push_back(',');
    out.push_back(';');
  }
  out.append(std::to_string(root));
  out.push_back('\x03');
  // Unknown functions all have index -1, so the reason is what tells FOO() from BAR().
  out.append(unsupported);
  return out;
}

}  // namespace acctsort::workbook::formula
