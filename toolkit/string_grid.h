// The string grid: a custom-painted table of texts on top of a CellTable.
//
// Geometry: every column is ColWidths(c) pixels wide and every row RowHeights(r) pixels high,
// the grid line (GridLineWidth pixels) included: it is the last pixels of the column or row.
// The rectangle handed to DrawCell is inclusive and also takes in the line just before the
// cell, so shrinking it by GridLineWidth on every side gives the cell's inside; the lines are
// drawn after the cells. The grid scrolls by whole columns and rows (LeftCol, TopRow), so
// pixel offsets stay small whatever the row count; custom row heights are stored sparsely.
#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "cell_table.h"
#include "types.h"

class QLineEdit;

namespace acctsort::toolkit {

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goEditing,
  goTabs,
  goAlwaysShowEditor,
  goThumbTracking,
  goAutoAddRows,
  goSmoothScroll,
  goRowHighlight,
};
using TGridOptions = TSet<TGridOption>;
// Parses "goVertLine,goHorzLine" (',' or '|' between names, spaces ignored); throws
// EConvertError for an unknown name.
TGridOptions StringToGridOptions(const std::string& text);
std::string GridOptionsToString(TGridOptions options);

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed, gdRowHighlight };
using TGridDrawState = TSet<TGridDrawStateItem>;

// Where Tab moves the current cell when goTabs is set: aaNone and aaRight move right (then
// to the next row), aaDown moves down, aaLeft moves left.
enum TAutoAdvance { aaNone, aaDown, aaRight, aaLeft };

class TStringGrid;

// While one exists, grids are created in the designing state (as a form designer creates
// them), so their constructors see csDesigning.
class TDesigningScope {
 public:
  TDesigningScope();
  ~TDesigningScope();
  TDesigningScope(const TDesigningScope&) = delete;
  TDesigningScope& operator=(const TDesigningScope&) = delete;
  static bool Active();
};

// One row seen as a list of strings: item i is the cell of column i.
class TGridRowStrings {
 public:
  TGridRowStrings(TStringGrid* grid, int row) : grid_(grid), row_(row) {}
  int Count() const;
  std::string Strings(int index) const;
  std::string operator[](int index) const { return Strings(index); }
  void SetStrings(int index, std::string_view text);
  // Every cell followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, LF or CR; line i goes to column i, the other cells become empty.
  void SetText(std::string_view text);
  void Assign(const TGridRowStrings& other);

 private:
  TStringGrid* grid_;
  int row_;
};

