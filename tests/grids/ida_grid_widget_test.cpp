// TGEFGrid and TIDAGrid shown offscreen and driven by real mouse, key and focus events.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "grid_test_support.h"
#include "ida_grid_probe.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;
using Log = std::vector<std::string>;

// Options in force while a cell is being edited. The tests compare the whole set with Options(),
// so one option too many or too few fails them.
const TGridOptions kEditSet{goFixedVertLine,    goFixedHorzLine,     goVertLine,
                            goHorzLine,         goDrawFocusSelected, goRowSizing,
                            goColSizing,        goEditing,           goTabs,
                            goAlwaysShowEditor, goThumbTracking};
// Options after a single click on a data cell: without goEditing and goAlwaysShowEditor, the cell
// is current but no editor opens.
const TGridOptions kCellSet{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                            goRowSizing,     goColSizing,     goTabs,     goThumbTracking};
// Options during a header selection. goRangeSelect is in this set alone, since a whole column or
// row spans many cells.
const TGridOptions kHeaderSet{goFixedVertLine, goFixedHorzLine,     goVertLine,  goHorzLine,
                              goRangeSelect,   goDrawFocusSelected, goRowSizing, goColSizing,
                              goTabs,          goThumbTracking};

// Sets up a grid of 8 columns and 20 rows whose row 0 and column 0 are headers, so the data cells
// run from (1, 1) to (7, 19).
class IdaWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new RecordingIdaGrid(&window);
    grid->setGeometry(0, 0, 420, 200);
    grid->SetColCount(8);
    grid->SetRowCount(20);
    for (int r = 1; r < 20; ++r)
      for (int c = 1; c < 8; ++c) grid->SetCells(c, r, "v");
    other = new QPushButton("other", &window);
    other->setGeometry(0, 210, 80, 25);
    // The cell is recorded before the text is checked, so a refused attempt also appears in
    // finished. Throwing is how this handler rejects a text, and "bad" is the only one it rejects.
    grid->OnGridEditingFinished = [this](TObject*, int col, int row) {
      finished.push_back({col, row});
      if (grid->Cells(col, row) == "bad") throw Exception("bad value");
    };
    acctsort::testing::ShowForTest(&window, 440, 240);
    grid->setFocus();
    QApplication::processEvents();
    // Drops whatever showing and focusing the grid has logged, so that a test sees its own entries
    // only.
    grid->log.clear();
  }

  QPoint Centre(int col, int row) { return acctsort::testing::CellCentre(*grid, col, row); }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The button is the one that caused the event, while buttons are those still held after it: a
    // release passes NoButton, and a move with LeftButton held is a drag.
    acctsort::testing::SendMouse(*grid, type, pos, Qt::LeftButton, buttons, mods);
  }
  void Click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton, mods);
  }
  // Sends the four events of a real double click. The first press and release already act as a
  // single click, so tests that need the double-click event alone send it through Mouse().
  void DoubleClick(QPoint pos) {
    Click(pos);
    Mouse(QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton);
  }
  // Null while no cell is being edited, so tests check it before they use an editor that may have
  // closed.
  QLineEdit* Editor() { return grid->InplaceEditor(); }
  int Modifications() {
    return static_cast<int>(std::count(grid->log.begin(), grid->log.end(), "OnGridModified"));
  }

  // Parent of the grid and the button, which it deletes with itself; the raw pointers below own
  // nothing.
  QWidget window;
  RecordingIdaGrid* grid = nullptr;
  QPushButton* other = nullptr;
  std::vector<TGridCoord> finished;
  MessageBoxRecorder boxes{mrYes};
};

TEST_F(IdaWidgetTest, AClickSelectsACellWithoutEditingAndADoubleClickEdits) {
  Click(Centre(3, 2));
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Options(), kCellSet);
  EXPECT_EQ(Editor(), nullptr);
  DoubleClick(Centre(4, 3));
  EXPECT_EQ(grid->Options(), kEditSet);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->Selection(), (TGridRect{4, 3, 4, 3}));
  Click(Centre(2, 2));
  EXPECT_EQ(Editor(), nullptr) << "a single click ends the editing";
  EXPECT_EQ(grid->Options(), kCellSet);
}

TEST_F(IdaWidgetTest, ADoubleClickOnAHeaderDoesNotEdit) {
  const TGridOptions before = grid->Options();
  // No press goes first: a plain press on a header switches to kHeaderSet, and the comparison with
  // the earlier options would then fail.
  Mouse(QEvent::MouseButtonDblClick, Centre(3, 0), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Centre(3, 0), Qt::NoButton);
  EXPECT_EQ(grid->Options(), before);
  EXPECT_EQ(Editor(), nullptr);
}

