// Lookups and references. Exact matches go through an index built once per range, so a
// column of VLOOKUPs into one table costs one pass over the table.
#include <cmath>

#include "function_helpers.h"
#include "functions.h"

namespace acctsort::workbook::formula {
namespace {

using Args = std::span<const Value>;

// A one-dimensional view of a range or array: item i along rows or along columns.
struct Line {
  // Held by reference, so a Line must not outlive the evaluator. The source beside it is held as a
  // Value of its own.
  Evaluator& ev;
  Value source;
  bool by_rows;  // items go down
  int32_t count;
  int32_t offset;  // the column (by_rows) or row inside the source

  // Positions are relative to the source and are not checked here: callers keep i below count and
  // offset below the other dimension. The source must be an area or an array, since anything that
  // is not an area is read through source.array.
  Value Item(int32_t i) const {
    if (source.IsArea()) {
      const Area& a = source.area;
      return by_rows ? ev.CellAt(a.sheet, a.row1 + i, a.col1 + offset)
                     : ev.CellAt(a.sheet, a.row1 + offset, a.col1 + i);
    }
    const Matrix& m = *source.array;
    return by_rows ? m[i][offset] : m[offset][i];
  }
};

// A single value counts as one row and one column, so callers need no separate case for it.
int32_t Rows(const Value& v) {
  return v.IsArea() ? v.area.Rows() : v.IsArray() ? int32_t(v.array->size()) : 1;
}
// The width of an array is that of its first row, so arrays need at least one row and rows of
// equal length.
int32_t Columns(const Value& v) {
  return v.IsArea() ? v.area.Columns() : v.IsArray() ? int32_t((*v.array)[0].size()) : 1;
}

// The rows of a range past its sheet's last cell are empty: searches stop there.
int32_t Clamp(Evaluator& ev, const Value& v, bool by_rows, int32_t count) {
  // An array has no sheet extent to stop at, so its count stands. For an area starting at row1 = 4
  // on a sheet with 10 rows in use, the limit is 6. One that starts past the last cell gives a
  // negative limit, which becomes 0 and makes the searches find nothing.
  if (!v.IsArea()) return count;
  const auto [rows, columns] = ev.GetBook().Extent(v.area.sheet);
  const int32_t limit = by_rows ? rows - v.area.row1 : columns - v.area.col1;
  return std::clamp(limit, 0, count);
}

// A tilde alone is enough to send the key to WildcardMatch instead of a plain comparison.
bool HasWildcard(const Value& key) {
  return key.IsText() && key.text.find_first_of("*?~") != std::string::npos;
}

// Empty cells and errors belong to no class, not even with each other. The searches therefore pass
// over them, and an empty cell is not taken for 0 or for empty text.
bool SameClass(const Value& a, const Value& b) {
  return (a.IsNumber() && b.IsNumber()) || (a.IsText() && b.IsText()) || (a.IsBool() && b.IsBool());
}

// Exact match: the first item equal to `key` (text case-insensitively, with wildcards when
// `wildcards`), from the end when `reverse`; -1 when none.
int32_t FindExact(const Line& line, const Value& key, bool wildcards, bool reverse) {
  const int32_t n = Clamp(line.ev, line.source, line.by_rows, line.count);
  // Patterns are matched item by item and bypass the index. Only text can match: the number 12 is
  // not found by "1*".
  if (wildcards && HasWildcard(key)) {
    const std::string pattern = Lower(key.text);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = reverse ? n - 1 - k : k;
      const Value v = line.Item(i);
      if (v.IsText() && WildcardMatch(pattern, Lower(v.text))) return i;
    }
    return -1;
  }
  // The index serves forward searches in areas. Arrays and searches from the end fall through to
  // the scan below.
  if (line.source.IsArea() && !reverse) {
    const Area& a = line.source.area;
    // The area handed to the index is one cell wide (or high), moved by the offset. Its last row
    // or column is inclusive, hence the - 1: 5 items from row 3 end at row 7.
    const Area col = line.by_rows ? Area{a.sheet, a.row1, a.col1 + line.offset,
                                         a.row1 + line.count - 1, a.col1 + line.offset}
                                  : Area{a.sheet, a.row1 + line.offset, a.col1,
                                         a.row1 + line.offset, a.col1 + line.count - 1};
    // Cells are read inside the book on this path, not through Item, so what the book reports in
    // this flag has to be passed on to the evaluator by hand.
    bool tainted = false;
    const int32_t at = line.ev.GetBook().FindExact(col, line.by_rows, key, tainted);
    if (tainted) line.ev.Taint();
    if (at < 0) return -1;
    // The book answers in sheet coordinates, while callers expect an item number: a hit in row 12
    // of a range starting at row 10 is item 2.
    return at - (line.by_rows ? a.row1 : a.col1);
  }
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = reverse ? n - 1 - k : k;
    const Value v = line.Item(i);
    if (SameClass(v, key) && Compare(v, key) == 0) return i;
  }
  return -1;
}

