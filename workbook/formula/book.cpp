/*
 * Holds the typed cells and formulas of a workbook's sheets, and calculates the formulas that have
 * no usable cached value. AddSheet merges the file's cells with empty ones for results, then
 * AddFormulas makes each formula a node that points to a shared parsed tree. A tree may name a
 * sheet not read yet, so AddSheet, AddFormulas, Intern and FindSheet can call one another in a
 * circle. Calculate walks the nodes depth first along Dependencies, and Evaluate writes each
 * result through Store into the cells that later formulas read. Results and NotCalculated tell the
 * outcome, so they belong after Calculate.
 */
#include "book.h"

#include <algorithm>
#include <cstring>

#include "cell_value.h"
#include "evaluator.h"

namespace acctsort::workbook::formula {
namespace {

// "B3:D7" (or "B3") as an area on `sheet`; false when it is neither.
bool ParseRange(std::string_view s, int32_t sheet, Area& a) {
  // Parsed as if the text stood in row 0, column 0: the offset of a relative reference is then its
  // position, so the lambda below can take the value as it is, with or without a dollar sign.
  const Formula f = Parse(s, 0, 0);
  if (f.syntax_error || f.nodes.empty()) return false;
  const Node& root = f.nodes[f.root];
  auto cell = [&](const Node& n, int32_t& r, int32_t& c) {
    if (n.kind != Node::Kind::kCell) return false;
    r = n.row1.value;
    c = n.col1.value;
    return true;
  };
  a.sheet = sheet;
  if (cell(root, a.row1, a.col1)) {
    a.row2 = a.row1;
    a.col2 = a.col1;
    return true;
  }
  if (root.kind != Node::Kind::kBinary || root.op != Node::Op::kRange) return false;
  if (!cell(f.nodes[root.kids[0]], a.row1, a.col1) || !cell(f.nodes[root.kids[1]], a.row2, a.col2))
    return false;
  // The corners may be written in either order: "D7:B3" becomes the same area as "B3:D7", and the
  // loops over areas rely on row1 <= row2 and col1 <= col2.
  if (a.row1 > a.row2) std::swap(a.row1, a.row2);
  if (a.col1 > a.col2) std::swap(a.col1, a.col2);
  return true;
}

// Limit on the cells one array formula may fill, 1,048,576. AddSheet and AddFormulas both test it,
// so an area gets result cells exactly when it is small enough for a node to fill it.
constexpr int64_t kMaxArrayCells = 1 << 20;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when `t2` is `t1` with each relative row number (`runs`) moved by `delta`: then it is
// the same tree, `delta` rows further down. `runs2` gets where its numbers are.
bool SameMoved(std::string_view t1, const std::vector<std::pair<uint32_t, uint32_t>>& runs,
               std::string_view t2, int64_t delta,
               std::vector<std::pair<uint32_t, uint32_t>>& runs2) {
  // Example: t1 "A9*$B$2" with the run over "9" and delta 1 matches t2 "A10*$B$2". The "A" is
  // equal, 10 is 9 + 1, and the tail "*$B$2" is equal. The number grew by a digit, which is why i
  // and j advance separately.
  runs2.clear();
  size_t i = 0, j = 0;
  for (const auto& [begin, end] : runs) {
    const size_t length = begin - i;
    if (t2.size() - j < length || t2.substr(j, length) != t1.substr(i, length)) return false;
    j += length;
    int64_t d1 = 0, d2 = 0;
    for (size_t k = begin; k < end; ++k) d1 = d1 * 10 + (t1[k] - '0');
    size_t k = j;
    while (k < t2.size() && IsDigit(t2[k]) && k - j < 8) d2 = d2 * 10 + (t2[k++] - '0');
    // No digits, more than eight digits, a different distance or a row off the sheet all mean that
    // the formula has to be parsed by itself.
    if (k == j || (k < t2.size() && IsDigit(t2[k])) || d2 != d1 + delta || d2 < 1 ||
        d2 > kSheetRows)
      return false;
    runs2.emplace_back(static_cast<uint32_t>(j), static_cast<uint32_t>(k));
    j = k;
    i = end;
  }
  return t1.substr(i) == t2.substr(j);
}

}  // namespace

Book::Book(BookSettings settings, Loader loader)
    : settings_(settings), loader_(std::move(loader)) {}

Book::~Book() = default;

const Book::Cell* Book::Sheet::Find(int32_t row, int32_t column) const {
  // row_start has one entry more than there are rows with typed cells, so row + 1 must be a valid
  // index too. Rows further down have no typed cell, though they may still have text for
  // TextValue.
  if (row < 0 || row + 1 >= static_cast<int32_t>(row_start.size())) return nullptr;
  const Cell* begin = cells.data() + row_start[row];
  const Cell* end = cells.data() + row_start[row + 1];
  // Cells of a row are sorted by column. A short row is scanned, a longer one searched by halves.
  if (end - begin <= 8) {
    for (const Cell* c = begin; c != end; ++c)
      if (c->column == column) return c;
    return nullptr;
  }
  const Cell* c = std::lower_bound(begin, end, column,
                                   [](const Cell& x, int32_t col) { return x.column < col; });
  return c != end && c->column == column ? c : nullptr;
}

Book::Cell* Book::FindMutable(int32_t sheet, int32_t row, int32_t column) {
  return const_cast<Cell*>(sheets_[sheet]->Find(row, column));
}

int32_t Book::AddSheet(std::string name, SheetCells in, const std::vector<CellRow>* rows,
                       uint32_t text_columns) {
  const auto index = static_cast<int32_t>(sheets_.size());
  auto sheet = std::make_unique<Sheet>();
  sheet->name = std::move(name);
  sheet->texts = std::move(in.texts);
  // Only the pointer is kept, and TextValue reads the rows through it during calculation, so they
  // must stay alive and in place until then.
  sheet->text_rows = rows;
  sheet->text_columns = text_columns;
  // Formula cells that are calculated, and the cells an array formula fills, get a cell to
  // hold their result.
  std::vector<InputCell> results;
  for (const InputFormula& f : in.formulas) {
    // A formula with a cached value keeps the cell read from the file, unless everything is to be
    // calculated. AddFormulas skips by the same test, and the two must agree: Store drops a result
    // that has no cell.
    if (!settings_.full_calc && f.cached) continue;
    InputCell c;
    c.row = f.row;
    c.column = f.column;
    // The formula's own cell is added even when the area of an array formula below covers it
    // again; the repeat is merged away later.
    results.push_back(c);
    Area a;
    if (f.type == InputFormula::Type::kArray &&
        ParseRange(sheet->texts.substr(f.ref, f.ref_length), index, a) &&
        int64_t(a.Rows()) * a.Columns() <= kMaxArrayCells) {
      for (int32_t r = a.row1; r <= a.row2; ++r)
        for (int32_t col = a.col1; col <= a.col2; ++col) {
          c.row = static_cast<uint32_t>(r);
          c.column = static_cast<uint32_t>(col);
          results.push_back(c);
        }
    }
  }
  // Sorted by position (readers give them in order, nearly always); of two cells at one
  // place the later with a value wins.
  auto before = [](const InputCell& a, const InputCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  };
  std::vector<InputCell> cells;
  if (std::is_sorted(in.cells.begin(), in.cells.end(), before) &&
      std::is_sorted(results.begin(), results.end(), before)) {
    cells.resize(in.cells.size() + results.size());
    // For equal positions std::merge takes the file's cell before the empty result cell, and the
    // stable sort in the other branch keeps that order as well. A value from the file therefore
    // stays in place until Store replaces it.
    std::merge(in.cells.begin(), in.cells.end(), results.begin(), results.end(), cells.begin(),
               before);
  } else {
    cells = std::move(in.cells);
    cells.insert(cells.end(), results.begin(), results.end());
    std::stable_sort(cells.begin(), cells.end(), before);
  }
  std::vector<InputCell>().swap(in.cells);
  // The cells are sorted by now, so the last one has the highest row.
  const uint32_t typed_rows = cells.empty() ? 0 : cells.back().row + 1;
  sheet->row_start.assign(typed_rows + 1, 0);
  sheet->cells.reserve(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const InputCell& c = cells[i];
    // Equal positions are neighbours after sorting, so comparing with the previous input is enough
    // even for three in a row. An empty cell does not wipe out a value, which protects file values
    // from the added result cells.
    if (i > 0 && cells[i - 1].row == c.row && cells[i - 1].column == c.column) {
      Cell& last = sheet->cells.back();
      if (c.kind != Value::Kind::kEmpty) {
        last.kind = c.kind;
        last.number = c.number;
        last.text = c.text;
        last.length = c.length;
      }
      continue;
    }
    Cell cell;
    cell.column = static_cast<int32_t>(c.column);
    cell.kind = c.kind;
    cell.number = c.number;
    cell.text = c.text;
    cell.length = c.length;
    sheet->cells.push_back(cell);
    // Counts the row's cells one slot further on, so that the running sum below turns counts into
    // start offsets. Rows with 2, 0 and 3 cells give 0, 2, 0, 3 here and 0, 2, 2, 5 after it.
    ++sheet->row_start[c.row + 1];
    sheet->columns = std::max(sheet->columns, cell.column + 1);
  }
  for (uint32_t r = 0; r < typed_rows; ++r) sheet->row_start[r + 1] += sheet->row_start[r];
  sheet->rows_in_all = static_cast<int32_t>(typed_rows);
  sheet->columns_in_all = sheet->columns;
  if (rows) {
    sheet->rows_in_all = std::max(sheet->rows_in_all, static_cast<int32_t>(rows->size()));
    // Cell 0 of a stored row is unused, so a row of Size() 4 has three columns.
    for (const CellRow& row : *rows)
      sheet->columns_in_all = std::max(sheet->columns_in_all, static_cast<int32_t>(row.Size()) - 1);
  }
  // The sheet is registered before its formulas are read: a formula that names this sheet,
  // directly or through another sheet loaded on the way, then finds it instead of loading it
  // again. formula_cells_ grows in step, as both are indexed by sheet number.
  sheets_.push_back(std::move(sheet));
  formula_cells_.emplace_back();
  in.texts = sheets_[index]->texts;  // the formulas' texts, for AddFormulas
  AddFormulas(index, in);
  return index;
}

// Returns the sheet's index, reading the sheet through the loader on first use; -1 when there is
// no loader or it does not deliver the sheet.
int32_t Book::FindSheet(std::string_view name) {
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (SameName(sheets_[i]->name, name)) return static_cast<int32_t>(i);
  SheetCells cells;
  const std::vector<CellRow>* rows = nullptr;
  if (!loader_ || !loader_(name, cells, rows)) return -1;
  return AddSheet(std::string(name), std::move(cells), rows);
}

int32_t Book::Intern(Formula f) {
  std::string key = f.Key();
  // Formulas with equal keys share one tree, so their sheets are looked up once and plain_reads_
  // can speak for a whole column of them.
  if (const auto it = tree_keys_.find(key); it != tree_keys_.end()) return it->second;
  Compiled t;
  t.formula = std::move(f);
  const auto id = static_cast<int32_t>(trees_.size());
  tree_keys_.emplace(std::move(key), id);
  trees_.push_back(std::move(t));
  // Sheets are found (and read) after the tree is stored: reading one adds trees.
  std::vector<int32_t> sheets;
  // Each round goes through trees_[id] again and copies the name, because FindSheet may append
  // trees and a reference held across the call could go stale. A loaded sheet that contains the
  // same formula gets this id back from tree_keys_, which ends the recursion.
  for (size_t i = 0; i < trees_[id].formula.sheets.size(); ++i)
    sheets.push_back(FindSheet(std::string(trees_[id].formula.sheets[i])));
  trees_[id].sheets = std::move(sheets);
  return id;
}

int32_t Book::SheetOf(int32_t tree, int32_t local, int32_t own) const {
  // A negative local index means that the reference names no sheet, so it is the formula's own. A
  // named sheet that could not be found gives -1.
  if (local < 0) return own;
  const Compiled& t = trees_[tree];
  return static_cast<size_t>(local) < t.sheets.size() ? t.sheets[local] : -1;
}

void Book::AddName(std::string name, std::string text, std::string sheet) {
  names_.push_back({std::move(name), std::move(text), std::move(sheet), -1, false});
}

int32_t Book::NameTree(std::string_view name, int32_t sheet) {
  Name* found = nullptr;
  const std::string& own = HasSheet(sheet) ? sheets_[sheet]->name : std::string();
  for (Name& n : names_) {
    if (!SameName(n.name, name)) continue;
    // A name defined for the formula's own sheet wins over a workbook-wide one, wherever it stands
    // in the list, so the search ends only here. Of several workbook-wide ones the last is taken.
    if (!n.sheet.empty() && SameName(n.sheet, own)) {
      found = &n;
      break;
    }
    if (n.sheet.empty()) found = &n;
  }
  // The parsing flag makes a name that is asked for again while its own tree is being built count
  // as unknown instead of recursing.
  if (!found || found->parsing) return -1;
  if (found->tree < 0) {
    found->parsing = true;
    // Kept as an index because Intern may read sheets, and a pointer would not survive growth of
    // names_ meanwhile.
    const size_t index = static_cast<size_t>(found - names_.data());
    const int32_t tree = Intern(Parse(found->text, 0, 0));
    names_[index].tree = tree;
    names_[index].parsing = false;
    return tree;
  }
  return found->tree;
}

void Book::NoteUnknown(std::string_view name) {
  if (std::find(unknown_.begin(), unknown_.end(), name) == unknown_.end())
    unknown_.emplace_back(name);
}

void Book::AddFormulas(int32_t sheet, const SheetCells& in) {
  std::unordered_map<uint32_t, int32_t> masters;  // shared index → tree
  std::unordered_map<uint32_t, std::pair<int32_t, int32_t>> master_cells;
  struct Memo {
    std::string text;
    int32_t row = 0, tree = -1;
    std::vector<std::pair<uint32_t, uint32_t>> runs;
  };
  std::unordered_map<uint32_t, Memo> above;                  // by column: the last formula parsed
  std::vector<std::pair<int32_t, int32_t>>* list = nullptr;  // of the column last added to
  int32_t list_column = -1;
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  // First pass: notes where the text of each shared formula stands, with tree -1 for not parsed
  // yet. A cell that only refers to the text may come before it, or the cell holding it may be
  // skipped below for its cached value.
  for (const InputFormula& f : in.formulas)
    if (f.type == InputFormula::Type::kShared && f.length > 0 && !masters.contains(f.shared_index))
      masters.emplace(f.shared_index, -1), master_cells[f.shared_index] = {f.row, f.column};
  for (const InputFormula& f : in.formulas) {
    if (!settings_.full_calc && f.cached) continue;
    Node node;
    node.sheet = sheet;
    node.row = static_cast<int32_t>(f.row);
    node.column = static_cast<int32_t>(f.column);
    node.recalc = true;
    node.date = f.date;
    // One cell by default, so that Evaluate, Calculate and Results can loop over the area for
    // ordinary and array formulas alike.
    node.array = Area{sheet, node.row, node.column, node.row, node.column};
    if (f.type == InputFormula::Type::kShared && f.length == 0) {
      const auto it = masters.find(f.shared_index);
      if (it == masters.end()) {
        // Anything but kPending makes Calculate pass over the node, and ValueOf then taints every
        // formula that reads its cell.
        node.state = kUncalculated;
        NoteUnknown("shared formula");
      } else {
        // The cell with the text was skipped or comes later. The text is parsed for that cell's
        // position, not this one's, since relative references are offsets from where it stands;
        // the node's own row and column are applied when the tree is used.
        if (it->second < 0) {
          const auto [r, c] = master_cells[f.shared_index];
          for (const InputFormula& m : in.formulas)
            if (m.type == InputFormula::Type::kShared && m.shared_index == f.shared_index &&
                m.length > 0) {
              it->second = Intern(Parse(in.TextOf(m.text, m.length), r, c));
              break;
            }
        }
        node.tree = it->second;
      }
    } else {
      // A formula copied down a column is the one above it with its rows moved: no parse.
      const std::string_view text = in.TextOf(f.text, f.length);
      Memo& memo = above[f.column];
      // The distance may be more than one row: with =A2 in row 2 and the next formula of the
      // column in row 5, =A5 matches with delta 3.
      if (memo.tree >= 0 && SameMoved(memo.text, memo.runs, text, node.row - memo.row, runs)) {
        node.tree = memo.tree;
        std::swap(memo.runs, runs);
      } else {
        Formula parsed = Parse(text, node.row, node.column);
        // Taken before the formula is moved into Intern.
        memo.runs = parsed.relative_rows;
        node.tree = Intern(std::move(parsed));
        memo.tree = node.tree;
      }
      // Text, row and runs must describe the same formula, so they move on even when the tree was
      // reused; the next one is compared with this one.
      memo.text.assign(text);
      memo.row = node.row;
      if (f.type == InputFormula::Type::kShared) masters[f.shared_index] = node.tree;
    }
    if (f.type == InputFormula::Type::kArray) {
      Area a;
      // The area must fit the limit and start at the formula's own cell. Otherwise only that cell
      // is filled, still evaluated as an array formula.
      if (ParseRange(in.TextOf(f.ref, f.ref_length), sheet, a) &&
          int64_t(a.Rows()) * a.Columns() <= kMaxArrayCells && a.row1 == node.row &&
          a.col1 == node.column) {
        node.array = a;
        node.is_array = true;
      } else {
        node.is_array = true;  // the value of its own cell only
      }
    }
    if (node.tree >= 0 && !trees_[node.tree].formula.unsupported.empty()) {
      node.state = kUncalculated;
      NoteUnknown(trees_[node.tree].formula.unsupported);
    }
    const auto id = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(node);
    const Area& a = nodes_[id].array;
    for (int32_t r = a.row1; r <= a.row2; ++r)
      for (int32_t c = a.col1; c <= a.col2; ++c) {
        // Links every filled cell to its node, which is how ValueOf learns whether the cell's
        // value has been calculated.
        if (Cell* cell = FindMutable(sheet, r, c)) cell->node = id;
        // Formulas often follow one another in a column, and the map lookup is saved for those.
        if (c != list_column) {
          list = &formula_cells_[sheet][c];
          list_column = c;
        }
        list->emplace_back(r, id);
      }
  }
  // Dependencies searches these lists by row with lower_bound, so they must be sorted.
  for (auto& [column, cells] : formula_cells_[sheet])
    if (!std::is_sorted(cells.begin(), cells.end())) std::sort(cells.begin(), cells.end());
}

void Book::TreeAreas(int32_t tree, int32_t sheet, int32_t row, int32_t column, int depth,
                     std::vector<Area>& out) {
  // Names may refer to each other in a circle; the depth limit ends that.
  if (depth > 16) return;
  // All nodes are visited wherever they stand in the tree, so a reference in a branch that would
  // not be taken counts as well.
  for (const formula::Node& n : trees_[tree].formula.nodes) {
    if (n.kind == formula::Node::Kind::kCell || n.kind == formula::Node::Kind::kArea) {
      const int32_t s = SheetOf(tree, n.sheet, sheet);
      if (s < 0) continue;
      Area a{s, n.row1.At(row), n.col1.At(column), 0, 0};
      a.row2 = n.kind == formula::Node::Kind::kCell ? a.row1 : n.row2.At(row);
      a.col2 = n.kind == formula::Node::Kind::kCell ? a.col1 : n.col2.At(column);
      if (a.row1 > a.row2) std::swap(a.row1, a.row2);
      if (a.col1 > a.col2) std::swap(a.col1, a.col2);
      out.push_back(a);
    } else if (n.kind == formula::Node::Kind::kBinary && n.op == formula::Node::Op::kRange) {
      // A1:B2 written as two cells: the whole box.
      const size_t first = out.size();
      for (uint32_t k : n.kids) {
        const formula::Node& end = trees_[tree].formula.nodes[k];
        if (end.kind != formula::Node::Kind::kCell && end.kind != formula::Node::Kind::kArea)
          return;
      }
      (void)first;
      std::vector<Area> ends;
      for (uint32_t k : n.kids) {
        const formula::Node& e = trees_[tree].formula.nodes[k];
        const int32_t s = SheetOf(tree, e.sheet, sheet);
        if (s < 0) break;
        Area a{s, e.row1.At(row), e.col1.At(column), 0, 0};
        a.row2 = e.kind == formula::Node::Kind::kCell ? a.row1 : e.row2.At(row);
        a.col2 = e.kind == formula::Node::Kind::kCell ? a.col1 : e.col2.At(column);
        ends.push_back(a);
      }
      // The box covers both ends in any order: A3:C1 gives rows 1 to 3 of columns A to C. Ends on
      // different sheets, or on one not found, add no box. The two end cells are nodes as well and
      // add themselves; Dependencies removes repeats.
      if (ends.size() == 2 && ends[0].sheet == ends[1].sheet)
        out.push_back(Area{ends[0].sheet,
                           std::min({ends[0].row1, ends[0].row2, ends[1].row1, ends[1].row2}),
                           std::min({ends[0].col1, ends[0].col2, ends[1].col1, ends[1].col2}),
                           std::max({ends[0].row1, ends[0].row2, ends[1].row1, ends[1].row2}),
                           std::max({ends[0].col1, ends[0].col2, ends[1].col1, ends[1].col2})});
    } else if (n.kind == formula::Node::Kind::kName) {
      const int32_t t = NameTree(n.text, sheet);
      if (t >= 0) TreeAreas(t, sheet, row, column, depth + 1, out);
    }
  }
}

void Book::Dependencies(int32_t id, std::vector<int32_t>& out) {
  out.clear();
  const Node& node = nodes_[id];
  if (node.tree < 0) return;
  // Whether a tree can reach formula cells depends on its column only (rows aside): a
  // column of formulas that reads only plain cells is known so after its first.
  const uint64_t key = (static_cast<uint64_t>(node.tree) << 40) |
                       (static_cast<uint64_t>(node.sheet) << 20) |
                       static_cast<uint64_t>(node.column);
  // The parts of the key stay apart as long as sheet and column are below 1 << 20.
  const auto known = plain_reads_.find(key);
  if (known != plain_reads_.end() && known->second) return;
  std::vector<Area>& areas = areas_;
  areas.clear();
  TreeAreas(node.tree, node.sheet, node.row, node.column, 0, areas);
  if (known == plain_reads_.end()) {
    bool plain = true;
    for (const Area& a : areas) {
      if (a.sheet < 0 || a.sheet >= int32_t(formula_cells_.size())) continue;
      const auto& columns = formula_cells_[a.sheet];
      const auto it = columns.lower_bound(a.col1);
      // Looks at the first formula column from the area's left edge on. For an area B to D and
      // formulas in A and F that is F, beyond D, so the area is plain.
      plain &= it == columns.end() || it->first > a.col2;
    }
    plain_reads_.emplace(key, plain);
    if (plain) return;
  }
  for (const Area& a : areas) {
    if (a.sheet < 0 || a.sheet >= int32_t(formula_cells_.size())) continue;
    const auto& columns = formula_cells_[a.sheet];
    if (columns.empty()) continue;
    for (auto it = columns.lower_bound(a.col1); it != columns.end() && it->first <= a.col2; ++it) {
      const auto& list = it->second;
      // The lists hold (row, node) pairs; INT32_MIN sorts before any node number, so the search
      // lands on the first entry of row1.
      auto r = std::lower_bound(list.begin(), list.end(), std::make_pair(a.row1, INT32_MIN));
      for (; r != list.end() && r->first <= a.row2; ++r)
        if (nodes_[r->second].recalc) out.push_back(r->second);
    }
  }
  // One node turns up several times when areas overlap or when an array formula fills several of
  // the cells read.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void Book::Calculate() {
  struct Frame {
    int32_t node;
    std::vector<int32_t> deps;
    size_t next = 0;
  };
  // An explicit stack instead of recursion: a running total down 100,000 rows is a chain that
  // deep, too much for the call stack.
  std::vector<Frame> stack;
  std::vector<int32_t> position(nodes_.size(), -1);
  std::vector<uint8_t> cyclic(nodes_.size(), 0);
  for (size_t root = 0; root < nodes_.size(); ++root) {
    if (nodes_[root].state != kPending) continue;
    auto push = [&](int32_t n) {
      // Marked before its dependencies are walked, so that a formula reading its own cell is
      // recognised as a circle too.
      nodes_[n].state = kVisiting;
      position[n] = static_cast<int32_t>(stack.size());
      stack.push_back({n, {}, 0});
      Dependencies(n, stack.back().deps);
    };
    push(static_cast<int32_t>(root));
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.deps.size()) {
        const int32_t d = top.deps[top.next++];
        if (nodes_[d].state == kPending) {
          // push may move the frames and leave top dangling; the loop takes stack.back() anew
          // after the continue.
          push(d);
        } else if (nodes_[d].state == kVisiting) {
          // Everything from d up to the top of the stack forms the circle. With A1 reading B1, B1
          // reading C1 and C1 reading B1, the stack is A1, B1, C1 and d is B1: B1 and C1 are
          // marked, A1 is not.
          for (size_t k = static_cast<size_t>(position[d]); k < stack.size(); ++k)
            cyclic[stack[k].node] = 1;
          circular_ = true;
        }
        continue;
      }
      const int32_t n = top.node;
      stack.pop_back();
      position[n] = -1;
      // Cells of a circle get 0 and count as done, so formulas outside it calculate with that 0
      // instead of being tainted.
      if (cyclic[n]) {
        const Area& a = nodes_[n].array;
        for (int32_t r = a.row1; r <= a.row2; ++r)
          for (int32_t c = a.col1; c <= a.col2; ++c) Store(nodes_[n].sheet, r, c, Value::Number(0));
        nodes_[n].state = kDone;
      } else {
        Evaluate(n);
      }
    }
  }
}

