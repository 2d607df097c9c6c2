// The editor-text hook and the public finish of an edit, with real key events.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "grid_test_support.h"
#include "toolkit.h"

namespace acctsort::toolkit {
namespace {

// Logs each hook call with the text of the current cell at that moment, which shows that the cell
// already holds the new text when the hook runs.
class HookGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  void KeyPress(char& key) override {
    if (key == ',') key = '.';  // a changed key is typed as changed, and counts as typed
    TStringGrid::KeyPress(key);
  }
  void EditorTextChanged(bool typed) override {
    changes.push_back(std::string(typed ? "typed " : "other ") + Cells(Col(), Row()));
  }
  std::vector<std::string> changes;
};

// The text goes 1, 1., 1.5 and back to 1. by typed keys, with Backspace counted as typed. Paste
// gives 1.9, undo 1. again, and Delete at the start leaves a lone dot, these three marked as
// other. Home changes no text and adds no entry.
TEST(StringGridEditorHook, EveryTextChangeReachesTheHookMarkedByWhereItCameFrom) {
  QWidget window;
  auto* grid = new HookGrid(&window);
  grid->setGeometry(0, 0, 300, 150);
  grid->SetOptions(grid->Options() + goEditing);
  acctsort::testing::ShowForTest(&window, 320, 170);
  grid->setFocus();
  QTest::keyClicks(grid, "1");  // opens the editor with the key
  // The editor exists only once the first key has opened it, so its pointer is fetched after that
  // key and checked before use.
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  QLineEdit* editor = grid->InplaceEditor();
  QTest::keyClicks(editor, ",5");
  QTest::keyClick(editor, Qt::Key_Backspace);
  QGuiApplication::clipboard()->setText("9");
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(grid->changes, (std::vector<std::string>{"typed 1", "typed 1.", "typed 1.5", "typed 1.",
                                                     "other 1.9", "other 1.", "other ."}));
  grid->changes.clear();
  editor->setText("set by the program");
  EXPECT_TRUE(grid->changes.empty());

  EXPECT_TRUE(grid->FinishEditing());
  EXPECT_EQ(grid->InplaceEditor(), nullptr);
  // The cell keeps the last text the user made; the text set by the program reaches neither the
  // hook nor the cell.
  EXPECT_EQ(grid->Cells(1, 1), ".");
  EXPECT_TRUE(grid->hasFocus()) << "the grid keeps the focus its editor had";
}

}  // namespace
}  // namespace acctsort::toolkit
