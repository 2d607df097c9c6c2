// The numeric grid driven by real mouse and key events, at points from its cell rectangles.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "grid_test_support.h"
#include "numeric_grid.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;

// 12 columns of 64 pixels and 40 rows of 24 in a 420 x 200 view, so the last columns and
// rows are out of view. Columns 1-5 carry the five codes.
class NumericGridInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new TNumericGrid(&window);
    grid->setGeometry(0, 0, 420, 200);
    grid->SetColCount(12);
    grid->SetRowCount(40);
    grid->SetOptions(grid->Options() + goEditing + goTabs + goColSizing);
    const int32_t codes[] = {coReal, coInteger, coText, coChars, coDisabled};
    for (int c = 1; c <= 5; ++c) grid->SetColOption(c, codes[c - 1]);
    acctsort::testing::ShowForTest(&window, 440, 220);
    grid->setFocus();
    QApplication::processEvents();
  }

  QPoint Centre(int col, int row) { return acctsort::testing::CellCentre(*grid, col, row); }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    acctsort::testing::SendMouse(*grid, type, pos, button, held, mods);
  }
  void Click(QPoint pos, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, pos, button, mods);
    Mouse(QEvent::MouseButtonRelease, pos, button, mods);
  }
  QWidget* KeyTarget() {
    return grid->InplaceEditor() ? static_cast<QWidget*>(grid->InplaceEditor()) : grid;
  }
  // One key event per character, as a keyboard sends them (QTest knows no é).
  void Type(const QString& text) {
    for (const QChar ch : text) {
      const int key = ch.unicode() < 128 ? int{ch.toUpper().unicode()} : int{Qt::Key_unknown};
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(KeyTarget(), &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(KeyTarget(), &release);
    }
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(), key, mods);
  }
  void Commit() {
    if (grid->EditorMode()) Key(Qt::Key_Return);
  }
  TGridRect Columns(int from, int to) { return {from, 1, to, grid->RowCount() - 1}; }
  TGridRect Rows(int from, int to) { return {1, from, grid->ColCount() - 1, to}; }

  QWidget window;
  TNumericGrid* grid = nullptr;
};

TEST_F(NumericGridInputTest, TypedKeysAreFilteredByColumnAndTheCommaBecomesAPoint) {
  const struct {
    int col;
    QString typed;
    const char* stored;
  } cases[] = {
      {1, "1,5", "1.5"},     {1, "-2.5e", "-2.5"},  {2, "1,5.-3", "15-3"},
      {3, "a,1 é", "a,1 é"}, {4, "a1,bé€Z", "abZ"}, {6, "é,1", "é,1"},
  };
  for (const auto& c : cases) {
    grid->MoveTo(c.col, 2);
    Type(c.typed);
    Commit();
    EXPECT_EQ(grid->Cells(c.col, 2), c.stored) << c.col << " " << c.typed.toStdString();
  }
  // Nothing is typed into a disabled column, but backspace still reaches its editor.
  grid->SetCells(5, 2, "ab");
  grid->MoveTo(5, 2);
  Type("x1,");
  EXPECT_FALSE(grid->EditorMode());
  Key(Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  Type("x");
  Key(Qt::Key_Backspace);
  Commit();
  EXPECT_EQ(grid->Cells(5, 2), "a");
}

// Text that reaches the editor another way passes the same filter as typed keys: a paste,
// a key event that carries several characters, an input method's text.
TEST_F(NumericGridInputTest, EveryOtherChangeOfTheEditorsTextIsFilteredLikeTypedKeys) {
  enum Way { kPaste, kOneKeyEvent, kInputMethod };
  const struct {
    int col;
    Way way;
    QString text;
    const char* stored;
  } cases[] = {
      {1, kPaste, "x\u00e9 9,9", "9.9"},
      {1, kInputMethod, "1,5e", "1.5"},
      {2, kOneKeyEvent, "12abc\u00e9", "12"},
      {2, kPaste, "+7.0", "+70"},
      {4, kInputMethod, "a\u00e91b", "ab"},
      {5, kPaste, "abc", ""},
      {5, kOneKeyEvent, "abc", ""},
      {3, kPaste, "x\u00e9 9,9", "x\u00e9 9,9"},
      {6, kOneKeyEvent, "\u00e9,1", "\u00e9,1"},
  };
  for (const auto& c : cases) {
    grid->SetCells(c.col, 3, "");
    grid->MoveTo(c.col, 3);
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    if (c.way == kPaste) {
      QGuiApplication::clipboard()->setText(c.text);
      Key(Qt::Key_V, Qt::ControlModifier);
    } else if (c.way == kOneKeyEvent) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.text);
      QApplication::sendEvent(KeyTarget(), &press);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(c.text);
      QApplication::sendEvent(KeyTarget(), &commit);
    }
    EXPECT_EQ(grid->InplaceEditor()->text().toStdString(), c.stored) << c.col << c.way;
    Commit();
    EXPECT_EQ(grid->Cells(c.col, 3), c.stored) << c.col << " " << c.text.toStdString();
  }
}

