// The colour grid's tab: striped rows, a few cells with colours of their own.
#include "color_string_grid.h"
#include "gallery_tabs.h"

namespace acctsort::gallery {

TGalleryTab ColorStringGridTab() {
  auto set_up = [](QWidget* widget) {
    auto* grid = qobject_cast<grids::TColorStringGrid*>(widget);
    FillAccountTable(grid);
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
