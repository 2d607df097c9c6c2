// TIDAGrid's public edits, its paste and its selection commands.
#include "ida_grid.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdint>

namespace acctsort::grids {

namespace {

// A start in [fixed, count] and a count that keeps the block inside (or, inserting, the
// grid within 32-bit counts).
void CheckRange(int start, int count, int fixed, int total, bool inserting, const char* message) {
  // The sum is taken in 64 bits because start + count can pass the 32-bit limit. Deleting 3 rows
  // from row 8 of 10 gives 11, more than 10, and is refused. Inserting 3 at row 10 gives 13 and
  // passes, since a start equal to the count appends.
  const int64_t end = inserting ? int64_t{total} + count : int64_t{start} + count;
  if (count < 0 || start < fixed || start > total || end > (inserting ? INT32_MAX : total)) {
    throw EIDA_Grid(message);
  }
}

}  // namespace

void TIDAGrid::CheckRowRange(int start_row, int rows_count, bool inserting) const {
  CheckRange(start_row, rows_count, FixedRows(), GetRowCount(), inserting, "Invalid row range...");
}

void TIDAGrid::CheckColRange(int start_col, int cols_count, bool inserting) const {
  CheckRange(start_col, cols_count, FixedCols(), GetColCount(), inserting,
             "Invalid column range...");
}

// The caller evaluates allowed before this body runs, so the permission hook is asked while the
// edit is still open. A refused permission throws, while a refused open edit returns quietly.
void TIDAGrid::RunEdit(bool allowed, const char* refusal, bool resizes,
                       const std::function<void()>& step) {
  if (!allowed) throw EIDA_Grid(refusal);
  // The open edit is stored first; when that is refused the edit stays and nothing changes.
  if (!FinishEditing()) return;
  // An exception from the step leaves before either event fires.
  step();
  if (resizes && OnGridResized) OnGridResized(this);
  if (OnGridModified) OnGridModified(this);
}

// A count of 0 is no edit: no hook is asked, no step runs and no event fires.
void TIDAGrid::InsertRows(int start_row, int rows_count, bool clear) {
  CheckRowRange(start_row, rows_count, true);
  if (rows_count == 0) return;
  RunEdit(MayIDoInsertRows(start_row, rows_count), "Rows inserting is not allowed...", true,
          [&] { _InsertRows(start_row, rows_count, clear); });
}

void TIDAGrid::InsertColumns(int start_col, int cols_count, bool clear) {
  CheckColRange(start_col, cols_count, true);
  if (cols_count == 0) return;
  RunEdit(MayIDoInsertColumns(start_col, cols_count), "Columns inserting is not allowed...", true,
          [&] { _InsertColumns(start_col, cols_count, clear); });
}

void TIDAGrid::DeleteRows(int start_row, int rows_count) {
  CheckRowRange(start_row, rows_count, false);
  if (rows_count == 0) return;
  RunEdit(MayIDoDeleteRows(start_row, rows_count), "Rows deleting is not allowed...", true,
          [&] { _DeleteRows(start_row, rows_count); });
}

// Appending takes no position, so there is no range to check and no count of 0 to skip.
void TIDAGrid::AddRow() {
  RunEdit(MayIDoAddRow(), "Row adding is not allowed...", true, [&] { _AddRow(); });
}

void TIDAGrid::DeleteColumns(int start_col, int cols_count) {
  CheckColRange(start_col, cols_count, false);
  if (cols_count == 0) return;
  RunEdit(MayIDoDeleteColumns(start_col, cols_count), "Columns deleting is not allowed...", true,
          [&] { _DeleteColumns(start_col, cols_count); });
}

void TIDAGrid::AddColumn() {
  RunEdit(MayIDoAddColumn(), "Column adding is not allowed...", true, [&] { _AddColumn(); });
}

void TIDAGrid::DeleteAllData() {
  RunEdit(MayIDoDeleteAllData(), "Data deleting is not allowed...", true,
          [&] { _DeleteAllData(); });
}

// Clearing leaves the counts alone, so resizes is false and only OnGridModified fires.
void TIDAGrid::ClearSelectedArea() {
  RunEdit(MayIDoClearSelectedArea(), "Area clearing is not allowed...", false,
          [&] { _ClearSelectedArea(); });
}

void TIDAGrid::ClearAllCells() {
  RunEdit(MayIDoClearAllCells(), "Cells clearing is not allowed...", false,
          [&] { _ClearAllCells(); });
}

void TIDAGrid::DeleteSelection() {
  const TGridRect sel = Selection();
  // A selection that touches a fixed column or row is never deleted as a whole; it falls through
  // to clearing.
  const bool data = sel.Left >= FixedCols() && sel.Top >= FixedRows();
  // Full width is tested first, so a selection of all the data is deleted as rows. With 1 fixed
  // column and 5 columns, a selection from column 1 to 4 counts as whole rows.
  if (data && sel.Left == FixedCols() && sel.Right == GetColCount() - 1) {
    DeleteRows(sel.Top, sel.Bottom - sel.Top + 1);
  } else if (data && sel.Top == FixedRows() && sel.Bottom == GetRowCount() - 1) {
    DeleteColumns(sel.Left, sel.Right - sel.Left + 1);
  } else {
    ClearSelectedArea();
  }
}

void TIDAGrid::SelectAll() {
  SetSelection({FixedCols(), FixedRows(), GetColCount() - 1, GetRowCount() - 1});
}

void TIDAGrid::ClearSelection() {
  // The selection shrinks to the current cell, because a grid selection cannot be empty here.
  SetSelection({Col(), Row(), Col(), Row()});
}

namespace {
constexpr int kTextMargin = 6;  // both sides of a text together, and the grid line
}  // namespace

void TIDAGrid::SetAutoColWidth(int col) {
  if (col < 0 || col >= GetColCount()) return;
  const QFontMetrics metrics(font());
  int width = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    const std::string_view text = CellView(col, r);
    if (text.empty()) continue;
    width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(
                                text.data(), static_cast<qsizetype>(text.size()))));
  }
  // The second operand is a floor for columns without text: width 0 gives max(6, 12) = 12 pixels,
  // while a widest text of 40 gives 46.
  SetColWidths(col, std::max(width + kTextMargin, 2 * kTextMargin));
}

