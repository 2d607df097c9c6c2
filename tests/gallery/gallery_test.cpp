/*
 * Drives the gallery window much as a user would. Most tests select a tab by its grid class name,
 * cast the current grid to that class, run a command or call the grid directly, and then read the
 * cells back. The fixture builds a new window for each test, so edits to a grid do not carry over.
 * The first two tests look at the window itself: its tabs against the registered classes, and its
 * menu shortcuts.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <clocale>
#include <set>

#include "color_string_grid.h"
#include "data_grid.h"
#include "gallery_window.h"
#include "gef_grid.h"
#include "grid_classes.h"
#include "grid_test_support.h"
#include "ida_grid.h"
#include "memory_data_source.h"
#include "numeric_grid.h"

namespace acctsort::gallery {
namespace {

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The classes are registered before the window is built, as the first test expects a tab for
    // each registered class.
    grids::RegisterGridClasses();
    window = std::make_unique<TGalleryWindow>();
    acctsort::testing::ShowForTest(window.get(), 900, 560);
  }
  // The tab text is the class name itself. The result is -1 when no tab carries it.
  int TabOf(const std::string& class_name) {
    for (int i = 0; i < window->Tabs()->count(); ++i) {
      if (window->Tabs()->tabText(i).toStdString() == class_name) return i;
    }
    return -1;
  }
  std::unique_ptr<TGalleryWindow> window;
};

TEST_F(GalleryTest, EveryRegisteredGridClassHasOneCaptionedTabOfItsOwn) {
  std::set<std::string> shown;
  for (int i = 0; i < window->Tabs()->count(); ++i) {
    QWidget* grid = window->GridOnTab(i);
    ASSERT_NE(grid, nullptr) << i;
    const std::string name = GridClassName(grid);
    EXPECT_EQ(window->Tabs()->tabText(i).toStdString(), name);
    // insert reports false for a name already in the set, which is how a second tab of the same
    // class shows up.
    EXPECT_TRUE(shown.insert(name).second) << name << " twice";
    EXPECT_NE(FindGalleryTab(name), nullptr) << name;
    const QLabel* caption = window->Tabs()->widget(i)->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr) << name;
    EXPECT_GT(caption->text().size(), 40) << name;
  }
  std::set<std::string> registered;
  for (const toolkit::TClassEntry& entry : grids::GridClassEntries()) registered.insert(entry.name);
  // Comparing whole sets catches both a registered class without a tab and a tab whose class is
  // not registered.
  EXPECT_EQ(shown, registered);
}

TEST_F(GalleryTest, TheEditMenuHasTheUsualShortcuts) {
  const std::pair<const char*, const char*> items[] = {{"actionCopy", "Ctrl+C"},
                                                       {"actionPaste", "Ctrl+V"},
                                                       {"actionInsertRow", "Ctrl+I"},
                                                       {"actionDeleteRow", "Ctrl+D"},
                                                       {"actionSelectAll", "Ctrl+A"}};
  for (const auto& [name, keys] : items) {
    auto* action = window->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    // toString gives the portable form by default, so "Ctrl+C" is the same text on each platform.
    EXPECT_EQ(action->shortcut().toString().toStdString(), keys) << name;
  }
}

TEST_F(GalleryTest, CommandsActOnTheCurrentTabsGrid) {
  window->Tabs()->setCurrentIndex(TabOf("TColorStringGrid"));
  auto* grid = qobject_cast<grids::TColorStringGrid*>(window->CurrentGrid());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Cells(1, 0), "Account");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  // The selection starts at 1, 1, so the title row and the first column stay out of it.
  EXPECT_EQ(grid->Selection(),
            (toolkit::TGridRect{1, 1, grid->ColCount() - 1, grid->RowCount() - 1}));
  const int rows = grid->RowCount();
  // This grid has no row insertion. The command must leave it alone and say so in the status bar.
  window->Run(TGalleryCommand::InsertRow);
  EXPECT_EQ(grid->RowCount(), rows);
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("does not offer"));
}

TEST_F(GalleryTest, TheNumericTabHasAColumnOfEachCodeAndItsRowCommands) {
  window->Tabs()->setCurrentIndex(TabOf("TNumericGrid"));
  auto* grid = qobject_cast<grids::TNumericGrid*>(window->CurrentGrid());
  ASSERT_NE(grid, nullptr);
  const std::vector<int32_t>& options = grid->ColOptArray();
  for (int32_t code :
       {grids::coReal, grids::coInteger, grids::coText, grids::coChars, grids::coDisabled, 0}) {
    // The search skips entry 0, so each code has to belong to a column after the first.
    EXPECT_NE(std::find(options.begin() + 1, options.end(), code), options.end()) << code;
  }
  // The position in the option array is the column number.
  const int disabled = static_cast<int>(
      std::find(options.begin(), options.end(), grids::coDisabled) - options.begin());
  EXPECT_EQ(grid->GetCellsColors(disabled, 3), grid->DisabledColor());
  // Without this the comparison above would also pass if both colours were simply black.
  EXPECT_NE(grid->DisabledColor(), toolkit::clBlack);

  grid->MoveTo(1, 2);
  const std::string moved = grid->Cells(1, 2);
  const int rows = grid->RowCount();
  window->Run(TGalleryCommand::InsertRow);
  EXPECT_EQ(grid->RowCount(), rows + 1);
  // The new row takes the place of row 2 and pushes the old text down to row 3. Deleting then
  // removes the new row, and the text is back in row 2.
  EXPECT_EQ(grid->Cells(1, 3), moved);
  window->Run(TGalleryCommand::DeleteRow);
  EXPECT_EQ(grid->RowCount(), rows);
  EXPECT_EQ(grid->Cells(1, 2), moved);
}

TEST_F(GalleryTest, TheDataGridTabsShowTheSampleSourceAndEditThroughIt) {
  for (const char* name : {"TDataGrid", "TColoredGrid"}) {
    window->Tabs()->setCurrentIndex(TabOf(name));
    // The cast to TDataGrid has to succeed for both names, so TColoredGrid must derive from it.
    auto* grid = qobject_cast<grids::TDataGrid*>(window->CurrentGrid());
    ASSERT_NE(grid, nullptr) << name;
    auto source = std::dynamic_pointer_cast<grids::TMemoryDataSource>(grid->GetMyGridDataSource());
    ASSERT_NE(source, nullptr) << name;
    EXPECT_EQ(grid->Cells(1, 0), "Article");
    EXPECT_EQ(grid->Cells(0, 3), "3");
    EXPECT_EQ(grid->RowCount(), source->GetRowCount());
    ASSERT_TRUE(grid->MoveTo(2, 3));
    window->Run(TGalleryCommand::InsertRow);
    EXPECT_EQ(grid->RowCount(), source->GetRowCount());
    EXPECT_EQ(grid->Cells(2, 3), "1");  // the Count column's default
    // The source counts from 0 without the grid's number column and title row, so grid cell (2, 3)
    // is source cell (1, 2).
    EXPECT_EQ(source->Text(1, 2), "1");
    // Column 0 numbers the rows, and the numbering has to reach the last row after an insertion.
    EXPECT_EQ(grid->Cells(0, grid->RowCount() - 1), std::to_string(grid->RowCount() - 1));
    window->Run(TGalleryCommand::DeleteRow);
    EXPECT_EQ(grid->RowCount(), source->GetRowCount());
    EXPECT_EQ(grid->Cells(1, 3), source->Text(0, 2));
  }
}

TEST_F(GalleryTest, TheIdaTabDeletesSelectedRowsNamesNewColumnsAndReachesEveryOperation) {
  window->Tabs()->setCurrentIndex(TabOf("TIDAGrid"));
  auto* grid = qobject_cast<grids::TIDAGrid*>(window->CurrentGrid());
  ASSERT_NE(grid, nullptr);
  const int rows = grid->RowCount();
  const std::string kept = grid->Cells(1, 4);
  // Selects rows 2 and 3 over all data columns. With both gone, the text from row 4 stands in row
  // 2.
  grid->SetSelection({1, 2, grid->ColCount() - 1, 3});
  window->Run(TGalleryCommand::DeleteRow);
  EXPECT_EQ(grid->RowCount(), rows - 2);
  EXPECT_EQ(grid->Cells(1, 2), kept);

  // A new column gets a title of its own, also when a paste inserts it.
  grid->MoveTo(2, 2);
  grid->InsertColumns(2, 1, true);
  std::set<std::string> titles;
  for (int c = 1; c < grid->ColCount(); ++c) titles.insert(grid->Cells(c, 0));
  // A set drops duplicates, so its size equals the number of columns after the first only if no
  // two titles are the same.
  EXPECT_EQ(titles.size(), static_cast<size_t>(grid->ColCount() - 1));
  EXPECT_EQ(grid->Cells(2, 0), "Column 2");

  for (const char* name :
       {"ButtonDeleteselection", "ButtonDeletealldata", "ButtonClearallcells", "ButtonFitcolumns"})
    EXPECT_NE(window->findChild<QPushButton*>(name), nullptr) << name;
  window->findChild<QPushButton*>("ButtonDeletealldata")->click();
  // One empty-able row stays below the fixed rows even when all data is deleted.
  EXPECT_EQ(grid->RowCount(), grid->FixedRows() + 1);
}

// The Amount check reads a point in every locale, as the grids do.
TEST_F(GalleryTest, TheAmountCheckDoesNotDependOnTheLocale) {
  window->Tabs()->setCurrentIndex(TabOf("TGEFGrid"));
  auto* grid = qobject_cast<grids::TGEFGrid*>(window->CurrentGrid());
  ASSERT_NE(grid, nullptr);
  int amount = 1;
  while (amount < grid->ColCount() && grid->Cells(amount, 0) != "Amount") ++amount;
  // The loop stops at ColCount when no title matches, so this ends the test before a column that
  // does not exist is used.
  ASSERT_LT(amount, grid->ColCount());
  // The returned pointer may be overwritten by the next setlocale call, so the name is copied
  // before the locale changes.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // The result is null where de_DE is not installed. The check then runs under the locale already
  // in force, and the failure message tells the two apart.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // Under a German locale the C library would read "12,5" as a number and stop at the point in
  // "12.5", so a check that relied on it would give the opposite answers.
  for (const auto& [text, accepted] : {std::pair{"12.5", true}, std::pair{"12,5", false}}) {
    grid->SetCells(amount, 2, text);
    bool refused = false;
    try {
      // Calls the handler directly, as if an edit of that cell had ended; it refuses a text by
      // throwing.
      grid->OnGridEditingFinished(grid, amount, 2);
    } catch (const toolkit::Exception&) {
      refused = true;
    }
    EXPECT_EQ(refused, !accepted) << text << (german ? " under de_DE" : "");
  }
  // The locale belongs to the whole process. EXPECT_EQ does not leave the function on failure, so
  // a wrong answer above still gets here.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace acctsort::gallery
