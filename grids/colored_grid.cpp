/*
 * Draws data cells over the toolkit's own painting, choosing one background per cell: the
 * selection colour first, then the source's cell colour, then the disabled colour, then row
 * parity. The source is asked afresh on each draw, so no colours are cached here. The text
 * properties convert through the stored colour helpers and then use the virtual accessors.
 */
#include "colored_grid.h"

#include <string>

#include "stored_color.h"

namespace acctsort::grids {

TColor TColoredGrid::GetColorByDefault(int arow) const {
  return arow % 2 != 0 ? GetOddRowColor() : GetEvenRowColor();
}

void TColoredGrid::DrawCell(int acol, int arow, const TRect& arect, TGridDrawState astate) {
  if (OnDrawCell) {
    // The handler also takes over fixed cells, and the brush is neither saved nor restored around
    // it.
    OnDrawCell(this, acol, arow, arect, astate);
    return;
  }
  TCanvas* canvas = Canvas();
  const TColor save_color = canvas->Brush().Color();
  TDataGrid::DrawCell(acol, arow, arect, astate);
  if (!astate.Contains(gdFixed)) {
    TColor color = 0;
    if (astate.Contains(gdSelected) || astate.Contains(gdFocused)) {
      color = GetSelectedRegionColor();
    } else if (const auto source = GetMyGridDataSource()) {
      // A true answer means the source filled in the colour, so a cell with its own colour shows
      // it even when disabled.
      if (!source->GetCellColor(acol, arow, color)) {
        color = source->IsCellDisabled(acol, arow) ? GetDisabledColor() : GetColorByDefault(arow);
      }
    } else {
      color = GetColorByDefault(arow);
    }
    canvas->Brush().SetColor(color);
    // One pixel stays free on each side: a cell spanning 0 to 50 is filled from 1 to 49, and a
    // text 20 wide starts at 27.
    const TRect rect{arect.Left + 1, arect.Top + 1, arect.Right - 1, arect.Bottom - 1};
    canvas->FillRect(rect);
    const std::string text = Cells(acol, arow);
    const int x = rect.Right - canvas->TextWidth(text) - 2;
    const int y = rect.Bottom - canvas->TextHeight(text) - 2;
    canvas->TextRect(rect, x, y, text);
  }
  canvas->Brush().SetColor(save_color);
}

QString TColoredGrid::OddRowColorText() const {
  return StoredColorText(GetOddRowColor());
}
void TColoredGrid::SetOddRowColorText(const QString& text) {
  // Unparsable text leaves the colour unchanged.
  if (const auto color = ParseStoredColor(this, text)) SetOddRowColor(*color);
}
QString TColoredGrid::EvenRowColorText() const {
  return StoredColorText(GetEvenRowColor());
}
void TColoredGrid::SetEvenRowColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetEvenRowColor(*color);
}
QString TColoredGrid::SelectedRegionColorText() const {
  return StoredColorText(GetSelectedRegionColor());
}
void TColoredGrid::SetSelectedRegionColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetSelectedRegionColor(*color);
}
QString TColoredGrid::DisabledColorText() const {
  return StoredColorText(GetDisabledColor());
}
void TColoredGrid::SetDisabledColorText(const QString& text) {
  if (const auto color = ParseStoredColor(this, text)) SetDisabledColor(*color);
}

}  // namespace acctsort::grids
