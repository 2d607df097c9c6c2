// Rows opened in a grid's cell store by moving whole rows, so inserting near the top of a
// large grid touches one pointer per row rather than every cell.
#pragma once

#include "cell_table.h"

namespace acctsort::grids {

// The table has just grown from old_rows by count empty rows at its end: they move to start,
// and each takes the first `copied` cells of the row pushed down from its place (a grid that
// does not clear its new rows keeps the texts that were there).
void OpenRows(CellTable& table, int old_rows, int start, int count, int copied);

}  // namespace acctsort::grids
