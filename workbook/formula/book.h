// The workbook as the formula engine sees it: the typed cells of the sheets read so far,
// the formulas (one tree for every copy of the same relative formula), the defined names.
// Calculate evaluates the formulas that need it in dependency order, without recursion, so
// that a chain of any length runs in bounded stack.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cell_table.h"
#include "parser.h"
#include "sheet_cells.h"
#include "value.h"

namespace acctsort::workbook::formula {

struct BookSettings {
  bool date1904 = false;
  bool full_calc = false;  // every formula, not only those without a stored value
  double now = 0;          // the time of reading as a serial in the workbook's date system
};

class Book {
 public:
  // Reads sheet `name` when a formula first refers to it; false when there is none.
  // `rows`: the texts of the cells not in `cells` (see AddSheet).
  using Loader = std::function<bool(std::string_view name, SheetCells& cells,
                                    const std::vector<CellRow>*& rows)>;

  Book(BookSettings settings, Loader loader);
  ~Book();
  // `cells`: the cells whose text does not tell their type, or every cell when `rows` is
  // null; `rows`: the texts of the others as the reader stores them (cell k = column k),
  // which must stay as they are until Calculate returns. Columns after `text_columns` (from
  // 1; 0 = none) are not in `rows`: a formula reading them is not calculated.
  int32_t AddSheet(std::string name, SheetCells cells, const std::vector<CellRow>* rows = nullptr,
                   uint32_t text_columns = 0);
  // `sheet`: the name of the sheet it belongs to, empty for one of the workbook.
  void AddName(std::string name, std::string text, std::string sheet);
  void Calculate();

  struct Result {
    uint32_t row, column;  // from 0
    std::string text;      // as the reader writes the cell
  };
  // The cells of `sheet` the engine calculated, in row order.
  std::vector<Result> Results(int32_t sheet) const;
  // Formula cells of `sheet` that needed a value but were left as they were.
  size_t NotCalculated(int32_t sheet) const;
  const std::vector<std::string>& UnknownNames() const { return unknown_; }
  bool Circular() const { return circular_; }

  // For the evaluator.
  const BookSettings& Settings() const { return settings_; }
  Value CellValue(int32_t sheet, int32_t row, int32_t column, bool& tainted) const;
  // Calls fn(row, column, value) for every non-empty cell of `a`, row by row.
  template <typename F>
  void ForEach(const Area& a, bool& tainted, F&& fn) const;
  // The extent (rows, columns) of `sheet`'s cells; (0, 0) for an unknown sheet.
  std::pair<int32_t, int32_t> Extent(int32_t sheet) const;
  bool HasSheet(int32_t sheet) const { return sheet >= 0 && sheet < int32_t(sheets_.size()); }
  // The global sheet of tree `tree`'s sheet `local`, -1 when there is no such sheet.
  int32_t SheetOf(int32_t tree, int32_t local, int32_t own) const;
  // The tree of defined name `name` as seen from `sheet`, or -1.
  int32_t NameTree(std::string_view name, int32_t sheet);
  const Formula& Tree(int32_t tree) const { return trees_[tree].formula; }
  // Row of the first cell in column `column` of `a` equal to `key` (exact match, text
  // case-insensitively), through an index built once per range; -1 when none.
  int32_t FindExact(const Area& a, bool by_rows, const Value& key, bool& tainted);
  void NoteUnknown(std::string_view name);

  struct Cell {
    int32_t column = 0;
    Value::Kind kind = Value::Kind::kEmpty;
    int32_t node = -1;  // the formula that gives this cell its value
    double number = 0;
    uint32_t text = 0, length = 0;
  };
  struct Sheet {
    std::string name;
    std::vector<uint32_t> row_start;  // cells of row r: [row_start[r], row_start[r + 1])
    std::vector<Cell> cells;
    std::string texts;
    int32_t columns = 0;
    const std::vector<CellRow>* text_rows = nullptr;
    uint32_t text_columns = 0;
    int32_t rows_in_all = 0, columns_in_all = 0;  // with the texts
    const Cell* Find(int32_t row, int32_t column) const;
  };
  // The value of a cell that has no Cell, from its text.
  Value TextValue(const Sheet& s, int32_t row, int32_t column, bool& tainted) const;
  Value ValueOf(const Sheet& s, const Cell& c, bool& tainted) const;

