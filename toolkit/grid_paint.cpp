// Painting: only the cells that intersect the exposed area, then their grid lines.
#include <QAccessible>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "application.h"
#include "string_grid.h"

namespace acctsort::toolkit {
namespace {

struct Span {
  int index;
  int start;
  int size;
};

}  // namespace

void TStringGrid::PrepareCanvas(int, int, TGridDrawState state) {
  TColor brush = color_, font = clWindowText;
  if (state.Contains(gdFixed)) {
    brush = fixed_color_;
    font = clBtnText;
  } else if (state.Contains(gdSelected)) {
    // A light selection with dark text: descendants that repaint the background with a colour
    // of their own keep readable text.
    brush = clGradientActiveCaption;
  } else if (state.Contains(gdRowHighlight)) {
    brush = clGradientInactiveCaption;
  }
  canvas_.Brush().SetColor(brush);
  canvas_.Font().SetColor(font);
  canvas_.Font().SetStyle({});
  canvas_.SetTextStyle(TTextStyle{});
}

void TStringGrid::DefaultDrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  canvas_.FillRect(rect);
  const int w = grid_line_width_;
  const TRect inside{rect.Left + w, rect.Top + w, rect.Right - w, rect.Bottom - w};
  const std::string text(CellView(col, row));
  canvas_.TextRect(inside, inside.Left + 2, inside.Top + 2, text);
  if (state.Contains(gdFocused) && canvas_.Painter() != nullptr) {
    QPainter* p = canvas_.Painter();
    p->save();
    p->setPen(QPen(ToQColor(canvas_.Font().Color()), 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(
        QRect(QPoint(inside.Left, inside.Top), QPoint(inside.Right - 1, inside.Bottom - 1)));
    p->restore();
  }
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  PrepareCanvas(col, row, state);
  DefaultDrawCell(col, row, rect, state);
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

void TStringGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), ToQColor(color_));
  if (component_state_.Contains(csDestroying)) return;
  const int width = viewport()->width(), height = viewport()->height();

  std::vector<Span> cols, rows;
  int x = 0;
  for (int c = 0; c < ColCount() && x < width; ++c) {
    if (c == fixed_cols_ && c < left_col_) c = left_col_;
    if (c >= ColCount()) break;
    cols.push_back({c, x, ColWidths(c)});
    x += ColWidths(c);
  }
  int y = 0;
  for (int r = 0; r < RowCount() && y < height; ++r) {
    if (r == fixed_rows_ && r < top_row_) r = top_row_;
    if (r >= RowCount()) break;
    rows.push_back({r, y, RowHeights(r)});
    y += RowHeights(r);
  }

  const QRect exposed = event->rect();
  const TGridRect sel = Selection();
  const bool focused = hasFocus() || (editor_shown_ && editor_ != nullptr && editor_->hasFocus());
  const int w = grid_line_width_;
  auto exposes = [&](const Span& c, const Span& r) {
    return c.size > 0 && r.size > 0 &&
           exposed.intersects(QRect(c.start - w, r.start - w, c.size + w, r.size + w));
  };

  canvas_.BeginPaint(&painter);
  const TColor saved_brush = canvas_.Brush().Color();
  // A cell whose painting throws is left as it is and the other cells are still painted; the
  // first error of the pass is reported after painting (see ReportPaintError).
  bool failed = false;
  std::string first_error;
  for (const Span& r : rows) {
    for (const Span& c : cols) {
      if (!exposes(c, r)) continue;
      TGridDrawState state;
      const bool fixed = c.index < fixed_cols_ || r.index < fixed_rows_;
      if (fixed) {
        state.Include(gdFixed);
      } else {
        const bool current = c.index == col_ && r.index == row_;
        if (current && focused) state.Include(gdFocused);
        if (sel.Contains(c.index, r.index) &&
            !(current && focused && !options_.Contains(goDrawFocusSelected))) {
          state.Include(gdSelected);
        }
        if (options_.Contains(goRowHighlight) && r.index == row_) state.Include(gdRowHighlight);
      }
      try {
        DrawCell(c.index, r.index,
                 {c.start - w, r.start - w, c.start + c.size - 1, r.start + r.size - 1}, state);
      } catch (const std::exception& error) {
        if (!failed) first_error = error.what();
        failed = true;
      }
    }
  }
  canvas_.Flush();  // the lines go through the painter itself
  ReportPaintError(failed, first_error, exposed.contains(viewport()->rect()));
  canvas_.Brush().SetColor(saved_brush);

  // The lines go over the cells, so a cell's fill never hides its neighbour's line.
  if (w > 0) {
    for (const Span& r : rows) {
      for (const Span& c : cols) {
        if (!exposes(c, r)) continue;
        const bool fixed = c.index < fixed_cols_ || r.index < fixed_rows_;
        const TColor line = fixed ? clBtnShadow : clSilver;
        const int right = c.start + c.size - 1, bottom = r.start + r.size - 1;
        if (options_.Contains(fixed ? goFixedVertLine : goVertLine)) {
          painter.fillRect(QRect(right - w + 1, r.start, w, r.size), ToQColor(line));
        }
        if (options_.Contains(fixed ? goFixedHorzLine : goHorzLine)) {
          painter.fillRect(QRect(c.start, bottom - w + 1, c.size, w), ToQColor(line));
        }
      }
    }
  }
  canvas_.EndPaint();
}

void TStringGrid::changeEvent(QEvent* event) {
  if (event->type() != QEvent::EnabledChange) {
    QAbstractScrollArea::changeEvent(event);
    return;
  }
  update(QRegion(rect()).subtracted(QRegion(viewport()->geometry())));
#if QT_CONFIG(accessibility)
  QAccessible::State state;
  state.disabled = true;
  QAccessibleStateChangeEvent change(this, state);
  QAccessible::updateAccessibility(&change);
#endif
}

bool TStringGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) return true;
  return QAbstractScrollArea::viewportEvent(event);
}

// One box per failing pass at most, and none while a box is waiting or open (its own event
// loop repaints the grid). Once reported, a failure that repeats pass after pass is not shown
// again until a pass over the whole viewport paints without an error.
void TStringGrid::ReportPaintError(bool failed, const std::string& message, bool whole_viewport) {
  if (!failed) {
    if (paint_error_ == PaintErrorReport::kReported && whole_viewport) {
      paint_error_ = PaintErrorReport::kArmed;
    }
    return;
  }
  if (paint_error_ != PaintErrorReport::kArmed) return;
  paint_error_ = PaintErrorReport::kWaiting;
  QTimer::singleShot(0, this, [self = QPointer<TStringGrid>(this), message] {
    Application()->ShowException(Exception(message));
    if (self) self->paint_error_ = PaintErrorReport::kReported;
  });
}

}  // namespace acctsort::toolkit