class TStringGrid : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
  Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
  Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
  Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
  Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
  Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
  Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
  Q_PROPERTY(QString Options READ OptionsText WRITE SetOptionsText)
  Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
  Q_PROPERTY(bool ColumnClickSorts READ ColumnClickSorts WRITE SetColumnClickSorts)
  Q_PROPERTY(QString TabAdvance READ TabAdvanceText WRITE SetTabAdvanceText)
  Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)

 public:
  using TDrawCellEvent = std::function<void(TObject* sender, int col, int row, const TRect& rect,
                                            TGridDrawState state)>;
  using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& can)>;

  // 5 x 5 cells, one fixed column and one fixed row, 64 x 24 pixel cells, 1 pixel lines.
  explicit TStringGrid(QWidget* parent = nullptr);
  ~TStringGrid() override;

  // ---- Cells. Reading outside the grid gives the empty text; writing outside is ignored.
  std::string Cells(int col, int row) const;
  std::string_view CellView(int col, int row) const;
  void SetCells(int col, int row, std::string_view text);
  TGridRowStrings Rows(int row) { return TGridRowStrings(this, row); }
  // The grid's own store, for headless work on the same cells; call Invalidate after changes.
  acctsort::CellTable& Table() { return table_; }
  const acctsort::CellTable& Table() const { return table_; }

  // ---- Counts. Every change of the counts, these setters', Clear's, the row append's and
  // AssignTable's, runs through the one overridable step ChangeCounts. The setters are
  // virtual too, so that a descendant's accessor runs whatever pointer the caller holds.
  int ColCount() const { return table_.ColCount(); }
  virtual void SetColCount(int count);
  int RowCount() const { return table_.RowCount(); }
  virtual void SetRowCount(int count);
  // No rows and no columns.
  void Clear();
  // The grid takes over `table` whole: its counts become the table's (through ChangeCounts),
  // then its cells are the table's. The current cell and the scroll position are clamped.
  void AssignTable(acctsort::CellTable table);
  int FixedCols() const { return fixed_cols_; }
  void SetFixedCols(int count);
  int FixedRows() const { return fixed_rows_; }
  void SetFixedRows(int count);

  // ---- Current cell and selection. Moving the current cell asks SelectCell first.
  int Col() const { return col_; }
  void SetCol(int col);
  int Row() const { return row_; }
  void SetRow(int row);
  // Moves to (col, row) in one step; false when SelectCell refused or the cell is fixed.
  bool MoveTo(int col, int row);
  // Inclusive; holds the current cell unless set otherwise.
  TGridRect Selection() const;
  // Sets the selected block as given (clamped to the grid); the current cell stays.
  void SetSelection(const TGridRect& rect);

  // ---- Scrolling and geometry.
  int LeftCol() const { return left_col_; }
  void SetLeftCol(int col);
  int TopRow() const { return top_row_; }
  void SetTopRow(int row);
  // Non-fixed columns (rows) that are wholly visible from LeftCol (TopRow) on.
  int VisibleColCount() const;
  int VisibleRowCount() const;
  // The cell under a point of the viewport; X (Y) is -1 left or right of every column (above
  // or below every row).
  TGridCoord MouseCoord(int x, int y) const;
  // Whether a press at a viewport point would resize a column or a row (goColSizing,
  // goRowSizing) rather than act on the cell there.
  bool IsSizingPoint(int x, int y) const {
    return ColSizingHit(x, y) >= 0 || RowSizingHit(x, y) >= 0;
  }
  // The cell's rectangle in viewport pixels (see the geometry note); empty when not shown.
  TRect CellRect(int col, int row) const;
  int DefaultColWidth() const { return default_col_width_; }
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(int height);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int GridLineWidth() const { return grid_line_width_; }
  void SetGridLineWidth(int width);

  // ---- Behaviour.
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions options);
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool on) { auto_edit_ = on; }
  TAutoAdvance TabAdvance() const { return tab_advance_; }
  void SetTabAdvance(TAutoAdvance advance) { tab_advance_ = advance; }
  // With goTabs: Tab on the last cell goes on to the first data cell, Shift+Tab on the first
  // data cell back to the last cell. Off unless a grid asks for it.
  bool TabWraps() const { return tab_wraps_; }
  void SetTabWraps(bool on) { tab_wraps_ = on; }
  // A click on a fixed-row cell sorts the non-fixed rows by that column (again: descending).
  bool ColumnClickSorts() const { return column_click_sorts_; }
  void SetColumnClickSorts(bool on) { column_click_sorts_ = on; }
  bool EditorMode() const;
  void SetEditorMode(bool on);
  // The in-place editor while it is shown, else null.
  QLineEdit* InplaceEditor() const;
  // Ends the in-place editing, as leaving the cell would (a Save button that takes no focus
  // calls it). The cell already holds the editor's text. A descendant finishes its own part
  // first and answers false to refuse; then the editor stays open.
  virtual bool FinishEditing();

  // ---- Component.
  TComponentState ComponentState() const { return component_state_; }
  void SetDesigning(bool on);
  bool DoubleBuffered() const { return double_buffered_; }
  void SetDoubleBuffered(bool on) { double_buffered_ = on; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor FixedColor() const { return fixed_color_; }
  void SetFixedColor(TColor color);
  TCanvas* Canvas() { return &canvas_; }
  // Repaints now.
  void Refresh();
  // Repaints at the next event processing.
  void Invalidate();

  // Writes the cells as delimited text (see csv_export.h). Without WriteTitles the fixed rows
  // are left out; with VisibleColumnsOnly the columns of width 0. Throws std::runtime_error.
  void SaveToCSVFile(const std::string& file_name, char delimiter = ',', bool write_titles = true,
                     bool visible_columns_only = false);

  // ---- Events (unassigned ones are not called).
  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;

  // ---- Overridable steps; a descendant calls TStringGrid's version for the toolkit's part.
  // Paints one cell: default background and text, then OnDrawCell.
  virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
  // x, y in viewport pixels.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // Navigation keys, before KeyPress; `key` is a Qt::Key code, setting it to 0 discards it.
  virtual void KeyDown(int& key, TShiftState shift);
  // A typed character (8-bit; the first byte of a longer UTF-8 text); 0 discards it. Compare
  // it as an unsigned byte. Delete and Escape are keys, never typed characters.
  virtual void KeyPress(char& key);
  // May the current cell move to (col, row)? Asks OnSelectCell.
  virtual bool SelectCell(int col, int row);
  // The grid (and its editor) lost the input focus.
  virtual void DoExit();

 protected:
  // After every change of the in-place editor's text while it is shown (typing, paste, cut,
  // undo, Delete); the cell holds the new text. `typed` when a key that KeyPress saw made it.
  virtual void EditorTextChanged(bool typed);
  // During EditorTextChanged: the editor's text before the change.
  const std::string& EditorTextBefore() const { return editor_before_; }
  // The one step that changes the counts (negative counts count as zero). A descendant with
  // per-row or per-column data resizes it first, while ColCount()/RowCount() still answer
  // the old counts, then calls TStringGrid::ChangeCounts, which resizes the cells.
  virtual void ChangeCounts(int col_count, int row_count);
  // The toolkit's own painting of a cell: fill with the prepared brush, text at the left.
  void DefaultDrawCell(int col, int row, const TRect& rect, TGridDrawState state);
  // For a descendant's destructor: from here on ComponentState() holds csDestroying.
  void BeginDestroying() { component_state_.Include(csDestroying); }
  // Sets the canvas brush, font and text style for a cell as the default painting uses them.
  void PrepareCanvas(int col, int row, TGridDrawState state);

  // Qt plumbing.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;
  // The cells look the same enabled or not: an enable change repaints the frame and the
  // scroll bars, not the cells (a window disables the grid for every command).
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TGridRowStrings;
  struct DragState;

  // geometry (grid_geometry.cpp)
  int ColX(int col) const;  // left pixel of a shown column, or -1
  int RowY(int row) const;  // top pixel of a shown row, or -1
  int FixedWidth() const;
  int FixedHeight() const;
  int MaxLeftCol() const;
  int MaxTopRow() const;
  void UpdateScrollBars();
  void ClampScroll();
  void ScrollIntoView(int col, int row);
  // The column whose right edge is within a few pixels of x (for sizing), or -1.
  int ColSizingHit(int x, int y) const;
  int RowSizingHit(int x, int y) const;

  // selection and movement (grid_input.cpp)
  void ClampCurrent();
  bool MoveCurrent(int col, int row, bool extend);
  void MoveBy(int dcol, int drow, bool extend);
  void AppendRowForDown();
  void SortByColumn(int col);
  static TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

  // painting (grid_paint.cpp)
  void ReportPaintError(bool failed, const std::string& message, bool whole_viewport);

  // editor (grid_editor.cpp)
  void ShowEditor(bool select_all);
  void HideEditor();
  void PlaceEditor();
  bool HandleEditorKey(QKeyEvent* event);
  // Delete and Escape: Qt gives them a control character as text, but they are no typing.
  static bool IsEditingKey(int key) { return key == Qt::Key_Delete || key == Qt::Key_Escape; }
  // Runs KeyPress for typed text; true when the text was used up (discarded or inserted).
  bool DeliverTypedText(const QString& text, bool in_editor);
  // One character of typed text; `insert` makes the grid insert it even when unchanged.
  bool DeliverTypedChar(const QString& text, bool in_editor, bool insert);

  // property plumbing
  QString OptionsText() const;
  void SetOptionsText(const QString& text);
  QString TabAdvanceText() const;
  void SetTabAdvanceText(const QString& text);

  acctsort::CellTable table_;
  int fixed_cols_ = 1;
  int fixed_rows_ = 1;
  int col_ = 1;
  int row_ = 1;
  // The far corner of the selection; the current cell is the other.
  TGridCoord sel_end_{1, 1};
  // Set by SetSelection; cleared when the current cell moves.
  bool explicit_selection_ = false;
  TGridRect selection_;
  int left_col_ = 1;
  int top_row_ = 1;
  int default_col_width_ = 64;
  int default_row_height_ = 24;
  std::vector<int> col_widths_;     // one per column
  std::map<int, int> row_heights_;  // only rows whose height differs from the default
  int grid_line_width_ = 1;
  TGridOptions options_;
  bool auto_edit_ = true;
  TAutoAdvance tab_advance_ = aaNone;
  bool tab_wraps_ = false;
  bool column_click_sorts_ = false;
  int sorted_col_ = -1;
  bool sorted_descending_ = false;
  TComponentState component_state_;
  bool double_buffered_ = true;
  TColor color_ = clWindow;
  TColor fixed_color_ = clBtnFace;
  TCanvas canvas_;
  std::unique_ptr<DragState> drag_;
  QLineEdit* editor_ = nullptr;
  bool editor_shown_ = false;
  bool refocusing_ = false;  // the grid takes the focus back from its editor
  enum class PaintErrorReport { kArmed, kWaiting, kReported };
  PaintErrorReport paint_error_ = PaintErrorReport::kArmed;
  std::string editor_original_;
  // The editor's text as the grid last saw it.
  std::string editor_before_;
  bool key_pressed_ = false;  // KeyPress ran for the key the editor is handling
  bool typing_ = false;       // the editor's text changes under a key KeyPress saw
  bool updating_scrollbars_ = false;
};

}  // namespace acctsort::toolkit