// Sorted ascending: the last item <= key (binary search as the application does).
int32_t FindSorted(const Line& line, const Value& key) {
  // An empty range gives hi = -1, so the loop is not entered and -1 is returned.
  int32_t lo = 0, hi = Clamp(line.ev, line.source, line.by_rows, line.count) - 1, found = -1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    // Items of another kind (empty cells, text among numbers) are stepped over.
    int32_t probe = mid;
    // The probe walks down from mid but not below lo, so it stays inside the part still being
    // searched.
    Value v = line.Item(probe);
    while (!SameClass(v, key) && probe > lo) v = line.Item(--probe);
    // Nothing from lo to mid can be compared with the key, so that whole stretch is dropped and
    // the search goes on to its right.
    if (!SameClass(v, key)) {
      lo = mid + 1;
      continue;
    }
    // Equal items also move lo to the right, which finds the last of several duplicates: key 2 in
    // 1, 2, 2, 3 sets found to 1, then to 2, and 3 ends the search.
    if (Compare(v, key) <= 0) {
      found = probe;
      lo = mid + 1;
    } else {
      // Continues below probe rather than mid, because the items between the two were just seen to
      // be of another kind.
      hi = probe - 1;
    }
  }
  return found;
}

// Sorted descending: the last item >= key.
int32_t FindSortedDown(const Line& line, const Value& key) {
  const int32_t n = Clamp(line.ev, line.source, line.by_rows, line.count);
  int32_t found = -1;
  // A linear scan that ends at the first comparable item below the key. For key 6 in 9, 7, 5, 3 it
  // notes items 0 and 1, then stops at 5 and returns 1.
  for (int32_t i = 0; i < n; ++i) {
    const Value v = line.Item(i);
    if (!SameClass(v, key)) continue;
    if (Compare(v, key) >= 0)
      found = i;
    else
      break;
  }
  return found;
}

// Searches the first column of the table (the first row when not vertical) and reads the result
// from the same row or column at the requested index. The result is the cell's value, not a
// reference.
template <bool kVertical>
Value Lookup(Evaluator& ev, Args args) {
  const Value key = ev.Scalar(args[0]);
  if (key.IsError()) return key;
  const Value& table = args[1];
  if (table.IsError()) return table;
  if (!table.IsArea() && !table.IsArray()) return Value::Err(Error::kValue);
  int64_t index;
  Value e;
  if (!ArgInt(ev, args[2], index, e)) return e;
  // An omitted or empty fourth argument means an approximate match, which relies on the first
  // column or row being sorted ascending.
  bool approximate = true;
  if (args.size() > 3 && !args[3].IsEmpty() && !ArgBool(ev, args[3], approximate, e)) return e;
  const int32_t across = kVertical ? Columns(table) : Rows(table);
  // The index is checked before the search, so a wrong one is reported even when the key would not
  // be found.
  if (index < 1) return Value::Err(Error::kValue);
  if (index > across) return Value::Err(Error::kRef);
  if (key.IsEmpty()) return Value::Err(Error::kNA);
  const Line line{ev, table, kVertical, kVertical ? Rows(table) : Columns(table), 0};
  const int32_t at = approximate ? FindSorted(line, key) : FindExact(line, key, true, false);
  if (at < 0) return Value::Err(Error::kNA);
  // The found position is relative to the table, so it can be used on a second line that differs
  // only in its offset.
  const Line result{ev, table, kVertical, line.count, static_cast<int32_t>(index - 1)};
  return result.Item(at);
}

