// TColoredGrid: the data grid with its own painting of data cells: odd and even row colours,
// the selected region, a colour per cell and disabled cells from the data source, and texts
// aligned to the right and bottom edges. Fixed cells keep the toolkit's look.
#pragma once

#include "data_grid.h"

namespace acctsort::grids {

class TColoredGrid : public TDataGrid {
  Q_OBJECT
  Q_PROPERTY(QString OddRowColor READ OddRowColorText WRITE SetOddRowColorText)
  Q_PROPERTY(QString EvenRowColor READ EvenRowColorText WRITE SetEvenRowColorText)
  Q_PROPERTY(
      QString SelectedRegionColor READ SelectedRegionColorText WRITE SetSelectedRegionColorText)
  Q_PROPERTY(QString DisabledColor READ DisabledColorText WRITE SetDisabledColorText)

 public:
  // OddRowColor clWhite, EvenRowColor clYellow, SelectedRegionColor $2A92B0, DisabledColor 0,
  // at run time and in a designer alike.
  explicit TColoredGrid(QWidget* owner = nullptr) : TDataGrid(owner) {}

  // The setters store the colour and nothing else: no check, no repaint.
  virtual TColor GetOddRowColor() const { return FOddRowColor; }
  virtual void SetOddRowColor(TColor color) { FOddRowColor = color; }
  virtual TColor GetEvenRowColor() const { return FEvenRowColor; }
  virtual void SetEvenRowColor(TColor color) { FEvenRowColor = color; }
  virtual TColor GetSelectedRegionColor() const { return FSelectedRegionColor; }
  virtual void SetSelectedRegionColor(TColor color) { FSelectedRegionColor = color; }
  virtual TColor GetDisabledColor() const { return FDisabledColor; }
  virtual void SetDisabledColor(TColor color) { FDisabledColor = color; }

  // An assigned OnDrawCell does all the painting; else see the class comment.
  void DrawCell(int acol, int arow, const TRect& arect, TGridDrawState astate) override;

 protected:
  // OddRowColor for an odd row index, EvenRowColor for an even one (fixed rows counted).
  TColor GetColorByDefault(int arow) const;

  // The values after creation are the fields' initial values, not calls of the virtual
  // setters: in C++ a constructor would not reach a descendant's override anyway.
  TColor FOddRowColor = clWhite;
  TColor FEvenRowColor = clYellow;
  TColor FSelectedRegionColor = 0x2A92B0;
  TColor FDisabledColor = clBlack;

 private:
  QString OddRowColorText() const;
  void SetOddRowColorText(const QString& text);
  QString EvenRowColorText() const;
  void SetEvenRowColorText(const QString& text);
  QString SelectedRegionColorText() const;
  void SetSelectedRegionColorText(const QString& text);
  QString DisabledColorText() const;
  void SetDisabledColorText(const QString& text);
};

}  // namespace acctsort::grids
