// TIDAGrid's paste at the selection, through the offscreen clipboard.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>

#include "grid_test_support.h"
#include "ida_grid_probe.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;
using Log = std::vector<std::string>;

class IdaPasteTest : public ::testing::Test {
 protected:
  // With one fixed row and column the data cells are columns 1 to 3 and rows 1 to 4. Filling
  // everything with "o" tells old cells from inserted ones, which are empty. The log is cleared
  // last so that it starts with the paste.
  void SetUp() override {
    grid.SetColCount(4);
    grid.SetRowCount(5);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 4; ++c) grid.SetCells(c, r, "o");
    grid.log.clear();
  }
  void Clip(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  // Cells are parted by "|" and each row ends with "/", so four untouched cells read "o|o/o|o/".
  std::string Block(int left, int top, int right, int bottom) {
    std::string out;
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) out += (c > left ? "|" : "") + grid.Cells(c, r);
      out += "/";
    }
    return out;
  }
  RecordingIdaGrid grid;
  MessageBoxRecorder boxes{mrYes};
};

// The grid grows by the table's size less the selection's: 3 columns less 1 gives 2 new columns, 2
// rows less 1 gives 1 new row. So 4x5 becomes 6x6, though the table would have needed just one
// more column to fit.
TEST_F(IdaPasteTest, ATableBiggerThanTheCellGrowsTheGridAtTheSelection) {
  grid.MoveTo(2, 2);
  Clip("a\tb\tc\r\nd\te\tf\r\n");
  EXPECT_TRUE(grid.PasteFromClipboard());
  EXPECT_EQ(grid.ColCount(), 6);
  EXPECT_EQ(grid.RowCount(), 6);
  // The new row goes in at the selected row, which moves down below it.
  EXPECT_EQ(Block(1, 1, 5, 4), "o|||o|o/|a|b|c|/o|d|e|f|o/o|||o|o/");
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 2, 4, 3}));
  // Rows are inserted before columns. That is why the column step reports rows 1 to 5, the new row
  // included, while the row step still reports columns 1 to 3. The pasted cells are reported last,
  // as one area.
  EXPECT_EQ(grid.log,
            (Log{"MayIDoInsertRows(2,1)", "_InsertRows(2,1,1)", "DataChanged(1,2,3,2)",
                 "FillRowHeaders()", "OnGridResized", "OnGridModified", "MayIDoInsertColumns(2,2)",
                 "_InsertColumns(2,2,1)", "DataChanged(2,1,3,5)", "FillColHeaders()",
                 "OnGridResized", "OnGridModified", "DataChanged(2,2,4,3)", "OnGridModified"}));
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Overwrite this data ?");
  EXPECT_EQ(boxes.requests[0].kind, mtWarning);
  EXPECT_EQ(boxes.requests[0].buttons, mbYesNoCancel);
}

// The current cell is a fixed one when there are no data rows or columns.
TEST_F(IdaPasteTest, WithoutDataRowsOrColumnsThePasteGoesInAfterTheFixedOnes) {
  const struct {
    int cols, rows;
    const char* block;
  } cases[] = {{1, 1, "a|b/c|d/"}, {1, 3, "a|b/c|d/"}, {4, 1, "a|b/c|d/"}};
  for (const auto& c : cases) {
    // The fixed counts drop to 0 while the sizes change and return to 1 afterwards. With a count
    // of 1 the sole row or column is then the fixed one, and no data cell is left in that
    // direction.
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetColCount(c.cols);
    grid.SetRowCount(c.rows);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    for (int r = 1; r < c.rows; ++r)
      for (int col = 1; col < c.cols; ++col) grid.SetCells(col, r, "");
    Clip("a\tb\r\nc\td\r\n");
    EXPECT_TRUE(grid.PasteFromClipboard()) << c.cols << "x" << c.rows;
    EXPECT_EQ(Block(1, 1, 2, 2), c.block) << c.cols << "x" << c.rows;
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 2})) << c.cols << "x" << c.rows;
  }
}

// From cell 2,3 in a 4x5 grid just columns 2 to 3 and rows 3 to 4 remain. So "c", "f" and the
// whole third line are lost, and no insert hook is asked.
TEST_F(IdaPasteTest, WithFixedCountsTheTextBeyondTheEdgeIsDropped) {
  grid.SetColNumFixed(true);
  grid.SetRowNumFixed(true);
  grid.MoveTo(2, 3);
  Clip("a\tb\tc\r\nd\te\tf\r\ng\th\ti\r\n");
  EXPECT_TRUE(grid.PasteFromClipboard());
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(Block(1, 3, 3, 4), "o|a|b/o|d|e/");
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 3, 4}));
  EXPECT_EQ(grid.log, (Log{"DataChanged(2,3,3,4)", "OnGridModified"}));
}