// The item `i` of a one-row or one-column range as a reference.
Value ItemRef(const Value& v, bool by_rows, int32_t i) {
  // Only the direction searched is narrowed, so a wider range yields a whole row or column: item 3
  // of B2:D10 by rows is B5:D5.
  if (v.IsArea()) {
    Area a = v.area;
    if (by_rows)
      a.row1 = a.row2 = a.row1 + i;
    else
      a.col1 = a.col2 = a.col1 + i;
    return Value::Ref(a);
  }
  const Matrix& m = *v.array;
  if (by_rows) return Value::Array(Matrix{m[i]});
  Matrix column;
  // Matrices are stored row by row, so a column is gathered into rows of one value each.
  for (const auto& row : m) column.push_back({row[i]});
  return Value::Array(std::move(column));
}

Value Match(Evaluator& ev, Args args) {
  const Value key = ev.Scalar(args[0]);
  if (key.IsError()) return key;
  const Value& range = args[1];
  if (!range.IsArea() && !range.IsArray()) return Value::Err(Error::kNA);
  int64_t type = 1;
  Value e;
  if (args.size() > 2 && !args[2].IsEmpty() && !ArgInt(ev, args[2], type, e)) return e;
  // A single cell counts as a column. A range with several rows and several columns has no single
  // position to report and gives #N/A.
  const bool by_rows = Columns(range) == 1;
  if (!by_rows && Rows(range) != 1) return Value::Err(Error::kNA);
  if (key.IsEmpty()) return Value::Err(Error::kNA);
  const Line line{ev, range, by_rows, by_rows ? Rows(range) : Columns(range), 0};
  // Only the sign of the type matters: any positive number searches ascending data, any negative
  // one descending data.
  const int32_t at = type == 0  ? FindExact(line, key, true, false)
                     : type > 0 ? FindSorted(line, key)
                                : FindSortedDown(line, key);
  if (at < 0) return Value::Err(Error::kNA);
  return Value::Number(at + 1);
}

// Tries an exact match first and looks for a neighbour only if that fails. The data need not be
// sorted, and of the search argument only the sign is used, as the direction.
Value XLookup(Evaluator& ev, Args args) {
  const Value key = ev.Scalar(args[0]);
  if (key.IsError()) return key;
  const Value& look = args[1];
  const Value& ret = args[2];
  if ((!look.IsArea() && !look.IsArray()) || (!ret.IsArea() && !ret.IsArray()))
    return Value::Err(Error::kValue);
  int64_t mode = 0, search = 1;
  Value e;
  if (args.size() > 4 && !args[4].IsEmpty() && !ArgInt(ev, args[4], mode, e)) return e;
  if (args.size() > 5 && !args[5].IsEmpty() && !ArgInt(ev, args[5], search, e)) return e;
  if (mode < -1 || mode > 2 || search == 0 || search < -2 || search > 2)
    return Value::Err(Error::kValue);
  const bool by_rows = Columns(look) == 1;
  if (!by_rows && Rows(look) != 1) return Value::Err(Error::kValue);
  const int32_t count = by_rows ? Rows(look) : Columns(look);
  // The ranges must agree in the direction searched. The other dimension of the result range is
  // free, so one match can return several cells.
  if ((by_rows ? Rows(ret) : Columns(ret)) != count) return Value::Err(Error::kValue);
  const Line line{ev, look, by_rows, count, 0};
  const bool reverse = search < 0;
  int32_t at = FindExact(line, key, mode == 2, reverse);
  if (at < 0 && (mode == -1 || mode == 1)) {
    // The next smaller (or larger) item.
    const int32_t n = Clamp(ev, look, by_rows, count);
    // Holds a value only once at is 0 or more, which is why both tests below check at < 0 first.
    Value best;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = reverse ? n - 1 - k : k;
      const Value v = line.Item(i);
      if (!SameClass(v, key)) continue;
      const int c = Compare(v, key);
      // For key 25 in 10, 30, 20, mode -1 takes 10 and then 20, while mode 1 takes 30. The
      // comparison with best is strict, so among equal items the first one met stays: the lowest
      // position forward, the highest in reverse.
      if ((mode == -1 && c < 0 && (at < 0 || Compare(v, best) > 0)) ||
          (mode == 1 && c > 0 && (at < 0 || Compare(v, best) < 0))) {
        at = i;
        best = v;
      }
    }
  }
  if (at < 0) {
    // The fallback argument is returned as given, without being reduced to a single value.
    if (args.size() > 3 && !args[3].IsEmpty()) return args[3];
    return Value::Err(Error::kNA);
  }
  return ItemRef(ret, by_rows, at);
}

