/*
 * Exercises a grid that writes its selected block to the clipboard as tab separated lines and
 * pastes such text back below its fixed rows. The first tests call the two text parsers directly,
 * because a paste takes its new grid size from one and its cell texts from the other. The fixture
 * tests then run whole copies and pastes on a grid with known cell texts, with a recorder
 * answering the message boxes. ProbeGrid sits between the tests and the real grid, so that the
 * order of count changes can be compared as text. The clipboard is shared by the tests, so each
 * one that uses it first puts it into a known state.
 */
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>

#include "clipboard_grid.h"
#include "grid_test_support.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;

// Logs the accessor calls, and can reject or fail on a pasted value.
class ProbeGrid : public TClipboardGrid {
 public:
  using TClipboardGrid::TClipboardGrid;
  // The request is logged before it is passed on, so even a call that sets the count already in
  // force leaves a trace.
  void SetColCount(int value) override {
    log += "C" + std::to_string(value) + ";";
    TClipboardGrid::SetColCount(value);
  }
  void SetRowCount(int value) override {
    log += "R" + std::to_string(value) + ";";
    TClipboardGrid::SetRowCount(value);
  }
  // Records every count change with the counts still answered while it is made.
  void ChangeCounts(int col_count, int row_count) override {
    // The old counts have to be read before the base call replaces them. Going from 5 to 7 columns
    // with 5 rows gives "5x5>7x5;".
    steps += std::to_string(GetColCount()) + "x" + std::to_string(GetRowCount()) + ">" +
             std::to_string(col_count) + "x" + std::to_string(row_count) + ";";
    TClipboardGrid::ChangeCounts(col_count, row_count);
  }
  bool CheckingTextValidity(std::string st, int acol, int arow) override {
    // Throws ahead of the base check, so "boom" stands for a value that breaks the paste, while
    // "reject" is merely refused and the paste goes on.
    if (st == "boom") throw Exception("bad value");
    return st != "reject" && TClipboardGrid::CheckingTextValidity(st, acol, arow);
  }
  std::string log;
  std::string steps;
};

// The length follows the grid's column count, so comparing a row with a literal list checks the
// number of columns as well.
std::vector<std::string> Row(TStringGrid& grid, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.Cells(c, row));
  return cells;
}

using Cells = std::vector<std::string>;

