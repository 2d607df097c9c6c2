/*
 * Keeps a grid's texts in step with values held by an external source. Attaching or showing pulls
 * the shape first and then the texts; edits travel back through DataChanged, which either stores a
 * text or replaces it with the source's default. Structural edits ask the grid, then the source,
 * for permission, and notify the source before the base class changes anything. Most operations
 * take their own counted reference through GetMyGridDataSource and fall back to the base
 * behaviour, or do nothing, when it is empty.
 */
#include "data_grid.h"

#include <string>
#include <vector>

namespace acctsort::grids {

TDataGrid::~TDataGrid() {
  // Comes before the release because GetMyGridDataSource answers empty once csDestroying is set,
  // so later teardown steps do not reach the source.
  BeginDestroying();
  FGridDataSource.reset();
}

void TDataGrid::SetGridDataSource(std::shared_ptr<IGridDataSource> source) {
  FGridDataSource = std::move(source);
  // Asking through the getter covers both an empty source and a grid being destroyed.
  if (!GetMyGridDataSource()) return;
  GetTableParams();
  FillTable();
}

std::shared_ptr<IGridDataSource> TDataGrid::GetMyGridDataSource() const {
  if (ComponentState().Contains(csDestroying)) return nullptr;
  return FGridDataSource;
}

void TDataGrid::GetTableParams() {
  const auto source = GetMyGridDataSource();
  if (!source) return;
  // Counts before fixed counts: a fixed count must stay below its count.
  if (const int cols = source->GetColCount(); cols >= 0) {
    // The flag is taken only along with a valid count; a negative count leaves both as they were.
    SetColCount(cols);
    SetColNumFixed(source->GetColNumFixed());
  }
  if (const int rows = source->GetRowCount(); rows >= 0) {
    SetRowCount(rows);
    SetRowNumFixed(source->GetRowNumFixed());
  }
  if (const int fixed = source->GetFixedCols(); fixed >= 0) SetFixedCols(fixed);
  if (const int fixed = source->GetFixedRows(); fixed >= 0) SetFixedRows(fixed);
  // Sizes follow the counts, since the loops inside run over the grid's current columns and rows.
  GetWidthsHeights();
  // The current cell before the selection: moving it selects it alone.
  const int col = source->GetCol(), row = source->GetRow();
  // Both coordinates must be valid; a source that knows only one of them leaves the current cell
  // where it is.
  if (col >= 0 && row >= 0) MoveTo(col, row);
  if (const TGridRect sel = source->GetSelection(); sel.Left >= 0 && sel.Top >= 0) {
    SetSelection(sel);
  }
  // Scroll position goes last so that any scrolling caused by moving the cell or selecting does
  // not override the stored position.
  if (const int left = source->GetLeftCol(); left >= 0) SetLeftCol(left);
  if (const int top = source->GetTopRow(); top >= 0) SetTopRow(top);
}

void TDataGrid::GetWidthsHeights() {
  const auto source = GetMyGridDataSource();
  if (!source) return;
  if (source->AutoWidths()) {
    AutoColWidths();
  } else {
    for (int c = 0; c < GetColCount(); ++c) {
      // A negative width keeps that one column as it is, so a source may size some columns and
      // leave the others.
      if (const int width = source->GetColWidth(c); width >= 0) SetColWidths(c, width);
    }
  }
  if (source->AutoHeights()) {
    AutoRowHeights();
  } else {
    for (int r = 0; r < GetRowCount(); ++r) {
      if (const int height = source->GetRowHeight(r); height >= 0) SetRowHeights(r, height);
    }
  }
}

void TDataGrid::SaveTableParams() {
  const auto source = GetMyGridDataSource();
  if (!source) return;
  // The grid's present counts bound these loops, so the source must accept an index for each
  // current column and row.
  for (int c = 0; c < GetColCount(); ++c) source->SaveColWidth(c, ColWidths(c));
  for (int r = 0; r < GetRowCount(); ++r) source->SaveRowHeight(r, RowHeights(r));
  source->SaveSelection(Selection());
  source->SaveCol(Col());
  source->SaveRow(Row());
  source->SaveLeftCol(LeftCol());
  source->SaveTopRow(TopRow());
}

// Row by row, each row written whole into the cell store: a million rows take a moment, not
// a million rebuilt rows per column.
void TDataGrid::FillTable() {
  const auto source = GetMyGridDataSource();
  if (!source) return;
  const int cols = GetColCount(), rows = GetRowCount();
  // One set of buffers serves all rows. The vectors are never resized, so the views stay valid
  // until the next row overwrites the strings.
  std::vector<std::string> texts(cols);
  std::vector<std::string_view> views(cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      texts[c] = source->ValueToString(c, r);
      // The view has to be renewed after each assignment, because assigning may move the string's
      // characters.
      views[c] = texts[c];
    }
    Table().SetRow(r, views);
  }
  // A single repaint request covers the whole fill.
  Invalidate();
}

