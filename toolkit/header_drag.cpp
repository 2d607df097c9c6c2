/*
 * Turns presses and drags on a grid's fixed cells into selections of whole columns, whole rows or
 * everything outside the fixed area. Press classifies the point, selects at once and, on a column
 * or row header, records the start cell; Move then stretches the selection from there to the cell
 * under the mouse and scrolls at the edges. Move does nothing until Press has set SelFlag.
 */
#include "header_drag.h"

#include <algorithm>

namespace acctsort::toolkit {

THeaderDragSelection::TPress THeaderDragSelection::HitTest(const TStringGrid& grid, int x, int y) {
  if (grid.IsSizingPoint(x, y)) return hpNone;
  const TGridCoord cell = grid.MouseCoord(x, y);
  if (cell.X < 0 || cell.Y < 0) return hpNone;
  const bool in_fixed_col = cell.X < grid.FixedCols(), in_fixed_row = cell.Y < grid.FixedRows();
  // Tested first, because a corner cell meets both of the conditions below too.
  if (in_fixed_col && in_fixed_row) return hpCorner;
  if (in_fixed_row) return hpColumnHeader;
  if (in_fixed_col) return hpRowHeader;
  return hpNone;
}

THeaderDragSelection::TPress THeaderDragSelection::Press(TStringGrid& grid, int x, int y) {
  const TPress press = HitTest(grid, x, y);
  const TGridCoord cell = grid.MouseCoord(x, y);
  const int last_col = grid.ColCount() - 1, last_row = grid.RowCount() - 1;
  switch (press) {
    case hpColumnHeader:
      grid.SetSelection({cell.X, grid.FixedRows(), cell.X, last_row});
      break;
    case hpRowHeader:
      grid.SetSelection({grid.FixedCols(), cell.Y, last_col, cell.Y});
      break;
    case hpCorner:
      grid.SetSelection({grid.FixedCols(), grid.FixedRows(), last_col, last_row});
      return press;
    case hpNone:
      return press;
  }
  SelFlag = true;
  StartCoord = cell;
  SavedCoord = cell;
  return press;
}

void THeaderDragSelection::Move(TStringGrid& grid, int x, int y) {
  if (!SelFlag) return;
  const TGridCoord p = grid.MouseCoord(x, y);
  if (p == SavedCoord) return;
  const int fixed_cols = grid.FixedCols(), fixed_rows = grid.FixedRows();
  // Only the column of p is checked, so the mouse may wander down into the cells and still select
  // columns.
  if (StartCoord.Y < fixed_rows && StartCoord.X >= fixed_cols && p.X >= fixed_cols) {
    grid.SetSelection({std::min(StartCoord.X, p.X), fixed_rows, std::max(StartCoord.X, p.X),
                       grid.RowCount() - 1});
    // With LeftCol 3 and four visible columns, reaching column 7 scrolls to 4. Moves within one
    // cell return early, so each newly entered cell scrolls by one at most.
    if (p.X - grid.LeftCol() == grid.VisibleColCount() && p.X < grid.ColCount() - 1) {
      grid.SetLeftCol(grid.LeftCol() + 1);
    }
    if (grid.LeftCol() == p.X && grid.LeftCol() > fixed_cols) grid.SetLeftCol(grid.LeftCol() - 1);
  } else if (StartCoord.X < fixed_cols && StartCoord.Y >= fixed_rows && p.Y >= fixed_rows) {
    grid.SetSelection({fixed_cols, std::min(StartCoord.Y, p.Y), grid.ColCount() - 1,
                       std::max(StartCoord.Y, p.Y)});
    if (p.Y - grid.TopRow() == grid.VisibleRowCount() && p.Y < grid.RowCount() - 1) {
      grid.SetTopRow(grid.TopRow() + 1);
    }
    if (grid.TopRow() == p.Y && grid.TopRow() > fixed_rows) grid.SetTopRow(grid.TopRow() - 1);
  }
  SavedCoord = p;
}

}  // namespace acctsort::toolkit
