/*
 * Checks which cells get painted, with which rectangles and states, what happens when a draw
 * handler throws, and a few pixels of the finished picture. A subclass logs each DrawCell call,
 * and the tests compare that log with what CellRect says is in view. Paint empties the log and
 * refreshes, so a test reads the calls of its latest pass. Errors thrown while drawing are
 * reported later from the event loop, so those tests process events before counting boxes.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <set>

#include "grid_test_support.h"
#include "toolkit.h"

namespace acctsort::toolkit {
namespace {

using acctsort::testing::PixelAt;

// Logs before calling the base class, so a cell whose drawing throws is in the log as well.
class RecordingGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override {
    drawn.push_back({col, row, rect, state});
    TStringGrid::DrawCell(col, row, rect, state);
  }
  struct Call {
    int col, row;
    TRect rect;
    TGridDrawState state;
  };
  std::vector<Call> drawn;
};

class StringGridPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last column is 50 and the last row 1999999; a paint that walked over all cells would be
    // far too slow to pass unnoticed.
    grid.SetColCount(51);
    grid.SetRowCount(2000000);
    acctsort::testing::ShowForTest(&grid, 300, 200);
  }
  // The log is read straight after this returns, so the tests rely on Refresh painting at once.
  void Paint() {
    grid.drawn.clear();
    grid.Refresh();
  }
  // The cells that should be painted: every one whose rectangle reaches into the viewport.
  std::set<std::pair<int, int>> ShownCells() {
    std::set<std::pair<int, int>> cells;
    for (int r = 0; r < grid.RowCount() && r < 200; ++r) {
      // Looks at the rows from the very top and from the scrolled position, as the fixed row stays
      // in view after scrolling. The set merges rows found both ways. Cells out of view, or past
      // the last row, count as not shown because their rectangle has no width.
      for (int row : {r, grid.TopRow() + r}) {
        for (int c = 0; c < grid.ColCount(); ++c) {
          if (grid.CellRect(c, row).Width() > 0) cells.insert({c, row});
        }
      }
    }
    return cells;
  }
  RecordingGrid grid;
};

TEST_F(StringGridPaintTest, PaintsOnlyTheVisibleCellsOfTwoMillionRows) {
  Paint();
  std::set<std::pair<int, int>> drawn;
  for (const auto& call : grid.drawn) {
    // insert reports false for a pair already in the set, which is how a cell painted twice is
    // caught.
    EXPECT_TRUE(drawn.insert({call.col, call.row}).second) << "painted twice";
    EXPECT_EQ(call.rect, grid.CellRect(call.col, call.row));
    EXPECT_LT(call.rect.Left, grid.viewport()->width());
    EXPECT_LT(call.rect.Top, grid.viewport()->height());
  }
  EXPECT_EQ(drawn, ShownCells());
  // At 64 by 24 pixels a cell, a 300 by 200 widget shows at most about 5 by 9 cells, well below
  // the limit.
  EXPECT_LT(drawn.size(), 100u);
}

TEST_F(StringGridPaintTest, AfterScrollingToTheEndStillOnlyVisibleCells) {
  grid.SetTopRow(1999999);
  grid.SetLeftCol(50);
  // The request for the last row is capped so that a full page stays in view; the left column is
  // held back in the same way.
  EXPECT_EQ(grid.TopRow(), 2000000 - grid.VisibleRowCount());
  EXPECT_LT(grid.LeftCol(), 50);
  Paint();
  std::set<std::pair<int, int>> drawn;
  for (const auto& call : grid.drawn) drawn.insert({call.col, call.row});
  EXPECT_EQ(drawn, ShownCells());
  EXPECT_TRUE(drawn.count({50, 1999999}));
  EXPECT_TRUE(drawn.count({0, 0}));
  for (const auto& call : grid.drawn) {
    // Apart from the fixed row 0, no row above the scrolled top may be painted.
    EXPECT_TRUE(call.row == 0 || call.row >= grid.TopRow()) << call.row;
  }
}

TEST_F(StringGridPaintTest, DrawStatesAndTheDrawCellEvent) {
  grid.SetSelection({2, 2, 3, 3});
  std::vector<std::pair<int, int>> events;
  grid.OnDrawCell = [&](TObject* sender, int col, int row, const TRect&, TGridDrawState) {
    EXPECT_EQ(sender, &grid);
    events.push_back({col, row});
  };
  Paint();
  EXPECT_EQ(events.size(), grid.drawn.size());
  for (const auto& call : grid.drawn) {
    const bool fixed = call.col == 0 || call.row == 0;
    EXPECT_EQ(call.state.Contains(gdFixed), fixed);
    // Fixed cells are not marked as selected; the range covers columns and rows 2 to 3 with both
    // ends included.
    EXPECT_EQ(call.state.Contains(gdSelected),
              !fixed && call.col >= 2 && call.col <= 3 && call.row >= 2 && call.row <= 3);
  }
}

// A window disables its grid for every command: the cells look the same, so they are not
// painted again, while a change of the cells still is.
TEST_F(StringGridPaintTest, EnablingAndDisablingPaintsNoCells) {
  grid.SetCells(1, 1, "before");
  grid.clearFocus();  // losing the focus repaints the current cell, rightly
  QApplication::processEvents();
  // Emptied after the pending paints have run, so that what is logged from here on comes from the
  // enabling and disabling alone.
  grid.drawn.clear();
  grid.setEnabled(false);
  QApplication::processEvents();
  grid.setEnabled(true);
  QApplication::processEvents();
  EXPECT_TRUE(grid.drawn.empty());
  EXPECT_FALSE(grid.viewport()->testAttribute(Qt::WA_Disabled));

  grid.setEnabled(false);
  grid.SetCells(1, 1, "after");
  QApplication::processEvents();
  EXPECT_FALSE(grid.drawn.empty());
  grid.setEnabled(true);
}

TEST_F(StringGridPaintTest, AThrowingDrawHandlerGivesOneErrorBoxAfterThePaint) {
  acctsort::testing::MessageBoxRecorder boxes;
  grid.OnDrawCell = [](TObject*, int, int, const TRect&, TGridDrawState) {
    throw Exception("draw failed");
  };
  Paint();
  Paint();
  // Every cell failed in two passes, yet no box may open during painting. It comes with the next
  // event processing, once for both passes, after the handler has been removed.
  EXPECT_TRUE(boxes.requests.empty());
  grid.OnDrawCell = nullptr;
  QApplication::processEvents();
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "draw failed");
}

TEST_F(StringGridPaintTest, ACellThatThrowsLeavesTheOthersPaintedAndOneBoxForRepeatedFailures) {
  acctsort::testing::MessageBoxRecorder boxes;
  grid.OnDrawCell = [](TObject*, int col, int row, const TRect&, TGridDrawState) {
    if (col == 2 && row == 2) throw Exception("cell failed");
  };
  // The box's own event loop repaints the grid underneath it, failing again.
  int repaints_inside_the_box = 0;
  // Takes the place of the recorder's own handler, so requests are stored by hand. The recorder's
  // destructor still puts back the handler from before the test.
  toolkit::SetMessageBoxHandler([&](const toolkit::MessageBoxRequest& request) {
    boxes.requests.push_back(request);
    for (int i = 0; i < 3; ++i, ++repaints_inside_the_box) {
      grid.Refresh();
      QApplication::processEvents();
    }
    return mrOK;
  });
  Paint();
  // The reference is valid only until the next Paint empties the log.
  const auto& last = grid.drawn.back();
  EXPECT_GT(last.row, 2);  // painting went on past the failing cell
  for (int i = 0; i < 3; ++i) {
    Paint();
    QApplication::processEvents();
  }
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "cell failed");
  // Three repaints mean the handler ran once: neither the failures under the open box nor the
  // passes after it opened another.
  EXPECT_EQ(repaints_inside_the_box, 3);

  // A pass without an error re-arms the report.
  auto failing = grid.OnDrawCell;
  grid.OnDrawCell = nullptr;
  Paint();
  grid.OnDrawCell = failing;
  Paint();
  QApplication::processEvents();
  EXPECT_EQ(boxes.requests.size(), 2u);
}

TEST_F(StringGridPaintTest, CellRectanglesTakeInTheLinesAroundTheCell) {
  grid.SetColWidths(1, 100);
  const TRect r = grid.CellRect(1, 1);
  // Column 0 ends with its line at x 63 and column 1 fills 64 to 163 at width 100. The rectangle
  // takes in both lines, so neighbouring rectangles share one; for the mouse, the pixel at 163, 47
  // still belongs to cell 1, 1.
  EXPECT_EQ(r, (TRect{63, 23, 163, 47}));
  EXPECT_EQ(grid.MouseCoord(64, 24), (TGridCoord{1, 1}));
  EXPECT_EQ(grid.MouseCoord(163, 47), (TGridCoord{1, 1}));
  EXPECT_EQ(grid.MouseCoord(164, 48), (TGridCoord{2, 2}));
  grid.SetTopRow(1000);
  // Right below the fixed row comes the scrolled top row. Cell 1, 1 is now out of view, and its
  // rectangle is empty.
  EXPECT_EQ(grid.MouseCoord(10, 30), (TGridCoord{0, 1000}));
  EXPECT_EQ(grid.CellRect(1, 1), TRect{});
}

TEST_F(StringGridPaintTest, LinesAndSelectionShowInThePicture) {
  grid.SetCells(1, 1, "text");
  grid.SetSelection({2, 2, 2, 2});
  const QImage image = grid.viewport()->grab().toImage();
  // Column 1 spans x 64..127 with its line at 127; row 1 spans y 24..47 with its line at 47.
  EXPECT_EQ(PixelAt(image, 127, 30), clSilver);
  EXPECT_EQ(PixelAt(image, 100, 47), clSilver);
  // This point lies inside cell 1, 1, clear of its lines. Going through QColor turns a system
  // colour into the plain value a pixel can be compared with.
  EXPECT_EQ(PixelAt(image, 120, 44), FromQColor(ToQColor(clWindow)));
  // The point 150, 60 falls in the selected cell 2, 2, and 30, 30 below in the fixed column.
  EXPECT_EQ(PixelAt(image, 150, 60), FromQColor(ToQColor(clGradientActiveCaption)));
  EXPECT_EQ(PixelAt(image, 30, 30), FromQColor(ToQColor(clBtnFace)));
}

}  // namespace
}  // namespace acctsort::toolkit
