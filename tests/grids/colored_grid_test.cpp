// TColoredGrid: the colours after creation, the colour precedence and the text placement on
// painted pixels, the OnDrawCell replacement, and a source that raises while painting.
#include "colored_grid.h"
#include "grid_classes.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <memory>

#include "grid_test_support.h"
#include "recording_data_source.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;
using acctsort::testing::PixelAt;
using acctsort::testing::RecordingDataSource;

// The selection colour a new grid starts with. The fixture does not set it, so the pixel tests
// rely on this default.
constexpr TColor kSelected = 0x2A92B0;

// System colours such as clBtnFace are indexes and not RGB values. The trip through QColor turns
// them into what a painted pixel reads back as.
TColor Resolved(TColor color) {
  return FromQColor(ToQColor(color));
}

class ColoredGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counts include the fixed cells, so data lies in columns 1 to 3 and rows 1 to 6. The
    // source is filled before it is attached because the grid takes its shape from it at that
    // moment.
    source->col_count = 4;
    source->row_count = 7;
    source->fixed_cols = source->fixed_rows = 1;
    source->colors[{1, 1}] = clRed;  // the current cell: selected wins
    source->colors[{2, 2}] = clRed;  // a colour of its own wins over disabled
    source->disabled = {{2, 2}, {3, 2}};
    grid.SetGridDataSource(source);
    acctsort::testing::ShowForTest(&grid, 400, 240);
  }
  // A pixel inside the cell's filled rectangle, away from its text.
  TColor Inside(int col, int row) {
    // Every call grabs the viewport afresh, so a test sees changed colours even when nothing asked
    // for a repaint.
    const TRect r = grid.CellRect(col, row);
    return PixelAt(grid.viewport()->grab().toImage(), r.Left + 3, r.Top + 3);
  }
  // Declared before the grid, so it is destroyed after it.
  std::shared_ptr<RecordingDataSource> source = std::make_shared<RecordingDataSource>();
  TColoredGrid grid;
};

TEST(ColoredGridCreateTest, ColoursAfterCreationAtRunTimeAndInADesigner) {
  // Built before the designing scope opens, so it is a true run time grid. Both must start with
  // the same colours.
  TColoredGrid run_time;
  TDesigningScope designing;
  TColoredGrid designed;
  for (const TColoredGrid* grid : {&run_time, &designed}) {
    EXPECT_EQ(grid->GetOddRowColor(), clWhite);
    EXPECT_EQ(grid->GetEvenRowColor(), clYellow);
    EXPECT_EQ(grid->GetSelectedRegionColor(), kSelected);
    EXPECT_EQ(grid->GetDisabledColor(), clBlack);
  }
}

TEST_F(ColoredGridTest, ColourPrecedenceSelectedThenSourceThenDisabledThenRowParity) {
  // The next line relies on the cursor being at (1,1), where the source says red and the selection
  // must win.
  ASSERT_EQ(grid.Col(), 1);
  EXPECT_EQ(Inside(1, 1), kSelected);
  EXPECT_EQ(Inside(2, 2), clRed);
  EXPECT_EQ(Inside(3, 2), clBlack);  // DisabledColor never set
  // Indexed by the row number, so the first entry is a filler for the fixed row. The loop starts
  // at 3 to stay clear of the specially coloured cells.
  const TColor rows[] = {0, clWhite, clYellow, clWhite, clYellow, clWhite, clYellow};
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(Inside(2, row), rows[row]) << row;
  EXPECT_EQ(Inside(0, 2), Resolved(clBtnFace));  // fixed cells: the toolkit's look

  grid.SetDisabledColor(clGray);
  grid.SetOddRowColor(clAqua);
  grid.Invalidate();
  EXPECT_EQ(Inside(3, 2), clGray);
  EXPECT_EQ(Inside(2, 3), clAqua);
  // Row 3 is odd and its data cells are now aqua, but its fixed cell must keep the button colour.
  EXPECT_EQ(Inside(0, 3), Resolved(clBtnFace));

  // The block covers a cell with its own colour, a disabled one and a plain one. All three must
  // give way to the selection.
  grid.SetSelection({2, 2, 3, 3});
  EXPECT_EQ(Inside(2, 2), kSelected);
  EXPECT_EQ(Inside(3, 2), kSelected);
  EXPECT_EQ(Inside(3, 3), kSelected);
}

TEST_F(ColoredGridTest, WithoutASourceEveryUnselectedDataCellTakesItsRowColour) {
  // Cell (3,2) was disabled by the source. Without one it falls back to the yellow of an even row.
  grid.SetGridDataSource(nullptr);
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(Inside(3, row), row % 2 ? clWhite : clYellow) << row;
  }
}

TEST_F(ColoredGridTest, SettingAColourDoesNotRepaint) {
  int paints = 0;
  struct Counter : QObject {
    int* paints;
    explicit Counter(int* p) : paints(p) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*paints;
      // Returning false lets the paint event go on to the viewport, so counting does not change
      // what is painted.
      return false;
    }
  } counter(&paints);
  grid.viewport()->installEventFilter(&counter);
  // Works off the paints still pending from showing the grid before the count starts. The second
  // call, after the setters, would deliver any repaint they had scheduled.
  QApplication::processEvents();
  paints = 0;
  grid.SetEvenRowColor(clRed);
  grid.SetSelectedRegionColor(clRed);
  grid.SetDisabledColor(clRed);
  QApplication::processEvents();
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(grid.GetEvenRowColor(), clRed);
  grid.viewport()->removeEventFilter(&counter);
}

