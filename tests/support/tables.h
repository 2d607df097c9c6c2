// Tables in tests: a literal as rows of cells, and comparisons that report the shape first,
// then the first cell that differs, so a failure says where rather than dumping both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cell_table.h"

namespace acctsort::testing {

// Rows of cells, as the readers give a sheet: row 0 is the first row, cell 0 the first column.
using Grid = std::vector<std::vector<std::string>>;

// A cell table of these rows, from row 0 and column 0; as wide as its widest row.
inline CellTable TableOf(const Grid& rows) {
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  CellTable t;
  t.SetColCount(static_cast<int32_t>(columns));
  t.SetRowCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      t.SetCell(static_cast<int32_t>(c), static_cast<int32_t>(r), rows[r][c]);
  return t;
}

// The texts of column `col`, from row `from` to the last.
inline std::vector<std::string> ColumnOf(const CellTable& t, int32_t col, int32_t from = 0) {
  std::vector<std::string> texts;
  for (int32_t r = from; r < t.RowCount(); ++r) texts.emplace_back(t.Cell(col, r));
  return texts;
}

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

// The same for rows of cells, whose rows may differ in length.
inline ::testing::AssertionResult TablesEqual(const Grid& got, const Grid& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " rows, want " << want.size();
  for (size_t r = 0; r < got.size(); ++r) {
    if (got[r].size() != want[r].size()) {
      return ::testing::AssertionFailure()
             << "row " << r << " has " << got[r].size() << " cells, want " << want[r].size();
    }
  }
  for (size_t r = 0; r < got.size(); ++r) {
    for (size_t c = 0; c < got[r].size(); ++c) {
      if (got[r][c] != want[r][c]) {
        return ::testing::AssertionFailure()
               << "first difference at row " << r << ", cell " << c << ": \"" << got[r][c]
               << "\", want \"" << want[r][c] << "\"";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace acctsort::testing