void Book::Evaluate(int32_t id) {
  Node& node = nodes_[id];
  Evaluator ev(*this, node.tree, node.sheet, node.row, node.column);
  Value v = ev.Run(node.is_array);
  // Something it read was not calculated. Nothing is stored, and since readers come later in the
  // order, the state passes on to them in turn.
  if (ev.Tainted()) {
    node.state = kUncalculated;
    return;
  }
  const Area& a = node.array;
  if (v.IsArray()) {
    const Matrix& m = *v.array;
    for (int32_t r = a.row1; r <= a.row2; ++r)
      for (int32_t c = a.col1; c <= a.col2; ++c) {
        // A result of one row is repeated down the area and one of one column across it; cells
        // beyond the result get the N/A error. A 1 by 3 result in an area of 2 by 4 fills both
        // rows alike and leaves the fourth column as N/A.
        const size_t rr = m.size() == 1 ? 0 : static_cast<size_t>(r - a.row1);
        const size_t cc = m[0].size() == 1 ? 0 : static_cast<size_t>(c - a.col1);
        Store(node.sheet, r, c,
              rr < m.size() && cc < m[0].size() ? m[rr][cc] : Value::Err(Error::kNA));
      }
  } else {
    for (int32_t r = a.row1; r <= a.row2; ++r)
      for (int32_t c = a.col1; c <= a.col2; ++c) Store(node.sheet, r, c, v);
  }
  node.state = kDone;
}

