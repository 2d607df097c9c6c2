// The current cell, the selection, and what the mouse and the keyboard do to them.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <numeric>

#include "application.h"
#include "grid_drag.h"
#include "string_grid.h"

namespace acctsort::toolkit {
namespace {

// Runs an event's handling the way the message loop would: an exception becomes a message.
template <typename F>
void Guarded(F&& handle) {
  try {
    // Qt does not support exceptions passing through its event dispatch, so both kinds of catch
    // end the error here and the event handler returns normally.
    handle();
  } catch (const std::exception& error) {
    Application()->ShowException(error);
  } catch (...) {
    Application()->ShowException(Exception("Unknown error"));
  }
}

TMouseButton ButtonOf(Qt::MouseButton button) {
  if (button == Qt::RightButton) return mbRight;
  if (button == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

// The lowest and highest index the current cell may take on one axis.
int ClampAxis(int value, int fixed, int count) {
  if (count <= 0) return 0;
  // The inner min keeps the lower bound from passing the upper one, which std::clamp requires.
  // With fixed 1 and count 5, 9 becomes 4 and 0 becomes 1; with fixed 2 and count 2 the result is
  // 1, a fixed index.
  return std::clamp(value, std::min(fixed, count - 1), count - 1);
}

}  // namespace

TShiftState TStringGrid::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (buttons & Qt::RightButton) shift.Include(ssRight);
  if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

// ---- Current cell and selection

void TStringGrid::SetCol(int col) {
  MoveTo(col, row_);
}

void TStringGrid::SetRow(int row) {
  MoveTo(col_, row);
}

bool TStringGrid::MoveTo(int col, int row) {
  // An index out of range is refused here, while MoveCurrent would clamp it: with one fixed
  // column, column 0 returns false and nothing moves.
  if (col < fixed_cols_ || row < fixed_rows_ || col >= ColCount() || row >= RowCount()) {
    return false;
  }
  return MoveCurrent(col, row, false);
}

TGridRect TStringGrid::Selection() const {
  if (explicit_selection_) return selection_;
  // The range spans the current cell, which stays as the anchor, and sel_end_, in either order:
  // current (3, 5) and end (1, 7) give columns 1 to 3 and rows 5 to 7.
  return {std::min(col_, sel_end_.X), std::min(row_, sel_end_.Y), std::max(col_, sel_end_.X),
          std::max(row_, sel_end_.Y)};
}

void TStringGrid::SetSelection(const TGridRect& rect) {
  // The max keeps the clamp bounds in order on an empty grid. Corners are sorted before clamping,
  // so Left 4 and Right 2 in a grid of four columns become 2 and 3. The lower bound is 0, so fixed
  // cells may be selected.
  const int last_col = std::max(0, ColCount() - 1), last_row = std::max(0, RowCount() - 1);
  selection_ = {std::clamp(std::min(rect.Left, rect.Right), 0, last_col),
                std::clamp(std::min(rect.Top, rect.Bottom), 0, last_row),
                std::clamp(std::max(rect.Left, rect.Right), 0, last_col),
                std::clamp(std::max(rect.Top, rect.Bottom), 0, last_row)};
  explicit_selection_ = true;
  Invalidate();
}

void TStringGrid::ClampCurrent() {
  col_ = ClampAxis(col_, fixed_cols_, ColCount());
  row_ = ClampAxis(row_, fixed_rows_, RowCount());
  sel_end_ = {ClampAxis(sel_end_.X, fixed_cols_, ColCount()),
              ClampAxis(sel_end_.Y, fixed_rows_, RowCount())};
  if (explicit_selection_) SetSelection(selection_);
  if (editor_shown_) PlaceEditor();
}

bool TStringGrid::MoveCurrent(int col, int row, bool extend) {
  // With no cell outside the fixed area there is nowhere to go, and the clamps below would get a
  // lower bound above the upper one.
  if (ColCount() <= fixed_cols_ || RowCount() <= fixed_rows_) return false;
  col = std::clamp(col, fixed_cols_, ColCount() - 1);
  row = std::clamp(row, fixed_rows_, RowCount() - 1);
  if (extend && options_.Contains(goRangeSelect)) {
    // Extending moves only the loose end. col_ and row_ stay as the anchor, SelectCell is not
    // asked and an open editor is left alone.
    sel_end_ = {col, row};
    explicit_selection_ = false;
    ScrollIntoView(col, row);
    Invalidate();
    return true;
  }
  if (col != col_ || row != row_) {
    // The question comes before any change, so a refusal leaves the cell, the selection and the
    // editor as they were.
    if (!SelectCell(col, row)) return false;
    // Read before HideEditor, so that an editor open on the old cell is opened again on the new
    // one. Closing it before col_ and row_ change lets HideEditor run while they still name the
    // cell being left.
    const bool keep_editor = options_.Contains(goAlwaysShowEditor) && EditorMode();
    if (EditorMode()) HideEditor();
    col_ = col;
    row_ = row;
    if (keep_editor) ShowEditor(true);
  }
  sel_end_ = {col_, row_};
  explicit_selection_ = false;
  ScrollIntoView(col_, row_);
  Invalidate();
  return true;
}

void TStringGrid::MoveBy(int dcol, int drow, bool extend) {
  const bool ranged = extend && options_.Contains(goRangeSelect);
  // A range grows from its loose end, not from the anchor. The sum may overshoot, as MoveCurrent
  // clamps it: row 3 less a page of 10 is -7, which becomes the first row that is not fixed.
  const TGridCoord from = ranged ? sel_end_ : TGridCoord{col_, row_};
  MoveCurrent(from.X + dcol, from.Y + drow, ranged);
}

void TStringGrid::AppendRowForDown() {
  ChangeCounts(ColCount(), RowCount() + 1);
}

void TStringGrid::SortByColumn(int col) {
  const int first = fixed_rows_, count = RowCount() - fixed_rows_;
  if (count < 2) return;
  // The old sorted_col_ is compared before it is overwritten. Repeated sorts of one column
  // alternate between ascending and descending, and a different column starts ascending.
  sorted_descending_ = sorted_col_ == col && !sorted_descending_;
  sorted_col_ = col;
  std::vector<int32_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  const bool descending = sorted_descending_;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const auto ta = CellView(col, first + a), tb = CellView(col, first + b);
    // The operands are swapped rather than the result negated: negating would make equal cells
    // compare as less than each other, which std::stable_sort does not allow. Equal rows keep
    // their order both ways.
    return descending ? tb < ta : ta < tb;
  });
  if (EditorMode()) HideEditor();
  table_.PermuteRows(first, order);
  Invalidate();
}

bool TStringGrid::SelectCell(int col, int row) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, col, row, can);
  return can;
}

