// Column and row placement, scrolling by whole cells, hit tests.
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "string_grid.h"

namespace acctsort::toolkit {
namespace {

constexpr int kSizingSlack = 2;  // pixels on either side of a line that start a resize

}  // namespace

// Overwrites every column's own width, including those set earlier through SetColWidths.
void TStringGrid::SetDefaultColWidth(int width) {
  default_col_width_ = std::max(0, width);
  std::fill(col_widths_.begin(), col_widths_.end(), default_col_width_);
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  default_row_height_ = std::max(0, height);
  // Only heights that differ from the default are stored, so an empty map puts all rows at the new
  // default.
  row_heights_.clear();
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

int TStringGrid::ColWidths(int col) const {
  if (col < 0 || col >= static_cast<int>(col_widths_.size())) return default_col_width_;
  return col_widths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= static_cast<int>(col_widths_.size())) return;
  col_widths_[static_cast<size_t>(col)] = std::max(0, width);
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

int TStringGrid::RowHeights(int row) const {
  if (row_heights_.empty()) return default_row_height_;
  auto it = row_heights_.find(row);
  return it == row_heights_.end() ? default_row_height_ : it->second;
}

void TStringGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= RowCount()) return;
  height = std::max(0, height);
  // Drops the entry instead of storing the default, which keeps the map small and lets the row
  // follow RowHeights' fallback.
  if (height == default_row_height_) {
    row_heights_.erase(row);
  } else {
    row_heights_[row] = height;
  }
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

void TStringGrid::SetGridLineWidth(int width) {
  grid_line_width_ = std::max(0, width);
  Invalidate();
}

int TStringGrid::FixedWidth() const {
  int width = 0;
  for (int c = 0; c < fixed_cols_; ++c) width += ColWidths(c);
  return width;
}

int TStringGrid::FixedHeight() const {
  int height = 0;
  for (int r = 0; r < fixed_rows_; ++r) height += RowHeights(r);
  return height;
}

// Left edge in viewport pixels, or -1 for a column that is out of range, scrolled away or past the
// right edge. With one fixed column, left_col_ 3 and all widths 64, column 0 is at 0, column 3 at
// 64, column 4 at 128, and column 2 gives -1.
int TStringGrid::ColX(int col) const {
  if (col < 0 || col >= ColCount()) return -1;
  if (col < fixed_cols_) {
    int x = 0;
    for (int c = 0; c < col; ++c) x += ColWidths(c);
    return x;
  }
  if (col < left_col_) return -1;
  const int width = viewport()->width();
  int x = FixedWidth();
  for (int c = left_col_; c < col; ++c) {
    x += ColWidths(c);
    if (x >= width) return -1;
  }
  return x < width ? x : -1;
}

int TStringGrid::RowY(int row) const {
  if (row < 0 || row >= RowCount()) return -1;
  if (row < fixed_rows_) {
    int y = 0;
    for (int r = 0; r < row; ++r) y += RowHeights(r);
    return y;
  }
  if (row < top_row_) return -1;
  const int height = viewport()->height();
  int y = FixedHeight();
  for (int r = top_row_; r < row; ++r) {
    y += RowHeights(r);
    if (y >= height) return -1;
  }
  return y < height ? y : -1;
}

// Reaches back over the line on the left and top by the line width. For x 64, column width 64 and
// line width 1, Left is 63 and Right 127. An empty rectangle means that the column or the row is
// not visible.
TRect TStringGrid::CellRect(int col, int row) const {
  const int x = ColX(col), y = RowY(row);
  if (x < 0 || y < 0) return {};
  const int w = grid_line_width_;
  return {x - w, y - w, x + ColWidths(col) - 1, y + RowHeights(row) - 1};
}

// Each axis is resolved on its own, so a point right of the last column can still have a valid row
// with X at -1. A column of width 0 is never hit.
TGridCoord TStringGrid::MouseCoord(int x, int y) const {
  TGridCoord cell{-1, -1};
  if (x >= 0) {
    int left = 0;
    for (int c = 0; c < ColCount() && left <= x; ++c) {
      // Jumps over the columns scrolled away behind the fixed ones. With one fixed column,
      // left_col_ 3 and widths of 64, x 70 passes column 0 and lands in column 3.
      if (c >= fixed_cols_ && c < left_col_) c = left_col_;
      if (c >= ColCount()) break;
      if (x < left + ColWidths(c)) {
        cell.X = c;
        break;
      }
      left += ColWidths(c);
    }
  }
  if (y >= 0) {
    int top = 0;
    for (int r = 0; r < RowCount() && top <= y; ++r) {
      if (r >= fixed_rows_ && r < top_row_) r = top_row_;
      if (r >= RowCount()) break;
      if (y < top + RowHeights(r)) {
        cell.Y = r;
        break;
      }
      top += RowHeights(r);
    }
  }
  return cell;
}

// Counts the scrolling columns that fit completely. In a viewport of 200 with 64 fixed and widths
// of 64, the edges 128 and 192 fit and 256 does not, so the result is 2.
int TStringGrid::VisibleColCount() const {
  const int width = viewport()->width();
  int x = FixedWidth(), count = 0;
  for (int c = left_col_; c < ColCount(); ++c) {
    x += ColWidths(c);
    if (x > width) break;
    ++count;
  }
  return count;
}

int TStringGrid::VisibleRowCount() const {
  const int height = viewport()->height();
  int y = FixedHeight(), count = 0;
  for (int r = top_row_; r < RowCount(); ++r) {
    y += RowHeights(r);
    if (y > height) break;
    ++count;
  }
  return count;
}

// The first left column at which the last one is fully in view, found by adding widths backwards.
// With 10 columns of 64, one fixed and 200 pixels available, columns 9, 8 and 7 fit, so the result
// is 7.
int TStringGrid::MaxLeftCol() const {
  const int last = ColCount() - 1;
  if (last < fixed_cols_) return fixed_cols_;
  const int avail = viewport()->width() - FixedWidth();
  int used = 0, col = last;
  while (col >= fixed_cols_) {
    used += ColWidths(col);
    if (used > avail) break;
    --col;
  }
  // If even the last column is too wide, col + 1 would lie past the end; the clamp makes it the
  // last column.
  return std::clamp(col + 1, fixed_cols_, last);
}

int TStringGrid::MaxTopRow() const {
  const int last = RowCount() - 1;
  if (last < fixed_rows_) return fixed_rows_;
  const int avail = viewport()->height() - FixedHeight();
  int used = 0, row = last;
  while (row >= fixed_rows_) {
    used += RowHeights(row);
    if (used > avail) break;
    --row;
  }
  return std::clamp(row + 1, fixed_rows_, last);
}

// Clamps first, so callers such as the wheel handler may pass a column outside the range.
void TStringGrid::SetLeftCol(int col) {
  col = std::clamp(col, fixed_cols_, MaxLeftCol());
  if (col == left_col_) return;
  left_col_ = col;
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

void TStringGrid::SetTopRow(int row) {
  row = std::clamp(row, fixed_rows_, MaxTopRow());
  if (row == top_row_) return;
  top_row_ = row;
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

// Corrects the two fields only. Callers follow it with UpdateScrollBars, whose ranges and values
// come from the same limits.
void TStringGrid::ClampScroll() {
  left_col_ = std::clamp(left_col_, fixed_cols_, MaxLeftCol());
  top_row_ = std::clamp(top_row_, fixed_rows_, MaxTopRow());
}

void TStringGrid::UpdateScrollBars() {
  if (updating_scrollbars_) return;
  // Setting a bar's value calls scrollContentsBy. Without this flag, the change to the vertical
  // bar would read the horizontal bar's old value back into left_col_.
  updating_scrollbars_ = true;
  const bool tracking = options_.Contains(goThumbTracking);
  QScrollBar* v = verticalScrollBar();
  v->setTracking(tracking);
  // The bars count whole rows and columns, not pixels, and start at the first one that is not
  // fixed.
  v->setRange(fixed_rows_, MaxTopRow());
  v->setPageStep(std::max(1, VisibleRowCount()));
  v->setSingleStep(1);
  v->setValue(top_row_);
  QScrollBar* h = horizontalScrollBar();
  h->setTracking(tracking);
  h->setRange(fixed_cols_, MaxLeftCol());
  h->setPageStep(std::max(1, VisibleColCount()));
  h->setSingleStep(1);
  h->setValue(left_col_);
  updating_scrollbars_ = false;
}

// Ignores the pixel deltas and takes the absolute positions of both bars, since they already are
// row and column numbers.
void TStringGrid::scrollContentsBy(int, int) {
  if (updating_scrollbars_) return;
  left_col_ = std::clamp(horizontalScrollBar()->value(), fixed_cols_, MaxLeftCol());
  top_row_ = std::clamp(verticalScrollBar()->value(), fixed_rows_, MaxTopRow());
  PlaceEditor();
  Invalidate();
}

// Scrolls no further than needed. A column left of the view becomes the first; one to the right is
// brought in by the smallest shift. With widths of 64, 200 pixels available and left_col_ 1,
// asking for column 6 fits 6, 5 and 4, so left_col_ becomes 4.
void TStringGrid::ScrollIntoView(int col, int row) {
  if (col >= fixed_cols_ && col < ColCount()) {
    if (col < left_col_) {
      left_col_ = col;
    } else {
      const int avail = viewport()->width() - FixedWidth();
      int used = 0, first = col;
      while (first >= fixed_cols_ && used + ColWidths(first) <= avail) used += ColWidths(first--);
      // The inner min covers a column wider than the space, which then becomes the first; the
      // outer max keeps the view still when the column already fits.
      left_col_ = std::max(left_col_, std::min(first + 1, col));
    }
  }
  if (row >= fixed_rows_ && row < RowCount()) {
    if (row < top_row_) {
      top_row_ = row;
    } else {
      const int avail = viewport()->height() - FixedHeight();
      int used = 0, first = row;
      while (first >= fixed_rows_ && used + RowHeights(first) <= avail) {
        used += RowHeights(first--);
      }
      top_row_ = std::max(top_row_, std::min(first + 1, row));
    }
  }
  ClampScroll();
  UpdateScrollBars();
  PlaceEditor();
}

// With fixed rows only their strip reacts; without them the whole height does. The line of a first
// column 64 wide is at x 63, so x from 61 to 65 returns 0.
int TStringGrid::ColSizingHit(int x, int y) const {
  if (!options_.Contains(goColSizing)) return -1;
  if (fixed_rows_ > 0 && (y < 0 || y >= FixedHeight())) return -1;
  const int width = viewport()->width();
  int right = 0;
  for (int c = 0; c < ColCount() && right < width; ++c) {
    if (c == fixed_cols_) c = left_col_;
    if (c >= ColCount()) break;
    right += ColWidths(c);
    // The leftmost match wins, so a zero-width column sharing its neighbour's edge is not the one
    // returned.
    if (std::abs(x - (right - 1)) <= kSizingSlack) return c;
  }
  return -1;
}

int TStringGrid::RowSizingHit(int x, int y) const {
  if (!options_.Contains(goRowSizing)) return -1;
  if (fixed_cols_ > 0 && (x < 0 || x >= FixedWidth())) return -1;
  const int height = viewport()->height();
  int bottom = 0;
  for (int r = 0; r < RowCount() && bottom < height; ++r) {
    if (r == fixed_rows_) r = top_row_;
    if (r >= RowCount()) break;
    bottom += RowHeights(r);
    if (std::abs(y - (bottom - 1)) <= kSizingSlack) return r;
  }
  return -1;
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A larger viewport lowers the scroll limits, so the position is corrected before the bars and
  // the editor are placed by it.
  ClampScroll();
  UpdateScrollBars();
  PlaceEditor();
}

void TStringGrid::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120 units, and the division rounds, so less than half a notch gives 0. Two
  // notches down give -2, which moves the top row 6 further.
  const QPoint steps = event->angleDelta() / 120;
  if (steps.y() != 0 && !(event->modifiers() & Qt::ShiftModifier)) {
    SetTopRow(top_row_ - 3 * steps.y());
  } else if (steps.x() != 0 || steps.y() != 0) {
    // Shift turns a vertical wheel into column scrolling, one column per notch.
    SetLeftCol(left_col_ - (steps.x() != 0 ? steps.x() : steps.y()));
  }
  // Accepted even at the end of the range, so the event does not go on to scroll a parent.
  event->accept();
}

}  // namespace acctsort::toolkit
