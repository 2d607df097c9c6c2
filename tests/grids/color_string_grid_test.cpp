/*
 * Checks a grid that keeps one background colour per cell in a matrix beside its texts. Setting a
 * row or column count makes and resizes that matrix, new cells take the colour of their row's
 * parity, and single cells can then be given colours of their own. Painting picks the selection
 * colour first, then asks the colour event, then falls back to the stored colour. Many tests
 * therefore come in two halves: they read the matrix, then show the grid, grab its image and probe
 * pixels. Rows count from 0, so the first row is an even one.
 */
#include <gtest/gtest.h>
#include <QImage>

#include "color_string_grid.h"
#include "grid_test_support.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::PixelAt;

// Records DrawCell calls and the rectangles OnDrawCell sees.
class RecordingGrid : public TColorStringGrid {
 public:
  using TColorStringGrid::TColorStringGrid;
  void DrawCell(int acol, int arow, const TRect& arect, TGridDrawState astate) override {
    // Just a count is kept. A test sets it to zero and later sees whether any cell was painted in
    // between.
    ++draw_calls;
    TColorStringGrid::DrawCell(acol, arow, arect, astate);
  }
  int draw_calls = 0;
};

// Set up as the main window's stored form sets its grid.
void SetUpLikeTheMainWindow(TColorStringGrid& grid) {
  // The counts come before the colours: setting a count makes the matrix, and the two row colours
  // then rewrite its rows.
  grid.SetColCount(5);
  grid.SetRowCount(5);
  // Without fixed cells the stripes begin at cell (0,0). Tests that need a header set a fixed row
  // afterwards.
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  grid.SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                   goColSizing, goAutoAddRows, goSmoothScroll, goRowHighlight});
  grid.SetOddRowColor(clWhite);
  grid.SetEvenRowColor(clMoneyGreen);
  grid.SetSelectedRegionColor(clMoneyGreen);
}

// The colours of column `col` of rows 0..rows-1, read from the matrix.
std::vector<TColor> ColumnColors(TColorStringGrid& grid, int col, int rows) {
  // GetCellsColors raises for a row the matrix does not have, so the caller must not ask for more
  // rows than the grid holds.
  std::vector<TColor> colors;
  for (int r = 0; r < rows; ++r) colors.push_back(grid.GetCellsColors(col, r));
  return colors;
}

constexpr TColor W = clWhite, G = clMoneyGreen, Y = clYellow;

TEST(ColorStringGridTest, StartsBlackWithoutAMatrixOutsideTheDesigner) {
  TColorStringGrid grid;
  EXPECT_EQ(grid.OddRowColor(), clBlack);
  EXPECT_EQ(grid.EvenRowColor(), clBlack);
  EXPECT_EQ(grid.SelectedRegionColor(), clBlack);
  EXPECT_FALSE(grid.HasColorMatrix());
  // With no matrix to read, the cell's colour comes from its row's parity and both row colours are
  // still black.
  EXPECT_EQ(grid.GetCellColor(1, 1), clBlack);
  // Setting the count the grid already has is enough to make the matrix, at the full 5 by 5.
  grid.SetColCount(5);
  ASSERT_TRUE(grid.HasColorMatrix());
  EXPECT_EQ(grid.Matrix().Rows(), 5);
  EXPECT_EQ(grid.Matrix().Cols(), 5);
  grid.SetOddRowColor(W);
  grid.SetEvenRowColor(G);
  EXPECT_EQ(ColumnColors(grid, 2, 5), (std::vector<TColor>{G, W, G, W, G}));
}

TEST(ColorStringGridTest, InTheDesignerColoursStartSetAndNoMatrixIsMade) {
  // The scope has to be opened before the grid is built, because the starting colours are chosen
  // during construction.
  TDesigningScope designing;
  TColorStringGrid grid;
  EXPECT_TRUE(grid.ComponentState().Contains(csDesigning));
  EXPECT_EQ(grid.OddRowColor(), clWhite);
  EXPECT_EQ(grid.EvenRowColor(), clYellow);
  EXPECT_EQ(grid.SelectedRegionColor(), 0x2A92B0u);
  grid.SetRowCount(8);
  grid.SetColCount(3);
  EXPECT_FALSE(grid.HasColorMatrix());
  // The colour is worked out from the row alone here: row 7 is odd and white, row 6 is even and
  // yellow.
  EXPECT_EQ(grid.GetCellColor(0, 7), clWhite);
  EXPECT_EQ(grid.GetCellColor(0, 6), clYellow);
}

