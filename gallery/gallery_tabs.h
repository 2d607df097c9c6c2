// What the gallery knows about each grid class: how to fill its tab's grid with sample
// content, and which menu commands the class offers.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace acctsort::toolkit {
class TStringGrid;
}
namespace acctsort::grids {
class TGEFGrid;
}

namespace acctsort::gallery {

enum class TGalleryCommand { Copy, Paste, InsertRow, DeleteRow, SelectAll };

struct TGalleryTab {
  // The registered class name, as the form names it.
  std::string class_name;
  // Fills the grid after the form is loaded (what a form cannot store: cells, colours).
  std::function<void(QWidget* grid)> set_up;
  // Runs a menu command on the grid; false when the class offers no such command.
  std::function<bool(QWidget* grid, TGalleryCommand command)> run;
};

// One entry per registered grid class.
const std::vector<TGalleryTab>& GalleryTabs();
const TGalleryTab* FindGalleryTab(const std::string& class_name);
// The class name without its namespace ("TNumericGrid").
std::string GridClassName(const QWidget* grid);

// Copy, paste and select all as every clipboard grid offers them (select all through
// `select_all` when given); false for the other commands.
bool RunClipboardCommand(QWidget* grid, TGalleryCommand command,
                         const std::function<void()>& select_all = {});
// The Edit menu on an insert/delete grid or a numeric grid (and their descendants): a row
// goes in at the current one, the selected rows go out; copy, paste and select all as above.
bool RunInsertDeleteCommand(QWidget* grid, TGalleryCommand command);

// Delete row: the rows of the selection (a drag along the row headers selects several), else
// the current one.
template <class Grid>
void DeleteSelectedRows(Grid* grid) {
  const auto sel = grid->Selection();
  if (sel.Top >= grid->FixedRows() && sel.Bottom >= sel.Top) {
    grid->DeleteRows(sel.Top, sel.Bottom - sel.Top + 1);
  } else {
    grid->DeleteRows(grid->Row(), 1);
  }
}

// The tabs' own parts, one file each (tab_*.cpp).
TGalleryTab GefGridTab();
TGalleryTab IdaGridTab();
TGalleryTab NumericGridTab();
TGalleryTab ColorStringGridTab();
TGalleryTab IconicGridTab();
TGalleryTab AnimatedGridTab();
TGalleryTab DataGridTab();
TGalleryTab ColoredGridTab();

// The sample account table of the colour grid's and the editing grids' tabs.
void FillAccountTable(toolkit::TStringGrid* grid);
// The editing grids' tabs share the line that follows their events; leaving an Amount cell
// that holds no number is refused.
QLabel* AddEventLine(QWidget* grid);
void WatchEdits(grids::TGEFGrid* grid, QLabel* line);

}  // namespace acctsort::gallery
