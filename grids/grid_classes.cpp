#include "grid_classes.h"

#include "color_string_grid.h"

namespace acctsort::grids {

void RegisterGridClasses() {
  RegisterClasses({ClassEntry<TColorStringGrid>("TColorStringGrid")});
}

}  // namespace acctsort::grids