void TDataGrid::HideTable() {
  // Saved first, so that ShowTable can restore the same sizes, selection and scroll position from
  // a source that keeps them.
  SaveTableParams();
  hide();
}

void TDataGrid::ShowTable() {
  GetTableParams();
  FillTable();
  show();
}

void TDataGrid::EditingFinished(int acol, int arow) {
  // The text is stored or defaulted before the base step, so whatever that step notifies sees the
  // final text.
  if (const auto source = GetMyGridDataSource()) DataChanged(Col(), Row(), Col(), Row());
  TIDAGrid::EditingFinished(acol, arow);
}

void TDataGrid::_InsertRows(int start_row, int rows_count, bool clear) {
  // The local is not read again, but it holds a reference that keeps the source alive until the
  // base step returns. The other structural steps below do the same.
  const auto source = TellFirst([&](IGridDataSource& s) { s.RowsInserted(start_row, rows_count); });
  TIDAGrid::_InsertRows(start_row, rows_count, clear);
}

void TDataGrid::_DeleteRows(int start_row, int rows_count) {
  const auto source = TellFirst([&](IGridDataSource& s) { s.RowsDeleted(start_row, rows_count); });
  TIDAGrid::_DeleteRows(start_row, rows_count);
}

void TDataGrid::_AddRow() {
  const auto source = TellFirst([](IGridDataSource& s) { s.RowAdded(); });
  TIDAGrid::_AddRow();
}

void TDataGrid::_InsertColumns(int start_col, int cols_count, bool clear) {
  const auto source =
      TellFirst([&](IGridDataSource& s) { s.ColumnsInserted(start_col, cols_count); });
  TIDAGrid::_InsertColumns(start_col, cols_count, clear);
}

void TDataGrid::_DeleteColumns(int start_col, int cols_count) {
  const auto source =
      TellFirst([&](IGridDataSource& s) { s.ColumnsDeleted(start_col, cols_count); });
  TIDAGrid::_DeleteColumns(start_col, cols_count);
}

void TDataGrid::_AddColumn() {
  const auto source = TellFirst([](IGridDataSource& s) { s.ColumnAdded(); });
  TIDAGrid::_AddColumn();
}

void TDataGrid::_DeleteAllData() {
  const auto source = TellFirst([](IGridDataSource& s) { s.AllDataDeleted(); });
  TIDAGrid::_DeleteAllData();
}

// The second pass sees the texts the first one wrote from the defaults.
void TDataGrid::_ClearSelectedArea() {
  // Taken before the base step so that the same source serves both passes, even if the grid's own
  // reference changes in between.
  const auto source = GetMyGridDataSource();
  TIDAGrid::_ClearSelectedArea();
  if (!source) return;
  const TGridRect sel = Selection();
  DataChanged(sel.Left, sel.Top, sel.Right, sel.Bottom);
}

void TDataGrid::_ClearAllCells() {
  const auto source = GetMyGridDataSource();
  TIDAGrid::_ClearAllCells();
  if (!source) return;
  // With no data rows the bottom index is below the top one, and the loops in DataChanged do
  // nothing.
  DataChanged(FixedCols(), FixedRows(), GetColCount() - 1, GetRowCount() - 1);
}