// The double click moves in one step: a refused in-between cell does not matter.
TEST_F(IdaWidgetTest, ADoubleClickMovesStraightToTheClickedCell) {
  std::vector<TGridCoord> asked;
  grid->OnSelectCell = [&](TObject*, int col, int row, bool& can) {
    // From row 1, a move that set the column first and the row second would have to pass (5, 1)
    // and be refused there.
    asked.push_back({col, row});
    can = !(col == 5 && row == 1);
  };
  Mouse(QEvent::MouseButtonDblClick, Centre(5, 4), Qt::LeftButton);
  EXPECT_EQ(asked, (std::vector<TGridCoord>{{5, 4}}));
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(grid->Col(), 5);
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(IdaWidgetTest, ARefusedDoubleClickNeitherMovesNorEditsAndShowsOneBox) {
  DoubleClick(Centre(2, 2));
  QTest::keyClicks(Editor(), "bad");
  // From here on the recorder counts only the boxes that the double-click event causes. A full
  // DoubleClick() would first try to leave the cell with its single click.
  boxes.requests.clear();
  Mouse(QEvent::MouseButtonDblClick, Centre(4, 5), Qt::LeftButton);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 2);
  ASSERT_EQ(boxes.requests.size(), 1u);
  // The user sees the grid's own message, not the "bad value" carried by the handler's exception.
  EXPECT_EQ(boxes.requests[0].text, "Invalid input...");
  ASSERT_NE(Editor(), nullptr) << "still editing the refused text";
  EXPECT_EQ(Editor()->text(), "bad");
}

TEST_F(IdaWidgetTest, TypingSetsTheFlagOnceAKeyAndLeavingFinishesTheCellLeft) {
  DoubleClick(Centre(2, 3));
  grid->log.clear();
  QTest::keyClicks(Editor(), "12");
  // The cell held "v" and now holds "12", not "v12": typing replaced the old text, and the cell
  // follows the editor while it is still open.
  EXPECT_EQ(grid->Cells(2, 3), "12");
  EXPECT_TRUE(grid->Modified());
  EXPECT_EQ(Modifications(), 2);
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  EXPECT_EQ(Modifications(), 3);
  Click(Centre(5, 5));
  // The handler gets the cell that was left, (2, 3), not the clicked one, and Modified() is
  // cleared once it has accepted the text.
  EXPECT_EQ(finished, (std::vector<TGridCoord>{{2, 3}}));
  EXPECT_FALSE(grid->Modified());
  EXPECT_EQ(grid->Col(), 5);
}

// Paste, cut and undo inside the editor change the cell as a typed key does.
TEST_F(IdaWidgetTest, EveryChangeOfTheEditorsTextSetsTheFlag) {
  QGuiApplication::clipboard()->setText("pasted");
  DoubleClick(Centre(3, 3));
  grid->log.clear();
  QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(3, 3), "pasted");
  EXPECT_TRUE(grid->Modified());
  // Six characters arrive in one paste and count as one change: the flag follows changes of the
  // text, not its length.
  EXPECT_EQ(Modifications(), 1);
  Editor()->selectAll();
  // The cut empties the text and the undo brings it back. Each is a change of its own, so the
  // count goes from 1 to 3 although the text ends as it was.
  QTest::keyClick(Editor(), Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Modifications(), 3);
  EXPECT_EQ(grid->Cells(3, 3), "pasted");
  Click(Centre(4, 4));
  EXPECT_EQ(finished, (std::vector<TGridCoord>{{3, 3}}));
}

TEST_F(IdaWidgetTest, LosingTheFocusFinishesTheEdit) {
  DoubleClick(Centre(2, 4));
  QTest::keyClicks(Editor(), "x");
  other->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(finished, (std::vector<TGridCoord>{{2, 4}}));
  EXPECT_FALSE(grid->Modified());
  EXPECT_EQ(grid->Cells(2, 4), "x");
}

