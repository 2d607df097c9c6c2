// TIDAGrid: the editing grid with the structural edits of a table. Each edit is a permission
// hook (MayIDo...), a step (_InsertRows, ...) and the fill and change hooks the step calls;
// all are virtual, so a descendant can bind them to a data source. It also selects by mouse
// (click, double click to edit, header drag) and pastes at the selection, growing the grid.
#pragma once

#include <functional>

#include "gef_grid.h"

namespace acctsort::grids {

class EIDA_Grid : public Exception {
 public:
  using Exception::Exception;
};

using TGridResizedEvent = std::function<void(TObject* sender)>;

class TIDAGrid : public TGEFGrid {
  Q_OBJECT
  Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
  Q_PROPERTY(bool ColNumFixed READ ColNumFixed WRITE SetColNumFixed)
  Q_PROPERTY(bool RowNumFixed READ RowNumFixed WRITE SetRowNumFixed)
  Q_PROPERTY(bool Changeable READ Changeable WRITE SetChangeable)

 public:
  explicit TIDAGrid(QWidget* owner = nullptr) : TGEFGrid(owner) {}

  bool ColNumFixed() const { return FColNumFixed; }
  void SetColNumFixed(bool on) { FColNumFixed = on; }
  bool RowNumFixed() const { return FRowNumFixed; }
  void SetRowNumFixed(bool on) { FRowNumFixed = on; }
  // Stored and published; nothing depends on it.
  bool Changeable() const { return FChangeable; }
  void SetChangeable(bool on) { FChangeable = on; }

  // After rows or columns were inserted, deleted or appended; OnGridModified follows.
  TGridResizedEvent OnGridResized;

  // The structural edits. Each checks its range (EIDA_Grid "Invalid row range..." or
  // "Invalid column range..."), asks its permission hook (EIDA_Grid when refused), finishes
  // an open edit (nothing happens when that is refused), runs its step, then fires
  // OnGridResized (when the counts changed) and OnGridModified.
  void InsertRows(int start_row, int rows_count, bool clear);
  void InsertColumns(int start_col, int cols_count, bool clear);
  void DeleteRows(int start_row, int rows_count);
  void AddRow();
  void DeleteColumns(int start_col, int cols_count);
  void AddColumn();
  void DeleteAllData();
  void ClearSelectedArea();
  void ClearAllCells();
  // Whole selected rows are deleted, else whole selected columns, else the cells cleared.
  void DeleteSelection();

  // Column widths and row heights that fit the texts.
  void SetAutoColWidth(int col);
  void AutoColWidths();
  void SetAutoRowHeight(int row);
  void AutoRowHeights();

  // Pastes the clipboard's table with the selection's top-left cell as its own, inserting
  // rows and columns when the text needs more than the selection and the count is not fixed.
  bool PasteFromClipboard() override;
  // Every data cell / the current cell alone.
  void SelectAll();
  void ClearSelection();
  // Empties the rectangle's cells row by row, then DataChanged with the same rectangle.
  void ClearArea(int left, int top, int right, int bottom);

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyPress(char& key) override;

 protected:
  // The steps: they move the texts and change the counts, asking nothing and checking nothing.
  virtual void _InsertRows(int start_row, int rows_count, bool clear);
  virtual void _DeleteRows(int start_row, int rows_count);
  virtual void _AddRow();
  virtual void _InsertColumns(int start_col, int cols_count, bool clear);
  virtual void _DeleteColumns(int start_col, int cols_count);
  virtual void _AddColumn();
  virtual void _DeleteAllData();
  virtual void _ClearSelectedArea();
  virtual void _ClearAllCells();
  // The grid changed the texts of the rectangle; nothing here.
  virtual void DataChanged(int left, int top, int right, int bottom);
  // Asked for the texts of the rectangle and of the headers; nothing here.
  virtual void FillArea(int left, int top, int right, int bottom);
  virtual void FillRowHeaders();
  virtual void FillColHeaders();
  // The permissions: rows unless RowNumFixed, columns unless ColNumFixed, deleting all data
  // unless both are fixed, clearing always.
  virtual bool MayIDoInsertRows(int start_row, int rows_count);
  virtual bool MayIDoDeleteRows(int start_row, int rows_count);
  virtual bool MayIDoAddRow();
  virtual bool MayIDoInsertColumns(int start_col, int cols_count);
  virtual bool MayIDoDeleteColumns(int start_col, int cols_count);
  virtual bool MayIDoAddColumn();
  virtual bool MayIDoDeleteAllData();
  virtual bool MayIDoClearSelectedArea();
  virtual bool MayIDoClearAllCells();

  bool FColNumFixed = false;
  bool FRowNumFixed = false;
  bool FChangeable = true;
  // The drag over the header cells (SelFlag, StartCoord, SavedCoord).
  THeaderDragSelection HeaderDrag;

 private:
  void CheckRowRange(int start_row, int rows_count, bool inserting) const;
  void CheckColRange(int start_col, int cols_count, bool inserting) const;
  // The common tail of every public edit: refusal, the open edit finished, the step, the events.
  void RunEdit(bool allowed, const char* refusal, bool resizes, const std::function<void()>& step);
};

}  // namespace acctsort::grids
