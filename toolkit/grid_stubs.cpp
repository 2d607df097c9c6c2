// Temporary bodies, replaced file by file.
#include <QLineEdit>
#include <QScrollBar>

#include "grid_drag.h"
#include "string_grid.h"

namespace acctsort::toolkit {

void TStringGrid::SetCol(int col) {
  MoveTo(col, row_);
}
void TStringGrid::SetRow(int row) {
  MoveTo(col_, row);
}
// Any index is accepted and stored as it stands, and the result is true, so SetCol and SetRow
// cannot be refused.
bool TStringGrid::MoveTo(int col, int row) {
  col_ = col;
  row_ = row;
  return true;
}
// The selection is the current cell alone; the rectangle that SetSelection stores is not read
// here.
TGridRect TStringGrid::Selection() const {
  return {col_, row_, col_, row_};
}
void TStringGrid::SetSelection(const TGridRect& rect) {
  selection_ = rect;
}
void TStringGrid::SetLeftCol(int col) {
  left_col_ = col;
}
void TStringGrid::SetTopRow(int row) {
  top_row_ = row;
}
int TStringGrid::VisibleColCount() const {
  return 0;
}
int TStringGrid::VisibleRowCount() const {
  return 0;
}
// A pair of -1 stands for no cell: callers that test for a negative index, such as HitTest in
// header_drag.cpp, then treat the point as lying outside the cells.
TGridCoord TStringGrid::MouseCoord(int, int) const {
  return {-1, -1};
}
TRect TStringGrid::CellRect(int, int) const {
  return {};
}
void TStringGrid::SetDefaultColWidth(int width) {
  default_col_width_ = width;
}
void TStringGrid::SetDefaultRowHeight(int height) {
  default_row_height_ = height;
}
// The width is the default one whatever the index, and SetColWidths below changes nothing; rows
// work the same way.
int TStringGrid::ColWidths(int) const {
  return default_col_width_;
}
void TStringGrid::SetColWidths(int, int) {}
int TStringGrid::RowHeights(int) const {
  return default_row_height_;
}
void TStringGrid::SetRowHeights(int, int) {}
void TStringGrid::SetGridLineWidth(int width) {
  grid_line_width_ = width;
}
bool TStringGrid::EditorMode() const {
  return false;
}
void TStringGrid::SetEditorMode(bool) {}
// Null goes with EditorMode() returning false: there is no editor, so a caller must check the
// pointer before using it.
QLineEdit* TStringGrid::InplaceEditor() const {
  return nullptr;
}
void TStringGrid::DrawCell(int, int, const TRect&, TGridDrawState) {}
void TStringGrid::MouseDown(TMouseButton, TShiftState, int, int) {}
void TStringGrid::MouseMove(TShiftState, int, int) {}
void TStringGrid::MouseUp(TMouseButton, TShiftState, int, int) {}
void TStringGrid::KeyDown(int&, TShiftState) {}
void TStringGrid::KeyPress(char&) {}
bool TStringGrid::SelectCell(int, int) {
  return true;
}
void TStringGrid::DoExit() {}
void TStringGrid::DefaultDrawCell(int, int, const TRect&, TGridDrawState) {}
void TStringGrid::PrepareCanvas(int, int, TGridDrawState) {}
// The empty event handlers from here to wheelEvent do not call the base class, so its own handling
// of these events does not run.
void TStringGrid::paintEvent(QPaintEvent*) {}
void TStringGrid::resizeEvent(QResizeEvent*) {}
void TStringGrid::mousePressEvent(QMouseEvent*) {}
void TStringGrid::mouseDoubleClickEvent(QMouseEvent*) {}
void TStringGrid::mouseMoveEvent(QMouseEvent*) {}
void TStringGrid::mouseReleaseEvent(QMouseEvent*) {}
void TStringGrid::keyPressEvent(QKeyEvent*) {}
void TStringGrid::focusInEvent(QFocusEvent*) {}
void TStringGrid::focusOutEvent(QFocusEvent*) {}
void TStringGrid::wheelEvent(QWheelEvent*) {}
void TStringGrid::scrollContentsBy(int, int) {}
// Handing over to the base class keeps Tab moving the focus between widgets, which a constant
// false would stop.
bool TStringGrid::focusNextPrevChild(bool next) {
  return QAbstractScrollArea::focusNextPrevChild(next);
}
bool TStringGrid::eventFilter(QObject* w, QEvent* e) {
  return QAbstractScrollArea::eventFilter(w, e);
}
void TStringGrid::UpdateScrollBars() {}
void TStringGrid::ClampScroll() {}
void TStringGrid::ClampCurrent() {}
void TStringGrid::ShowEditor(bool) {}
void TStringGrid::HideEditor() {}

}  // namespace acctsort::toolkit
