/*
 * Checks that the grid classes can be registered by name and then created from a stored form. A
 * test registers the classes, loads the form into a host widget, finds the grid by its object name
 * and reads its properties back. Registration must come before loading, because the form names its
 * classes as text. The registry is shared by the tests, so a test that puts another class under a
 * stored name has to restore the usual one.
 */
#include <gtest/gtest.h>
#include <QWidget>
#include <algorithm>

#include "color_string_grid.h"
#include "grid_classes.h"

namespace acctsort::grids {
namespace {

// Logs the accessor calls the loader makes.
class LoggingColorGrid : public TColorStringGrid {
 public:
  explicit LoggingColorGrid(QWidget* parent) : TColorStringGrid(parent) {}
  void SetColCount(int value) override {
    // The matrix is looked for before the inherited call, so the note tells whether this very call
    // found the grid without one.
    log += "C" + std::to_string(value) + (HasColorMatrix() ? "" : "(new matrix)") + ";";
    TColorStringGrid::SetColCount(value);
  }
  void SetRowCount(int value) override {
    log += "R" + std::to_string(value) + ";";
    TColorStringGrid::SetRowCount(value);
  }
  std::string log;
};

const QString kForm = QStringLiteral(ACCTSORT_TEST_DATA "/forms/color_grid.ui");

TEST(GridFormTest, TheModuleRegistersItsClassesInItsOrderButNotTheClipboardGrid) {
  const std::vector<std::string> order{"TGEFGrid",    "TIDAGrid",     "TColoredGrid",
                                       "TDataGrid",   "TNumericGrid", "TColorStringGrid",
                                       "TIconicGrid", "TAnimatedGrid"};
  std::vector<std::string> names;
  for (const TClassEntry& entry : GridClassEntries()) names.push_back(entry.name);
  EXPECT_EQ(names, order);
  RegisterGridClasses();
  for (const std::string& name : names) EXPECT_TRUE(IsClassRegistered(name)) << name;
  // TClipboardGrid is left out of the entries, so a form cannot name it.
  EXPECT_FALSE(IsClassRegistered("TClipboardGrid"));
}

TEST(GridFormTest, AStoredFormGetsARealColourGridWithItsProperties) {
  RegisterGridClasses();
  QWidget host;
  LoadFormInto(&host, kForm);
  auto* grid = host.findChild<TColorStringGrid*>("StringGrid1");
  ASSERT_NE(grid, nullptr);
  // findChild would also accept a subclass; the class name pins the exact type.
  EXPECT_STREQ(grid->metaObject()->className(), "acctsort::grids::TColorStringGrid");
  EXPECT_EQ(grid->geometry(), QRect(20, 16, 648, 576));
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->FixedCols(), 0);
  EXPECT_EQ(grid->FixedRows(), 0);
  EXPECT_EQ(grid->DefaultColWidth(), 64);
  EXPECT_FALSE(grid->AutoEdit());
  EXPECT_TRUE(grid->ColumnClickSorts());
  EXPECT_EQ(grid->TabAdvance(), aaNone);
  EXPECT_EQ(grid->Options(),
            (TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                          goColSizing, goAutoAddRows, goSmoothScroll, goRowHighlight}));
  EXPECT_EQ(grid->OddRowColor(), clWhite);
  EXPECT_EQ(grid->EvenRowColor(), clMoneyGreen);
  EXPECT_EQ(grid->SelectedRegionColor(), clMoneyGreen);
  EXPECT_FALSE(grid->ColNumFixed());
  EXPECT_FALSE(grid->RowNumFixed());
  ASSERT_TRUE(grid->HasColorMatrix());
  // The second argument is the row: row 0 is even and gets the even colour, row 1 the odd one.
  EXPECT_EQ(grid->GetCellsColors(4, 0), clMoneyGreen);
  EXPECT_EQ(grid->GetCellsColors(4, 1), clWhite);
  EXPECT_EQ(grid->property("OddRowColor").toString(), "clWhite");
  // An unknown colour name leaves the old value in place.
  grid->setProperty("EvenRowColor", "clNoSuchColour");
  EXPECT_EQ(grid->EvenRowColor(), clMoneyGreen);
  // A colour may also be given as hexadecimal digits after a dollar sign.
  grid->setProperty("SelectedRegionColor", "$002A92B0");
  EXPECT_EQ(grid->SelectedRegionColor(), 0x2A92B0u);
}

TEST(GridFormTest, StoredCountsGoThroughTheVirtualAccessorsInOrder) {
  // The logging class takes over the name stored in the form, so the loader creates it in place of
  // the real grid.
  RegisterClasses({ClassEntry<LoggingColorGrid>("TColorStringGrid")});
  QWidget host;
  LoadFormInto(&host, kForm);
  auto* grid = host.findChild<LoggingColorGrid*>("StringGrid1");
  ASSERT_NE(grid, nullptr);
  // One call per count, columns first, and no matrix before the column count arrives.
  EXPECT_EQ(grid->log, "C5(new matrix);R5;");
  // Puts the real class back under the name for tests that run later in the same process.
  RegisterGridClasses();
}

}  // namespace
}  // namespace acctsort::grids