TEST_F(ColoredGridTest, TextSitsTwoPixelsInsideTheRightAndBottomEdges) {
  source->values[{2, 3}] = "W";
  source->values[{3, 3}] = "A text far wider than its cell";
  // The grid holds its own copy of the texts, so values changed after attaching have to be fetched
  // again.
  grid.FillTable();
  const QImage image = grid.viewport()->grab().toImage();
  struct Ink {
    // The start values lie outside any cell, so the first dark pixel replaces them. Without text,
    // right stays -1 and the lower bounds below fail.
    int left = 1 << 20, right = -1, bottom = -1;
  };
  auto ink = [&](int col, int row) {
    const TRect r = grid.CellRect(col, row);
    Ink found;
    for (int x = r.Left + 1; x <= r.Right - 1; ++x) {
      for (int y = r.Top + 1; y <= r.Bottom - 1; ++y) {
        if (Green(PixelAt(image, x, y)) < 128) {
          found.left = std::min(found.left, x);
          found.right = std::max(found.right, x);
          found.bottom = std::max(found.bottom, y);
        }
      }
    }
    return found;
  };
  const TRect narrow = grid.CellRect(2, 3);
  const Ink w = ink(2, 3);
  const int inside_right = narrow.Right - 1, inside_bottom = narrow.Bottom - 1;
  EXPECT_LE(w.right, inside_right - 2);
  // The ranges of a few pixels leave room for the blank edge of the letter and for the space below
  // its baseline, which depend on the font.
  EXPECT_GE(w.right, inside_right - 5);
  EXPECT_LE(w.bottom, inside_bottom - 2);
  EXPECT_GE(w.bottom, inside_bottom - 8);
  // The wide text keeps its right end inside and is cut at the left edge of the cell.
  const TRect wide = grid.CellRect(3, 3);
  const Ink t = ink(3, 3);
  EXPECT_LE(t.right, wide.Right - 1 - 2);
  EXPECT_EQ(t.left, wide.Left + 1);
}

TEST_F(ColoredGridTest, AnAssignedOnDrawCellReplacesAllPainting) {
  std::vector<std::pair<int, int>> drawn;
  grid.OnDrawCell = [&](TObject* sender, int col, int row, const TRect&, TGridDrawState) {
    EXPECT_EQ(sender, &grid);
    drawn.push_back({col, row});
  };
  // Forgets the calls from showing the grid, which was still painted without a handler.
  source->Clear();
  const TColor blank = Resolved(grid.Color());
  EXPECT_EQ(Inside(0, 2), blank);  // not even the toolkit's painting of fixed cells
  EXPECT_EQ(Inside(2, 2), blank);
  EXPECT_EQ(Inside(2, 3), blank);
  EXPECT_TRUE(source->calls.empty());  // neither colour nor disabled state was asked
  // The handler gets fixed cells as well as data cells, from the corner (0,0) to the last cell
  // (3,6).
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(0, 0)), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(3, 6)), drawn.end());
}

TEST_F(ColoredGridTest, ASourceRaisingWhilePaintingIsReportedOncePerFailingRun) {
  MessageBoxRecorder boxes;
  source->throwing = {"GetCellColor"};
  // Four full repaints ask for many colours and each request raises, yet a single box appears.
  // Otherwise every repaint would bring up new messages.
  for (int i = 0; i < 4; ++i) {
    grid.Refresh();
    QApplication::processEvents();
  }
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "GetCellColor failed");
  EXPECT_EQ(boxes.requests[0].kind, mtError);
  EXPECT_EQ(Inside(0, 3), Resolved(clBtnFace));  // the rest of the grid is still painted

  source->throwing.clear();
  EXPECT_EQ(Inside(2, 3), clWhite);  // usable again as soon as the source answers
  EXPECT_EQ(Inside(2, 2), clRed);
}

}  // namespace
}  // namespace acctsort::grids

namespace acctsort::grids {
namespace {

TEST(DataGridFormTest, AStoredFormNamesBothDataGridsAndSetsTheColours) {
  // The class names must be known before the form is loaded, since the loader creates the grids by
  // name.
  RegisterGridClasses();
  QWidget host;
  LoadFormInto(&host, QStringLiteral(ACCTSORT_TEST_DATA "/forms/data_grids.ui"));
  auto* orders = host.findChild<TDataGrid*>("Orders");
  ASSERT_NE(orders, nullptr);
  // findChild would also accept a derived class, so the name pins down the exact type.
  EXPECT_STREQ(orders->metaObject()->className(), "acctsort::grids::TDataGrid");
  EXPECT_EQ(orders->RowCount(), 8);
  EXPECT_TRUE(orders->RowNumFixed());
  auto* prices = host.findChild<TColoredGrid*>("Prices");
  ASSERT_NE(prices, nullptr);
  EXPECT_EQ(prices->ColCount(), 3);
  EXPECT_EQ(prices->GetOddRowColor(), clCream);
  EXPECT_EQ(prices->GetEvenRowColor(), clMoneyGreen);
  EXPECT_EQ(prices->GetSelectedRegionColor(), clSkyBlue);
  EXPECT_EQ(prices->GetDisabledColor(), clSilver);
  EXPECT_EQ(prices->property("DisabledColor").toString(), "clSilver");
}

}  // namespace
}  // namespace acctsort::grids