void Book::Store(int32_t sheet, int32_t row, int32_t column, const Value& v) {
  Cell* cell = FindMutable(sheet, row, column);
  if (!cell) return;
  Sheet& s = *sheets_[sheet];
  switch (v.kind) {
    case Value::Kind::kEmpty:  // a formula shows an empty cell as 0
      cell->kind = Value::Kind::kNumber;
      cell->number = 0;
      break;
    case Value::Kind::kNumber:
    case Value::Kind::kBool:
      cell->kind = v.kind;
      cell->number = v.number;  // full precision for the formulas that read it
      break;
    case Value::Kind::kText:
      cell->kind = v.kind;
      // The cell holds an offset and a length, which stay valid when the appended text makes the
      // buffer move.
      cell->text = static_cast<uint32_t>(s.texts.size());
      cell->length = static_cast<uint32_t>(v.text.size());
      s.texts.append(v.text);
      break;
    case Value::Kind::kError:
      cell->kind = v.kind;
      cell->number = static_cast<double>(v.error);
      // Length 0 tells ValueOf that the error code is in number; an error read from the file has
      // its text instead.
      cell->length = 0;
      break;
    default:
      cell->kind = Value::Kind::kError;
      cell->number = static_cast<double>(Error::kValue);
      break;
  }
}