TEST(ExtractTest, GridSizesCountDelimiterRunsOnTheFirstLineAndLineFeeds) {
  struct Case {
    std::string text;
    int cols, rows;
  };
  // Columns are counted at the ends of cells: "a\tb" without a line end gives one column and no
  // row. Two tabs in a row count once, so "x\t\tz" gives 2. A carriage return ends the first line,
  // which is why the tab in "a\rb\tc\n" adds nothing.
  const Case cases[] = {
      {"a\tb\r\n", 2, 1},
      {"x\t\tz\r\n", 2, 1},
      {"two words\t12\r\n", 3, 1},
      {"a\tb\r\nc\td\te\r\n", 2, 2},
      {"a\tb", 1, 0},
      {"", 0, 0},
      {"a;;b,c\n", 3, 1},
      {"a\n\n\n", 1, 3},
      {"a\rb\tc\n", 1, 1},
  };
  TClipboardGrid grid;
  for (const Case& c : cases) {
    // Starting at -1 makes the empty text a real check, since its zeros must be written by the
    // call.
    int cols = -1, rows = -1;
    grid.ExtractGridSizes(c.text.data(), static_cast<int>(c.text.size()), cols, rows);
    EXPECT_EQ(cols, c.cols) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

TEST(ExtractTest, StringsSplitAtDelimitersAndStopAtTheEnd) {
  struct Case {
    std::string text;
    Cells cells;
  };
  // Unlike the size count, this parser returns an empty string between two tabs, so "x\t\tz"
  // yields three strings where the sizes say two columns. Text that no delimiter ends, such as
  // "abc", is dropped.
  const Case cases[] = {
      {"x\t\tz\r\n", {"x", "", "z", "", ""}},
      {"two words\t12\r\n", {"two", "words", "12", ""}},
      {"a;; b\r\nc", {"a", "b", "", ""}},  // a run of delimiters separates once; no end, no cell
      {"abc", {"", ""}},
  };
  TClipboardGrid grid;
  for (const Case& c : cases) {
    // The index carries the reading position from call to call. Each list asks for more strings
    // than the text holds, to show that reading past the end gives empty strings.
    int index = 0;
    Cells got;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      got.push_back(grid.ExtractString(c.text.data(), static_cast<int>(c.text.size()), index));
    }
    EXPECT_EQ(got, c.cells) << c.text;
  }
}

class ClipboardGridTest : public ::testing::Test {
 protected:
  // Gives every cell a text that names its place, column letter then row, so cell (1,2) holds "b2"
  // and a misplaced cell shows at once.
  void SetUp() override {
    for (int r = 0; r < grid.RowCount(); ++r) {
      for (int c = 0; c < grid.ColCount(); ++c) {
        grid.SetCells(c, r, std::string(1, char('a' + c)) + std::to_string(r));
      }
    }
  }
  ProbeGrid grid;
};

TEST_F(ClipboardGridTest, CopyOfOneCellWarnsAndLeavesTheClipboard) {
  Clipboard()->SetAsText("before");
  MessageBoxRecorder boxes;
  EXPECT_FALSE(grid.CopyToClipboard());
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Choose area for copying...");
  EXPECT_EQ(boxes.requests[0].kind, mtWarning);
  EXPECT_EQ(boxes.requests[0].buttons, mbOKOnly);
  EXPECT_EQ(Clipboard()->AsText(), "before");
}

TEST_F(ClipboardGridTest, CopyWritesTheBlockTabSeparatedWithCrLfAfterEveryLine) {
  // The rectangle is left, top, right, bottom with both ends included: columns 1 to 3 of rows 2
  // and 3. The second block below takes fixed cells, which are copied like the others.
  grid.SetSelection({1, 2, 3, 3});
  EXPECT_TRUE(grid.CopyToClipboard());
  EXPECT_EQ(Clipboard()->AsText(), "b2\tc2\td2\r\nb3\tc3\td3\r\n");
  grid.SetSelection({0, 0, 1, 0});
  EXPECT_TRUE(grid.CopyToClipboard());
  EXPECT_EQ(Clipboard()->AsText(), "a0\tb0\r\n");
}

TEST_F(ClipboardGridTest, PasteWithoutTextOrWithoutYesChangesNothing) {
  QGuiApplication::clipboard()->clear();
  {
    // The recorder would answer Yes, so the refusal can come from nothing but the missing text.
    MessageBoxRecorder boxes(mrYes);
    EXPECT_FALSE(grid.PasteFromClipboard());
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Clipboard contains no text data...");
    EXPECT_EQ(boxes.requests[0].kind, mtError);
  }
  Clipboard()->SetAsText("x\ty\r\n");
  for (TModalResult answer : {mrNo, mrCancel}) {
    MessageBoxRecorder boxes(answer);
    EXPECT_FALSE(grid.PasteFromClipboard());
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Overwrite this data ?");
    EXPECT_EQ(boxes.requests[0].kind, mtWarning);
    EXPECT_EQ(boxes.requests[0].buttons, mbYesNoCancel);
  }
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.Cells(1, 1), "b1");
  // An empty log shows more than equal counts would: no count setter was called at all.
  EXPECT_EQ(grid.log, "");
}

// Pastes `text` answering Yes; returns the paste's result.
bool Paste(TClipboardGrid& grid, const std::string& text) {
  Clipboard()->SetAsText(text);
  // The recorder must outlive the paste, as it supplies the Yes to the overwrite question.
  MessageBoxRecorder boxes(mrYes);
  return grid.PasteFromClipboard();
}

