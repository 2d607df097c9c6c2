/*
 * Drives a numeric grid through its public accessors and checks the texts, option codes, colours
 * and widths that result. Tables of cases pin down number parsing and the keys and values a column
 * takes; other tests lead one grid through a sequence of steps, so later expectations depend on
 * earlier ones. The fixture gives its tests a new 6 x 6 grid with option codes in columns 1 to 5.
 * The last test loads a stored form instead and checks the classes it creates.
 */
#include <gtest/gtest.h>
#include <QWidget>
#include <clocale>

#include "grid_classes.h"
#include "grid_test_support.h"
#include "number_text.h"
#include "numeric_grid.h"
#include "tables.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;

// A 6 x 6 grid with columns 1-5 of the five codes, through the accessor like a form does.
class NumericGridTest : public ::testing::Test {
 protected:
  // The column count comes before the codes because SetColOption throws for an index outside the
  // option table, which is sized by that count. Column 0 gets no code and keeps 0. Even rows are
  // green, odd rows white.
  void SetUp() override {
    grid.SetColCount(6);
    grid.SetRowCount(6);
    grid.SetOddRowColor(clWhite);
    grid.SetEvenRowColor(clMoneyGreen);
    const int32_t codes[] = {coReal, coInteger, coText, coChars, coDisabled};
    for (int c = 1; c <= 5; ++c) grid.SetColOption(c, codes[c - 1]);
  }
  // Writes "c:r" into every cell, fixed ones included, so a text tells where it came from: "1:5"
  // found in row 2 was in row 5. Calling it again restores the texts and the row count, but no
  // colours.
  void FillRows(int rows) {
    grid.SetRowCount(rows);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < grid.ColCount(); ++c) grid.SetCells(c, r, Text(c, r));
    }
  }
  static std::string Text(int c, int r) { return std::to_string(c) + ":" + std::to_string(r); }
  std::vector<std::string> Column(int c) { return acctsort::testing::ColumnOf(grid.Table(), c); }
  TNumericGrid grid;
};

// Integers are limited to 32 bits: 2147483647 passes both checks, while 2147483648 is still a real
// but no integer. 1e999 is well formed and yet refused, since it overflows a double. An empty text
// is no number.
TEST(NumberTextTest, OnePointDecimalConversionWithoutBlanksOrHex) {
  const struct {
    const char* text;
    bool real, integer;
  } cases[] = {
      {"12", true, true},           {"-7", true, true},
      {"+7", true, true},           {"1.5", true, false},
      {"-.5", true, false},         {"5.", true, false},
      {"1e3", true, false},         {"2.5E-2", true, false},
      {"1,5", false, false},        {" 1.5", false, false},
      {"1.5 ", false, false},       {" 12", false, false},
      {"0x1A", false, false},       {"$1A", false, false},
      {"inf", false, false},        {"nan", false, false},
      {".", false, false},          {"-", false, false},
      {"1e", false, false},         {"1.2.3", false, false},
      {"1e999", false, false},      {"2147483647", true, true},
      {"-2147483648", true, true},  {"2147483648", true, false},
      {"-2147483649", true, false}, {"99999999999999999999", true, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRealText(c.text), c.real) << '"' << c.text << '"';
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << '"' << c.text << '"';
  }
}