Value Book::ValueOf(const Sheet& s, const Cell& c, bool& tainted) const {
  // The value is still returned; the caller has to look at the flag.
  if (c.node >= 0 && nodes_[c.node].state != kDone) tainted = true;
  switch (c.kind) {
    case Value::Kind::kNumber:
      return Value::Number(c.number);
    case Value::Kind::kBool:
      return Value::Bool(c.number != 0);
    case Value::Kind::kText:
      return Value::Text(std::string_view(s.texts).substr(c.text, c.length));
    case Value::Kind::kError: {
      if (c.length == 0) return Value::Err(static_cast<Error>(static_cast<int>(c.number)));
      Error e;
      if (!ParseError(std::string_view(s.texts).substr(c.text, c.length), e)) e = Error::kNA;
      return Value::Err(e);
    }
    default:
      return Value{};
  }
}

Value Book::TextValue(const Sheet& s, int32_t row, int32_t column, bool& tainted) const {
  // Zero means that no column limit applies. Past the limit the content is unknown rather than
  // empty, so the reader is tainted.
  if (s.text_columns != 0 && column >= static_cast<int32_t>(s.text_columns)) {
    tainted = true;  // a column the reader did not keep
    return Value{};
  }
  if (!s.text_rows || static_cast<size_t>(row) >= s.text_rows->size()) return Value{};
  const std::string_view text = (*s.text_rows)[row].Cell(static_cast<uint32_t>(column) + 1);
  Value v;
  v.kind = KindOfText(text, settings_.date1904, v.number, v.error);
  if (v.kind == Value::Kind::kText) v.text = text;
  return v;
}