void TIDAGrid::AutoColWidths() {
  for (int c = 0; c < GetColCount(); ++c) SetAutoColWidth(c);
}

void TIDAGrid::SetAutoRowHeight(int row) {
  if (row < 0 || row >= GetRowCount()) return;
  // Cell texts are one line, so every row fits the font's line height.
  SetRowHeights(row, QFontMetrics(font()).height() + kTextMargin);
}

void TIDAGrid::AutoRowHeights() {
  for (int r = 0; r < GetRowCount(); ++r) SetAutoRowHeight(r);
}

// The order matters: the open edit is stored first, the user confirms next, then the grid grows,
// and only then are cells written. Until the first insertion each early return leaves the grid's
// size and the other cells as they were.
bool TIDAGrid::PasteFromClipboard() {
  if (!FinishEditing()) return false;
  if (!Clipboard()->HasText()) {
    MessageDlg("Clipboard doesn't contain text data...", mtError, mbOKOnly, 0);
    return false;
  }
  if (MessageDlg("Overwrite this data ?", mtWarning, mbYesNoCancel, 0) != mrYes) return false;

  bool cut_short = false;
  std::string buffer = ReadPasteBuffer(cut_short);
  // The text's own last line counts without a line end; one cut off by the buffer does not.
  if (!cut_short && !buffer.empty() && buffer.back() != '\n') buffer += "\r\n";
  const int count = static_cast<int>(buffer.size());
  int buffer_cols = 0, buffer_rows = 0;
  ExtractGridSizes(buffer.data(), count, buffer_cols, buffer_rows);
  if (buffer_cols == 0 || buffer_rows == 0) return false;

  // Kept as a copy because the insertions below change the grid, while the paste must still start
  // at the original corner.
  TGridRect saved = Selection();
  // Without data rows (or columns) the current cell is a fixed one: the text goes in after
  // the fixed rows (columns), into rows it inserts there.
  if (saved.Top < FixedRows()) saved.Top = saved.Bottom = FixedRows();
  if (saved.Left < FixedCols()) saved.Left = saved.Right = FixedCols();
  // The selected rows that really exist. With 1 fixed row and no data rows, Top and Bottom are 1
  // and the count is 1, so min(1, 0) - 1 + 1 gives 0.
  const int sel_rows = std::max(0, std::min(saved.Bottom, GetRowCount() - 1) - saved.Top + 1);
  if (buffer_rows > sel_rows && !FRowNumFixed) {
    // New rows go in before the last selected row, so the rows after the selection are pushed down
    // and not overwritten. Pasting 5 rows over rows 2 to 3 inserts 3 at row 3; the old row 3 moves
    // to 6, the last row of the pasted block, and the old row 4 moves to 7.
    InsertRows(sel_rows == 0 ? saved.Top : saved.Bottom, buffer_rows - sel_rows, true);
  }
  const int sel_cols = std::max(0, std::min(saved.Right, GetColCount() - 1) - saved.Left + 1);
  if (buffer_cols > sel_cols && !FColNumFixed) {
    // Columns grow by the same rule as rows. The insertion is outside the try block, so an
    // EIDA_Grid from a refusing hook reaches the caller.
    InsertColumns(sel_cols == 0 ? saved.Left : saved.Right, buffer_cols - sel_cols, true);
  }
  try {
    int index = 0;
    for (int j = 0; j < buffer_rows; ++j) {
      for (int i = 0; i < buffer_cols; ++i) {
        // Each text is extracted even when its cell lies outside the grid, because index carries
        // the reading position on to the next one.
        const std::string st = ExtractString(buffer.data(), count, index);
        const int col = saved.Left + i, row = saved.Top + j;
        // When a count is fixed the grid did not grow, and the texts beyond its last row or column
        // are dropped.
        if (col <= GetColCount() - 1 && row <= GetRowCount() - 1) SetCells(col, row, st);
      }
    }
  } catch (...) {
    MessageDlg("Vague number of cell, sincedata do not have tabular format...", mtError, mbOKOnly,
               0);
    return false;
  }
  // The rectangle is clipped to the grid like the writing above, so it names only cells that
  // exist.
  const TGridRect pasted{saved.Left, saved.Top,
                         std::min(GetColCount() - 1, saved.Left + buffer_cols - 1),
                         std::min(GetRowCount() - 1, saved.Top + buffer_rows - 1)};
  SetSelection(pasted);
  DataChanged(pasted.Left, pasted.Top, pasted.Right, pasted.Bottom);
  if (OnGridModified) OnGridModified(this);
  return true;
}

void TIDAGrid::KeyPress(char& key) {
  TGEFGrid::KeyPress(key);
}

}  // namespace acctsort::grids