TEST(NumberTextTest, ACommaDecimalLocaleChangesNothing) {
  // setlocale returns a pointer whose text a later call may overwrite, so the name is copied
  // before the switch. The locale belongs to the whole process and is put back at the end; a
  // failed switch changes nothing.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  EXPECT_TRUE(IsRealText("1.5"));
  EXPECT_FALSE(IsRealText("1,5"));
  TNumericGrid grid;
  grid.SetColCount(3);
  grid.SetColOption(1, coReal);
  EXPECT_TRUE(grid.CheckingTextValidity("0.25", 1, 1));
  std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(NumericGridTest, KeysAcceptedByColumnOption) {
  // The refused keys of column 4 include @ [ ` {, the direct neighbours of A-Z and a-z in ASCII,
  // to catch a range that is one too wide. 0x14 is 20, the first control code judged by column;
  // 0x13 still passes everywhere.
  const struct {
    int col;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {1, "0123456789+-.,", "aZe \x14\x7f"},
      {2, "0123456789+-", ".,aZ \x14"},
      {3, "aZ1., \x14\x7f", ""},
      {4, "azAZ", "09.,_ @[`{\x14"},
      {5, "", "a1., \x14\x1f\x7f"},
      {6, "a1., \x7f", ""},  // a code of no option: anything
  };
  grid.SetColCount(7);
  for (const auto& c : cases) {
    // CanEditAcceptKey takes no column and judges by the current cell, so the cursor has to move
    // first.
    grid.MoveTo(c.col, 1);
    for (const char* k = c.accepted; *k; ++k) EXPECT_TRUE(grid.CanEditAcceptKey(*k)) << c.col << *k;
    for (const char* k = c.refused; *k; ++k)
      EXPECT_FALSE(grid.CanEditAcceptKey(*k)) << c.col << +*k;
    // Codes below 20 always pass; bytes of 128 and more are no letters and no digits.
    for (char k : {'\b', '\t', '\r', '\x13'}) EXPECT_TRUE(grid.CanEditAcceptKey(k)) << c.col;
    const bool text_column = c.col == 3 || c.col == 6;
    for (char k : {'\xc3', '\xa9', '\x80', '\xff'}) {
      EXPECT_EQ(grid.CanEditAcceptKey(k), text_column) << c.col << +k;
    }
  }
}

TEST_F(NumericGridTest, TheOptionTableFollowsTheColumnCountSetThroughTheAccessor) {
  TNumericGrid fresh;
  EXPECT_TRUE(fresh.ColOptArray().empty());
  fresh.SetRowCount(8);  // rows only: still empty
  EXPECT_TRUE(fresh.ColOptArray().empty());
  try {
    fresh.GetColOption(0);
    FAIL() << "no exception";
  } catch (const ENumericGrid& error) {
    EXPECT_STREQ(error.what(), "Invalid option index...");
  }
  fresh.SetColCount(5);  // the same count, through the accessor
  EXPECT_EQ(fresh.ColOptArray(), std::vector<int32_t>(5, 0));

  // Cutting the table to three entries drops the codes of columns 3 to 5 for good: growing it
  // again gives zeros there, not coText and coChars.
  grid.SetOptCount(3);
  EXPECT_EQ(grid.ColOptArray(), (std::vector<int32_t>{0, coReal, coInteger}));
  grid.SetColCount(5);
  EXPECT_EQ(grid.ColOptArray(), (std::vector<int32_t>{0, coReal, coInteger, 0, 0}));
  EXPECT_THROW(grid.GetColOption(5), ENumericGrid);
  EXPECT_THROW(grid.GetColOption(-1), ENumericGrid);
  EXPECT_THROW(grid.SetColOption(5, coText), ENumericGrid);
  grid.Clear();  // the toolkit's own count change
  EXPECT_TRUE(grid.ColOptArray().empty());
}

TEST_F(NumericGridTest, PastedValuesAreCheckedByColumn) {
  const struct {
    int col;
    const char* text;
    bool kept;
  } cases[] = {
      {2, "12", true},  {2, "1.5", false}, {2, "0x10", false}, {2, "", true},
      {1, "1.5", true}, {1, "-2e3", true}, {1, "x", false},    {1, "", true},
      {3, "any", true}, {4, "1.5", true},  {5, "text", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grid.CheckingTextValidity(c.text, c.col, 1), c.kept) << c.col << c.text;
  }
  EXPECT_THROW(grid.CheckingTextValidity("1", 6, 1), ENumericGrid);

  MessageBoxRecorder boxes(mrYes);
  // Pasted at column 1, row 1, the fields of a line fall on a real, an integer and a text column.
  // The second 1.5 is refused as an integer and its cell stays empty, while the 1.5 before it and
  // the numbers of the next line are stored.
  Clipboard()->SetAsText("1.5\t1.5\tx\r\n-3\t12\ty\r\n");
  grid.MoveTo(1, 1);
  ASSERT_TRUE(grid.PasteFromClipboard());
  EXPECT_EQ(grid.Cells(1, 1), "1.5");
  EXPECT_EQ(grid.Cells(2, 1), "");
  EXPECT_EQ(grid.Cells(2, 2), "12");
  EXPECT_EQ(grid.Cells(1, 2), "-3");
  // The paste sized the columns through the accessor, and so the option table.
  EXPECT_EQ(grid.ColOptArray().size(), 4u);
}

TEST_F(NumericGridTest, InsertAndDeleteMoveTextsAndKeepTheColours) {
  FillRows(10);
  grid.SetCellsColors(1, 2, clRed);
  // Rows 2 to 9 move down by three, so row 2 lands in row 5 and row 9 in row 12. The cleared rows
  // hold six empty cells, hence six line breaks in their text.
  grid.InsertRows(2, 3, true);
  ASSERT_EQ(grid.RowCount(), 13);
  EXPECT_EQ(grid.Cells(0, 5), "0:2");
  EXPECT_EQ(grid.Cells(5, 12), "5:9");
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(grid.Rows(r).Text(), "\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(grid.Cells(3, 1), "3:1");
  EXPECT_EQ(grid.GetCellsColors(1, 2), clRed);  // colours stay by position
  EXPECT_EQ(grid.GetCellsColors(1, 12), clMoneyGreen);

  FillRows(10);
  grid.InsertRows(2, 3, false);  // the new rows keep the texts that moved away
  std::vector<std::string> expected{"1:0", "1:1", "1:2", "1:3", "1:4", "1:2", "1:3",
                                    "1:4", "1:5", "1:6", "1:7", "1:8", "1:9"};
  EXPECT_EQ(Column(1), expected);

  FillRows(10);
  grid.DeleteRows(2, 3);
  expected = {"1:0", "1:1", "1:5", "1:6", "1:7", "1:8", "1:9"};
  EXPECT_EQ(Column(1), expected);
  EXPECT_EQ(grid.Cells(0, 2), "0:5");  // the row numbers move with their rows

  FillRows(10);
  // An insert may start at the row count itself, which appends; a delete may not. The delete below
  // ends at 9 + 3 = 12, exactly the row count.
  grid.InsertRows(10, 2, true);  // at the end
  EXPECT_EQ(grid.RowCount(), 12);
  EXPECT_EQ(grid.Cells(1, 9), "1:9");
  grid.DeleteRows(9, 3);  // down to the end
  EXPECT_EQ(grid.RowCount(), 9);
}

TEST_F(NumericGridTest, RowsOutsideTheGridAreRefusedBeforeAnythingChanges) {
  const struct {
    bool insert;
    int start, count;
    const char* message;
  } cases[] = {
      {false, 8, 5, "Invalid row position..."},      {false, 0, 2, "Invalid row position..."},
      {false, 10, 1, "Invalid row position..."},     {false, 2, -1, "Invalid row count..."},
      {false, -3, 2, "Invalid row position..."},     {true, 0, 1, "Invalid row position..."},
      {true, 11, 1, "Invalid row position..."},      {true, 2, -2, "Invalid row count..."},
      {true, 2, 2147483647, "Invalid row count..."},
  };
  FillRows(10);
  // Row 0 is fixed, and a start of 0 is refused for both operations. Deleting 5 rows from row 8
  // would end at 13 of 10 and counts as a bad position, not a bad count. Inserting 2147483647 rows
  // would push the row count past an int.
  grid.SetFixedRows(1);
  const std::vector<std::string> before = Column(3);
  for (const auto& c : cases) {
    try {
      if (c.insert) {
        grid.InsertRows(c.start, c.count, true);
      } else {
        grid.DeleteRows(c.start, c.count);
      }
      ADD_FAILURE() << c.insert << " " << c.start << " " << c.count << ": no exception";
    } catch (const ENumericGrid& error) {
      EXPECT_STREQ(error.what(), c.message) << c.insert << " " << c.start << " " << c.count;
    }
    EXPECT_EQ(Column(3), before);
  }
  grid.InsertRows(0, 0, true);  // a count of 0 changes nothing, wherever
  grid.DeleteRows(99, 0);
  EXPECT_EQ(Column(3), before);
}

TEST_F(NumericGridTest, DisabledColumnsTakeTheDisabledColour) {
  EXPECT_EQ(grid.DisabledColor(), clBlack);
  grid.SetDisabledColor(clSilver);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(grid.GetCellsColors(5, r), clSilver) << r;
  EXPECT_EQ(grid.GetCellsColors(4, 1), clWhite);

  grid.SetColOption(3, coDisabled);  // at once
  EXPECT_EQ(grid.GetCellsColors(3, 2), clSilver);
  grid.SetColOption(3, coText);  // and back to the stripes
  EXPECT_EQ(grid.GetCellsColors(3, 2), clMoneyGreen);
  EXPECT_EQ(grid.GetCellsColors(3, 3), clWhite);

  grid.SetRowCount(8);  // rows added later: their parity colour until set again
  EXPECT_EQ(grid.GetCellsColors(5, 7), clWhite);
  // With four codes for six columns the new colour is stored but not painted: column 5 keeps
  // clSilver while DisabledColor already says clRed.
  grid.SetOptCount(4);  // the table no longer matches the columns: nothing recoloured
  grid.SetDisabledColor(clRed);
  EXPECT_EQ(grid.DisabledColor(), clRed);
  EXPECT_EQ(grid.GetCellsColors(5, 1), clSilver);
  EXPECT_EQ(grid.GetCellsColors(5, 7), clWhite);

  // The default is settled at construction: a grid made while this scope is alive starts with
  // clGray instead of clBlack.
  TDesigningScope designing;
  TNumericGrid designed;
  EXPECT_EQ(designed.DisabledColor(), clGray);
}

TEST_F(NumericGridTest, ColumnWidthsAndTheSelectionsCells) {
  grid.SetColWidths(2, 150);
  grid.SetColWidths(4, 10);
  grid.SetColWidthByDefault(2);
  EXPECT_EQ(grid.ColWidths(2), grid.DefaultColWidth());
  EXPECT_EQ(grid.ColWidths(4), 10);
  grid.ResetColWidths();
  EXPECT_EQ(grid.ColWidths(4), grid.DefaultColWidth());
  EXPECT_THROW(grid.SetColWidthByDefault(6), ENumericGrid);
  EXPECT_THROW(grid.SetColWidthByDefault(-1), ENumericGrid);

  FillRows(6);
  // The rectangle reads left, top, right, bottom, with both ends included. Cells (1,1) to (2,3)
  // are emptied, while (3,3) and (2,4) lie just outside and keep their texts.
  grid.SetSelection({0, 0, 2, 3});  // fixed cells in it stay
  grid.DeleteSelection();
  EXPECT_EQ(grid.Cells(0, 2), "0:2");
  EXPECT_EQ(grid.Cells(1, 0), "1:0");
  EXPECT_EQ(grid.Cells(1, 1), "");
  EXPECT_EQ(grid.Cells(2, 3), "");
  EXPECT_EQ(grid.Cells(3, 3), "3:3");
  EXPECT_EQ(grid.Cells(2, 4), "2:4");
}

TEST(NumericGridFormTest, AStoredFormNamesTheThreeClassesAndSetsDisabledColor) {
  // The form names its grid classes as text, so they are registered before it is loaded.
  RegisterGridClasses();
  QWidget host;
  LoadFormInto(&host, QStringLiteral(ACCTSORT_TEST_DATA "/forms/numeric_grids.ui"));
  const char* names[] = {"Numeric", "Iconic", "Animated"};
  const char* classes[] = {"acctsort::grids::TNumericGrid", "acctsort::grids::TIconicGrid",
                           "acctsort::grids::TAnimatedGrid"};
  for (int i = 0; i < 3; ++i) {
    // findChild also matches derived classes, so one lookup type finds the three grids; className
    // then tells which class was really created.
    auto* grid = host.findChild<TNumericGrid*>(names[i]);
    ASSERT_NE(grid, nullptr) << names[i];
    EXPECT_STREQ(grid->metaObject()->className(), classes[i]);
    EXPECT_EQ(grid->DisabledColor(), clSilver) << names[i];
    EXPECT_EQ(grid->ColOptArray().size(), 4u) << names[i];
  }
  EXPECT_EQ(host.findChild<TNumericGrid*>("Iconic")->property("DisabledColor").toString(),
            "clSilver");
}

}  // namespace
}  // namespace acctsort::grids
