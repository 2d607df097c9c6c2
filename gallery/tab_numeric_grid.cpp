// The numeric grid's tab, and those of its two descendants: a column of each option code.
#include <string>

#include "gallery_tabs.h"
#include "numeric_grid.h"

namespace acctsort::gallery {
namespace {

using grids::TNumericGrid;

// Shared by three tabs, so the cast needs the iconic and animated grids to derive from
// TNumericGrid.
void SetUpNumericGrid(QWidget* widget) {
  auto* grid = qobject_cast<TNumericGrid*>(widget);
  const struct {
    const char* head;
    int32_t option;
  } columns[] = {{"Real", grids::coReal},         {"Integer", grids::coInteger},
                 {"Text", grids::coText},         {"Chars", grids::coChars},
                 {"Disabled", grids::coDisabled}, {"Code 0", 0}};
  // The codes twice over, so the column drag has something to scroll to.
  const int kinds = static_cast<int>(std::size(columns));
  for (int c = 1; c < grid->ColCount(); ++c) {
    // Column 0 is left out of the cycle: column 7 gives index 0 and becomes "Real 2", column 8
    // becomes "Integer 2".
    const int i = (c - 1) % kinds;
    grid->SetCells(c, 0, columns[i].head + std::string(c > kinds ? " 2" : ""));
    grid->SetColOption(c, columns[i].option);
  }
  const char* words[] = {"north", "Grid 7", "pay 12%", "east"};
  const char* letters[] = {"abc", "Keys", "XYZ", "mix"};
  for (int r = 1; r < grid->RowCount() && r <= 6; ++r) {
    // The fraction is not padded: row 1 gives "3.25", row 4 gives "12.0".
    grid->SetCells(1, r, std::to_string(r * 3) + "." + std::to_string(r * 25 % 100));
    // Starts below zero, at -149 in row 1, and turns positive in row 3 with 53.
    grid->SetCells(2, r, std::to_string(r * 101 - 250));
    grid->SetCells(3, r, words[r % 4]);
    grid->SetCells(4, r, letters[r % 4]);
    grid->SetCells(5, r, "fixed");
    // Column 8 is the second Integer column, so it gets whole numbers; the other repeated columns
    // stay empty.
    grid->SetCells(8, r, std::to_string(r * 7));
  }
  grid->EnumerateRows();
}

}  // namespace

TGalleryTab NumericGridTab() {
  return {"TNumericGrid", SetUpNumericGrid, RunInsertDeleteCommand};
}

// The menu commands reach this grid through the TNumericGrid cast in RunInsertDeleteCommand.
TGalleryTab IconicGridTab() {
  return {"TIconicGrid", SetUpNumericGrid, RunInsertDeleteCommand};
}

TGalleryTab AnimatedGridTab() {
  return {"TAnimatedGrid", SetUpNumericGrid, RunInsertDeleteCommand};
}

}  // namespace acctsort::gallery