// A structural edit or paste under an open editor stores the edit first.
TEST_F(IdaWidgetTest, EditsUnderAnOpenEditorFinishItFirst) {
  DoubleClick(Centre(2, 4));
  QTest::keyClicks(Editor(), "bad");
  grid->log.clear();
  grid->InsertRows(2, 1, true);
  // Permission is asked before the edit is finished. The handler then refuses "bad", so the
  // insertion stops with the 20 rows unchanged and the editor open.
  EXPECT_EQ(grid->log, (Log{"MayIDoInsertRows(2,1)", "EditingFinished(2,4)"}));
  EXPECT_EQ(grid->RowCount(), 20);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(grid->Cells(2, 4), "bad");
  QGuiApplication::clipboard()->setText("p\r\n");
  EXPECT_FALSE(grid->PasteFromClipboard());
  EXPECT_EQ(grid->Cells(2, 4), "bad");

  // Turns "bad" into "ba", which the handler accepts, so the same insertion now goes through and
  // row 4 becomes row 5.
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  grid->log.clear();
  grid->InsertRows(2, 1, true);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(grid->RowCount(), 21);
  EXPECT_EQ(grid->Cells(2, 5), "ba") << "the edited row moved down with its text";
  EXPECT_EQ(grid->log.at(1), "EditingFinished(2,4)");
}

TEST_F(IdaWidgetTest, AHeaderPressSelectsTheColumnOrRowAndADragExtendsIt) {
  Mouse(QEvent::MouseButtonPress, Centre(3, 0), Qt::LeftButton);
  EXPECT_EQ(grid->Options(), kHeaderSet);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 1, 3, 19}));
  Mouse(QEvent::MouseMove, Centre(4, 0), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Centre(2, 1), Qt::LeftButton);
  // Column 3, where the press was, stays the anchor: the move to 4 gave 3 to 4, and the move to 2
  // gives 2 to 3. That last point lies in a data row, yet only its column counts.
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 3, 19}));
  Mouse(QEvent::MouseButtonRelease, Centre(2, 1), Qt::NoButton);
  Mouse(QEvent::MouseMove, Centre(5, 0), Qt::NoButton);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 3, 19})) << "the release ended the drag";

  Mouse(QEvent::MouseButtonPress, Centre(0, 4), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Centre(0, 2), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Centre(0, 2), Qt::NoButton);
  // Dragging upwards from row 4 to row 2 still gives a rectangle with its top above its bottom.
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 7, 4}));
  Click(Centre(0, 0));
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 7, 19}));
}

TEST_F(IdaWidgetTest, ADragOntoThePartlyShownColumnScrollsOneOn) {
  grid->SetColCount(20);
  const int visible = grid->VisibleColCount();
  // VisibleColCount() counts wholly shown columns, so this is the first one cut off by the right
  // edge. It is kept as a number because the scroll below changes LeftCol().
  const int partly = grid->LeftCol() + visible;
  Mouse(QEvent::MouseButtonPress, Centre(2, 0), Qt::LeftButton);
  const TRect r = grid->CellRect(partly, 0);
  // Three pixels inside the left border is still in view, where the centre of a cut-off column may
  // not be.
  Mouse(QEvent::MouseMove, QPoint(r.Left + 3, (r.Top + r.Bottom) / 2), Qt::LeftButton);
  EXPECT_EQ(grid->LeftCol(), 2);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, partly, 19}));
  Mouse(QEvent::MouseMove, Centre(2, 0), Qt::LeftButton);
  EXPECT_EQ(grid->LeftCol(), 1) << "back on the first visible column scrolls one back";
  Mouse(QEvent::MouseButtonRelease, Centre(2, 0), Qt::NoButton);
}

// Only a real header cell starts a header selection; a modifier key keeps everything.
TEST_F(IdaWidgetTest, PointsOutsideTheCellsAndModifiedClicksSelectNoHeader) {
  grid->SetColCount(5);  // room right of the last column
  Click(Centre(3, 3));
  // The click has set the cell options and a one-cell selection, so a header selection started by
  // mistake would change both.
  const TGridOptions options = grid->Options();
  const TGridRect selection = grid->Selection();
  const TRect last = grid->CellRect(4, 0);
  ASSERT_LT(last.Right + 20, grid->viewport()->width());
  Mouse(QEvent::MouseButtonPress, QPoint(last.Right + 20, 5), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Centre(5, 0), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Centre(5, 0), Qt::NoButton);
  EXPECT_EQ(grid->Options(), options);
  EXPECT_EQ(grid->Selection(), selection);
  for (auto mods : {Qt::ShiftModifier, Qt::ControlModifier}) {
    Mouse(QEvent::MouseButtonPress, Centre(4, 0), Qt::LeftButton, mods);
    Mouse(QEvent::MouseMove, Centre(2, 0), Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, Centre(2, 0), Qt::NoButton, mods);
    EXPECT_EQ(grid->Options(), options);
    EXPECT_EQ(grid->Selection(), selection);
  }
}

}  // namespace
}  // namespace acctsort::grids
