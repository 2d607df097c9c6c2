/*
 * Lists the grid classes under their names and hands each entry to the toolkit's registry.
 */
#include "grid_classes.h"

#include "color_string_grid.h"
#include "colored_grid.h"
#include "gef_grid.h"
#include "ida_grid.h"
#include "numeric_grid.h"

namespace acctsort::grids {

// The order is the module's: TGEFGrid, TIDAGrid, TColoredGrid, TDataGrid, TNumericGrid,
// TColorStringGrid, TIconicGrid, TAnimatedGrid.
std::vector<TClassEntry> GridClassEntries() {
  return {
      ClassEntry<TGEFGrid>("TGEFGrid"),         ClassEntry<TIDAGrid>("TIDAGrid"),
      ClassEntry<TColoredGrid>("TColoredGrid"), ClassEntry<TDataGrid>("TDataGrid"),
      ClassEntry<TNumericGrid>("TNumericGrid"), ClassEntry<TColorStringGrid>("TColorStringGrid"),
      ClassEntry<TIconicGrid>("TIconicGrid"),   ClassEntry<TAnimatedGrid>("TAnimatedGrid"),
  };
}

void RegisterGridClasses() {
  // The list is built anew on each call and lives until the loop ends, so its entries can be moved
  // out.
  for (TClassEntry& entry : GridClassEntries()) RegisterClass(std::move(entry));
}

}  // namespace acctsort::grids
