// IGridDataSource: where the cells of a TDataGrid live. The grid holds only texts; the data
// source holds the values, turns them into text and back, validates and defaults them, allows
// or refuses each structural edit and is told of it before the grid carries it out.
//
// Cells are (column, row) of the grid, counted from 0 with the fixed cells included: the
// header texts are asked for with fixed cells too. The grid holds its source through a
// std::shared_ptr (the counted reference); a source is queried for another interface with
// std::dynamic_pointer_cast. Every call comes on the GUI thread, from inside a grid operation.
#pragma once

#include <string>
#include <string_view>

#include "char_set.h"
#include "types.h"

namespace acctsort::grids {

using acctsort::toolkit::TColor;
using acctsort::toolkit::TGridRect;

class IGridDataSource {
 public:
  // The interface's identifier, for code that names interfaces by it.
  static constexpr std::string_view IID = "{8C3F2A61-5B7D-4E29-A1C4-7D90E36B2F15}";

  virtual ~IGridDataSource() = default;

  // ---- Values of the cells.
  virtual std::string ValueToString(int col, int row) = 0;
  virtual void StringToValue(int col, int row, const std::string& text) = 0;
  virtual void SetValueByDefault(int col, int row) = 0;
  // True when the source filled in a colour of its own for the cell.
  virtual bool GetCellColor(int col, int row, TColor& color) = 0;
  virtual std::string GetCellEditMask(int col, int row) = 0;
  virtual TCharSet GetCellEnabledCharSet(int col, int row) = 0;
  virtual bool IsCellDisabled(int col, int row) = 0;
  virtual bool IsDataValid(int col, int row, const std::string& text) = 0;

  // ---- Permissions, asked only after the grid itself allowed the edit.
  virtual bool MayIDoInsertRows(int start_row, int rows_count) = 0;
  virtual bool MayIDoDeleteRows(int start_row, int rows_count) = 0;
  virtual bool MayIDoAddRow() = 0;
  virtual bool MayIDoInsertColumns(int start_col, int cols_count) = 0;
  virtual bool MayIDoDeleteColumns(int start_col, int cols_count) = 0;
  virtual bool MayIDoAddColumn() = 0;
  virtual bool MayIDoDeleteAllData() = 0;
  virtual bool MayIDoClearSelectedArea() = 0;
  virtual bool MayIDoClearAllCells() = 0;

  // ---- Structural edits, told before the grid changes its counts.
  virtual void RowsDeleted(int start_row, int rows_count) = 0;
  virtual void RowsInserted(int start_row, int rows_count) = 0;
  virtual void RowAdded() = 0;
  virtual void ColumnsDeleted(int start_col, int cols_count) = 0;
  virtual void ColumnsInserted(int start_col, int cols_count) = 0;
  virtual void ColumnAdded() = 0;
  virtual void AllDataDeleted() = 0;

  // ---- The table's shape and view, read by TDataGrid::GetTableParams and written by
  // TDataGrid::SaveTableParams. A negative answer means "keep the grid's own value".
  virtual int GetColCount() = 0;
  virtual int GetRowCount() = 0;
  virtual int GetFixedCols() = 0;
  virtual int GetFixedRows() = 0;
  virtual bool GetColNumFixed() = 0;
  virtual bool GetRowNumFixed() = 0;
  virtual int GetColWidth(int col) = 0;
  virtual void SaveColWidth(int col, int width) = 0;
  virtual int GetRowHeight(int row) = 0;
  virtual void SaveRowHeight(int row, int height) = 0;
  // True: the grid sizes its columns (rows) to their texts instead of asking GetColWidth.
  virtual bool AutoWidths() = 0;
  virtual bool AutoHeights() = 0;
  // A negative Left keeps the grid's selection.
  virtual TGridRect GetSelection() = 0;
  virtual void SaveSelection(const TGridRect& selection) = 0;
  virtual int GetCol() = 0;
  virtual void SaveCol(int col) = 0;
  virtual int GetRow() = 0;
  virtual void SaveRow(int row) = 0;
  virtual int GetLeftCol() = 0;
  virtual void SaveLeftCol(int col) = 0;
  virtual int GetTopRow() = 0;
  virtual void SaveTopRow(int row) = 0;
};

// Every operation answered so that the grid behaves as if it had no source: empty texts, no
// colour, nothing disabled, every text valid, every edit allowed, the grid's own shape and
// view kept. Derive from it and override what the data needs.
class TGridDataSourceBase : public IGridDataSource {
 public:
  static constexpr int kKeep = -1;

  std::string ValueToString(int, int) override { return {}; }
  void StringToValue(int, int, const std::string&) override {}
  void SetValueByDefault(int, int) override {}
  bool GetCellColor(int, int, TColor&) override { return false; }
  std::string GetCellEditMask(int, int) override { return {}; }
  TCharSet GetCellEnabledCharSet(int, int) override { return TCharSet::All(); }
  bool IsCellDisabled(int, int) override { return false; }
  bool IsDataValid(int, int, const std::string&) override { return true; }

  bool MayIDoInsertRows(int, int) override { return true; }
  bool MayIDoDeleteRows(int, int) override { return true; }
  bool MayIDoAddRow() override { return true; }
  bool MayIDoInsertColumns(int, int) override { return true; }
  bool MayIDoDeleteColumns(int, int) override { return true; }
  bool MayIDoAddColumn() override { return true; }
  bool MayIDoDeleteAllData() override { return true; }
  bool MayIDoClearSelectedArea() override { return true; }
  bool MayIDoClearAllCells() override { return true; }

  void RowsDeleted(int, int) override {}
  void RowsInserted(int, int) override {}
  void RowAdded() override {}
  void ColumnsDeleted(int, int) override {}
  void ColumnsInserted(int, int) override {}
  void ColumnAdded() override {}
  void AllDataDeleted() override {}

  int GetColCount() override { return kKeep; }
  int GetRowCount() override { return kKeep; }
  int GetFixedCols() override { return kKeep; }
  int GetFixedRows() override { return kKeep; }
  bool GetColNumFixed() override { return false; }
  bool GetRowNumFixed() override { return false; }
  int GetColWidth(int) override { return kKeep; }
  void SaveColWidth(int, int) override {}
  int GetRowHeight(int) override { return kKeep; }
  void SaveRowHeight(int, int) override {}
  bool AutoWidths() override { return false; }
  bool AutoHeights() override { return false; }
  TGridRect GetSelection() override { return {kKeep, kKeep, kKeep, kKeep}; }
  void SaveSelection(const TGridRect&) override {}
  int GetCol() override { return kKeep; }
  void SaveCol(int) override {}
  int GetRow() override { return kKeep; }
  void SaveRow(int) override {}
  int GetLeftCol() override { return kKeep; }
  void SaveLeftCol(int) override {}
  int GetTopRow() override { return kKeep; }
  void SaveTopRow(int) override {}
};

}  // namespace acctsort::grids
