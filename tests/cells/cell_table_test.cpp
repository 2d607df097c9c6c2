#include "cell_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace acctsort {
namespace {

TEST(CellTable, CellsReadBackAndEmptyRowsCostNoBlock) {
  CellTable t;
  t.SetColCount(4);
  t.SetRowCount(3);
  t.SetCell(2, 1, "abc");
  t.SetCell(0, 1, "x");
  t.SetCell(3, 1, "");
  EXPECT_EQ(t.Cell(2, 1), "abc");
  EXPECT_EQ(t.Cell(0, 1), "x");
  EXPECT_EQ(t.Cell(1, 1), "");
  EXPECT_EQ(t.Cell(3, 1), "");
  EXPECT_TRUE(t.Row(0).Empty());
  t.SetCell(0, 1, "");
  t.SetCell(2, 1, "");
  EXPECT_TRUE(t.Row(1).Empty()) << "a row of empty cells keeps no block";
}

TEST(CellTable, OutOfRangeThrows) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(2);
  for (auto [c, r] : std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
    EXPECT_THROW((void)t.Cell(c, r), std::out_of_range) << c << "," << r;
    EXPECT_THROW(t.SetCell(c, r, "a"), std::out_of_range) << c << "," << r;
  }
}

TEST(CellTable, ShrinkingColumnsDropsCellsForGood) {
  CellTable t;
  t.SetColCount(3);
  t.SetRowCount(1);
  t.SetCell(2, 0, "gone");
  t.SetCell(0, 0, "kept");
  t.SetColCount(1);
  t.SetColCount(3);
  EXPECT_EQ(t.Cell(0, 0), "kept");
  EXPECT_EQ(t.Cell(2, 0), "");
}

TEST(CellTable, SetCellFromItsOwnRow) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(1);
  t.SetCell(0, 0, "same row text");
  t.SetCell(1, 0, t.Cell(0, 0));
  EXPECT_EQ(t.Cell(1, 0), "same row text");
}

TEST(CellTable, PermuteMovesWholeRows) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(4);
  for (int r = 0; r < 4; ++r) {
    const std::string a = "a" + std::to_string(r), b = "b" + std::to_string(r);
    const std::string_view cells[] = {a, b};
    t.SetRow(r, cells);
  }
  const int32_t order[] = {2, 0, 1};
  t.PermuteRows(1, order);
  EXPECT_EQ(t.Cell(0, 0), "a0");
  EXPECT_EQ(t.Cell(1, 1), "b3");
  EXPECT_EQ(t.Cell(0, 2), "a1");
  EXPECT_EQ(t.Cell(1, 3), "b2");
}

TEST(CellTable, SetRowDropsCellsBeyondColumnCount) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(1);
  const std::string_view cells[] = {"1", "2", "3"};
  t.SetRow(0, cells);
  EXPECT_EQ(t.Row(0).Size(), 2u);
  t.SetColCount(3);
  EXPECT_EQ(t.Cell(2, 0), "");
}

}  // namespace
}  // namespace acctsort

namespace acctsort {
namespace {

TEST(CellTable, TakeRowsEmptiesEveryRowAndKeepsTheCounts) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(3);
  t.SetCell(1, 0, "x");
  t.SetCell(0, 2, "y");
  const std::vector<CellRow> taken = t.TakeRows();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].Cell(1), "x");
  EXPECT_EQ(taken[2].Cell(0), "y");
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.ColCount(), 2);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(t.Row(r).Empty()) << r;
}

}  // namespace
}  // namespace acctsort
