/*
 * Drives a shown grid with real mouse, key, wheel and focus events and checks the current cell,
 * selection, editor and scroll position that result. A probe subclass sits between the events and
 * the grid's own behaviour, recording hook calls and, on request, refusing a column or throwing.
 * The fixture puts that grid and a button in one window, so the focus has somewhere else to go.
 * Tests switch on the options they need after the fixture has focused the grid. Keys go to the
 * in-place editor while it is open and otherwise to the grid.
 */
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "grid_test_support.h"
#include "toolkit.h"

namespace acctsort::toolkit {
namespace {

// Refuses column 3, and records the mouse hooks and the focus loss.
class ProbeGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  // The question is logged before the answer, so refused cells appear in the log too. The default
  // of -1 for refused_col matches no real column, which leaves the decision to the base class.
  bool SelectCell(int col, int row) override {
    asked.push_back({col, row});
    return col != refused_col && TStringGrid::SelectCell(col, row);
  }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    downs.push_back(shift);
    TStringGrid::MouseDown(button, shift, x, y);
  }
  // Logs the key as it arrived, before any change. Setting it to 0 discards it and a comma goes on
  // as a dot, so "1,5x" ends up as 1.5 in the cell.
  void KeyPress(char& key) override {
    typed += key;
    if (key == 'x') key = 0;
    if (key == ',') key = '.';
    TStringGrid::KeyPress(key);
  }
  // Counts first, so an exit that then throws is still counted. On a throw the base class's DoExit
  // is not reached.
  void DoExit() override {
    ++exits;
    if (fail_exit) throw Exception("Invalid input...");
    TStringGrid::DoExit();
  }
  bool fail_exit = false;
  int refused_col = -1;
  std::vector<TGridCoord> asked;
  std::vector<TShiftState> downs;
  int exits = 0;
  std::string typed;
};

// The window owns the grid and the button as Qt children, so the raw pointers must not be deleted
// by the tests.
class StringGridInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new ProbeGrid(&window);
    grid->setGeometry(0, 0, 400, 200);
    other = new QPushButton("other", &window);
    other->setGeometry(0, 210, 80, 25);
    // The window has to be shown and active before setFocus, since the key and exit tests depend
    // on the grid really holding the focus.
    acctsort::testing::ShowForTest(&window, 420, 240);
    grid->setFocus();
    QApplication::processEvents();
  }

  QPoint Centre(int col, int row) { return acctsort::testing::CellCentre(*grid, col, row); }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    acctsort::testing::SendMouse(*grid, type, pos, Qt::LeftButton, buttons, mods);
  }
  // Sends a move at the halfway point and another at the end, as a real drag passes through
  // positions in between. The release carries no held buttons, because Qt leaves the released
  // button out of that set.
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  // The target is looked up on every call, as the key before may have opened or closed the editor.
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = grid->InplaceEditor() ? static_cast<QWidget*>(grid->InplaceEditor()) : grid;
    QTest::keyClick(target, key, mods);
  }
  // The target is chosen once for the whole text. When the first key opens the editor, the rest
  // still go to the grid, so tests that type "ab" into a closed cell also check that the grid
  // passes later keys on.
  void Type(const char* text) {
    QWidget* target = grid->InplaceEditor() ? static_cast<QWidget*>(grid->InplaceEditor()) : grid;
    QTest::keyClicks(target, text);
  }

  QWidget window;
  ProbeGrid* grid = nullptr;
  QPushButton* other = nullptr;
};

TEST_F(StringGridInputTest, ClickMovesTheCurrentCellWithShiftLeft) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(3, 2));
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 2, 3, 2}));
  ASSERT_FALSE(grid->downs.empty());
  EXPECT_EQ(grid->downs.back(), TShiftState{ssLeft});
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, Centre(3, 2));
  // The second press of a double click adds ssDouble to ssLeft; it does not replace it.
  EXPECT_EQ(grid->downs.back(), (TShiftState{ssLeft, ssDouble}));
}

TEST_F(StringGridInputTest, ClickOnAFixedCellKeepsTheCurrentCell) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(0, 3));
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
}

