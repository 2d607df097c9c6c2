/*
 * Steers entry into a grid by one option code per column, held in col_opt_array_. Typed keys go
 * through KeyPress to CanEditAcceptKey; text that arrives another way is filtered afterwards in
 * EditorTextChanged by the same key test, and CheckingTextValidity judges a whole text.
 * GetColOption throws past the end of the table, so SetColCount and ChangeCounts resize it before
 * the base class changes the grid.
 */
#include "numeric_grid.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <string>

#include "number_text.h"
#include "opened_rows.h"
#include "stored_color.h"

namespace acctsort::grids {

TNumericGrid::TNumericGrid(QWidget* owner) : TColorStringGrid(owner) {
  // Tab on the last cell wraps to (1, 1), where KeyPress appends a row.
  SetTabWraps(true);
  if (ComponentState().Contains(csDesigning)) SetDisabledColor(clGray);
}

// ---- Column options

int32_t TNumericGrid::GetColOption(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(col_opt_array_.size())) {
    throw ENumericGrid("Invalid option index...");
  }
  return col_opt_array_[static_cast<size_t>(index)];
}

void TNumericGrid::SetColOption(int32_t index, int32_t value) {
  // Reading the old code first also does the range check, so a bad index throws before anything is
  // written.
  const int32_t old = GetColOption(index);
  col_opt_array_[static_cast<size_t>(index)] = value;
  // Colours change only when the column enters or leaves coDisabled; going from coReal to coText
  // touches none. SetOptCount can make the table longer than the grid, hence the check against the
  // column count.
  if ((old == coDisabled) != (value == coDisabled) && index < GetColCount()) {
    ColorColumn(index, value == coDisabled);
    Invalidate();
  }
}

void TNumericGrid::SetOptCount(int32_t count) {
  col_opt_array_.resize(static_cast<size_t>(std::max(0, count)), 0);
}

// The accessor sizes the table even when the count stays; ChangeCounts follows every
// real change, the toolkit's own (Clear) included.
void TNumericGrid::SetColCount(int value) {
  SetOptCount(value);
  TColorStringGrid::SetColCount(value);
}

void TNumericGrid::ChangeCounts(int col_count, int row_count) {
  // A change of rows alone leaves the table as it is, even when SetOptCount gave it another
  // length.
  if (std::max(0, col_count) != GetColCount()) SetOptCount(col_count);
  TColorStringGrid::ChangeCounts(col_count, row_count);
}

void TNumericGrid::ColorColumn(int col, bool disabled) {
  for (int r = 0; r < GetRowCount(); ++r) {
    SetCellsColors(col, r, disabled ? FDisabledColor : ParityColor(r));
  }
}

void TNumericGrid::SetDisabledColor(TColor color) {
  FDisabledColor = color;
  if (HasColorMatrix() && !col_opt_array_.empty() &&
      GetColCount() == static_cast<int>(col_opt_array_.size())) {
    for (int c = 0; c < GetColCount(); ++c) {
      if (col_opt_array_[static_cast<size_t>(c)] == coDisabled) ColorColumn(c, true);
    }
  }
  Refresh();
}

// ---- Keys and pasted values

bool TNumericGrid::CanEditAcceptKey(char key) {
  // Backspace (8), Tab (9) and Enter (13) pass here even in a coDisabled column. Without the cast,
  // a byte above 127 would be negative where char is signed and would pass too.
  if (static_cast<unsigned char>(key) < 20) return true;
  auto in = [key](std::string_view set) { return set.find(key) != std::string_view::npos; };
  switch (GetColOption(Col())) {
    case coReal:
      return in(REAL_SET);
    case coInteger:
      return in(INT_SET);
    case coText:
      return true;
    case coChars:
      return in(CHAR_SET);
    case coDisabled:
      return false;
    default:
      return true;
  }
}

bool TNumericGrid::CheckingTextValidity(std::string st, int acol, int) {
  // Returns before the option is read, so an empty text is valid even for a column without a table
  // entry.
  if (st.empty()) return true;
  const int32_t option = GetColOption(acol);
  if (option == coInteger) return IsIntegerText(st);
  if (option == coReal) return IsRealText(st);
  return true;
}

void TNumericGrid::KeyPress(char& key) {
  if (Options().Contains(goEditing) && !CanEditAcceptKey(key)) {
    key = 0;
  } else {
    TColorStringGrid::KeyPress(key);
  }
  // The base class has already handled the Tab, so Col and Row are the cell it led to. With 5
  // rows, arriving at (1, 1) grows the grid to 6, writes "5" into column 0 of row 5 and moves to
  // (1, 5).
  if (key == '\t') {
    if (RowNumFixed() || Col() != 1 || Row() != 1) return;
    SetRowCount(GetRowCount() + 1);
    const int last = GetRowCount() - 1;
    SetCells(0, last, std::to_string(last));
    MoveTo(1, last);
    for (int c = 1; c < GetColCount(); ++c) SetCells(c, last, "");
  } else if (key == ',') {
    // The key goes back through the reference, so the caller receives a point for the comma.
    if (GetColOption(Col()) == coReal) key = '.';
  }
}