Value Index(Evaluator& ev, Args args) {
  const Value& range = args[0];
  if (range.IsError()) return range;
  if (!range.IsArea() && !range.IsArray()) {
    return args.size() == 1 ? range : range;
  }
  // 0 stands for "not given" and selects the whole row or column in the steps below.
  int64_t row = 0, column = 0;
  Value e;
  if (args.size() > 1 && !args[1].IsEmpty() && !ArgInt(ev, args[1], row, e)) return e;
  if (args.size() > 2 && !args[2].IsEmpty() && !ArgInt(ev, args[2], column, e)) return e;
  const int32_t rows = Rows(range), columns = Columns(range);
  // With one index into a single row the number is a column: INDEX(A1:E1, 3) arrives as row 3,
  // column 0 and becomes row 1, column 3.
  if (args.size() == 2 && (rows == 1 || columns == 1)) {
    // One index into a single row or column.
    if (rows == 1)
      std::swap(row, column), row = 1;
    else
      column = 1;
    if (row == 0) row = 1;
  }
  if (row < 0 || column < 0 || row > rows || column > columns) return Value::Err(Error::kRef);
  if (range.IsArray()) {
    const Matrix& m = *range.array;
    // Two indexes into an array give the element itself, while one index gives an array of that
    // row or column.
    if (row > 0 && column > 0) return m[row - 1][column - 1];
    if (row > 0) return ItemRef(range, true, static_cast<int32_t>(row - 1));
    if (column > 0) return ItemRef(range, false, static_cast<int32_t>(column - 1));
    return range;
  }
  Area a = range.area;
  // The two directions are narrowed independently: row 2 of B2:D10 gives B3:D3, and column 3 as
  // well gives D3. Staying a reference lets the result serve where a range is needed.
  if (row > 0) a.row1 = a.row2 = a.row1 + static_cast<int32_t>(row - 1);
  if (column > 0) a.col1 = a.col2 = a.col1 + static_cast<int32_t>(column - 1);
  return Value::Ref(a);
}

// Without an argument it answers for the evaluator's current cell, and for a range with its first
// row or column. Positions are counted from 0 inside and from 1 in formulas.
template <bool kRow>
Value RowColumn(Evaluator& ev, Args args) {
  if (args.empty() || args[0].IsEmpty()) return Value::Number((kRow ? ev.Row() : ev.Column()) + 1);
  if (!args[0].IsArea()) return Value::Err(Error::kValue);
  return Value::Number((kRow ? args[0].area.row1 : args[0].area.col1) + 1);
}

template <bool kRows>
Value Count(Evaluator&, Args args) {
  const Value& v = args[0];
  if (v.IsError()) return v;
  return Value::Number(kRows ? Rows(v) : Columns(v));
}

// The numbers are the least and most arguments. Handlers read the required arguments without
// checking args.size(), so a minimum must not be lowered without changing its handler.
constexpr FunctionInfo kLookup[] = {
    {"VLOOKUP", 3, 4, Lookup<true>},
    {"HLOOKUP", 3, 4, Lookup<false>},
    {"MATCH", 2, 3, Match},
    {"XLOOKUP", 3, 6, XLookup},
    {"INDEX", 1, 3, Index},
    {"ROW", 0, 1, RowColumn<true>},
    {"COLUMN", 0, 1, RowColumn<false>},
    {"ROWS", 1, 1, Count<true>},
    {"COLUMNS", 1, 1, Count<false>},
};

}  // namespace

std::span<const FunctionInfo> LookupFunctions() {
  return kLookup;
}

}  // namespace acctsort::workbook::formula