TEST_F(ClipboardGridTest, PasteFillsFromTheFirstDataColumnOfTheCursorRowAndNumbersRows) {
  grid.MoveTo(3, 2);
  EXPECT_TRUE(Paste(grid, "p\tq\r\nr\ts\r\n"));
  // Rows come first: cursor row 2 plus 2 lines makes 4. Columns follow: 1 fixed plus 2 pasted
  // makes 3. The cursor's column 3 plays no part in where the text goes.
  EXPECT_EQ(grid.log, "R4;C3;");
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(Row(grid, 0), (Cells{"", "", ""}));
  EXPECT_EQ(Row(grid, 1), (Cells{"1", "b1", "c1"}));
  EXPECT_EQ(Row(grid, 2), (Cells{"2", "p", "q"}));
  EXPECT_EQ(Row(grid, 3), (Cells{"3", "r", "s"}));
}

TEST_F(ClipboardGridTest, PasteEdgeCasesOfTheTextFormat) {
  struct Case {
    std::string text;
    int rows, cols;
    Cells row1;
  };
  // The size count and the string parser meet here. For "x\t\tz" the grid gets 1 fixed plus 2
  // counted columns, the strings are "x", "" and "z", and the third finds no column.
  const Case cases[] = {
      {"x\t\tz\r\n", 2, 3, {"1", "x", ""}},
      {"two words\t12\r\n", 2, 4, {"1", "two", "words", "12"}},
      {"a\tb", 1, 2, {}},  // no line feed: no row, the cursor row and below disappear
  };
  for (const Case& c : cases) {
    ProbeGrid g;
    EXPECT_TRUE(Paste(g, c.text)) << c.text;
    EXPECT_EQ(g.RowCount(), c.rows) << c.text;
    EXPECT_EQ(g.ColCount(), c.cols) << c.text;
    if (!c.row1.empty()) {
      EXPECT_EQ(Row(g, 1), c.row1) << c.text;
    }
  }
}

TEST_F(ClipboardGridTest, ThreeLinesAtRowFiveOfAHundredLeaveEightRows) {
  // The paste cuts the grid off after its last line: rows 5, 6 and 7 take the values, so 5 + 3 = 8
  // rows stay of the 100.
  grid.SetRowCount(100);
  grid.MoveTo(2, 5);
  EXPECT_TRUE(Paste(grid, "1\r\n2\r\n3\r\n"));
  EXPECT_EQ(grid.RowCount(), 8);
  EXPECT_EQ(grid.Cells(1, 7), "3");
}

TEST_F(ClipboardGridTest, PasteIntoAGridWithoutDataRowsStartsBelowTheFixedRows) {
  grid.SetRowCount(1);
  // With just the fixed row left the cursor falls into it. The paste must then start at row 1, or
  // it would overwrite the header.
  ASSERT_EQ(grid.Row(), 0);
  EXPECT_TRUE(Paste(grid, "u\r\nv\r\n"));
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(Row(grid, 1), (Cells{"1", "u"}));
  EXPECT_EQ(Row(grid, 2), (Cells{"2", "v"}));
}

TEST_F(ClipboardGridTest, RejectedValuesAreStoredEmpty) {
  EXPECT_TRUE(Paste(grid, "ok\treject\r\n"));
  EXPECT_EQ(Row(grid, 1), (Cells{"1", "ok", ""}));
}

TEST_F(ClipboardGridTest, AFailingValueEndsThePasteWithTheMessageAndKeepsWhatWasDone) {
  grid.SetRowCount(3);
  Clipboard()->SetAsText("p\tboom\r\nq\tr\r\n");
  // The Paste helper hides its recorder, so this test pastes by itself to see both boxes, the
  // question and then the error. The counts are already changed and "p" is stored when "boom"
  // throws, so c1 keeps its old text and the fixed cells are still untouched.
  MessageBoxRecorder boxes(mrYes);
  EXPECT_FALSE(grid.PasteFromClipboard());
  ASSERT_EQ(boxes.requests.size(), 2u);
  EXPECT_EQ(boxes.requests[1].text,
            "Vague number of cell, since data do not have tabular format...");
  EXPECT_EQ(boxes.requests[1].kind, mtError);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(Row(grid, 1), (Cells{"a1", "p", "c1"}));  // fixed cells neither cleared nor numbered
  EXPECT_EQ(grid.Cells(0, 0), "a0");
}

