// TIDAGrid's mouse: a click on a data cell selects it without editing, a double click edits
// it, a press on the headers selects whole columns or rows (or everything from the corner).
#include "ida_grid.h"

namespace acctsort::grids {
namespace {

// The Options sets the clicks switch to; each replaces the whole set.
const TGridOptions kEditSet{goFixedVertLine,    goFixedHorzLine,     goVertLine,
                            goHorzLine,         goDrawFocusSelected, goRowSizing,
                            goColSizing,        goEditing,           goTabs,
                            goAlwaysShowEditor, goThumbTracking};
const TGridOptions kCellSet{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                            goRowSizing,     goColSizing,     goTabs,     goThumbTracking};
const TGridOptions kHeaderSet{goFixedVertLine, goFixedHorzLine,     goVertLine,  goHorzLine,
                              goRangeSelect,   goDrawFocusSelected, goRowSizing, goColSizing,
                              goTabs,          goThumbTracking};

}  // namespace

void TIDAGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  const TGridCoord p = MouseCoord(x, y);
  const bool inside = p.X >= 0 && p.Y >= 0;
  const bool data = inside && p.X >= FixedCols() && p.Y >= FixedRows();
  if (shift == TShiftState{ssLeft, ssDouble}) {
    // One move to the clicked cell; editing only once the cursor is there.
    if (data) {
      ClearSelection();
      if (MoveTo(p.X, p.Y) && Col() == p.X && Row() == p.Y) SetOptions(kEditSet);
    }
  } else if (shift == TShiftState{ssLeft}) {
    if (data) {
      ClearSelection();
      SetOptions(kCellSet);
    } else if (inside) {
      // A real header cell only: a point outside every cell selects nothing.
      SetOptions(kHeaderSet);
      HeaderDrag.Press(*this, x, y);
    }
  }
  TGEFGrid::MouseDown(button, shift, x, y);
}

void TIDAGrid::MouseMove(TShiftState shift, int x, int y) {
  HeaderDrag.Move(*this, x, y);
  TGEFGrid::MouseMove(shift, x, y);
}

void TIDAGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  HeaderDrag.Release();
  TGEFGrid::MouseUp(button, shift, x, y);
}

}  // namespace acctsort::grids