Value Book::CellValue(int32_t sheet, int32_t row, int32_t column, bool& tainted) const {
  if (!HasSheet(sheet)) return Value::Err(Error::kRef);
  const Sheet& s = *sheets_[sheet];
  const Cell* c = s.Find(row, column);
  // A typed cell takes precedence over the row text at the same place.
  return c ? ValueOf(s, *c, tainted) : TextValue(s, row, column, tainted);
}

std::pair<int32_t, int32_t> Book::Extent(int32_t sheet) const {
  if (!HasSheet(sheet)) return {0, 0};
  const Sheet& s = *sheets_[sheet];
  return {s.rows_in_all, s.columns_in_all};
}

int32_t Book::FindExact(const Area& a, bool by_rows, const Value& key, bool& tainted) {
  auto keyOf = [](const Value& v, std::string& out) {
    out.clear();
    if (v.IsNumber()) {
      out.push_back('n');
      char buf[sizeof(double)];
      // 0.0 and -0.0 are equal but differ in their bytes, which are the key here.
      const double d = v.number == 0 ? 0.0 : v.number;
      std::memcpy(buf, &d, sizeof buf);
      out.append(buf, sizeof buf);
    } else if (v.IsText()) {
      // The first letter keeps kinds apart: the text "1" is "t1" and does not match the number 1.
      // It also keeps real keys from meeting "!tainted". Text matches regardless of case; empty
      // cells and errors have no key and are not found.
      out = "t" + Lower(v.text);
    } else if (v.IsBool()) {
      out = v.number != 0 ? "b1" : "b0";
    } else {
      return false;
    }
    return true;
  };
  // Lookups down a column of formulas nearly always go to the same range as the one before.
  if (last_lookup_ && last_lookup_area_.sheet == a.sheet && last_lookup_area_.row1 == a.row1 &&
      last_lookup_area_.col1 == a.col1 && last_lookup_area_.row2 == a.row2 &&
      last_lookup_area_.col2 == a.col2 && last_lookup_by_rows_ == by_rows) {
    std::string& k = lookup_key_;
    if (last_lookup_->contains("!tainted")) tainted = true;
    if (!keyOf(key, k)) return -1;
    const auto hit = last_lookup_->find(k);
    return hit == last_lookup_->end() ? -1 : hit->second;
  }
  // Only the first column, or first row, is searched, so the other extent is left out of the id:
  // by rows, A1:A9 and A1:C9 on sheet 0 are both "0,0,0,8r", counted from 0, and share an index.
  std::string id = std::to_string(a.sheet) + ',' + std::to_string(a.row1) + ',' +
                   std::to_string(a.col1) + ',' + std::to_string(by_rows ? a.row2 : a.col2) +
                   (by_rows ? 'r' : 'c');
  auto it = lookup_indexes_.find(id);
  if (it == lookup_indexes_.end()) {
    std::unordered_map<std::string, int32_t> index;
    bool t = false;
    std::string k;
    const Area line = by_rows ? Area{a.sheet, a.row1, a.col1, a.row2, a.col1}
                              : Area{a.sheet, a.row1, a.col1, a.row1, a.col2};
    // emplace ignores a key already present, so the topmost or leftmost match is returned. The
    // index is kept once built and relies on Calculate having finished the formulas in the range
    // first.
    ForEach(line, t, [&](int32_t r, int32_t c, const Value& v) {
      if (keyOf(v, k)) index.emplace(k, by_rows ? r : c);
    });
    if (t) index.emplace("!tainted", 0);
    it = lookup_indexes_.emplace(std::move(id), std::move(index)).first;
  }
  last_lookup_ = &it->second;
  last_lookup_area_ = a;
  last_lookup_by_rows_ = by_rows;
  if (it->second.contains("!tainted")) tainted = true;
  std::string k;
  if (!keyOf(key, k)) return -1;
  const auto hit = it->second.find(k);
  return hit == it->second.end() ? -1 : hit->second;
}