void TStringGrid::DoExit() {}

// ---- Mouse

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft) return;
  drag_ = std::make_unique<DragState>();
  // Sizing is tried before the cell lookup, so a press on a border resizes and neither selects nor
  // sorts. The starting size and position are kept for MouseMove.
  if (const int c = ColSizingHit(x, y); c >= 0) {
    *drag_ = {DragState::kColSizing, c, x, ColWidths(c), {-1, -1}};
    return;
  }
  if (const int r = RowSizingHit(x, y); r >= 0) {
    *drag_ = {DragState::kRowSizing, r, y, RowHeights(r), {-1, -1}};
    return;
  }
  const TGridCoord cell = MouseCoord(x, y);
  drag_->pressed = cell;
  if (cell.X < 0 || cell.Y < 0) return;
  if (cell.X < fixed_cols_ || cell.Y < fixed_rows_) return;
  if (shift.Contains(ssDouble)) {
    // The first press of the double click has normally made this cell current; if SelectCell
    // refused it, the comparison fails and no editor opens.
    if (options_.Contains(goEditing) && cell.X == col_ && cell.Y == row_) ShowEditor(true);
    return;
  }
  const bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
  if (MoveCurrent(cell.X, cell.Y, extend) && options_.Contains(goRangeSelect)) {
    drag_->kind = DragState::kSelecting;
  }
}

void TStringGrid::MouseMove(TShiftState shift, int x, int y) {
  if (drag_ && shift.Contains(ssLeft)) {
    switch (drag_->kind) {
      case DragState::kColSizing:
        // Measured from the start of the drag, not from the last move, so the border follows the
        // mouse back after hitting the minimum: a width of 64 pressed at x 100 is 94 at 130 and 2
        // at 20.
        SetColWidths(drag_->index, std::max(2, drag_->start_size + x - drag_->start_pos));
        return;
      case DragState::kRowSizing:
        SetRowHeights(drag_->index, std::max(2, drag_->start_size + y - drag_->start_pos));
        return;
      case DragState::kSelecting: {
        // Past an edge the selection grows by one cell a move, scrolling as it goes.
        TGridCoord cell = MouseCoord(x, y);
        if (x < FixedWidth()) {
          cell.X = left_col_ - 1;
        } else if (cell.X < 0 || x >= viewport()->width()) {
          // With left_col_ 5 and four visible columns this is column 9, the one after them;
          // MoveCurrent clamps it and scrolls it into view.
          cell.X = left_col_ + VisibleColCount();
        }
        if (y < FixedHeight()) {
          cell.Y = top_row_ - 1;
        } else if (cell.Y < 0 || y >= viewport()->height()) {
          cell.Y = top_row_ + VisibleRowCount();
        }
        if (cell.X != sel_end_.X || cell.Y != sel_end_.Y) MoveCurrent(cell.X, cell.Y, true);
        return;
      }
      case DragState::kNone:
        break;
    }
  }
  if (ColSizingHit(x, y) >= 0) {
    viewport()->setCursor(Qt::SplitHCursor);
  } else if (RowSizingHit(x, y) >= 0) {
    viewport()->setCursor(Qt::SplitVCursor);
  } else {
    viewport()->unsetCursor();
  }
}