TEST(ColorStringGridTest, RowsAndColumnsGrowWithParityColoursAndShrink) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  grid.SetOddRowColor(W);
  grid.SetEvenRowColor(Y);
  grid.SetRowCount(8);
  EXPECT_EQ(grid.Matrix().Rows(), 8);
  // Rows 5 to 7 are new and continue the stripes, so parity goes by the row's index in the grid
  // and not by its place among the added rows.
  EXPECT_EQ(ColumnColors(grid, 4, 8), (std::vector<TColor>{Y, W, Y, W, Y, W, Y, W}));
  grid.SetRowCount(3);
  EXPECT_EQ(grid.Matrix().Rows(), 3);
  EXPECT_THROW(grid.GetCellsColors(0, 3), EColorStringGrid);

  // Column 4 is dropped and later added again. The red must go with it, or an old colour would
  // turn up in a new column.
  grid.SetCellsColors(4, 1, clRed);
  grid.SetColCount(4);
  EXPECT_EQ(grid.Matrix().Cols(), 4);
  grid.SetColCount(6);
  EXPECT_EQ(grid.GetCellsColors(4, 1), W);  // not the colour it had before
  EXPECT_EQ(grid.GetCellsColors(5, 2), Y);
}

TEST(ColorStringGridTest, BadIndicesRaiseAndTheColumnIsCheckedFirst) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  struct Case {
    int col, row;
    const char* message;
  };
  // The pair (-1,-1) is wrong in both parts and must name the column, which fixes the order of the
  // checks. Index 5 is the first one past the end of 5 columns or rows.
  const Case cases[] = {{5, 0, "Invalid column number..."},
                        {-1, -1, "Invalid column number..."},
                        {0, 5, "Invalid row number..."},
                        {4, -1, "Invalid row number..."}};
  for (const Case& c : cases) {
    try {
      grid.SetCellsColors(c.col, c.row, clRed);
      ADD_FAILURE() << "no exception for " << c.col << "," << c.row;
    } catch (const EColorStringGrid& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    try {
      grid.GetCellsColors(c.col, c.row);
      ADD_FAILURE() << "no exception for " << c.col << "," << c.row;
    } catch (const EColorStringGrid& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A refused call must leave nothing behind: the matrix holds no cell colour of its own after all
  // the attempts.
  EXPECT_EQ(grid.Matrix().OwnColorCount(), 0u);
}

TEST(ColorStringGridTest, AParityChangeRewritesOnlyItsOwnRows) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  grid.SetCellsColors(2, 1, clRed);
  grid.SetCellsColors(2, 2, clBlue);
  // Row 2 is even and loses its blue to the new row colour, while the red in odd row 1 stays until
  // the odd colour changes. A row colour overwrites single cell colours instead of lying beneath
  // them.
  grid.SetEvenRowColor(Y);
  EXPECT_EQ(grid.GetCellsColors(2, 1), clRed);
  EXPECT_EQ(grid.GetCellsColors(2, 2), Y);
  grid.SetOddRowColor(clSilver);
  EXPECT_EQ(grid.GetCellsColors(2, 1), clSilver);
}

TEST(ColorStringGridTest, ColoursStayInPlaceWhenRowTextsMove) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  grid.SetCellsColors(0, 1, clRed);
  grid.SetCells(0, 1, "moved");
  // Moves the text of row 1 to row 3 by hand. Colours belong to positions, so the red stays at row
  // 1 and row 3 keeps its white.
  grid.Rows(3).SetText(grid.Rows(1).Text());
  grid.Rows(1).SetText("");
  EXPECT_EQ(grid.Cells(0, 3), "moved");
  EXPECT_EQ(grid.GetCellsColors(0, 1), clRed);
  EXPECT_EQ(grid.GetCellsColors(0, 3), W);
}