TEST_F(StringGridInputTest, DragAndShiftClickSelectARange) {
  Drag(Centre(1, 1), Centre(3, 3));
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 3}));
  // The current cell stays where the drag began and acts as the anchor. The Shift click below
  // therefore stretches from 1, 1 to 2, 4 and not from the drag's end at 3, 3.
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  Mouse(QEvent::MouseButtonPress, Centre(2, 4), Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, Centre(2, 4), Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 4}));

  grid->SetOptions(grid->Options() - goRangeSelect);
  Drag(Centre(3, 1), Centre(4, 3));
  // Without goRangeSelect the same drag selects just the cell that was pressed.
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 1, 3, 1}));
}

TEST_F(StringGridInputTest, KeysMoveTheCurrentCellAndShiftArrowsExtend) {
  // Eight columns and thirty rows put the last cell at 7, 29 and leave enough rows for a full page
  // step.
  grid->SetColCount(8);
  grid->SetRowCount(30);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int col, row;
  };
  // The steps run in order on one grid, each starting where the one before ended, so a row cannot
  // be moved or dropped alone.
  const Step steps[] = {
      {Qt::Key_Right, {}, 2, 1},
      {Qt::Key_Down, {}, 2, 2},
      {Qt::Key_Left, {}, 1, 2},
      {Qt::Key_Left, {}, 1, 2},  // fixed column stops it
      {Qt::Key_Up, {}, 1, 1},
      {Qt::Key_Up, {}, 1, 1},
      {Qt::Key_End, {}, 7, 1},
      {Qt::Key_Home, {}, 1, 1},
      {Qt::Key_End, Qt::ControlModifier, 7, 29},
      {Qt::Key_Home, Qt::ControlModifier, 1, 1},
  };
  for (const Step& s : steps) {
    Key(s.key, s.mods);
    EXPECT_EQ(grid->Col(), s.col) << s.key;
    EXPECT_EQ(grid->Row(), s.row) << s.key;
  }
  Key(Qt::Key_PageDown);
  // A page is the number of fully counted visible rows, added to the starting row 1.
  EXPECT_EQ(grid->Row(), 1 + grid->VisibleRowCount());
  EXPECT_GE(grid->VisibleRowCount(), 5);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(grid->Row(), 1);

  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 3}));
  EXPECT_EQ(grid->Col(), 1);
  // A plain arrow starts from the current cell at 1, 1, not from the far corner of the range at 2,
  // 3, and shrinks the selection to one cell.
  Key(Qt::Key_Right);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 2, 1}));
}

TEST_F(StringGridInputTest, TabMovesBetweenCellsOnlyWithGoTabs) {
  // Without goTabs the key is left to Qt's focus chain and reaches the button, so the grid has to
  // be focused again before the second half.
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_TRUE(other->hasFocus());
  grid->setFocus();
  grid->SetOptions(grid->Options() + goTabs);
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid->Col(), 2);
  // From the last column Tab goes on in the next row at column 1, skipping the fixed column;
  // Backtab takes the same way back.
  grid->MoveTo(4, 1);
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 2);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_TRUE(grid->hasFocus());
}

TEST_F(StringGridInputTest, TabStopsAtTheLastCellUnlessTheGridAsksForTheWrap) {
  grid->SetOptions(grid->Options() + goTabs);
  grid->MoveTo(4, 4);
  Key(Qt::Key_Tab);
  // At 4, 4 there is no next cell, so Tab stays put. With wrapping on it goes to 1, 1, the first
  // cell that is not fixed, and Backtab returns from there to the last.
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 4);
  grid->SetTabWraps(true);
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 4);
}

// Delete and Escape are pressed both on the grid and in the editor opened by F2. Home puts the
// caret first, so Delete there removes the a of "ab". The final Backspace goes to the grid once
// the editor is closed, and is the one key in the log.
TEST_F(StringGridInputTest, DeleteAndEscapeNeverReachKeyPress) {
  grid->SetOptions(grid->Options() + goEditing);
  grid->SetCells(1, 1, "ab");
  Key(Qt::Key_Delete);
  Key(Qt::Key_Escape);
  Key(Qt::Key_F2);
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  EXPECT_EQ(grid->Cells(1, 1), "b");
  Key(Qt::Key_Escape);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(grid->typed, "\b");
}

TEST_F(StringGridInputTest, DownAtTheLastRowAppendsARowOnlyWithGoAutoAddRows) {
  grid->MoveTo(1, 4);
  // The same key at the same last row is tried without and then with the option, so the option
  // alone decides whether row 5 is added.
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->Row(), 4);
  grid->SetOptions(grid->Options() + goAutoAddRows);
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 6);
  EXPECT_EQ(grid->Row(), 5);
}

