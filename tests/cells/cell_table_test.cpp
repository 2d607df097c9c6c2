/*
 * Builds small tables of text cells, changes them and reads them back, with the column given
 * before the row in each cell access. Column and row counts are set first, because a cell outside
 * them is refused with an exception. The later tests fill a table with Lettered, so each text
 * names the place it started from, then flatten a row or column with RowText or Column and compare
 * one string.
 */
#include "cell_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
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
  // This clears the last text in row 1: (0, 1) has just been emptied and (3, 1) never held
  // anything.
  t.SetCell(2, 1, "");
  EXPECT_TRUE(t.Row(1).Empty()) << "a row of empty cells keeps no block";
}

TEST(CellTable, OutOfRangeThrows) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(2);
  // In a 2 x 2 table, 2 is the first index past the end, so each axis is tried just below and just
  // above its range.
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
  // Growing back to three columns would bring "gone" into view again if the shrink had only hidden
  // it.
  t.SetColCount(3);
  EXPECT_EQ(t.Cell(0, 0), "kept");
  EXPECT_EQ(t.Cell(2, 0), "");
}

TEST(CellTable, SetCellFromItsOwnRow) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(1);
  t.SetCell(0, 0, "same row text");
  // The new text is read from the very row being changed, so SetCell must cope with an argument
  // that may refer to storage it is about to replace.
  t.SetCell(1, 0, t.Cell(0, 0));
  EXPECT_EQ(t.Cell(1, 0), "same row text");
}

TEST(CellTable, PermuteMovesWholeRows) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(4);
  for (int r = 0; r < 4; ++r) {
    const std::string a = "a" + std::to_string(r), b = "b" + std::to_string(r);
    // The views point into strings that die with this pass of the loop, so the checks below also
    // need the row to hold its own copy.
    const std::string_view cells[] = {a, b};
    t.SetRow(r, cells);
  }
  // Entry i is the old offset of the row that lands at 1 + i. So row 1 receives old row 1 + 2 = 3,
  // row 2 old row 1 and row 3 old row 2, while row 0 lies outside the range.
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
  // A third cell still stored in the row would show up once the table is wide enough.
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

// One letter per cell: row r column c holds "<r><c>" when filled, so a moved cell tells
// where it came from.
CellTable Lettered(int cols, int rows) {
  CellTable t;
  t.SetColCount(cols);
  t.SetRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) t.SetCell(c, r, std::to_string(r) + std::to_string(c));
  return t;
}

// A space follows every cell, so an empty one shows as an extra space instead of vanishing.
std::string Column(const CellTable& t, int col) {
  std::string out;
  for (int r = 0; r < t.RowCount(); ++r) out += std::string(t.Cell(col, r)) + " ";
  return out;
}

std::string RowText(const CellTable& t, int row) {
  std::string out;
  for (int c = 0; c < t.ColCount(); ++c) out += std::string(t.Cell(c, row)) + " ";
  return out;
}

TEST(CellTable, MoveRowsCarriesWholeRowsEitherWay) {
  struct Case {
    // The target is the block's first index after the move. Moving rows 1 and 2 to 3 leaves 0 3 4
    // 5, and putting them in at index 3 gives 0 3 4 1 2 5.
    int from, count, to;
    std::string col1;
  };
  const Case cases[] = {
      {3, 2, 1, "01 31 41 11 21 51 "},  // back
      {1, 2, 3, "01 31 41 11 21 51 "},  // on
      {4, 2, 0, "41 51 01 11 21 31 "},  // the last rows to the top
      {2, 0, 5, "01 11 21 31 41 51 "},  // nothing
      {2, 3, 2, "01 11 21 31 41 51 "},
  };
  for (const Case& c : cases) {
    CellTable t = Lettered(2, 6);
    t.MoveRows(c.from, c.count, c.to);
    EXPECT_EQ(Column(t, 1), c.col1) << c.from << " " << c.count << " " << c.to;
  }
  CellTable t = Lettered(2, 6);
  // With six rows, both from + count and to + count may reach 6 at most: {5, 2, 0} and {0, 2, 5}
  // each come to 7.
  for (auto [from, count, to] : std::vector<std::tuple<int, int, int>>{
           {-1, 1, 0}, {0, -1, 0}, {5, 2, 0}, {0, 2, 5}, {0, 1, -1}}) {
    EXPECT_THROW(t.MoveRows(from, count, to), std::out_of_range) << from << count << to;
  }
  // A refused move must leave the rows as they were.
  EXPECT_EQ(Column(t, 1), "01 11 21 31 41 51 ");
}

TEST(CellTable, MoveColumnsRebuildsEveryRowAndSkipsShortOnes) {
  CellTable t = Lettered(5, 3);
  t.SetRow(1, CellRow());  // an empty row stays without a block
  // Row 2 now ends before the last column, yet its empty cell has to travel with the block, hence
  // the double space expected below.
  t.SetCell(4, 2, "");
  t.MoveColumns(3, 2, 1);
  EXPECT_EQ(RowText(t, 0), "00 03 04 01 02 ");
  EXPECT_TRUE(t.Row(1).Empty());
  EXPECT_EQ(RowText(t, 2), "20 23  21 22 ");
  t.MoveColumns(1, 1, 4);
  EXPECT_EQ(RowText(t, 0), "00 04 01 02 03 ");
  EXPECT_THROW(t.MoveColumns(4, 2, 0), std::out_of_range);
}

}  // namespace
}  // namespace acctsort