TEST(ColorStringGridTest, TheCellColourEventDecidesNonSelectedCells) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  std::vector<std::pair<int, int>> asked;
  grid.OnGetCellColor = [&](TObject* sender, int col, int row, TColor& color) {
    EXPECT_EQ(sender, &grid);
    asked.push_back({col, row});
    color = clYellow;
  };
  // Cell (3,3) is white in the matrix, so yellow shows that the event has the last word for a cell
  // outside the selection.
  EXPECT_EQ(grid.GetCellColor(3, 3), clYellow);
  grid.SetFixedRows(1);
  acctsort::testing::ShowForTest(&grid, 400, 200);
  const QImage image = grid.viewport()->grab().toImage();
  for (const auto& [col, row] : asked) EXPECT_GE(row, 1) << "fixed row asked";
  const TRect cur = grid.CellRect(grid.Col(), grid.Row());
  // The event would have made this cell yellow too. Green proves that the selection is decided
  // before the event's answer counts.
  EXPECT_EQ(PixelAt(image, cur.Left + 3, cur.Top + 3), clMoneyGreen);  // selected
  const TRect other = grid.CellRect(3, 3);
  // Three pixels in from the corner is past the grid lines and clear of the text, which is drawn
  // at the lower right.
  EXPECT_EQ(PixelAt(image, other.Left + 3, other.Top + 3), clYellow);
}

TEST(ColorStringGridTest, MainWindowStripesAndSelection) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  acctsort::testing::ShowForTest(&grid, 648, 576);
  const QImage image = grid.viewport()->grab().toImage();
  const TColor expected[] = {G, W, G, W, G};
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 5; ++col) {
      const TRect r = grid.CellRect(col, row);
      const bool current = col == grid.Col() && row == grid.Row();  // selected: clMoneyGreen
      EXPECT_EQ(PixelAt(image, r.Left + 3, r.Top + 3), current ? G : expected[row])
          << col << "," << row;
    }
  }
  // Row 1 is white when unselected, so green at (2,1) can come from the selection alone. An even
  // row would look the same either way.
  grid.SetSelection({1, 1, 2, 1});
  const QImage selected = grid.viewport()->grab().toImage();
  const TRect r = grid.CellRect(2, 1);
  EXPECT_EQ(PixelAt(selected, r.Left + 3, r.Top + 3), clMoneyGreen);
}

TEST(ColorStringGridTest, BlackUntilColoursAreSetThenRecoloured) {
  TColorStringGrid grid;
  grid.SetColCount(5);
  acctsort::testing::ShowForTest(&grid, 400, 200);
  const TRect r = grid.CellRect(2, 2);
  EXPECT_EQ(PixelAt(grid.viewport()->grab().toImage(), r.Left + 3, r.Top + 3), clBlack);
  grid.SetOddRowColor(W);
  grid.SetEvenRowColor(G);
  // A fresh grab paints the grid again, so the new colours show without a repaint request. Cell
  // (2,2) lies in an even row and outside the selection.
  EXPECT_EQ(PixelAt(grid.viewport()->grab().toImage(), r.Left + 3, r.Top + 3), G);
}

TEST(ColorStringGridTest, OnlyTheSelectedRegionColourRepaintsAtOnce) {
  RecordingGrid grid;
  SetUpLikeTheMainWindow(grid);
  acctsort::testing::ShowForTest(&grid, 400, 200);
  // Showing the grid has already painted it. No events are processed after this, so the count
  // catches just what a setter paints before it returns.
  grid.draw_calls = 0;
  grid.SetOddRowColor(clYellow);
  EXPECT_EQ(grid.draw_calls, 0);
  grid.SetSelectedRegionColor(clRed);
  EXPECT_GT(grid.draw_calls, 0);
}

