// What a mouse drag in the string grid is doing; private to the grid's sources.
#pragma once

#include "string_grid.h"

namespace acctsort::toolkit {

struct TStringGrid::DragState {
  enum Kind { kNone, kSelecting, kColSizing, kRowSizing } kind = kNone;
  int index = -1;      // the column or row being sized
  int start_pos = 0;   // mouse x or y at the press
  int start_size = 0;  // its width or height at the press
  TGridCoord pressed{-1, -1};
};

}  // namespace acctsort::toolkit
