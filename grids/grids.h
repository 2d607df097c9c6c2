// The grid module in one header: every grid class, the data source interface with its
// defaults base and the in-memory sample source, and the module's start-up registration.
// Link the CMake target acctsort::grids.
#pragma once

#include "char_set.h"
#include "clipboard_grid.h"
#include "color_string_grid.h"
#include "colored_grid.h"
#include "data_grid.h"
#include "gef_grid.h"
#include "grid_classes.h"
#include "grid_data_source.h"
#include "ida_grid.h"
#include "memory_data_source.h"
#include "numeric_grid.h"
