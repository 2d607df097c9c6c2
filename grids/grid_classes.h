// Start-up of the grid module: registers its grid classes by name, so a stored form can name
// them. Call once before loading a form.
#pragma once

#include <vector>

#include "toolkit.h"

namespace acctsort::grids {

// The module's grid classes in the order of their registration; TClipboardGrid is not one.
std::vector<toolkit::TClassEntry> GridClassEntries();
// Registers GridClassEntries() with the toolkit's class registry, in that order.
void RegisterGridClasses();

}  // namespace acctsort::grids
