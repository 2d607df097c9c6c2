// TDataGrid: the insert/delete grid whose cells show data kept outside it, behind an
// IGridDataSource. The grid holds the texts on screen; the source holds the values, supplies
// the texts of cells and headers, validates and defaults edited texts, allows or refuses each
// structural edit and is told of it first. Without a source it behaves as TIDAGrid.
#pragma once

#include <memory>

#include "grid_data_source.h"
#include "ida_grid.h"

namespace acctsort::grids {

class TDataGrid : public TIDAGrid {
  Q_OBJECT

 public:
  explicit TDataGrid(QWidget* owner = nullptr) : TIDAGrid(owner) {}
  // Lets go of the source before anything else is torn down.
  ~TDataGrid() override;

  // Stores the source; a non-empty one then gives the table its shape and texts
  // (GetTableParams, FillTable). An empty one detaches the grid; the texts stay.
  void SetGridDataSource(std::shared_ptr<IGridDataSource> source);
  // A counted copy of the source, empty while the grid is destroyed. Every operation holds
  // one while it runs, so a source released in the middle stays alive until it returns.
  std::shared_ptr<IGridDataSource> GetMyGridDataSource() const;

  // Counts, fixed counts, the two *NumFixed flags, sizes, selection, current cell and scroll
  // position from the source; a negative answer keeps the grid's value.
  void GetTableParams();
  // Column widths and row heights from the source, or sized to the texts (AutoWidths,
  // AutoHeights).
  void GetWidthsHeights();
  // Sizes, selection, current cell and scroll position to the source.
  void SaveTableParams();
  // Every data cell and both headers from ValueToString.
  void FillTable();
  // SaveTableParams, then hides the grid; ShowTable takes the table from the source again.
  void HideTable();
  void ShowTable();

  // DataChanged on the current cell (the edited text stored, or replaced by the default),
  // then OnGridEditingFinished.
  void EditingFinished(int acol, int arow) override;

 protected:
  // Each step tells the source first, while the counts are still the old ones.
  void _InsertRows(int start_row, int rows_count, bool clear) override;
  void _DeleteRows(int start_row, int rows_count) override;
  void _AddRow() override;
  void _InsertColumns(int start_col, int cols_count, bool clear) override;
  void _DeleteColumns(int start_col, int cols_count) override;
  void _AddColumn() override;
  void _DeleteAllData() override;
  // The clear steps run DataChanged over their area a second time.
  void _ClearSelectedArea() override;
  void _ClearAllCells() override;

  // An empty text, or one the source finds invalid, is replaced by the default's text; a
  // valid one is stored through StringToValue and stays as it is.
  void DataChanged(int left, int top, int right, int bottom) override;
  // Each cell's text from ValueToString; the headers from it on the fixed cells.
  void FillArea(int left, int top, int right, int bottom) override;
  void FillRowHeaders() override;
  void FillColHeaders() override;

  // True only when TIDAGrid's answer is true and then the source's as well.
  bool MayIDoInsertRows(int start_row, int rows_count) override;
  bool MayIDoDeleteRows(int start_row, int rows_count) override;
  bool MayIDoAddRow() override;
  bool MayIDoInsertColumns(int start_col, int cols_count) override;
  bool MayIDoDeleteColumns(int start_col, int cols_count) override;
  bool MayIDoAddColumn() override;
  bool MayIDoDeleteAllData() override;
  bool MayIDoClearSelectedArea() override;
  bool MayIDoClearAllCells() override;

  std::shared_ptr<IGridDataSource> FGridDataSource;

 private:
  // The grid's own answer, and then the source's when there is one.
  template <typename Ask>
  bool AlsoAsk(bool allowed, Ask ask) const {
    if (!allowed) return false;
    const auto source = GetMyGridDataSource();
    return !source || ask(*source);
  }
  // Tells the source (when there is one) of a structural edit before the step runs.
  template <typename Tell>
  std::shared_ptr<IGridDataSource> TellFirst(Tell tell) const {
    auto source = GetMyGridDataSource();
    if (source) tell(*source);
    return source;
  }
};

}  // namespace acctsort::grids
