// Compares two cell tables for a test: the shape first, then the first cell that differs,
// so a failure says where rather than dumping both tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cell_table.h"

namespace acctsort::testing {

inline ::testing::AssertionResult TablesEqual(const CellTable& got, const CellTable& want) {
  if (got.ColCount() != want.ColCount() || got.RowCount() != want.RowCount()) {
    return ::testing::AssertionFailure()
           << "shape " << got.ColCount() << " x " << got.RowCount() << " columns x rows, want "
           << want.ColCount() << " x " << want.RowCount();
  }
  for (int32_t r = 0; r < got.RowCount(); ++r) {
    for (int32_t c = 0; c < got.ColCount(); ++c) {
      if (got.Cell(c, r) != want.Cell(c, r)) {
        return ::testing::AssertionFailure()
               << "first difference at column " << c << ", row " << r << ": \""
               << std::string(got.Cell(c, r)) << "\", want \"" << std::string(want.Cell(c, r))
               << "\"";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace acctsort::testing
