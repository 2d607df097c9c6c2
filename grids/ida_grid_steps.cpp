// TIDAGrid's steps and hooks. Rows move as whole blocks in the cell store, so inserting at
// the top of a large grid touches one pointer per row, not every cell.
#include <algorithm>
#include <string_view>
#include <vector>

#include "ida_grid.h"
#include "opened_rows.h"

namespace acctsort::grids {

// A rectangle whose right or bottom lies before its left or top writes no cell, yet DataChanged is
// still called with it.
void TIDAGrid::ClearArea(int left, int top, int right, int bottom) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) SetCells(c, r, "");
  }
  DataChanged(left, top, right, bottom);
}

void TIDAGrid::_InsertRows(int start_row, int rows_count, bool clear) {
  const int old_rows = GetRowCount();
  // The grid grows at its end first, which gives the rows below start_row room to move; OpenRows
  // therefore gets the old count.
  SetRowCount(old_rows + rows_count);
  // With Clear only the fixed columns' cells survive ClearArea, so only they are copied.
  OpenRows(Table(), old_rows, start_row, rows_count, clear ? FixedCols() : GetColCount());
  Invalidate();
  const int left = FixedCols(), right = GetColCount() - 1;
  const int bottom = start_row + rows_count - 1;
  if (clear) {
    ClearArea(left, start_row, right, bottom);
  } else {
    FillArea(left, start_row, right, bottom);
  }
  // Row headers are refilled because rows below the insertion now have other numbers.
  FillRowHeaders();
}

void TIDAGrid::_InsertColumns(int start_col, int cols_count, bool clear) {
  const int old_cols = GetColCount();
  SetColCount(old_cols + cols_count);
  CellTable& table = Table();
  // The new columns at the end move to start_col and push the others right. Inserting 2 at column
  // 3 of 5 brings columns 5 and 6 to 3 and 4, and the old 3 and 4 become 5 and 6.
  table.MoveColumns(old_cols, cols_count, start_col);
  // The new columns start with the texts of the columns they displaced, as far as there are any:
  // inserting 3 at column 4 of 5 copies min(3, 1) = 1 column. With clear, only the copies in the
  // fixed rows outlast ClearArea.
  const int kept = std::min(cols_count, old_cols - start_col);
  for (int r = 0; r < GetRowCount(); ++r) {
    // Such a row stores no cell at the first source column, so there is nothing to copy.
    if (table.Row(r).Size() <= static_cast<uint32_t>(start_col + cols_count)) continue;
    for (int k = 0; k < kept; ++k) {
      table.SetCell(start_col + k, r, table.Cell(start_col + cols_count + k, r));
    }
  }
  Invalidate();
  const int top = FixedRows(), bottom = GetRowCount() - 1;
  const int right = start_col + cols_count - 1;
  if (clear) {
    ClearArea(start_col, top, right, bottom);
  } else {
    FillArea(start_col, top, right, bottom);
  }
  FillColHeaders();
}

void TIDAGrid::_DeleteRows(int start_row, int rows_count) {
  const int rows = GetRowCount();
  // The doomed rows move to the end, where the smaller count cuts them off. Deleting 3 at row 2 of
  // 10 moves rows 2 to 4 to 7 to 9, then sets the count to 7.
  Table().MoveRows(start_row, rows_count, rows - rows_count);
  SetRowCount(rows - rows_count);
  FillRowHeaders();
}

void TIDAGrid::_DeleteColumns(int start_col, int cols_count) {
  const int cols = GetColCount();
  // Columns go the same way: moved behind the kept ones, then cut off by SetColCount.
  Table().MoveColumns(start_col, cols_count, cols - cols_count);
  SetColCount(cols - cols_count);
  FillColHeaders();
}

void TIDAGrid::_AddRow() {
  SetRowCount(GetRowCount() + 1);
  // Only the appended row is asked for; the texts of the others have not moved.
  FillArea(FixedCols(), GetRowCount() - 1, GetColCount() - 1, GetRowCount() - 1);
  FillRowHeaders();
}

void TIDAGrid::_AddColumn() {
  SetColCount(GetColCount() + 1);
  FillArea(GetColCount() - 1, FixedRows(), GetColCount() - 1, GetRowCount() - 1);
  FillColHeaders();
}

void TIDAGrid::_DeleteAllData() {
  // One data column and one data row remain, unless that count is fixed and stays whole. FillArea
  // runs after both counts are set, so it is asked for just the cells that are left.
  if (!FColNumFixed) SetColCount(FixedCols() + 1);
  if (!FRowNumFixed) SetRowCount(FixedRows() + 1);
  FillArea(FixedCols(), FixedRows(), GetColCount() - 1, GetRowCount() - 1);
  FillRowHeaders();
  FillColHeaders();
}

void TIDAGrid::_ClearAllCells() {
  ClearArea(FixedCols(), FixedRows(), GetColCount() - 1, GetRowCount() - 1);
}

void TIDAGrid::_ClearSelectedArea() {
  const TGridRect sel = Selection();
  ClearArea(sel.Left, sel.Top, sel.Right, sel.Bottom);
}

void TIDAGrid::DataChanged(int, int, int, int) {}
void TIDAGrid::FillArea(int, int, int, int) {}
void TIDAGrid::FillRowHeaders() {}
void TIDAGrid::FillColHeaders() {}

bool TIDAGrid::MayIDoInsertRows(int, int) {
  return !FRowNumFixed;
}
bool TIDAGrid::MayIDoDeleteRows(int, int) {
  return !FRowNumFixed;
}
bool TIDAGrid::MayIDoAddRow() {
  return !FRowNumFixed;
}
bool TIDAGrid::MayIDoInsertColumns(int, int) {
  return !FColNumFixed;
}
bool TIDAGrid::MayIDoDeleteColumns(int, int) {
  return !FColNumFixed;
}
bool TIDAGrid::MayIDoAddColumn() {
  return !FColNumFixed;
}
bool TIDAGrid::MayIDoDeleteAllData() {
  return !(FColNumFixed && FRowNumFixed);
}
bool TIDAGrid::MayIDoClearSelectedArea() {
  return true;
}
bool TIDAGrid::MayIDoClearAllCells() {
  return true;
}

}  // namespace acctsort::grids