std::vector<Book::Result> Book::Results(int32_t sheet) const {
  std::vector<Result> out;
  if (!HasSheet(sheet)) return out;
  const Sheet& s = *sheets_[sheet];
  for (const Node& n : nodes_) {
    // Formulas left uncalculated give no result here; NotCalculated counts them.
    if (n.sheet != sheet || n.state != kDone) continue;
    for (int32_t r = n.array.row1; r <= n.array.row2; ++r)
      for (int32_t c = n.array.col1; c <= n.array.col2; ++c) {
        const Cell* cell = s.Find(r, c);
        if (!cell) continue;
        Result res{static_cast<uint32_t>(r), static_cast<uint32_t>(c), {}};
        switch (cell->kind) {
          case Value::Kind::kNumber:
            AppendCellText(workbook::CellValue::Number(cell->number, n.date, settings_.date1904),
                           res.text);
            break;
          case Value::Kind::kBool:
            res.text = cell->number != 0 ? "TRUE" : "FALSE";
            break;
          case Value::Kind::kText:
            res.text = std::string_view(s.texts).substr(cell->text, cell->length);
            break;
          case Value::Kind::kError: {
            bool unused = false;
            // ValueOf handles both forms of an error, code and text. The cell's node is done, so
            // the flag has no meaning here.
            res.text = ErrorText(ValueOf(s, *cell, unused).error);
            break;
          }
          default:
            break;
        }
        out.push_back(std::move(res));
      }
  }
  auto before = [](const Result& a, const Result& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  };
  // Nodes are in the order the formulas were read, and an array formula over several rows runs
  // ahead of its neighbours.
  if (!std::is_sorted(out.begin(), out.end(), before)) std::sort(out.begin(), out.end(), before);
  return out;
}

// Counts formulas, not cells, so an array formula counts once. Those in a circle are done and not
// counted.
size_t Book::NotCalculated(int32_t sheet) const {
  size_t n = 0;
  for (const Node& node : nodes_)
    if (node.sheet == sheet && node.recalc && node.state != kDone) ++n;
  return n;
}

}  // namespace acctsort::workbook::formula