void TDataGrid::DataChanged(int left, int top, int right, int bottom) {
  const auto source = GetMyGridDataSource();
  if (!source) return TIDAGrid::DataChanged(left, top, right, bottom);
  // Bounds are inclusive, so equal corners handle exactly one cell.
  for (int i = left; i <= right; ++i) {
    for (int j = top; j <= bottom; ++j) {
      const std::string text = Cells(i, j);
      // An empty text goes straight to the default without the source being asked to validate it.
      if (text.empty() || !source->IsDataValid(i, j, text)) {
        // The default must be set before it is read back, or the cell would show the text of the
        // old value.
        source->SetValueByDefault(i, j);
        SetCells(i, j, source->ValueToString(i, j));
      } else {
        // The cell is not rewritten from the stored value: a typed "007" stays on screen even if
        // the source would format it as "7".
        source->StringToValue(i, j, text);
      }
    }
  }
}

void TDataGrid::FillArea(int left, int top, int right, int bottom) {
  const auto source = GetMyGridDataSource();
  if (!source) return TIDAGrid::FillArea(left, top, right, bottom);
  for (int i = left; i <= right; ++i) {
    for (int j = top; j <= bottom; ++j) SetCells(i, j, source->ValueToString(i, j));
  }
}

void TDataGrid::FillRowHeaders() {
  if (!GetMyGridDataSource()) return TIDAGrid::FillRowHeaders();
  // With 1 fixed column, 1 fixed row and 10 rows this fills column 0, rows 1 to 9. With no fixed
  // columns the right bound is -1 and nothing is filled.
  FillArea(0, FixedRows(), FixedCols() - 1, GetRowCount() - 1);
}

void TDataGrid::FillColHeaders() {
  if (!GetMyGridDataSource()) return TIDAGrid::FillColHeaders();
  // Starts at column 0, so the corner cells are filled here and not by FillRowHeaders.
  FillArea(0, 0, GetColCount() - 1, FixedRows() - 1);
}

bool TDataGrid::MayIDoInsertRows(int start_row, int rows_count) {
  // The base answer is evaluated first as an argument; when it is false, AlsoAsk returns without
  // calling the source. The other permission checks work the same way.
  return AlsoAsk(TIDAGrid::MayIDoInsertRows(start_row, rows_count),
                 [&](IGridDataSource& s) { return s.MayIDoInsertRows(start_row, rows_count); });
}

bool TDataGrid::MayIDoDeleteRows(int start_row, int rows_count) {
  return AlsoAsk(TIDAGrid::MayIDoDeleteRows(start_row, rows_count),
                 [&](IGridDataSource& s) { return s.MayIDoDeleteRows(start_row, rows_count); });
}

bool TDataGrid::MayIDoAddRow() {
  return AlsoAsk(TIDAGrid::MayIDoAddRow(), [](IGridDataSource& s) { return s.MayIDoAddRow(); });
}

bool TDataGrid::MayIDoInsertColumns(int start_col, int cols_count) {
  return AlsoAsk(TIDAGrid::MayIDoInsertColumns(start_col, cols_count),
                 [&](IGridDataSource& s) { return s.MayIDoInsertColumns(start_col, cols_count); });
}

bool TDataGrid::MayIDoDeleteColumns(int start_col, int cols_count) {
  return AlsoAsk(TIDAGrid::MayIDoDeleteColumns(start_col, cols_count),
                 [&](IGridDataSource& s) { return s.MayIDoDeleteColumns(start_col, cols_count); });
}

bool TDataGrid::MayIDoAddColumn() {
  return AlsoAsk(TIDAGrid::MayIDoAddColumn(),
                 [](IGridDataSource& s) { return s.MayIDoAddColumn(); });
}

bool TDataGrid::MayIDoDeleteAllData() {
  return AlsoAsk(TIDAGrid::MayIDoDeleteAllData(),
                 [](IGridDataSource& s) { return s.MayIDoDeleteAllData(); });
}

bool TDataGrid::MayIDoClearSelectedArea() {
  return AlsoAsk(TIDAGrid::MayIDoClearSelectedArea(),
                 [](IGridDataSource& s) { return s.MayIDoClearSelectedArea(); });
}

bool TDataGrid::MayIDoClearAllCells() {
  return AlsoAsk(TIDAGrid::MayIDoClearAllCells(),
                 [](IGridDataSource& s) { return s.MayIDoClearAllCells(); });
}

}  // namespace acctsort::grids