// The single text goes into the top left cell alone; it is not repeated over the selection, and
// the other cells keep their "o".
TEST_F(IdaPasteTest, OneCellIntoABiggerSelectionShrinksTheSelection) {
  grid.SetSelection({1, 1, 3, 3});
  Clip("x\r\n");
  EXPECT_TRUE(grid.PasteFromClipboard());
  EXPECT_EQ(Block(1, 1, 2, 2), "x|o/o|o/");
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 1, 1}));
  EXPECT_EQ(grid.log, (Log{"DataChanged(1,1,1,1)", "OnGridModified"}));
}

// A copied single cell and a last line without CR LF are pasted too.
TEST_F(IdaPasteTest, ALastLineWithoutLineEndCountsAsALine) {
  grid.MoveTo(2, 2);
  Clip("abc");
  EXPECT_TRUE(grid.PasteFromClipboard());
  EXPECT_EQ(grid.Cells(2, 2), "abc");
  EXPECT_EQ(grid.log, (Log{"DataChanged(2,2,2,2)", "OnGridModified"}));
  // The selection already has the 2x2 size of the table, so the paste fits without an insert.
  grid.SetSelection({1, 1, 2, 2});
  Clip("p\tq\r\nr\ts");
  EXPECT_TRUE(grid.PasteFromClipboard());
  EXPECT_EQ(Block(1, 1, 2, 2), "p|q/r|s/");
}

TEST_F(IdaPasteTest, ATextThatYieldsNoCellChangesNothing) {
  grid.MoveTo(2, 2);
  // The length is given because a plain literal would end at the leading NUL and make an empty
  // string.
  Clip(std::string("\0abc", 4));
  EXPECT_FALSE(grid.PasteFromClipboard());
  EXPECT_TRUE(grid.log.empty());
  EXPECT_EQ(grid.Cells(2, 2), "o");
}

// Each line takes 102 characters with its CR LF, so the division below gives the number of whole
// lines that fit in the buffer. The text is at least as long as the buffer.
TEST_F(IdaPasteTest, ALineCutByTheBufferIsNotPasted) {
  grid.MoveTo(1, 1);
  const std::string line(100, 'x');
  std::string text;
  while (text.size() < TClipboardGrid::kPasteBufferSize) text += line + "\r\n";
  Clip(text);
  EXPECT_TRUE(grid.PasteFromClipboard());
  const int whole = TClipboardGrid::kPasteBufferSize / 102;
  // The selected row takes the first line, so one row fewer than the number of whole lines is
  // inserted.
  EXPECT_EQ(grid.log.front(), RecordingIdaGrid::Args({1, whole - 1}).insert(0, "MayIDoInsertRows"));
  // The first line lands in row 1, which puts the last whole line in the row numbered like the
  // count. The row after it is the old row 2, pushed down and still "o".
  EXPECT_EQ(grid.Cells(1, whole), line);
  EXPECT_EQ(grid.Cells(1, whole + 1), "o");
}

TEST_F(IdaPasteTest, NoTextOrAnAnswerButYesChangesNothing) {
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(grid.PasteFromClipboard());
  // Without text the error box comes alone; the question about overwriting is not asked.
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Clipboard doesn't contain text data...");
  EXPECT_EQ(boxes.requests[0].kind, mtError);
  Clip("a\tb\r\n");
  // No and Cancel have the same effect.
  for (TModalResult answer : {mrNo, mrCancel}) {
    boxes.Answer(answer);
    EXPECT_FALSE(grid.PasteFromClipboard());
  }
  EXPECT_TRUE(grid.log.empty());
  EXPECT_EQ(grid.Cells(1, 1), "o");
}

// Growing the grid comes before writing the cells, so a refusal leaves the old text in place. The
// exception leaves the paste itself, with no step or event after the hook's entry.
TEST_F(IdaPasteTest, ARefusedInsertPassesToTheCallerBeforeAnyCellIsWritten) {
  grid.answers["MayIDoInsertRows"] = false;
  grid.MoveTo(1, 1);
  Clip("a\r\nb\r\n");
  EXPECT_THROW(grid.PasteFromClipboard(), EIDA_Grid);
  EXPECT_EQ(grid.Cells(1, 1), "o");
  EXPECT_EQ(grid.log, Log{"MayIDoInsertRows(1,1)"});
}

}  // namespace
}  // namespace acctsort::grids