TEST_F(NumericGridInputTest, DeleteAndEscapeAreKeysNotTypedCharacters) {
  grid->SetCells(1, 3, "1.25");
  grid->MoveTo(1, 3);
  Key(Qt::Key_F2);
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);  // the real column's filter would discard it as a character
  EXPECT_EQ(grid->InplaceEditor()->text(), ".25");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 3), "1.25");

  // With an empty option table, typing raises, but Delete and Escape stay quiet.
  MessageBoxRecorder boxes;
  grid->SetOptCount(0);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Escape);
  EXPECT_TRUE(boxes.requests.empty());
  Type("7");
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid option index...");
}

TEST_F(NumericGridInputTest, TabFromTheLastCellWrapsToTheFirstAndAppendsANumberedRow) {
  grid->SetRowCount(3);
  grid->SetCells(4, 3, "stale");
  grid->MoveTo(11, 2);
  Type("9");
  Key(Qt::Key_Tab);  // from the editor, on the last cell
  EXPECT_EQ(grid->Cells(11, 2), "9");
  ASSERT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Cells(0, 3), "3");
  EXPECT_EQ(grid->Cells(4, 3), "");
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->GetCellsColors(1, 3), grid->OddRowColor());
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid->Col(), 2);

  // With RowNumFixed the wrap stays on (1, 1) and nothing is appended.
  grid->SetRowNumFixed(true);
  grid->MoveTo(11, 3);
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);  // and back round to the last cell
  EXPECT_EQ(grid->Col(), 11);
  EXPECT_EQ(grid->Row(), 3);
}

TEST_F(NumericGridInputTest, ColumnHeaderDragSelectsColumnsAndScrollsOneStepAtTheEdge) {
  Click(Centre(2, 0));
  EXPECT_EQ(grid->Selection(), Columns(2, 2));
  EXPECT_FALSE(grid->SelFlag());

  Mouse(QEvent::MouseButtonPress, Centre(2, 0));
  EXPECT_TRUE(grid->SelFlag());
  EXPECT_EQ(grid->StartCoord(), (TGridCoord{2, 0}));
  Mouse(QEvent::MouseMove, Centre(3, 0));
  EXPECT_EQ(grid->Selection(), Columns(2, 3));
  EXPECT_EQ(grid->LeftCol(), 1);
  // The partly shown column after the wholly visible ones: one step on.
  const int last = grid->LeftCol() + grid->VisibleColCount();
  const TRect partly = grid->CellRect(last, 0);
  ASSERT_GE(partly.Right, grid->viewport()->width());  // cut off by the edge
  Mouse(QEvent::MouseMove, QPoint(partly.Left + 3, 10));
  EXPECT_EQ(grid->Selection(), Columns(2, last));
  EXPECT_EQ(grid->LeftCol(), 2);
  // The view moved under the mouse: the next move is over the next column, one more step.
  Mouse(QEvent::MouseMove, QPoint(partly.Left + 4, 10));
  EXPECT_EQ(grid->Selection(), Columns(2, last + 1));
  EXPECT_EQ(grid->LeftCol(), 3);
  // Onto the first visible column: one step back.
  Mouse(QEvent::MouseMove, QPoint(grid->ColWidths(0) + 5, 10));
  EXPECT_EQ(grid->Selection(), Columns(2, 3));
  EXPECT_EQ(grid->LeftCol(), 2);
  // Over the row headers' column nothing changes.
  Mouse(QEvent::MouseMove, Centre(0, 0));
  EXPECT_EQ(grid->Selection(), Columns(2, 3));
  Mouse(QEvent::MouseButtonRelease, Centre(0, 0));
  EXPECT_FALSE(grid->SelFlag());
  Mouse(QEvent::MouseMove, Centre(4, 0));
  EXPECT_EQ(grid->Selection(), Columns(2, 3));
}

