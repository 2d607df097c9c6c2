// Selecting whole columns or rows with the mouse on the header cells: a press on a column
// (row) header selects that column's (row's) data cells, dragging along the headers extends
// the selection from there, scrolling one column (row) per step at the edge of the view, and
// a press on a top-left corner cell selects every data cell. A grid that offers it keeps one
// of these and calls it from its mouse hooks.
#pragma once

#include "string_grid.h"
#include "types.h"

namespace acctsort::toolkit {

class THeaderDragSelection {
 public:
  enum TPress { hpNone, hpColumnHeader, hpRowHeader, hpCorner };

  // What a press at viewport point (x, y) would be on. Only a real header cell counts: a
  // point outside every cell, on a data cell or on a sizing border is hpNone.
  static TPress HitTest(const TStringGrid& grid, int x, int y);
  // For a press on a header: starts the drag on a column or row header (selecting it), or
  // selects every data cell on a corner. Returns what was pressed; hpNone changes nothing.
  TPress Press(TStringGrid& grid, int x, int y);
  // A mouse move during the drag: once the point is over another cell, the selection spans
  // the start column (row) to the one under the point, and the view scrolls by at most one
  // column (row) when that is the partly shown one after the last wholly visible, or the
  // first visible one. Nothing when no drag is under way.
  void Move(TStringGrid& grid, int x, int y);
  // Any button release ends the drag.
  void Release() { SelFlag = false; }

  // A drag is under way, begun on StartCoord; SavedCoord is the cell of the last handled move.
  bool SelFlag = false;
  TGridCoord StartCoord{0, 0};
  TGridCoord SavedCoord{0, 0};
};

}  // namespace acctsort::toolkit
