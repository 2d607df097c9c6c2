/*
 * Opens a gap of rows inside a table by moving up the empty rows at its end, then refills their
 * leading cells from the rows they pushed down.
 */
#include "opened_rows.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace acctsort::grids {

void OpenRows(CellTable& table, int old_rows, int start, int count, int copied) {
  table.MoveRows(old_rows, count, start);
  if (copied <= 0) return;
  // With old_rows 10, start 8 and count 5, only rows 8 and 9 were pushed down: kept is 2, and the
  // other three new rows stay empty.
  const int kept = std::min(count, old_rows - start);
  std::vector<std::string_view> cells(static_cast<size_t>(copied));
  for (int k = 0; k < kept; ++k) {
    const CellRow& source = table.Row(start + count + k);
    for (int c = 0; c < copied; ++c)
      cells[static_cast<size_t>(c)] = source.Cell(static_cast<uint32_t>(c));
    table.SetRow(start + k, std::span<const std::string_view>(cells));
  }
}

}  // namespace acctsort::grids