 private:
  struct Compiled {
    Formula formula;
    std::vector<int32_t> sheets;  // global sheet of each of formula.sheets
  };
  struct Node {
    int32_t sheet = 0, row = 0, column = 0;
    int32_t tree = -1;
    Area array;  // t="array": the range its result fills; else the cell itself
    bool is_array = false;
    bool recalc = false;
    DateKind date = DateKind::kNone;
    uint8_t state = 0;
  };
  enum State : uint8_t { kPending, kVisiting, kDone, kUncalculated };

  int32_t Intern(Formula f);
  void AddFormulas(int32_t sheet, const SheetCells& cells);
  void Dependencies(int32_t node, std::vector<int32_t>& out);
  void TreeAreas(int32_t tree, int32_t sheet, int32_t row, int32_t column, int depth,
                 std::vector<Area>& out);
  void Evaluate(int32_t node);
  void Store(int32_t sheet, int32_t row, int32_t column, const Value& v);
  Cell* FindMutable(int32_t sheet, int32_t row, int32_t column);
  int32_t FindSheet(std::string_view name);

  BookSettings settings_;
  Loader loader_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::unique_ptr<SheetCells>> pending_;  // formulas of sheets not yet added
  std::vector<Compiled> trees_;
  std::unordered_map<std::string, int32_t> tree_keys_;
  std::vector<Node> nodes_;
  // Per sheet and column: (row, node) of the formula cells, sorted by row.
  std::vector<std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>>> formula_cells_;
  struct Name {
    std::string name, text;
    std::string sheet;
    int32_t tree = -1;
    bool parsing = false;
  };
  std::vector<Name> names_;
  std::vector<std::string> unknown_;
  std::unordered_map<std::string, std::unordered_map<std::string, int32_t>> lookup_indexes_;
  const std::unordered_map<std::string, int32_t>* last_lookup_ = nullptr;
  Area last_lookup_area_;
  bool last_lookup_by_rows_ = false;
  std::string lookup_key_;
  std::vector<Area> areas_;                         // scratch of Dependencies
  std::unordered_map<uint64_t, bool> plain_reads_;  // (tree, sheet, column): no formula cells read
  bool circular_ = false;
};

template <typename F>
void Book::ForEach(const Area& a, bool& tainted, F&& fn) const {
  if (!HasSheet(a.sheet)) return;
  const Sheet& s = *sheets_[a.sheet];
  if (s.text_columns != 0 && a.col2 >= static_cast<int32_t>(s.text_columns)) tainted = true;
  const int32_t last = std::min(a.row2, s.rows_in_all - 1);
  const int32_t typed_rows = static_cast<int32_t>(s.row_start.size()) - 1;
  for (int32_t r = a.row1; r <= last; ++r) {
    const Cell* typed = nullptr;
    const Cell* typed_end = nullptr;
    if (r < typed_rows) {
      typed = s.cells.data() + s.row_start[r];
      typed_end = s.cells.data() + s.row_start[r + 1];
      while (typed != typed_end && typed->column < a.col1) ++typed;
    }
    const CellRow* row =
        s.text_rows && size_t(r) < s.text_rows->size() ? &(*s.text_rows)[r] : nullptr;
    const int32_t text_last = row ? static_cast<int32_t>(row->Size()) - 2 : -1;
    const int32_t typed_last = typed != typed_end ? (typed_end - 1)->column : -1;
    const int32_t end = std::min(a.col2, std::max(text_last, typed_last));
    for (int32_t c = a.col1; c <= end; ++c) {
      if (typed != typed_end && typed->column == c) {
        if (typed->kind != Value::Kind::kEmpty || typed->node >= 0)
          fn(r, c, ValueOf(s, *typed, tainted));
        ++typed;
        continue;
      }
      if (c > text_last) {
        if (typed == typed_end) break;
        c = typed->column - 1;  // straight to the next typed cell
        continue;
      }
      if (row->Cell(static_cast<uint32_t>(c) + 1).empty()) continue;
      fn(r, c, TextValue(s, r, c, tainted));
    }
  }
}

}  // namespace acctsort::workbook::formula