void TStringGrid::MouseUp(TMouseButton button, TShiftState, int x, int y) {
  if (button == mbLeft && drag_ && drag_->kind == DragState::kNone && column_click_sorts_) {
    const TGridCoord cell = MouseCoord(x, y);
    // The release must hit the header cell that was pressed, so sliding off it before letting go
    // cancels the sort.
    if (cell == drag_->pressed && cell.Y >= 0 && cell.Y < fixed_rows_ && cell.X >= fixed_cols_) {
      SortByColumn(cell.X);
    }
  }
  drag_.reset();
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus() && !(editor_shown_ && editor_->hasFocus())) setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  Guarded([&] { MouseDown(ButtonOf(event->button()), shift, p.x(), p.y()); });
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons()) + ssDouble;
  Guarded([&] { MouseDown(ButtonOf(event->button()), shift, p.x(), p.y()); });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  Guarded([&] { MouseMove(shift, p.x(), p.y()); });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  Guarded([&] { MouseUp(ButtonOf(event->button()), shift, p.x(), p.y()); });
}

// ---- Keyboard

void TStringGrid::KeyDown(int& key, TShiftState shift) {
  const bool extend = shift.Contains(ssShift);
  const bool ctrl = shift.Contains(ssCtrl);
  const int page = std::max(1, VisibleRowCount());
  switch (key) {
    case Qt::Key_Up:
      MoveBy(0, -1, extend);
      break;
    case Qt::Key_Down: {
      const int from = extend && options_.Contains(goRangeSelect) ? sel_end_.Y : row_;
      if (!extend && from == RowCount() - 1 && options_.Contains(goAutoAddRows)) {
        AppendRowForDown();
      }
      MoveBy(0, 1, extend);
      break;
    }
    case Qt::Key_Left:
      MoveBy(-1, 0, extend);
      break;
    case Qt::Key_Right:
      MoveBy(1, 0, extend);
      break;
    case Qt::Key_PageUp:
      MoveBy(0, -page, extend);
      break;
    case Qt::Key_PageDown:
      MoveBy(0, page, extend);
      break;
    case Qt::Key_Home:
      MoveCurrent(fixed_cols_, ctrl ? fixed_rows_ : (extend ? sel_end_.Y : row_),
                  extend && options_.Contains(goRangeSelect));
      break;
    case Qt::Key_End:
      MoveCurrent(ColCount() - 1, ctrl ? RowCount() - 1 : (extend ? sel_end_.Y : row_),
                  extend && options_.Contains(goRangeSelect));
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      if (!options_.Contains(goTabs)) break;
      const bool back = key == Qt::Key_Backtab || extend;
      if (tab_advance_ == aaDown) {
        MoveBy(0, back ? -1 : 1, false);
      } else if ((tab_advance_ == aaLeft) != back) {
        if (col_ > fixed_cols_) {
          MoveBy(-1, 0, false);
        } else if (row_ > fixed_rows_) {
          MoveCurrent(ColCount() - 1, row_ - 1, false);
        } else if (tab_wraps_) {
          MoveCurrent(ColCount() - 1, RowCount() - 1, false);
        }
      } else if (col_ < ColCount() - 1) {
        MoveBy(1, 0, false);
      } else if (row_ < RowCount() - 1) {
        MoveCurrent(fixed_cols_, row_ + 1, false);
      } else if (tab_wraps_) {
        MoveCurrent(fixed_cols_, fixed_rows_, false);
      }
      break;
    }
    case Qt::Key_F2:
      if (options_.Contains(goEditing)) ShowEditor(false);
      break;
    default:
      break;
  }
}

void TStringGrid::KeyPress(char& key) {
  if (!options_.Contains(goEditing)) return;
  if (key == '\r') {
    if (EditorMode()) {
      if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
    } else {
      ShowEditor(true);
    }
    return;
  }
  // Plain char may be signed, where byte 0xC3 would be -61 and fail the test below; as unsigned it
  // is 195.
  const auto code = static_cast<unsigned char>(key);
  if (!EditorMode() && auto_edit_ && code >= 32 && code != 127) ShowEditor(true);
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  event->accept();
  Guarded([&] {
    int key = event->key();
    KeyDown(key, ShiftOf(event->modifiers(), Qt::NoButton));
    // KeyDown takes the key by reference, so setting it to 0 there stops the key from being
    // treated as text.
    if (key == 0) return;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
    if (IsEditingKey(event->key())) return;
    DeliverTypedText(event->text(), false);
  });
}

bool TStringGrid::focusNextPrevChild(bool next) {
  // A false result makes Qt pass Tab on to keyPressEvent, where KeyDown moves the cell.
  if (options_.Contains(goTabs)) return false;
  // From the editor, backwards too must leave the grid, not land on it.
  if (editor_shown_ && editor_->hasFocus()) {
    refocusing_ = true;
    setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (!refocusing_ && options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor) &&
      !editor_shown_) {
    ShowEditor(false);
  }
  Invalidate();
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  Invalidate();
  const Qt::FocusReason reason = event->reason();
  // The focus is expected back after a popup or a change of window, so the editor stays open and
  // DoExit is not called.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  QWidget* now = QApplication::focusWidget();
  if (now != nullptr && (now == this || (editor_ != nullptr && now == editor_))) return;
  Guarded([&] {
    if (editor_shown_) HideEditor();
    DoExit();
  });
}

}  // namespace acctsort::toolkit