TEST_F(NumericGridInputTest, RowHeaderDragSelectsRowsAndScrollsDown) {
  Mouse(QEvent::MouseButtonPress, Centre(0, 3));
  EXPECT_EQ(grid->Selection(), Rows(3, 3));
  Mouse(QEvent::MouseMove, Centre(0, 5));
  EXPECT_EQ(grid->Selection(), Rows(3, 5));
  const int partly = grid->TopRow() + grid->VisibleRowCount();
  const TRect r = grid->CellRect(0, partly);
  Mouse(QEvent::MouseMove, QPoint(10, r.Top + 3));
  EXPECT_EQ(grid->Selection(), Rows(3, partly));
  EXPECT_EQ(grid->TopRow(), 2);
  Mouse(QEvent::MouseButtonRelease, QPoint(10, r.Top + 3));
}

TEST_F(NumericGridInputTest, CornerClickSelectsEveryDataCell) {
  Click(Centre(0, 0));
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 11, 39}));
  EXPECT_FALSE(grid->SelFlag());
}

TEST_F(NumericGridInputTest, OnlyAPlainLeftPressOnARealHeaderCellSelects) {
  grid->MoveTo(3, 3);
  const TGridRect current{3, 3, 3, 3};
  Click(Centre(2, 0), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), current);
  Click(Centre(2, 0), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), current);
  Click(Centre(0, 2), Qt::RightButton);
  EXPECT_EQ(grid->Selection(), current);

  // Right of the last column and below the last row there is no cell, and no header.
  grid->SetColCount(3);
  grid->SetRowCount(3);
  const TRect last = grid->CellRect(2, 2);
  Click(QPoint(last.Right + 30, 10));
  Click(QPoint(10, last.Bottom + 30));
  Click(QPoint(last.Right + 30, last.Bottom + 30));
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, 2}));
  EXPECT_FALSE(grid->SelFlag());

  // A press on a column border resizes the column instead.
  const TRect header = grid->CellRect(1, 0);
  const QPoint border(header.Right, 10);
  Mouse(QEvent::MouseButtonPress, border);
  EXPECT_FALSE(grid->SelFlag());
  Mouse(QEvent::MouseMove, border + QPoint(20, 0));
  Mouse(QEvent::MouseButtonRelease, border + QPoint(20, 0));
  EXPECT_EQ(grid->ColWidths(1), 84);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, 2}));
}

TEST_F(NumericGridInputTest, AHeaderPressEndsTheEditing) {
  grid->MoveTo(3, 2);
  Type("abc");
  ASSERT_TRUE(grid->EditorMode());
  Click(Centre(4, 0));
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(3, 2), "abc");
  EXPECT_EQ(grid->Selection(), Columns(4, 4));
}

TEST_F(NumericGridInputTest, InsertDeleteAndPasteEndTheEditingFirst) {
  grid->MoveTo(3, 2);
  Type("kept");
  ASSERT_TRUE(grid->EditorMode());
  grid->InsertRows(2, 1, true);
  EXPECT_FALSE(grid->EditorMode());
  Type("new");  // types into the inserted row, not over the one that moved
  Commit();
  EXPECT_EQ(grid->Cells(3, 3), "kept");
  EXPECT_EQ(grid->Cells(3, 2), "new");

  Type("x");
  grid->DeleteRows(2, 1);
  EXPECT_FALSE(grid->EditorMode());
  Type("y");
  Commit();
  EXPECT_EQ(grid->Cells(3, 2), "y");
  EXPECT_EQ(grid->Cells(3, 3), "");

  MessageBoxRecorder boxes(mrYes);
  grid->MoveTo(1, 2);  // where the paste starts
  Type("7");
  ASSERT_TRUE(grid->EditorMode());
  Clipboard()->SetAsText("1\t2\r\n");
  ASSERT_TRUE(grid->PasteFromClipboard());
  EXPECT_FALSE(grid->EditorMode());
  Type("5");
  Commit();
  EXPECT_EQ(grid->Cells(1, 2), "5");
  EXPECT_EQ(grid->Cells(2, 2), "2");
}

}  // namespace
}  // namespace acctsort::grids
