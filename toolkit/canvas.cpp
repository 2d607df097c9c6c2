/*
 * Paints boxes, text and lines through a QPainter that is set only while painting. Clipped text is
 * not painted at once but kept in held_, and the next drawing flushes it first, so that the order
 * on screen stays that of the calls. FillRect may throw the held text away instead, when the fill
 * would hide it. Measuring uses a cached font and its metrics, which also work without a painter.
 */
#include "canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace acctsort::toolkit {
namespace {

// Right and Bottom are the last pixels inside, which is how QRect reads two corner points: Left 10
// and Right 19 give a width of 10.
QRect ToQRect(const TRect& r) {
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
}

}  // namespace

TCanvas::TCanvas(const QWidget* owner) : owner_(owner) {}

const QFont& TCanvas::CurrentFont() const {
  const QFont& base = owner_ ? owner_->font() : base_font_;
  // base_font_ is the owner's font as last seen, so a change is caught by comparing. Without an
  // owner it is compared with itself, and only the style can cause a rebuild.
  if (!font_cache_ || cached_style_ != font_.Style() || !(base_font_ == base)) {
    base_font_ = base;
    cached_style_ = font_.Style();
    QFont font = base;
    font.setBold(cached_style_.Contains(fsBold));
    font.setItalic(cached_style_.Contains(fsItalic));
    font.setUnderline(cached_style_.Contains(fsUnderline));
    font.setStrikeOut(cached_style_.Contains(fsStrikeOut));
    font_cache_ = font;
    metrics_cache_.emplace(font);
  }
  return *font_cache_;
}

const QFontMetrics& TCanvas::Metrics() const {
  // Called for its effect: it fills or renews metrics_cache_, which would otherwise be empty or
  // belong to an older font.
  CurrentFont();
  return *metrics_cache_;
}

void TCanvas::FillRect(const TRect& rect) {
  if (painter_ == nullptr || rect.Right < rect.Left || rect.Bottom < rect.Top) return;
  const QRect area = ToQRect(rect);
  const QColor color = ToQColor(brush_.Color());
  // An opaque fill over the whole clip of the held text hides every pixel it would draw.
  if (held_ && color.alpha() == 255 && area.contains(held_->clip) && painter_->opacity() == 1.0 &&
      painter_->compositionMode() == QPainter::CompositionMode_SourceOver &&
      painter_->worldTransform().type() <= QTransform::TxTranslate) {
    // Lowered opacity, another composition mode or a scaled or rotated painter could leave some of
    // the text visible, so in those cases it is drawn below.
    held_.reset();
  }
  Flush();
  painter_->fillRect(area, color);
}

void TCanvas::Flush() {
  if (!held_) return;
  const HeldText text = std::move(*held_);
  // Emptied before the painter is checked, so text held when there is none is dropped, not kept
  // for a later painter.
  held_.reset();
  if (painter_ == nullptr) return;
  painter_->save();
  // Intersecting keeps a clip already set on the painter in force; the restore below brings it
  // back unchanged.
  painter_->setClipRect(text.clip, Qt::IntersectClip);
  if (text.box.isValid()) painter_->fillRect(text.box, text.back);
  painter_->setFont(text.font);
  painter_->setPen(text.pen);
  painter_->drawText(text.at, text.text);
  painter_->restore();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
  if (painter_ == nullptr || text.empty()) return;
  const QString qtext = QString::fromStdString(text);
  const QFont& font = CurrentFont();
  const QFontMetrics& metrics = Metrics();
  // Measuring lays the text out once more; a left-aligned, transparent text needs no width.
  const bool needs_width = text_style_.Alignment != taLeftJustify || text_style_.Opaque;
  const int width = needs_width ? metrics.horizontalAdvance(qtext) : 0;
  const int height = metrics.height();
  switch (text_style_.Alignment) {
    case taRightJustify:
      // With Right 99 and a width of 30, x is 70 and the text's last pixel column is 99.
      x = rect.Right + 1 - width;
      break;
    case taCenter:
      x = rect.Left + (rect.Width() - width) / 2;
      break;
    case taLeftJustify:
      break;
  }
  switch (text_style_.Layout) {
    case tlCenter:
      y = rect.Top + (rect.Height() - height) / 2;
      break;
    case tlBottom:
      y = rect.Bottom + 1 - height;
      break;
    case tlTop:
      break;
  }
  // Must come before held_ is assigned below, or the earlier text would be overwritten and never
  // drawn.
  Flush();
  // drawText takes the baseline, while y is the top of the text, hence the ascent.
  const QPoint at(x, y + metrics.ascent());
  const QRect box = text_style_.Opaque ? QRect(x, y, width, height) : QRect();
  if (text_style_.Clipping) {
    // Font and colours are copied in, so settings changed before the flush do not alter this text.
    held_ = HeldText{
        qtext, at, ToQRect(rect), box, ToQColor(brush_.Color()), ToQColor(font_.Color()), font};
    return;
  }
  painter_->save();
  if (box.isValid()) painter_->fillRect(box, ToQColor(brush_.Color()));
  painter_->setFont(font);
  painter_->setPen(ToQColor(font_.Color()));
  painter_->drawText(at, qtext);
  painter_->restore();
}

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color, int width) {
  if (painter_ == nullptr || width <= 0) return;
  Flush();
  // As filled rectangles: exact pixels whatever the pen's cap style.
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  const QColor qcolor = ToQColor(color);
  // Both ends count: x from 5 to 9 fills 9 - 5 + 1 = 5 pixels. A greater width grows downwards
  // here and to the right below, not to both sides.
  if (top == bottom) {
    painter_->fillRect(QRect(left, top, right - left + 1, width), qcolor);
  } else {
    painter_->fillRect(QRect(left, top, width, bottom - top + 1), qcolor);
  }
}

int TCanvas::TextWidth(const std::string& text) const {
  return Metrics().horizontalAdvance(QString::fromStdString(text));
}

// The height is that of one line in the current font, the same for an empty text.
int TCanvas::TextHeight(const std::string& text) const {
  (void)text;
  return Metrics().height();
}

}  // namespace acctsort::toolkit