TEST(ColorStringGridTest, DrawCellFillsTheShrunkRectangleAndCallsTheEventTwice) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  grid.SetFixedRows(1);
  grid.SetCells(2, 2, "88");
  grid.SetCells(2, 0, "head");
  std::vector<std::pair<std::pair<int, int>, TRect>> calls;
  // The handler switches the text to the left on purpose. The pixel checks below still expect it
  // at the right, so the grid must set its own placement for the text it draws.
  grid.OnDrawCell = [&](TObject*, int col, int row, const TRect& rect, TGridDrawState) {
    calls.push_back({{col, row}, rect});
    TTextStyle style = grid.Canvas()->TextStyle();
    style.Alignment = taLeftJustify;
    grid.Canvas()->SetTextStyle(style);
  };
  acctsort::testing::ShowForTest(&grid, 400, 200);
  // Drops the calls made while showing, so that the single grab below accounts for exactly two
  // calls per data cell.
  calls.clear();
  // An unusual brush colour makes it visible if painting fails to put the canvas back as it was.
  grid.Canvas()->Brush().SetColor(clFuchsia);
  const QImage image = grid.viewport()->grab().toImage();
  EXPECT_EQ(grid.Canvas()->Brush().Color(), clFuchsia);

  std::vector<TRect> cell22, cell20;
  for (const auto& [cell, rect] : calls) {
    if (cell == std::make_pair(2, 2)) cell22.push_back(rect);
    if (cell == std::make_pair(2, 0)) cell20.push_back(rect);
  }
  const TRect full = grid.CellRect(2, 2);
  ASSERT_EQ(cell22.size(), 2u);
  EXPECT_EQ(cell22[0], full);
  // The second call gets the rectangle drawn in by one pixel on each side, which leaves the cell's
  // border to the first painting.
  EXPECT_EQ(cell22[1], (TRect{full.Left + 1, full.Top + 1, full.Right - 1, full.Bottom - 1}));
  EXPECT_EQ(cell20.size(), 1u);  // fixed cells: the toolkit's painting only

  // The text ends 2 pixels left of and 2 pixels above the shrunk rectangle's corner.
  const TRect inside = cell22[1];
  const int width = grid.Canvas()->TextWidth("88"), height = grid.Canvas()->TextHeight("88");
  // Counts the dark pixels of a block, both ends included. White and money green have a high green
  // part, so a value under 128 marks text.
  auto ink = [&](int x0, int x1, int y0, int y1) {
    int dark = 0;
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) dark += Green(PixelAt(image, x, y)) < 128;
    }
    return dark;
  };
  EXPECT_GT(ink(inside.Right - 2 - width, inside.Right - 2, inside.Bottom - 2 - height,
                inside.Bottom - 2),
            0);
  // The text box starts at Right - 2 - width, so this block ends one pixel before it and must be
  // empty. The next check does the same for the two pixel margin at the right.
  EXPECT_EQ(ink(inside.Left, inside.Right - 3 - width, inside.Top, inside.Bottom), 0);
  EXPECT_EQ(ink(inside.Right - 1, inside.Right, inside.Top, inside.Bottom), 0);
}

TEST(ColorStringGridTest, TheMatrixFollowsClearTheRowAppendAndAHandedOverTable) {
  TColorStringGrid grid;
  SetUpLikeTheMainWindow(grid);
  grid.SetCellsColors(1, 1, clRed);
  grid.Clear();
  EXPECT_EQ(grid.Matrix().Rows(), 0);
  EXPECT_EQ(grid.Matrix().Cols(), 0);
  grid.SetColCount(5);
  grid.SetRowCount(5);
  EXPECT_EQ(grid.GetCellsColors(1, 1), W);  // a fresh grid, not the old colour

  acctsort::testing::ShowForTest(&grid, 400, 300);
  grid.MoveTo(0, 4);
  QTest::keyClick(&grid, Qt::Key_Down);
  ASSERT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.Matrix().Rows(), 6);
  EXPECT_EQ(grid.Matrix().Cols(), 5);
  // The row added by the key has index 5, which is odd. The matrix must have grown along with it,
  // or reading this cell would raise.
  EXPECT_EQ(grid.GetCellsColors(3, 5), W);
  grid.SetCellsColors(3, 5, clRed);
  EXPECT_EQ(grid.GetCellsColors(3, 5), clRed);
  // The cursor stands in the new row after the key. Moving the selection away lets the cell show
  // its own red instead of the selection colour.
  grid.SetSelection({0, 0, 0, 0});
  const QImage image = grid.viewport()->grab().toImage();
  const TRect r = grid.CellRect(3, 5);
  EXPECT_EQ(PixelAt(image, r.Left + 3, r.Top + 3), clRed);

  CellTable table;
  table.SetColCount(7);
  table.SetRowCount(3);
  grid.AssignTable(std::move(table));
  EXPECT_EQ(grid.Matrix().Rows(), 3);
  EXPECT_EQ(grid.Matrix().Cols(), 7);
}

TEST(ColorStringGridTest, SelectAllAndClearSelection) {
  TColorStringGrid grid;
  grid.SetRowCount(7);
  grid.SelectAll();
  // Of 5 columns and 7 rows the fixed first ones are left out, which gives columns 1 to 4 and rows
  // 1 to 6.
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 4, 6}));
  grid.ClearSelection();
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 1, 1}));
}

}  // namespace
}  // namespace acctsort::grids