TEST_F(ClipboardGridTest, OnlyTheFirst10240CharactersArePasted) {
  // With a limit of 10240 the loop adds 3413 lines of 3 characters, 10239 in all. One character of
  // the last line still fits, but without its line feed it makes no row.
  std::string text;
  while (text.size() + 3 <= TClipboardGrid::kPasteBufferSize) text += "a\r\n";
  text += "bcdef\r\n";  // cut inside this line, so it is not pasted
  EXPECT_TRUE(Paste(grid, text));
  EXPECT_EQ(grid.RowCount(), 1 + TClipboardGrid::kPasteBufferSize / 3);
  EXPECT_EQ(grid.Cells(1, grid.RowCount() - 1), "a");
}

TEST_F(ClipboardGridTest, ClearFixedAndEnumerateRows) {
  grid.ClearFixed();
  EXPECT_EQ(Row(grid, 0), (Cells{"", "", "", "", ""}));
  EXPECT_EQ(Row(grid, 2), (Cells{"", "b2", "c2", "d2", "e2"}));
  // Numbering starts below the fixed row and writes the row's own index, so the corner stays
  // empty.
  grid.EnumerateRows();
  EXPECT_EQ(grid.Cells(0, 1), "1");
  EXPECT_EQ(grid.Cells(0, 4), "4");
  EXPECT_EQ(grid.Cells(0, 0), "");

  ProbeGrid plain;
  // Without a fixed column, column 0 holds data, and numbering has to leave it alone.
  plain.SetFixedCols(0);
  plain.SetCells(0, 2, "keep");
  plain.EnumerateRows();
  EXPECT_EQ(plain.Cells(0, 2), "keep");
}

TEST_F(ClipboardGridTest, EveryCountChangeRunsThroughTheOneStep) {
  grid.steps.clear();
  grid.SetColCount(7);
  TStringGrid& base = grid;
  // The setter is virtual, so the call reaches ProbeGrid through the base reference. The property
  // in the next check arrives at the same setter, which the "R6;" in the log proves.
  base.SetRowCount(9);  // through the toolkit's pointer, the class's accessor all the same
  EXPECT_TRUE(grid.setProperty("RowCount", 6));
  EXPECT_EQ(grid.log, "C7;R9;R6;");
  EXPECT_EQ(grid.steps, "5x5>7x5;7x5>7x9;7x9>7x6;");

  grid.steps.clear();
  grid.Clear();
  // Both counts drop in a single step. Two steps would show an intermediate size here.
  EXPECT_EQ(grid.steps, "7x6>0x0;");
  EXPECT_EQ(grid.ColCount(), 0);
  EXPECT_EQ(grid.RowCount(), 0);

  CellTable table;
  table.SetColCount(3);
  table.SetRowCount(4);
  table.SetCell(2, 3, "x");
  grid.steps.clear();
  grid.AssignTable(std::move(table));
  EXPECT_EQ(grid.steps, "0x0>3x4;");
  EXPECT_EQ(grid.Cells(2, 3), "x");
}

TEST_F(ClipboardGridTest, RowAppendOfDownRunsThroughTheStep) {
  grid.SetOptions(grid.Options() + goAutoAddRows);
  // Row 4 is the last of five, and Down appends a row only from there. The steps are cleared after
  // the move so that just the key's effect is compared.
  grid.MoveTo(1, 4);
  grid.steps.clear();
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.steps, "5x5>5x6;");
}

}  // namespace
}  // namespace acctsort::grids
