#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <set>

#include "color_string_grid.h"
#include "data_grid.h"
#include "gallery_window.h"
#include "grid_classes.h"
#include "grid_test_support.h"
#include "memory_data_source.h"
#include "numeric_grid.h"

namespace acctsort::gallery {
namespace {

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grids::RegisterGridClasses();
    window = std::make_unique<TGalleryWindow>();
    acctsort::testing::ShowForTest(window.get(), 900, 560);
  }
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
    EXPECT_TRUE(shown.insert(name).second) << name << " twice";
    EXPECT_NE(FindGalleryTab(name), nullptr) << name;
    const QLabel* caption = window->Tabs()->widget(i)->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr) << name;
    EXPECT_GT(caption->text().size(), 40) << name;
  }
  std::set<std::string> registered;
  for (const toolkit::TClassEntry& entry : grids::GridClassEntries()) registered.insert(entry.name);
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
  EXPECT_EQ(grid->Selection(),
            (toolkit::TGridRect{1, 1, grid->ColCount() - 1, grid->RowCount() - 1}));
  const int rows = grid->RowCount();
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
    EXPECT_NE(std::find(options.begin() + 1, options.end(), code), options.end()) << code;
  }
  const int disabled = static_cast<int>(
      std::find(options.begin(), options.end(), grids::coDisabled) - options.begin());
  EXPECT_EQ(grid->GetCellsColors(disabled, 3), grid->DisabledColor());
  EXPECT_NE(grid->DisabledColor(), toolkit::clBlack);

  grid->MoveTo(1, 2);
  const std::string moved = grid->Cells(1, 2);
  const int rows = grid->RowCount();
  window->Run(TGalleryCommand::InsertRow);
  EXPECT_EQ(grid->RowCount(), rows + 1);
  EXPECT_EQ(grid->Cells(1, 3), moved);
  window->Run(TGalleryCommand::DeleteRow);
  EXPECT_EQ(grid->RowCount(), rows);
  EXPECT_EQ(grid->Cells(1, 2), moved);
}

TEST_F(GalleryTest, TheDataGridTabsShowTheSampleSourceAndEditThroughIt) {
  for (const char* name : {"TDataGrid", "TColoredGrid"}) {
    window->Tabs()->setCurrentIndex(TabOf(name));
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
    EXPECT_EQ(source->Text(1, 2), "1");
    EXPECT_EQ(grid->Cells(0, grid->RowCount() - 1), std::to_string(grid->RowCount() - 1));
    window->Run(TGalleryCommand::DeleteRow);
    EXPECT_EQ(grid->RowCount(), source->GetRowCount());
    EXPECT_EQ(grid->Cells(1, 3), source->Text(0, 2));
  }
}

}  // namespace
}  // namespace acctsort::gallery
