/*
 * Tests an in-memory table that serves a grid and is addressed in two ways, always column first.
 * Grid cells count the header row and column as 0, while data cells start at 0 behind them, so
 * grid cell (3, 2) is data cell (2, 1). Many tests write through one numbering and read through
 * the other, which exposes an offset that is wrong by one. Structural calls such as RowsInserted
 * take grid positions, and values, colours and disabled marks must all shift together.
 */
#include "memory_data_source.h"

#include <gtest/gtest.h>

#include <memory>

namespace acctsort::grids {
namespace {

// One column of each kind, with its header, kind, default text, byte limit and disabled mark. A
// limit of 0 means no limit, as "42" is valid for Count.
std::vector<TColumnSpec> SampleColumns() {
  return {{"Name", TColumnKind::Text, "", 5, false, -1},
          {"Count", TColumnKind::Integer, "1", 0, false, -1},
          {"Price", TColumnKind::Real, "", 0, false, -1},
          {"Paid", TColumnKind::Boolean, "", 0, /*disabled=*/true, -1}};
}

TEST(CharSetTest, HoldsAll256Members) {
  EXPECT_EQ(TCharSet::All().Count(), 256);
  EXPECT_TRUE(TCharSet::All().Contains('\0'));
  EXPECT_TRUE(TCharSet::All().Contains(static_cast<char>(0xFF)));
  const TCharSet high = TCharSet::Range(0x80, 0xFF);
  EXPECT_EQ(high.Count(), 128);
  EXPECT_TRUE(high.Contains(static_cast<char>(0xE4)));  // a signed char below 0 is still a member
  EXPECT_FALSE(high.Contains('a'));
  const TCharSet digits = TCharSet::Range('0', '9');
  EXPECT_EQ((digits | TCharSet("+-")).Count(), 12);
  EXPECT_EQ((digits & TCharSet("19x")), TCharSet("19"));
  EXPECT_EQ((digits - TCharSet("0123456789")), TCharSet());
  EXPECT_TRUE(TCharSet().Empty());
  // Adding and removing single characters works from left to right: {a}, then {a, b}, then {b}.
  EXPECT_EQ((TCharSet("a") + 'b' - 'a'), TCharSet("b"));
}

TEST(MemoryDataSourceTest, ValidatesTextsByColumnKind) {
  TMemoryDataSource source(SampleColumns(), 1);
  // A text must be a number from its first to its last byte. The C conversion functions would skip
  // the leading blank in " 1.5" and read "0x1p3", "inf" and "nan", yet all of these are refused,
  // as is an integer of twenty nines, too large for 64 bits.
  struct Case {
    int col;
    std::string text;
    bool valid;
  } cases[] = {
      {0, "", true},      {0, "abcde", true}, {0, "abcdef", false},  // at most 5 bytes
      {1, "42", true},    {1, "-7", true},    {1, "+7", true},
      {1, "", false},     {1, "+-7", false},  {1, "4 2", false},
      {1, " 42", false},  {1, "0x1F", false}, {1, "99999999999999999999", false},
      {2, "3.25", true},  {2, "-1e3", true},  {2, "3,25", false},
      {2, " 1.5", false}, {2, "1.5 ", false}, {2, "0x1p3", false},
      {2, "inf", false},  {2, "nan", false},  {2, "", false},
      {3, "true", true},  {3, "false", true}, {3, "TRUE", false},
      {3, "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source.Accepts(c.col, c.text), c.valid) << c.col << " '" << c.text << "'";
  }
}

TEST(MemoryDataSourceTest, AnswersInGridCellsWithHeadersOnTheFixedCells) {
  TMemoryDataSource source(SampleColumns(), 2);
  EXPECT_EQ(source.GetColCount(), 5);
  EXPECT_EQ(source.GetRowCount(), 3);
  EXPECT_EQ(source.ValueToString(0, 0), "");
  EXPECT_EQ(source.ValueToString(1, 0), "Name");
  EXPECT_EQ(source.ValueToString(4, 0), "Paid");
  EXPECT_EQ(source.ValueToString(0, 2), "2");
  EXPECT_EQ(source.ValueToString(2, 1), "1");  // the column's default
  // Price has an empty default, which is no valid number, so an empty default stands for the zero
  // of the kind: "0" here and "false" for Paid.
  EXPECT_EQ(source.ValueToString(3, 1), "0");
  EXPECT_EQ(source.ValueToString(4, 1), "false");
  EXPECT_EQ(source.ValueToString(9, 9), "");  // outside: empty, no exception

  source.StringToValue(3, 2, "2.5");
  source.StringToValue(2, 2, "+12");
  EXPECT_DOUBLE_EQ(source.RealValue(2, 1), 2.5);
  EXPECT_EQ(source.IntegerValue(1, 1), 12);
  // The number is stored, not the typed text, so "+12" comes back as "12".
  EXPECT_EQ(source.ValueToString(2, 2), "12");
  source.SetValueByDefault(2, 2);
  EXPECT_EQ(source.ValueToString(2, 2), "1");
  EXPECT_THROW(source.StringToValue(2, 2, "x"), EMemoryDataSource);
  // Two data rows are numbered 0 and 1. Access by data cell throws outside them, whereas
  // ValueToString answers with an empty text.
  EXPECT_THROW(source.Text(0, 2), EMemoryDataSource);
}

TEST(MemoryDataSourceTest, ColoursAndDisabledCells) {
  TMemoryDataSource source(SampleColumns(), 3);
  TColor color = 0;
  EXPECT_FALSE(source.GetCellColor(1, 1, color));
  source.SetCellColor(0, 1, toolkit::clRed);
  EXPECT_TRUE(source.GetCellColor(1, 2, color));
  EXPECT_EQ(color, toolkit::clRed);
  source.SetCellDisabled(1, 0, true);
  EXPECT_TRUE(source.IsCellDisabled(2, 1));
  EXPECT_TRUE(source.IsCellDisabled(4, 3));  // the whole column
  EXPECT_FALSE(source.IsCellDisabled(1, 1));
  // A disabled cell keeps its value: only its own text is valid, and no default replaces it.
  EXPECT_FALSE(source.IsDataValid(4, 1, "true"));
  EXPECT_TRUE(source.IsDataValid(4, 1, "false"));
  source.SetText(0, 0, "abc");
  source.SetCellDisabled(0, 0, true);
  source.SetValueByDefault(1, 1);
  EXPECT_EQ(source.Text(0, 0), "abc");
  source.SetCellDisabled(0, 0, false);
  EXPECT_FALSE(source.GetCellColor(1, 0, color));  // headers have none

  // Marks move with their rows.
  source.RowsInserted(1, 2);
  // Two rows inserted at grid row 1 move the colour from row 2 to 4 and the disabled mark from row
  // 1 to 3. Deleting rows 1 to 3 then brings the colour to row 1 and removes the mark with its
  // row.
  EXPECT_TRUE(source.GetCellColor(1, 4, color));
  EXPECT_TRUE(source.IsCellDisabled(2, 3));
  source.RowsDeleted(1, 3);
  EXPECT_TRUE(source.GetCellColor(1, 1, color));
  EXPECT_FALSE(source.IsCellDisabled(2, 1));
}

TEST(MemoryDataSourceTest, CharSetsFollowTheKinds) {
  TMemoryDataSource source(SampleColumns(), 1);
  EXPECT_EQ(source.GetCellEnabledCharSet(1, 1).Count(), 256);
  // The set filters single characters, not whole texts: "+-7" passes it but is still refused by
  // Accepts.
  EXPECT_EQ(source.GetCellEnabledCharSet(2, 1), TCharSet("0123456789+-"));
  EXPECT_TRUE(source.GetCellEnabledCharSet(3, 1).Contains('.'));
  EXPECT_FALSE(source.GetCellEnabledCharSet(3, 1).Contains(','));
}

TEST(MemoryDataSourceTest, StructuralEditsKeepTheTableInStep) {
  TMemoryDataSource source(SampleColumns(), 3);
  for (int r = 0; r < 3; ++r) source.SetText(0, r, std::string(1, 'a' + r));
  source.RowsInserted(2, 2);  // grid rows 2 and 3 are new: data rows 1 and 2
  ASSERT_EQ(source.DataRows(), 5);
  EXPECT_EQ(source.Text(0, 0), "a");
  EXPECT_EQ(source.Text(0, 3), "b");
  EXPECT_EQ(source.Text(1, 1), "1");
  source.RowsDeleted(1, 2);
  // The rows were a, new, new, b, c. Deleting grid rows 1 and 2 takes "a" and the first new row,
  // so a new row with an empty name comes first.
  EXPECT_EQ(source.Text(0, 0), "");
  source.RowAdded();
  EXPECT_EQ(source.DataRows(), 4);
  EXPECT_EQ(source.Text(1, 3), "1");

  source.ColumnsInserted(2, 1);
  ASSERT_EQ(source.DataCols(), 5);
  EXPECT_EQ(source.ValueToString(2, 0), "Column 1");
  EXPECT_EQ(source.ValueToString(3, 0), "Count");
  source.ColumnAdded();
  // New columns are numbered in the order they were made, not by position: this one is grid column
  // 6 but only the second without a name.
  EXPECT_EQ(source.ValueToString(6, 0), "Column 2");
  source.ColumnsDeleted(2, 1);
  EXPECT_EQ(source.ValueToString(2, 0), "Count");

  // Grid columns 3 to 5 are Price, Paid and "Column 2", and the disabled Paid blocks the whole
  // range.
  EXPECT_FALSE(source.MayIDoDeleteColumns(3, 3));  // takes the disabled column
  EXPECT_TRUE(source.MayIDoDeleteColumns(1, 2));
}

TEST(MemoryDataSourceTest, AllDataDeletedShrinksWhatIsNotFixed) {
  TMemoryDataSource free_source(SampleColumns(), 3);
  free_source.AllDataDeleted();
  // One data column and one data row remain beside the headers, so the grid keeps a cell to stand
  // on.
  EXPECT_EQ(free_source.GetColCount(), 2);
  EXPECT_EQ(free_source.GetRowCount(), 2);

  TMemoryDataSource fixed(SampleColumns(), 3);
  fixed.SetColNumFixed(true);
  fixed.SetRowNumFixed(true);
  fixed.SetText(1, 2, "5");
  fixed.AllDataDeleted();
  EXPECT_EQ(fixed.GetColCount(), 5);
  EXPECT_EQ(fixed.GetRowCount(), 4);
  // With both sizes fixed the cells stay and only their values go back to the defaults, so the 5
  // becomes "1".
  EXPECT_EQ(fixed.Text(1, 2), "1");
  EXPECT_FALSE(fixed.MayIDoInsertRows(1, 1));
  EXPECT_FALSE(fixed.MayIDoAddColumn());
}

TEST(MemoryDataSourceTest, RefusesABadDefault) {
  EXPECT_THROW(TMemoryDataSource({{"n", TColumnKind::Integer, "x", 0, false, -1}}),
               EMemoryDataSource);
}

TEST(GridDataSourceBaseTest, DefaultsChangeNothing) {
  std::shared_ptr<IGridDataSource> source = std::make_shared<TGridDataSourceBase>();
  TColor color = 7;
  EXPECT_EQ(source->ValueToString(1, 1), "");
  EXPECT_FALSE(source->GetCellColor(1, 1, color));
  EXPECT_EQ(color, 7u);
  EXPECT_TRUE(source->IsDataValid(1, 1, "anything"));
  EXPECT_TRUE(source->MayIDoDeleteAllData());
  EXPECT_EQ(source->GetCellEnabledCharSet(1, 1).Count(), 256);
  // A negative count or Left cannot be taken for a real size or cell, unlike 0, which could mean
  // an empty table.
  EXPECT_LT(source->GetRowCount(), 0);
  EXPECT_LT(source->GetSelection().Left, 0);
}

}  // namespace
}  // namespace acctsort::grids
