// The colour grid's tab: striped rows, a few cells with colours of their own.
#include <string>

#include "color_string_grid.h"
#include "gallery_tabs.h"

namespace acctsort::gallery {

TGalleryTab ColorStringGridTab() {
  auto set_up = [](QWidget* widget) {
    auto* grid = qobject_cast<grids::TColorStringGrid*>(widget);
    const char* heads[] = {"Account", "Name", "Amount", "Due"};
    const char* names[] = {"Meyer", "Olsen", "Brandt", "Kowalski", "Duval", "Rossi"};
    for (int c = 1; c < grid->ColCount() && c <= 4; ++c) grid->SetCells(c, 0, heads[c - 1]);
    for (int r = 1; r < grid->RowCount(); ++r) {
      grid->SetCells(0, r, std::to_string(r));
      grid->SetCells(1, r, std::to_string(40010 + 7 * r));
      grid->SetCells(2, r, names[r % 6]);
      grid->SetCells(3, r, std::to_string(r * 37 % 900) + "." + std::to_string(10 + r % 90));
      grid->SetCells(4, r, std::to_string(1 + r % 28) + ".01.2027");
    }
    for (int r = 3; r < grid->RowCount(); r += 5) grid->SetCellsColors(3, r, toolkit::clYellow);
    grid->SetCellsColors(2, 2, toolkit::clSkyBlue);
  };
  auto run = [](QWidget* widget, TGalleryCommand command) {
    auto* grid = qobject_cast<grids::TColorStringGrid*>(widget);
    return RunClipboardCommand(widget, command, [grid] { grid->SelectAll(); });
  };
  return {"TColorStringGrid", set_up, run};
}

}  // namespace acctsort::gallery
