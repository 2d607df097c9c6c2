// Start-up of the grid module: registers its grid classes by name, so a stored form can name
// them. Call once before loading a form.
#pragma once

namespace acctsort::grids {

void RegisterGridClasses();

}  // namespace acctsort::grids