TEST_F(StringGridInputTest, SelectCellFalseKeepsTheCell) {
  grid->refused_col = 3;
  grid->MoveTo(2, 2);
  Key(Qt::Key_Right);
  EXPECT_EQ(grid->Col(), 2);
  // A refusal stops the whole move: the click on 3, 3 changes neither the column nor the row.
  // SetCol is bound by it as well, while moving down in column 2 stays allowed.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(3, 3));
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 2);
  ASSERT_FALSE(grid->asked.empty());
  EXPECT_EQ(grid->asked.back(), (TGridCoord{3, 3}));
  grid->SetCol(3);
  EXPECT_EQ(grid->Col(), 2);
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 3);
}

TEST_F(StringGridInputTest, TypingOpensTheEditorAndEnterCommits) {
  grid->SetOptions(grid->Options() + goEditing);
  grid->SetCells(1, 1, "old");
  Type("ab");
  ASSERT_TRUE(grid->EditorMode());
  // Typing starts from an empty text and replaces "old", unlike F2, which keeps the text and adds
  // at its end.
  EXPECT_EQ(grid->InplaceEditor()->text(), "ab");
  EXPECT_EQ(grid->Cells(1, 1), "ab");  // the cell follows the editor as the user types
  Key(Qt::Key_Return);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_TRUE(grid->hasFocus());
  EXPECT_EQ(grid->Cells(1, 1), "ab");
}

TEST_F(StringGridInputTest, EscapePutsTheOldTextBackAndF2EditsIt) {
  grid->SetOptions(grid->Options() + goEditing);
  grid->SetCells(1, 1, "old");
  Key(Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  Type("er");
  EXPECT_EQ(grid->Cells(1, 1), "older");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(grid->EditorMode());
  // The cell already read "older" while typing, so Escape has to restore the text from before the
  // edit, not merely close the editor.
  EXPECT_EQ(grid->Cells(1, 1), "old");
}

TEST_F(StringGridInputTest, KeyPressCanDiscardOrChangeTypedKeys) {
  grid->SetOptions(grid->Options() + goEditing);
  Type("1,5x");
  EXPECT_EQ(grid->Cells(1, 1), "1.5");
  // The editor is open now, so Backspace takes away the 5 and the dot that replaced the comma
  // remains.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(grid->Cells(1, 1), "1.");
}

TEST_F(StringGridInputTest, ArrowsInTheEditorCommitAndMove) {
  grid->SetOptions(grid->Options() + goEditing);
  Type("top");
  Key(Qt::Key_Down);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Cells(1, 1), "top");
}

TEST_F(StringGridInputTest, EditingNeedsGoEditingAndAutoEdit) {
  Type("ab");
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "");
  grid->SetOptions(grid->Options() + goEditing);
  // Switching off AutoEdit stops typed keys from opening the editor, but a double click still
  // does.
  grid->SetAutoEdit(false);
  Type("ab");
  EXPECT_FALSE(grid->EditorMode());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 1));
  EXPECT_TRUE(grid->EditorMode());
}

TEST_F(StringGridInputTest, LeavingTheGridCallsDoExitOnceAndClosesTheEditor) {
  grid->SetOptions(grid->Options() + goEditing);
  Type("v");
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->exits, 0);  // the editor taking the focus is no exit
  other->setFocus();
  QApplication::processEvents();
  // The focus leaves from the editor, not from the grid itself, and closing the editor must not
  // add a second exit. Returning to the grid and leaving it again counts one more.
  EXPECT_EQ(grid->exits, 1);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "v");
  grid->setFocus();
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(grid->exits, 2);
}

TEST_F(StringGridInputTest, AnExceptionOutOfAHookBecomesAnErrorBox) {
  acctsort::testing::MessageBoxRecorder boxes;
  grid->fail_exit = true;
  other->setFocus();
  // The exception must not escape into Qt's event handling; once events have run it has become one
  // box with the exception's text.
  QApplication::processEvents();
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid input...");
  EXPECT_EQ(boxes.requests[0].kind, mtError);
}

