#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "canvas.h"

namespace acctsort::toolkit {
namespace {

// Draws on a white 60 x 20 picture through a canvas; `draw` gets the canvas mid-paint.
template <class Draw>
QImage Paint(Draw draw) {
  QWidget owner;
  QImage image(60, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TCanvas canvas(&owner);
  canvas.BeginPaint(&painter);
  canvas.Font().SetColor(clBlack);
  draw(canvas);
  canvas.EndPaint();
  painter.end();
  return image;
}

bool HasDarkPixel(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return true;
  return false;
}

// A text is drawn when the next drawing comes; the order of the drawings stays as called.
TEST(CanvasTest, TextsAndFillsKeepTheirOrder) {
  const TRect cell{0, 0, 59, 19};
  const QImage alone = Paint([&](TCanvas& c) { c.TextRect(cell, 2, 2, "MMMM"); });
  EXPECT_TRUE(HasDarkPixel(alone, QRect(0, 0, 60, 20)));

  // A fill over part of the text hides only that part; one over its whole clip hides it all.
  const QImage part = Paint([&](TCanvas& c) {
    c.TextRect(cell, 2, 2, "MMMM");
    c.Brush().SetColor(clWhite);
    c.FillRect({0, 0, 9, 19});
  });
  EXPECT_FALSE(HasDarkPixel(part, QRect(0, 0, 10, 20)));
  EXPECT_TRUE(HasDarkPixel(part, QRect(10, 0, 50, 20)));
  const QImage covered = Paint([&](TCanvas& c) {
    c.TextRect(cell, 2, 2, "MMMM");
    c.Brush().SetColor(clWhite);
    c.FillRect(cell);
  });
  EXPECT_FALSE(HasDarkPixel(covered, QRect(0, 0, 60, 20)));

  // A fill before the text lies under it; a text after a cover fill shows.
  const QImage under = Paint([&](TCanvas& c) {
    c.TextRect(cell, 2, 2, "MMMM");
    c.Brush().SetColor(clWhite);
    c.FillRect(cell);
    c.TextRect(cell, 2, 2, "MMMM");
  });
  EXPECT_EQ(under, alone);

  // Drawing through the painter itself comes after the text.
  const QImage direct = Paint([&](TCanvas& c) {
    c.TextRect(cell, 2, 2, "MMMM");
    c.Painter()->fillRect(QRect(0, 0, 60, 20), Qt::white);
  });
  EXPECT_FALSE(HasDarkPixel(direct, QRect(0, 0, 60, 20)));
}

}  // namespace
}  // namespace acctsort::toolkit
