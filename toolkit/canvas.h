// A drawing surface with a current brush, font and text style, as the grid's painting uses it.
//
// Outside painting the canvas still answers TextWidth/TextHeight and keeps its settings;
// FillRect and TextRect then do nothing.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <optional>
#include <string>

#include "types.h"

class QPainter;
class QWidget;

namespace acctsort::toolkit {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

struct TTextStyle {
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool Clipping = true;
  bool SingleLine = true;
  bool Opaque = false;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TBrush {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

 private:
  TColor color_ = clWhite;
};

class TFont {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) { style_ = style; }

 private:
  TColor color_ = clWindowText;
  TFontStyles style_;
};

class TCanvas {
 public:
  // `owner` supplies the base font (family and size).
  explicit TCanvas(const QWidget* owner);

  TBrush& Brush() { return brush_; }
  const TBrush& Brush() const { return brush_; }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TTextStyle TextStyle() const { return text_style_; }
  void SetTextStyle(const TTextStyle& style) { text_style_ = style; }

  // Fills the inclusive rectangle with the brush colour.
  void FillRect(const TRect& rect);
  // Draws `text` starting at (x, y), clipped to `rect` when the text style clips. A right or
  // centred alignment, or a centred or bottom layout, places the text inside `rect` instead.
  void TextRect(const TRect& rect, int x, int y, const std::string& text);
  // Draws a line of `width` pixels from (x1, y1) to (x2, y2) inclusive in `color`.
  void Line(int x1, int y1, int x2, int y2, TColor color, int width = 1);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  // The painter the grid paints through; null outside painting. A clipped text is drawn when
  // the next drawing comes, and not at all when that is a fill over its whole rectangle (a
  // descendant's cell painted over the default one); Painter() and EndPaint draw it first.
  void BeginPaint(QPainter* painter) {
    held_.reset();
    painter_ = painter;
  }
  void EndPaint() {
    Flush();
    painter_ = nullptr;
  }
  QPainter* Painter() {
    Flush();
    return painter_;
  }
  // Draws the text held back, if any.
  void Flush();

 private:
  struct HeldText {
    QString text;
    QPoint at;  // the baseline's start
    QRect clip;
    QRect box;  // the opaque background, when the style asks for one
    QColor back, pen;
    QFont font;
  };
  // The owner's font with the current style, kept while neither changes: painting asks for it
  // several times a cell.
  const QFont& CurrentFont() const;
  const QFontMetrics& Metrics() const;

  const QWidget* owner_;
  QPainter* painter_ = nullptr;
  TBrush brush_;
  TFont font_;
  TTextStyle text_style_;
  mutable QFont base_font_;
  mutable TFontStyles cached_style_;
  mutable std::optional<QFont> font_cache_;
  mutable std::optional<QFontMetrics> metrics_cache_;
  std::optional<HeldText> held_;
};

}  // namespace acctsort::toolkit