// Finds the inserted part by stripping the common prefix and suffix of the old and new texts, then
// filters only that part. In a coReal column, "12" becoming "1a,52" gives the added part "a,5", of
// which ".5" is kept, so the editor ends with "1.52" and the cursor at 3.
void TNumericGrid::EditorTextChanged(bool typed) {
  TColorStringGrid::EditorTextChanged(typed);
  QLineEdit* editor = InplaceEditor();
  if (typed || editor == nullptr || Col() >= static_cast<int>(col_opt_array_.size())) return;
  const int32_t option = GetColOption(Col());
  if (option != coReal && option != coInteger && option != coChars && option != coDisabled) return;
  const QString before = QString::fromStdString(EditorTextBefore());
  const QString now = editor->text();
  qsizetype prefix = 0;
  while (prefix < before.size() && prefix < now.size() && before[prefix] == now[prefix]) ++prefix;
  qsizetype suffix = 0;
  // Subtracting the prefix keeps the two matches from overlapping: for "11" becoming "111" the
  // prefix takes 2, the suffix 0, and one "1" counts as added.
  while (suffix < before.size() - prefix && suffix < now.size() - prefix &&
         before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix])
    ++suffix;
  const QString added = now.mid(prefix, now.size() - prefix - suffix);
  QString kept;
  for (const uint c : added.toUcs4()) {
    // What a key could not type: a control character, a byte of a multi-byte character.
    if (c < 32 || c >= 127) continue;
    char key = static_cast<char>(c);
    if (!CanEditAcceptKey(key)) continue;
    if (key == ',' && option == coReal) key = '.';
    kept += QChar(key);
  }
  // A pure deletion also ends here, since both strings are empty.
  if (kept == added) return;
  const QString text = now.left(prefix) + kept + now.right(suffix);
  editor->setText(text);
  // setText leaves the cursor at the end, so it is put back behind the kept characters.
  editor->setCursorPosition(static_cast<int>(prefix + kept.size()));
  SetCells(Col(), Row(), text.toStdString());
}

// ---- Header selection

void TNumericGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TColorStringGrid::MouseDown(button, shift, x, y);
  // An exact match: with Shift or Ctrl held as well, no header drag starts.
  if (shift != TShiftState{ssLeft}) return;
  if (THeaderDragSelection::HitTest(*this, x, y) == THeaderDragSelection::hpNone) return;
  SetEditorMode(false);
  header_drag_.Press(*this, x, y);
}

void TNumericGrid::MouseMove(TShiftState shift, int x, int y) {
  header_drag_.Move(*this, x, y);
  TColorStringGrid::MouseMove(shift, x, y);
}

void TNumericGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  header_drag_.Release();
  TColorStringGrid::MouseUp(button, shift, x, y);
}

// ---- Rows

void TNumericGrid::InsertRows(int32_t start_pos, int32_t count, bool clear) {
  // The sum is taken in 64 bits so that a large count cannot overflow before the comparison.
  if (count < 0 || int64_t{GetRowCount()} + count > std::numeric_limits<int32_t>::max()) {
    throw ENumericGrid("Invalid row count...");
  }
  if (count == 0) return;
  if (start_pos < FixedRows() || start_pos > GetRowCount()) {
    throw ENumericGrid("Invalid row position...");
  }
  SetEditorMode(false);
  const int32_t old_rows = GetRowCount();
  // The grid grows at its end first, which gives the texts below start_pos rows to move into.
  SetRowCount(old_rows + count);
  OpenRows(Table(), old_rows, start_pos, count, clear ? 0 : GetColCount());
  Invalidate();
}

void TNumericGrid::DeleteRows(int32_t start_pos, int32_t count) {
  if (count < 0) throw ENumericGrid("Invalid row count...");
  if (count == 0) return;
  if (start_pos < FixedRows() || int64_t{start_pos} + count > GetRowCount()) {
    throw ENumericGrid("Invalid row position...");
  }
  SetEditorMode(false);
  const int32_t rows = GetRowCount();
  // The texts move up before the grid shrinks, while the last rows still exist. Deleting 2 rows at
  // 3 from a grid of 10 passes 3, 2 and 8, the new row count.
  Table().MoveRows(start_pos, count, rows - count);
  SetRowCount(rows - count);
  Invalidate();
}

// ---- Column widths and the selection

void TNumericGrid::SetColWidthByDefault(int32_t col) {
  if (col < 0 || col >= GetColCount()) throw ENumericGrid("Invalid column index...");
  SetColWidths(col, DefaultColWidth());
}

void TNumericGrid::ResetColWidths() {
  for (int c = 0; c < GetColCount(); ++c) SetColWidthByDefault(c);
}

void TNumericGrid::DeleteSelection() {
  SetEditorMode(false);
  const TGridRect sel = Selection();
  // The selection is clipped to the data cells, so headers keep their texts even when it covers
  // them.
  for (int r = std::max(sel.Top, FixedRows()); r <= sel.Bottom && r < GetRowCount(); ++r) {
    for (int c = std::max(sel.Left, FixedCols()); c <= sel.Right && c < GetColCount(); ++c) {
      SetCells(c, r, "");
    }
  }
}

QString TNumericGrid::DisabledColorText() const {
  return StoredColorText(FDisabledColor);
}

void TNumericGrid::SetDisabledColorText(const QString& text) {
  // A text that yields no colour leaves the present one in place.
  if (const auto color = ParseStoredColor(this, text)) SetDisabledColor(*color);
}

}  // namespace acctsort::grids