TEST_F(StringGridInputTest, AlwaysShownEditorFollowsTheCurrentCell) {
  grid->SetCells(2, 1, "right");
  // With both options set the editor opens at once, with no key or click.
  grid->SetOptions(grid->Options() + goEditing + goAlwaysShowEditor);
  ASSERT_TRUE(grid->EditorMode());
  Key(Qt::Key_Tab);  // no goTabs: the focus leaves and the editor closes
  EXPECT_FALSE(grid->EditorMode());
  grid->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(grid->EditorMode());
  // Return keeps this editor open, where an ordinary one closes. Moving reloads it with the new
  // cell's text, and an explicit SetEditorMode(false) still closes it.
  Key(Qt::Key_Return);
  EXPECT_TRUE(grid->EditorMode());
  grid->MoveTo(2, 1);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->text(), "right");
  grid->SetEditorMode(false);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(StringGridInputTest, DraggingAColumnBorderResizesTheColumn) {
  grid->SetOptions(grid->Options() + goColSizing);
  const TRect header = grid->CellRect(1, 0);
  // CellRect's right edge is the pixel of the column's line, which is the place to grab. Pulling
  // it 30 pixels widens the default 64 to 94.
  const QPoint border(header.Right, (header.Top + header.Bottom) / 2);
  Drag(border, border + QPoint(30, 0));
  EXPECT_EQ(grid->ColWidths(1), 94);
  EXPECT_EQ(grid->Col(), 1);

  // Only in the fixed row while there is one; rows likewise in the fixed column.
  const TRect cell = grid->CellRect(2, 2);
  Drag(QPoint(cell.Right, cell.Top + 5), QPoint(cell.Right + 30, cell.Top + 5));
  EXPECT_EQ(grid->ColWidths(2), 64);
  grid->SetOptions(grid->Options() + goRowSizing);
  const TRect row_header = grid->CellRect(0, 2);
  // An x of 10 lies inside the fixed column, where rows are sized. Moving the border up by 10
  // takes the row from 24 to 14.
  const QPoint row_border(10, row_header.Bottom);
  Drag(row_border, row_border + QPoint(0, -10));
  EXPECT_EQ(grid->RowHeights(2), 14);
}

TEST_F(StringGridInputTest, DraggingPastTheBottomScrollsARowAMoveAndTheWheelScrolls) {
  grid->SetRowCount(2000000);
  // Taken before the drag, because scrolling changes TopRow and the expected end of the selection
  // is counted from here.
  const int last_shown = grid->TopRow() + grid->VisibleRowCount() - 1;
  const QPoint below(Centre(2, 2).x(), grid->viewport()->height() + 20);
  Mouse(QEvent::MouseButtonPress, Centre(2, 2), Qt::LeftButton);
  Mouse(QEvent::MouseMove, below, Qt::LeftButton);
  // One pixel further makes a second move event. Each move below the viewport scrolls one row, so
  // TopRow goes from 1 to 3 and the selection ends two rows past the last one shown.
  Mouse(QEvent::MouseMove, below + QPoint(0, 1), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, below, Qt::NoButton);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, last_shown + 2}));
  EXPECT_EQ(grid->TopRow(), 3);

  QWheelEvent wheel(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &wheel);
  // An angle of -240 is two wheel steps of 120, and three rows are expected for each: 3 + 6 = 9.
  EXPECT_EQ(grid->TopRow(), 9);
  grid->SetTopRow(5000000);
  // The top row is capped so that the last page stays full; the scroll bar counts in the same row
  // numbers.
  EXPECT_EQ(grid->TopRow(), 2000000 - grid->VisibleRowCount());
  EXPECT_EQ(grid->verticalScrollBar()->value(), grid->TopRow());
}

TEST_F(StringGridInputTest, HeaderClickSortsWhenColumnClickSortsIsOn) {
  grid->SetColumnClickSorts(true);
  const char* texts[] = {"pear", "apple", "fig", "kiwi"};
  for (int r = 1; r < 5; ++r) {
    grid->SetCells(2, r, texts[r - 1]);
    grid->SetCells(1, r, std::to_string(r));
  }
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(2, 0));
  EXPECT_EQ(grid->Cells(2, 1), "apple");
  // Whole rows move with the sort: apple was in row 2, and the "2" beside it comes along to row 1.
  // A second click on the same header reverses the order.
  EXPECT_EQ(grid->Cells(1, 1), "2");
  EXPECT_EQ(grid->Cells(2, 4), "pear");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(2, 0));
  EXPECT_EQ(grid->Cells(2, 1), "pear");
}

}  // namespace
}  // namespace acctsort::toolkit
