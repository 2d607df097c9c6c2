// TColorStringGrid: row-parity background colours, a colour per cell, right- and
// bottom-aligned cell texts.
#pragma once

#include <functional>

#include "clipboard_grid.h"
#include "color_matrix.h"

namespace acctsort::grids {

class EColorStringGrid : public Exception {
 public:
  using Exception::Exception;
};

using TGetCellColorEvent =
    std::function<void(TObject* sender, int col_num, int row_num, TColor& cell_color)>;

class TColorStringGrid : public TClipboardGrid {
  Q_OBJECT
  Q_PROPERTY(QString OddRowColor READ OddRowColorText WRITE SetOddRowColorText)
  Q_PROPERTY(QString EvenRowColor READ EvenRowColorText WRITE SetEvenRowColorText)
  Q_PROPERTY(
      QString SelectedRegionColor READ SelectedRegionColorText WRITE SetSelectedRegionColorText)
  Q_PROPERTY(bool ColNumFixed READ ColNumFixed WRITE SetColNumFixed)
  Q_PROPERTY(bool RowNumFixed READ RowNumFixed WRITE SetRowNumFixed)

 public:
  // In the designing state the colours start as clWhite, clYellow and $2A92B0; otherwise
  // all three are 0 (black) until set.
  explicit TColorStringGrid(QWidget* owner = nullptr);
  ~TColorStringGrid() override;

  TColor OddRowColor() const { return FOddRowColor; }
  void SetOddRowColor(TColor color);
  TColor EvenRowColor() const { return FEvenRowColor; }
  void SetEvenRowColor(TColor color);
  TColor SelectedRegionColor() const { return FSelectedRegionColor; }
  void SetSelectedRegionColor(TColor color);
  bool ColNumFixed() const { return FColNumFixed; }
  void SetColNumFixed(bool on) { FColNumFixed = on; }
  bool RowNumFixed() const { return FRowNumFixed; }
  void SetRowNumFixed(bool on) { FRowNumFixed = on; }

  TGetCellColorEvent OnGetCellColor;

  // The background of a non-selected cell: OnGetCellColor, else the matrix, else parity.
  TColor GetCellColor(int col_num, int row_num);
  // One matrix entry; throws EColorStringGrid for an index outside the grid (column first).
  // Without a matrix one is made first; in the designing state there is none: reading gives
  // the parity colour and writing is ignored.
  TColor GetCellsColors(int acol, int arow);
  void SetCellsColors(int acol, int arow, TColor acolor);
  void InitColorMatrix();
  void FinalizeColorMatrix();
  bool HasColorMatrix() const { return FColorMatrix.Exists(); }
  const ColorMatrix& Matrix() const { return FColorMatrix; }

  void DrawCell(int acol, int arow, const TRect& arect, TGridDrawState astate) override;

  // Every data cell selected / the current cell alone selected.
  void SelectAll();
  void ClearSelection();
  // Drops the colours set per cell: every entry takes its row's parity colour again.
  void ResetAll();

 protected:
  // Every count change of the grid, the owner's and the toolkit's own (Clear, row append):
  // the matrix is resized first, outside the designing state, and made when there is none.
  void ChangeCounts(int col_count, int row_count) override;

  TColor ParityColor(int row) const { return row % 2 != 0 ? FOddRowColor : FEvenRowColor; }

  ColorMatrix FColorMatrix;
  TColor FOddRowColor = clBlack;
  TColor FEvenRowColor = clBlack;
  TColor FSelectedRegionColor = clBlack;
  bool FColNumFixed = false;
  bool FRowNumFixed = false;

 private:
  QString OddRowColorText() const;
  void SetOddRowColorText(const QString& text);
  QString EvenRowColorText() const;
  void SetEvenRowColorText(const QString& text);
  QString SelectedRegionColorText() const;
  void SetSelectedRegionColorText(const QString& text);
};

}  // namespace acctsort::grids
