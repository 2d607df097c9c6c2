/*
 * Paints a string grid whose data cells take their background from a handler, a sparse colour
 * matrix or the row's parity, in that order, with the selection colour overriding them. The matrix
 * is made on first need outside the designing state and follows each count change through
 * ChangeCounts. Changing a parity colour also discards the cell colours set on rows of that
 * parity. Drawing borrows the canvas brush and puts its colour back at the end.
 */
#include "color_string_grid.h"

#include <algorithm>
#include <optional>

#include "stored_color.h"

namespace acctsort::grids {

TColorStringGrid::TColorStringGrid(QWidget* owner) : TClipboardGrid(owner) {
  if (ComponentState().Contains(csDesigning)) {
    SetOddRowColor(clWhite);
    SetEvenRowColor(clYellow);
    SetSelectedRegionColor(0x2A92B0);
  }
}

TColorStringGrid::~TColorStringGrid() {
  FinalizeColorMatrix();
}

void TColorStringGrid::SetOddRowColor(TColor color) {
  FOddRowColor = color;
  // Cells coloured individually on odd rows lose that colour here, while those on even rows keep
  // theirs.
  if (FColorMatrix.Exists()) FColorMatrix.ResetParity(true);
}

void TColorStringGrid::SetEvenRowColor(TColor color) {
  FEvenRowColor = color;
  if (FColorMatrix.Exists()) FColorMatrix.ResetParity(false);
}

void TColorStringGrid::SetSelectedRegionColor(TColor color) {
  FSelectedRegionColor = color;
  Refresh();
}

TColor TColorStringGrid::GetCellColor(int col_num, int row_num) {
  if (OnGetCellColor) {
    // The handler starts from the stored or parity colour and may leave it as it is. Get accepts a
    // missing matrix or an outside index, so this path does not throw by itself.
    TColor color = FColorMatrix.Get(col_num, row_num, FOddRowColor, FEvenRowColor);
    OnGetCellColor(this, col_num, row_num, color);
    return color;
  }
  if (FColorMatrix.Exists()) return GetCellsColors(col_num, row_num);
  return ParityColor(row_num);
}

TColor TColorStringGrid::GetCellsColors(int acol, int arow) {
  if (acol < 0 || acol >= GetColCount()) throw EColorStringGrid("Invalid column number...");
  if (arow < 0 || arow >= GetRowCount()) throw EColorStringGrid("Invalid row number...");
  // Even a read can create the matrix, which is cheap because a new one holds a size and no
  // entries.
  if (!FColorMatrix.Exists() && !ComponentState().Contains(csDesigning)) InitColorMatrix();
  return FColorMatrix.Get(acol, arow, FOddRowColor, FEvenRowColor);
}

void TColorStringGrid::SetCellsColors(int acol, int arow, TColor acolor) {
  if (acol < 0 || acol >= GetColCount()) throw EColorStringGrid("Invalid column number...");
  if (arow < 0 || arow >= GetRowCount()) throw EColorStringGrid("Invalid row number...");
  if (!FColorMatrix.Exists() && !ComponentState().Contains(csDesigning)) InitColorMatrix();
  FColorMatrix.Set(acol, arow, acolor);
}

void TColorStringGrid::InitColorMatrix() {
  FColorMatrix.Create(GetRowCount(), GetColCount());
}

void TColorStringGrid::FinalizeColorMatrix() {
  FColorMatrix.Release();
}

void TColorStringGrid::ChangeCounts(int col_count, int row_count) {
  if (!ComponentState().Contains(csDesigning)) {
    if (!FColorMatrix.Exists()) InitColorMatrix();
    // Counts arrive columns first but the matrix takes rows first. Resizing before the base step
    // means a cell read during that step already finds the new bounds.
    FColorMatrix.Resize(std::max(0, row_count), std::max(0, col_count));
  }
  TClipboardGrid::ChangeCounts(col_count, row_count);
}

void TColorStringGrid::DrawCell(int acol, int arow, const TRect& arect, TGridDrawState astate) {
  TCanvas* canvas = Canvas();
  const TColor saved_brush = canvas->Brush().Color();
  // The toolkit paints first; fixed cells keep that result, and data cells are painted over below.
  TStringGrid::DrawCell(acol, arow, arect, astate);
  if (!astate.Contains(gdFixed)) {
    canvas->Brush().SetColor(astate.Contains(gdSelected) || astate.Contains(gdFocused)
                                 ? FSelectedRegionColor
                                 : GetCellColor(acol, arow));
    TRect rect = arect;
    const int w = GridLineWidth();
    if (Options().Contains(goHorzLine)) {
      rect.Left += w;
      rect.Bottom -= w;
    }
    if (Options().Contains(goVertLine)) {
      rect.Top += w;
      rect.Right -= w;
    }
    canvas->FillRect(rect);
    const std::string text = Cells(acol, arow);
    // Right-aligned with a two-pixel gap: with rect.Right at 100 and a text 30 wide, x is 68.
    const int x = rect.Right - canvas->TextWidth(text) - 2;
    const int y = rect.Bottom - canvas->TextHeight(text) - 2;
    canvas->TextRect(rect, x, y, text);
    // The handler runs after the text is drawn, so it can add to the finished cell, and it gets
    // the inset rectangle rather than the full one.
    if (OnDrawCell) OnDrawCell(this, acol, arow, rect, astate);
  }
  canvas->Brush().SetColor(saved_brush);
}

void TColorStringGrid::SelectAll() {
  // Bounds are inclusive: 5 columns with 1 fixed select columns 1 to 4.
  SetSelection({FixedCols(), FixedRows(), GetColCount() - 1, GetRowCount() - 1});
}

void TColorStringGrid::ClearSelection() {
  SetSelection({Col(), Row(), Col(), Row()});
}

void TColorStringGrid::ResetAll() {
  FColorMatrix.ResetAll();
  Invalidate();
}

QString TColorStringGrid::OddRowColorText() const {
  return StoredColorText(FOddRowColor);
}
void TColorStringGrid::SetOddRowColorText(const QString& text) {
  // Text that yields no colour keeps the current one; a parsed colour goes through the public
  // setter so that the matrix reset happens too.
  if (const auto color = ParseStoredColor(this, text)) SetOddRowColor(*color);
}
QString TColorStringGrid::EvenRowColorText() const {
  return StoredColorText(FEvenRowColor);
}
void TColorStringGrid::SetEvenRowColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetEvenRowColor(*color);
}
QString TColorStringGrid::SelectedRegionColorText() const {
  return StoredColorText(FSelectedRegionColor);
}
void TColorStringGrid::SetSelectedRegionColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetSelectedRegionColor(*color);
}

}  // namespace acctsort::grids
