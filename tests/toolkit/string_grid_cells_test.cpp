/*
 * Exercises the grid's cell store, sizes, CSV output and text properties through its public calls,
 * without showing a widget. Each test builds its own grid, so no state passes from one to the
 * next. Indexes are column first, then row, and start at 0 with the fixed cells counted in.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "toolkit.h"

namespace acctsort::toolkit {
namespace {

// Binary mode keeps the CR LF pairs as written, so the comparison sees the real line ends. A file
// that cannot be opened reads as an empty string and shows up as a mismatch.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StringGridCellsTest, StartsAsFiveByFiveWithOneFixedRowAndColumn) {
  TStringGrid grid;
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
  // The selection is left, top, right, bottom in cell indexes with both ends included, so one cell
  // repeats its own coordinates.
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 1, 1}));
  EXPECT_EQ(grid.Table().ColCount(), 5);
}

TEST(StringGridCellsTest, CellsReadAndWriteIncludingFixedOnesAndIgnoreOutside) {
  TStringGrid grid;
  grid.SetCells(0, 0, "corner");
  grid.SetCells(4, 4, "last");
  // Five columns make 4 the last valid index, so 5 is the first one outside. Such a write is
  // dropped and the read below gives an empty string.
  grid.SetCells(5, 0, "outside");
  grid.SetCells(-1, 2, "outside");
  EXPECT_EQ(grid.Cells(0, 0), "corner");
  EXPECT_EQ(grid.Cells(4, 4), "last");
  EXPECT_EQ(grid.Cells(5, 0), "");
  EXPECT_EQ(grid.Table().Cell(4, 4), "last");
}

TEST(StringGridCellsTest, RowTextIsEveryCellFollowedByCrLf) {
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetCells(0, 2, "a");
  grid.SetCells(2, 2, "c");
  EXPECT_EQ(grid.Rows(2).Text(), "a\r\n\r\nc\r\n");
  // The line end follows the last cell too, so three empty cells still give three CR LF pairs.
  EXPECT_EQ(grid.Rows(1).Text(), "\r\n\r\n\r\n");
  EXPECT_EQ(grid.Rows(2).Count(), 3);
  EXPECT_EQ(grid.Rows(2)[2], "c");
}

TEST(StringGridCellsTest, SettingRowTextSplitsLinesIntoCells) {
  struct Case {
    const char* text;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"x\r\ny\r\nz\r\n", {"x", "y", "z"}},
      {"x\ny", {"x", "y", ""}},
      {"\r\n\r\nz\r\n", {"", "", "z"}},
      {"1\r\n2\r\n3\r\n4\r\n", {"1", "2", "3"}},  // more lines than columns
      {"", {"", "", ""}},
  };
  for (const Case& c : cases) {
    TStringGrid grid;
    grid.SetColCount(3);
    // Old text in every cell shows that cells without a line of their own are emptied: "x\ny" must
    // leave the third one blank.
    for (int col = 0; col < 3; ++col) grid.SetCells(col, 1, "old");
    grid.Rows(1).SetText(c.text);
    for (int col = 0; col < 3; ++col) {
      EXPECT_EQ(grid.Cells(col, 1), c.cells[static_cast<size_t>(col)]) << c.text << " col " << col;
    }
  }
}

TEST(StringGridCellsTest, RowsRoundTripThroughText) {
  TStringGrid grid;
  grid.SetCells(1, 1, "b1");
  grid.SetCells(3, 1, "d1");
  grid.SetCells(0, 3, "a3");
  // Row 1 is copied to a string before it is overwritten, or the swap would lose it. Empty cells
  // travel as empty lines, which is why b1 is gone from row 1 afterwards.
  const std::string row1 = grid.Rows(1).Text();
  grid.Rows(1).SetText(grid.Rows(3).Text());
  grid.Rows(3).SetText(row1);
  EXPECT_EQ(grid.Cells(0, 1), "a3");
  EXPECT_EQ(grid.Cells(1, 1), "");
  EXPECT_EQ(grid.Cells(1, 3), "b1");
  EXPECT_EQ(grid.Cells(3, 3), "d1");
}

TEST(StringGridCellsTest, CountChangesKeepCellsAndClampCursorAndFixed) {
  TStringGrid grid;
  grid.SetCells(2, 2, "kept");
  grid.SetCells(4, 4, "dropped");
  grid.MoveTo(4, 4);
  // The cursor stood at 4, 4; with three columns and rows left it is pulled back to the last
  // index, 2.
  grid.SetColCount(3);
  grid.SetRowCount(3);
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_EQ(grid.Row(), 2);
  grid.SetColCount(5);
  grid.SetRowCount(5);
  EXPECT_EQ(grid.Cells(2, 2), "kept");
  // Shrinking discards the cut-off cells, so growing back to five brings an empty cell, not the
  // old text.
  EXPECT_EQ(grid.Cells(4, 4), "");
  // The fixed count is held to the column count: 9 becomes 5 here, and falls to 2 when only two
  // columns are left.
  grid.SetFixedCols(9);
  EXPECT_EQ(grid.FixedCols(), 5);
  grid.SetColCount(2);
  EXPECT_EQ(grid.FixedCols(), 2);
}

TEST(StringGridCellsTest, ClearDropsEveryRowAndColumn) {
  TStringGrid grid;
  grid.SetCells(1, 1, "x");
  grid.Clear();
  EXPECT_EQ(grid.ColCount(), 0);
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.FixedCols(), 0);
  EXPECT_EQ(grid.Cells(1, 1), "");
  // Growing again after Clear must not bring back old texts or widths.
  grid.SetColCount(5);
  grid.SetRowCount(5);
  EXPECT_EQ(grid.Cells(1, 1), "");
  EXPECT_EQ(grid.ColWidths(4), grid.DefaultColWidth());
}

TEST(StringGridCellsTest, SizesOfColumnsAndRows) {
  TStringGrid grid;
  grid.SetRowCount(2000000);
  grid.SetColWidths(2, 100);
  grid.SetRowHeights(1999999, 40);
  EXPECT_EQ(grid.ColWidths(2), 100);
  EXPECT_EQ(grid.ColWidths(3), 64);
  EXPECT_EQ(grid.RowHeights(1999999), 40);
  EXPECT_EQ(grid.RowHeights(5), 24);
  // A new default replaces widths set for single columns as well, so column 2 goes from 100 to 50.
  grid.SetDefaultColWidth(50);
  EXPECT_EQ(grid.ColWidths(2), 50);
  grid.SetRowCount(10);
  // The row no longer exists after the cut to ten rows; its height of 40 is forgotten and the
  // default of 24 is returned.
  EXPECT_EQ(grid.RowHeights(1999999), 24);
}

TEST(StringGridCellsTest, SaveToCsvWritesTheTableAndCanLeaveOutTitlesAndHiddenColumns) {
  QTemporaryDir dir;
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      grid.SetCells(c, r, std::string(1, char('a' + c)) + std::to_string(r));
  }
  const std::string path = dir.filePath("grid.csv").toStdString();
  grid.SaveToCSVFile(path, ';', true, false);
  EXPECT_EQ(ReadFile(path), "a0;b0;c0\r\na1;b1;c1\r\na2;b2;c2\r\n");
  // Width 0 is what hides a column. With the last two arguments swapped to false and true, the
  // title row a0;b0;c0 and the whole b column drop out.
  grid.SetColWidths(1, 0);
  grid.SaveToCSVFile(path, ';', false, true);
  EXPECT_EQ(ReadFile(path), "a1;c1\r\na2;c2\r\n");
  EXPECT_THROW(grid.SaveToCSVFile(dir.filePath("no/such/dir.csv").toStdString(), ';'),
               std::runtime_error);
}

}  // namespace
}  // namespace acctsort::toolkit

namespace acctsort::toolkit {
namespace {

TEST(StringGridPropertiesTest, StoredTextsAreParsedAndBadOnesKeepTheValue) {
  TStringGrid grid;
  EXPECT_TRUE(grid.setProperty("Options", "goVertLine|goEditing"));
  EXPECT_EQ(grid.Options(), (TGridOptions{goVertLine, goEditing}));
  EXPECT_EQ(grid.property("Options").toString(), "goVertLine,goEditing");
  // One unknown name rejects the whole list; goVertLine alone is not taken over, so goEditing
  // stays set.
  grid.setProperty("Options", "goVertLine,goBogus");
  EXPECT_EQ(grid.Options(), (TGridOptions{goVertLine, goEditing}));
  grid.setProperty("TabAdvance", "aaLeft");
  grid.setProperty("TabAdvance", "sideways");
  EXPECT_EQ(grid.TabAdvance(), aaLeft);
}

}  // namespace
}  // namespace acctsort::toolkit
