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
  odd_row_color_ = color;
  if (matrix_.Exists()) matrix_.ResetParity(true);
}

void TColorStringGrid::SetEvenRowColor(TColor color) {
  even_row_color_ = color;
  if (matrix_.Exists()) matrix_.ResetParity(false);
}

void TColorStringGrid::SetSelectedRegionColor(TColor color) {
  selected_region_color_ = color;
  Refresh();
}

TColor TColorStringGrid::GetCellColor(int col_num, int row_num) {
  if (OnGetCellColor) {
    TColor color = matrix_.Get(col_num, row_num, odd_row_color_, even_row_color_);
    OnGetCellColor(this, col_num, row_num, color);
    return color;
  }
  if (matrix_.Exists()) return GetCellsColors(col_num, row_num);
  return ParityColor(row_num);
}

TColor TColorStringGrid::GetCellsColors(int acol, int arow) {
  if (acol < 0 || acol >= GetColCount()) throw EColorStringGrid("Invalid column number...");
  if (arow < 0 || arow >= GetRowCount()) throw EColorStringGrid("Invalid row number...");
  if (!matrix_.Exists() && !ComponentState().Contains(csDesigning)) InitColorMatrix();
  return matrix_.Get(acol, arow, odd_row_color_, even_row_color_);
}

void TColorStringGrid::SetCellsColors(int acol, int arow, TColor acolor) {
  if (acol < 0 || acol >= GetColCount()) throw EColorStringGrid("Invalid column number...");
  if (arow < 0 || arow >= GetRowCount()) throw EColorStringGrid("Invalid row number...");
  if (!matrix_.Exists() && !ComponentState().Contains(csDesigning)) InitColorMatrix();
  matrix_.Set(acol, arow, acolor);
}

void TColorStringGrid::InitColorMatrix() {
  matrix_.Create(GetRowCount(), GetColCount());
}

void TColorStringGrid::FinalizeColorMatrix() {
  matrix_.Release();
}

void TColorStringGrid::ChangeCounts(int col_count, int row_count) {
  if (!ComponentState().Contains(csDesigning)) {
    if (!matrix_.Exists()) InitColorMatrix();
    matrix_.Resize(std::max(0, row_count), std::max(0, col_count));
  }
  TClipboardGrid::ChangeCounts(col_count, row_count);
}

void TColorStringGrid::DrawCell(int acol, int arow, const TRect& arect, TGridDrawState astate) {
  TCanvas* canvas = Canvas();
  const TColor saved_brush = canvas->Brush().Color();
  TStringGrid::DrawCell(acol, arow, arect, astate);
  if (!astate.Contains(gdFixed)) {
    canvas->Brush().SetColor(astate.Contains(gdSelected) || astate.Contains(gdFocused)
                                 ? selected_region_color_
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
    const int x = rect.Right - canvas->TextWidth(text) - 2;
    const int y = rect.Bottom - canvas->TextHeight(text) - 2;
    canvas->TextRect(rect, x, y, text);
    if (OnDrawCell) OnDrawCell(this, acol, arow, rect, astate);
  }
  canvas->Brush().SetColor(saved_brush);
}

void TColorStringGrid::SelectAll() {
  SetSelection({FixedCols(), FixedRows(), GetColCount() - 1, GetRowCount() - 1});
}

void TColorStringGrid::ClearSelection() {
  SetSelection({Col(), Row(), Col(), Row()});
}

void TColorStringGrid::ResetAll() {
  matrix_.ResetAll();
  Invalidate();
}

QString TColorStringGrid::OddRowColorText() const {
  return StoredColorText(odd_row_color_);
}
void TColorStringGrid::SetOddRowColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetOddRowColor(*color);
}
QString TColorStringGrid::EvenRowColorText() const {
  return StoredColorText(even_row_color_);
}
void TColorStringGrid::SetEvenRowColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetEvenRowColor(*color);
}
QString TColorStringGrid::SelectedRegionColorText() const {
  return StoredColorText(selected_region_color_);
}
void TColorStringGrid::SetSelectedRegionColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetSelectedRegionColor(*color);
}

}  // namespace acctsort::grids
