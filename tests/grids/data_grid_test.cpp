// TDataGrid against a recording data source: whole call sequences of each grid operation.
#include "data_grid.h"

#include <gtest/gtest.h>

#include <memory>

#include "grid_test_support.h"
#include "memory_data_source.h"
#include "recording_data_source.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;
using acctsort::testing::RecordingDataSource;
using Calls = std::vector<std::string>;

// Spells a call the way the recorder logs it, so "ValueToString" with 2 and 1 becomes
// "ValueToString(2,1)". The comparisons are on text and depend on this form.
std::string Cell(const char* name, int col, int row) {
  return std::string(name) + "(" + std::to_string(col) + "," + std::to_string(row) + ")";
}
std::string V(int col, int row) {
  return Cell("ValueToString", col, row);
}
std::string D(int col, int row) {
  return Cell("SetValueByDefault", col, row);
}
// The calls of FillArea over a rectangle: column by column, and in a column row by row.
void AddFill(Calls& calls, int left, int top, int right, int bottom) {
  for (int c = left; c <= right; ++c) {
    for (int r = top; r <= bottom; ++r) calls.push_back(V(c, r));
  }
}
// DataChanged over empty cells: each takes its default.
void AddDefaults(Calls& calls, int left, int top, int right, int bottom) {
  // For each cell the default is set first and then read back as text. The pair stays together,
  // cell by cell, and is not split into two passes.
  for (int c = left; c <= right; ++c) {
    for (int r = top; r <= bottom; ++r) {
      calls.push_back(D(c, r));
      calls.push_back(V(c, r));
    }
  }
}

class DataGridTest : public ::testing::Test {
 protected:
  // 3 data columns and 4 data rows, one fixed column and row, all from the source.
  void SetUp() override {
    source->col_count = 4;
    source->row_count = 5;
    source->fixed_cols = 1;
    source->fixed_rows = 1;
    grid.SetGridDataSource(source);
    // The recorder adds this text to its structural calls, which shows the grid's size at the
    // moment of the call. It is set after attaching, and the clear below drops the calls attaching
    // made.
    source->context = [this] {
      return "cols=" + std::to_string(grid.ColCount()) + " rows=" + std::to_string(grid.RowCount());
    };
    source->Clear();
  }
  std::shared_ptr<RecordingDataSource> source = std::make_shared<RecordingDataSource>();
  TDataGrid grid;
};

TEST_F(DataGridTest, TakesShapeAndEveryTextHeadersIncludedFromTheSource) {
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.FixedCols(), 1);
  // The recorder's standard text for a cell is its column and row, so a swapped index would show.
  EXPECT_EQ(grid.Cells(0, 0), "0,0");  // the corner and the headers are asked too
  EXPECT_EQ(grid.Cells(2, 0), "2,0");
  EXPECT_EQ(grid.Cells(0, 3), "0,3");
  EXPECT_EQ(grid.Cells(3, 4), "3,4");
}

TEST_F(DataGridTest, EachStructuralEditTellsTheSourceBeforeTheCountsChange) {
  struct Case {
    const char* name;
    std::function<void(TDataGrid&)> edit;
    Calls expected;
  };
  std::vector<Case> cases;
  {
    // The source is asked, then told while the grid still has 5 rows. The new rows 2 and 3 take
    // defaults, and column 0 is read again down to row 6, the last of 7, because the row headers
    // have moved.
    Calls c{"MayIDoInsertRows(2,2)", "RowsInserted(2,2) cols=4 rows=5"};
    AddDefaults(c, 1, 2, 3, 3);
    AddFill(c, 0, 1, 0, 6);
    cases.push_back({"InsertRows clear", [](TDataGrid& g) { g.InsertRows(2, 2, true); }, c});
  }
  {
    // Position 5 equals the row count and so appends. Without clearing, the new row is read from
    // the source and no defaults are set.
    Calls c{"MayIDoInsertRows(5,1)", "RowsInserted(5,1) cols=4 rows=5"};
    AddFill(c, 1, 5, 3, 5);
    AddFill(c, 0, 1, 0, 5);
    cases.push_back({"InsertRows fill", [](TDataGrid& g) { g.InsertRows(5, 1, false); }, c});
  }
  {
    // Three of five rows remain, so nothing but the headers of rows 1 and 2 is read again.
    Calls c{"MayIDoDeleteRows(2,2)", "RowsDeleted(2,2) cols=4 rows=5"};
    AddFill(c, 0, 1, 0, 2);
    cases.push_back({"DeleteRows", [](TDataGrid& g) { g.DeleteRows(2, 2); }, c});
  }
  {
    Calls c{"MayIDoAddRow", "RowAdded cols=4 rows=5"};
    AddFill(c, 1, 5, 3, 5);
    AddFill(c, 0, 1, 0, 5);
    cases.push_back({"AddRow", [](TDataGrid& g) { g.AddRow(); }, c});
  }
  {
    // Column edits refresh row 0 and begin at the corner, unlike row edits, which refresh column 0
    // from row 1 on.
    Calls c{"MayIDoInsertColumns(1,1)", "ColumnsInserted(1,1) cols=4 rows=5"};
    AddDefaults(c, 1, 1, 1, 4);
    AddFill(c, 0, 0, 4, 0);
    cases.push_back({"InsertColumns", [](TDataGrid& g) { g.InsertColumns(1, 1, true); }, c});
  }
  {
    Calls c{"MayIDoDeleteColumns(3,1)", "ColumnsDeleted(3,1) cols=4 rows=5"};
    AddFill(c, 0, 0, 2, 0);
    cases.push_back({"DeleteColumns", [](TDataGrid& g) { g.DeleteColumns(3, 1); }, c});
  }
  {
    Calls c{"MayIDoAddColumn", "ColumnAdded cols=4 rows=5"};
    AddFill(c, 4, 1, 4, 4);
    AddFill(c, 0, 0, 4, 0);
    cases.push_back({"AddColumn", [](TDataGrid& g) { g.AddColumn(); }, c});
  }
  {
    // The grid shrinks to 2 by 2, so one data cell is read, then the row header, then the column
    // headers with the corner.
    Calls c{"MayIDoDeleteAllData", "AllDataDeleted cols=4 rows=5"};
    AddFill(c, 1, 1, 1, 1);  // one data row and column remain
    AddFill(c, 0, 1, 0, 1);
    AddFill(c, 0, 0, 1, 0);
    cases.push_back({"DeleteAllData", [](TDataGrid& g) { g.DeleteAllData(); }, c});
  }
  for (const Case& c : cases) {
    // Each case changes the shape, so each gets a new grid and recorder. Otherwise the expected
    // counts would depend on the order of the cases.
    TDataGrid fresh;
    auto recorder = std::make_shared<RecordingDataSource>();
    recorder->col_count = 4;
    recorder->row_count = 5;
    recorder->fixed_cols = recorder->fixed_rows = 1;
    fresh.SetGridDataSource(recorder);
    recorder->context = [&fresh] {
      return "cols=" + std::to_string(fresh.ColCount()) +
             " rows=" + std::to_string(fresh.RowCount());
    };
    recorder->Clear();
    c.edit(fresh);
    EXPECT_EQ(recorder->calls, c.expected) << c.name;
  }
}

TEST_F(DataGridTest, TheSourceIsNotAskedAfterTheGridRefusedAndNotToldAfterItRefused) {
  // Fixed row numbers make the grid refuse by itself, and the empty call list shows that the
  // source was not even asked.
  grid.SetRowNumFixed(true);
  EXPECT_THROW(grid.InsertRows(2, 1, true), EIDA_Grid);
  EXPECT_EQ(source->calls, Calls{});

  grid.SetRowNumFixed(false);
  source->answers["MayIDoInsertRows"] = false;
  try {
    grid.InsertRows(2, 1, true);
    ADD_FAILURE() << "no refusal";
  } catch (const EIDA_Grid& error) {
    EXPECT_EQ(error.Message(), "Rows inserting is not allowed...");
  }
  // Here the source was asked and said no. The absence of RowsInserted matters: a source told of a
  // refused edit would no longer match the grid.
  EXPECT_EQ(source->calls, Calls{"MayIDoInsertRows(2,1)"});
  EXPECT_EQ(grid.RowCount(), 5);

  source->Clear();
  source->answers["MayIDoDeleteColumns"] = false;
  EXPECT_ANY_THROW(grid.DeleteColumns(1, 1));
  EXPECT_EQ(source->calls, Calls{"MayIDoDeleteColumns(1,1)"});
  EXPECT_EQ(grid.ColCount(), 4);
}

TEST_F(DataGridTest, RangesOutsideTheGridReachNeitherTheSourceNorTheGrid) {
  // Data rows are 1 to 4 and data columns 1 to 3. The edits start past the end, run past it (3 +
  // 5, 2 + 3), touch a fixed line, insert beyond the append position 5, or use a negative count.
  const std::function<void()> edits[] = {
      [&] { grid.DeleteRows(8, 5); },           [&] { grid.DeleteRows(3, 5); },
      [&] { grid.DeleteRows(0, 1); },           [&] { grid.InsertRows(7, 1, true); },
      [&] { grid.InsertRows(2, -1, true); },    [&] { grid.DeleteColumns(2, 3); },
      [&] { grid.InsertColumns(0, 1, false); },
  };
  for (const auto& edit : edits) {
    EXPECT_THROW(edit(), EIDA_Grid);
    EXPECT_EQ(source->calls, Calls{});
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.ColCount(), 4);
  }
}

TEST_F(DataGridTest, ClearingRunsDataChangedTwiceTheSecondPassOnTheDefaultsTexts) {
  source->defaults[{2, 1}] = "";  // an empty default is defaulted again
  grid.SetSelection({1, 1, 2, 1});
  grid.ClearSelectedArea();
  // Both cells are empty in the first pass and take defaults. In the second, cell (1,1) holds "d"
  // and is checked and stored like typed text, while cell (2,1) is still empty and is defaulted
  // once more.
  const Calls expected{
      "MayIDoClearSelectedArea", D(1, 1), V(1, 1), D(2, 1), V(2, 1), "IsDataValid(1,1,d)",
      "StringToValue(1,1,d)",    D(2, 1), V(2, 1)};
  EXPECT_EQ(source->calls, expected);
  EXPECT_EQ(grid.Cells(1, 1), "d");
  EXPECT_EQ(grid.Cells(2, 1), "");

  source->Clear();
  grid.ClearAllCells();
  Calls all{"MayIDoClearAllCells"};
  AddDefaults(all, 1, 1, 3, 4);
  // The second pass starts after the first has covered all cells, so its calls follow as one
  // block. Cell (2,1) is the exception again because of its empty default.
  for (int c = 1; c <= 3; ++c) {
    for (int r = 1; r <= 4; ++r) {
      if (c == 2 && r == 1) {
        all.push_back(D(2, 1));
        all.push_back(V(2, 1));
      } else {
        all.push_back("IsDataValid(" + std::to_string(c) + "," + std::to_string(r) + ",d)");
        all.push_back("StringToValue(" + std::to_string(c) + "," + std::to_string(r) + ",d)");
      }
    }
  }
  EXPECT_EQ(source->calls, all);
}

TEST_F(DataGridTest, LeavingAnEditedCellStoresDefaultsOrKeepsTheText) {
  source->invalid_texts = {"bad"};
  std::vector<std::string> finished;
  grid.OnGridEditingFinished = [&](TObject*, int col, int row) {
    finished.push_back(Cell("Finished", col, row));
  };
  struct Case {
    std::string typed;
    Calls calls;
    std::string shown;
  } cases[] = {
      {"", {D(1, 1), V(1, 1)}, "d"},
      {"bad", {"IsDataValid(1,1,bad)", D(1, 1), V(1, 1)}, "d"},
      {"ok", {"IsDataValid(1,1,ok)", "StringToValue(1,1,ok)"}, "ok"},
  };
  MessageBoxRecorder boxes;
  for (const Case& c : cases) {
    ASSERT_TRUE(grid.MoveTo(1, 1));
    // Setting the text and the modified flag stands in for typing. Leaving the cell with MoveTo is
    // what finishes the edit.
    grid.SetCells(1, 1, c.typed);
    grid.SetModified(true);
    source->Clear();
    finished.clear();
    ASSERT_TRUE(grid.MoveTo(2, 1));
    EXPECT_EQ(source->calls, c.calls) << c.typed;
    EXPECT_EQ(grid.Cells(1, 1), c.shown);
    EXPECT_EQ(finished, Calls{"Finished(1,1)"});
    EXPECT_FALSE(grid.Modified());
  }
  EXPECT_TRUE(boxes.requests.empty());  // an invalid text is replaced without a message

  // A source that raises while the value is stored keeps the user in the cell.
  source->throwing = {"StringToValue"};
  ASSERT_TRUE(grid.MoveTo(1, 1));
  grid.SetCells(1, 1, "ok");
  grid.SetModified(true);
  // The failed store makes the move return false. The modified flag stays set, so the edit is
  // still open.
  EXPECT_FALSE(grid.MoveTo(2, 1));
  EXPECT_EQ(grid.Col(), 1);
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid input...");
  EXPECT_TRUE(grid.Modified());
}

TEST_F(DataGridTest, PastedTextsAreStoredOrDefaulted) {
  source->invalid_texts = {"bad"};
  toolkit::Clipboard()->SetAsText("x\tbad\r\ny\t\r\n");
  MessageBoxRecorder boxes(mrYes);
  ASSERT_TRUE(grid.MoveTo(1, 1));
  grid.SetSelection({1, 1, 2, 2});
  source->Clear();
  ASSERT_TRUE(grid.PasteFromClipboard());
  // Pasted cells are handled column by column although the text is in lines, so "y" from the
  // second line comes before "bad" from the first. The empty last cell is defaulted without a
  // check.
  const Calls expected{"IsDataValid(1,1,x)",
                       "StringToValue(1,1,x)",
                       "IsDataValid(1,2,y)",
                       "StringToValue(1,2,y)",
                       "IsDataValid(2,1,bad)",
                       D(2, 1),
                       V(2, 1),
                       D(2, 2),
                       V(2, 2)};
  EXPECT_EQ(source->calls, expected);
  EXPECT_EQ(grid.Cells(2, 1), "d");
}

TEST(DataGridTableParamsTest, TheViewGoesToTheSourceAndComesBack) {
  // The width of -1 leaves the second column to the grid's default. Two columns and 30 rows become
  // 3 and 31 with the fixed ones.
  auto source = std::make_shared<TMemoryDataSource>(
      std::vector<TColumnSpec>{{"A", TColumnKind::Text, "", 0, false, 90},
                               {"B", TColumnKind::Integer, "0", 0, false, -1}},
      30);
  source->SetRowNumFixed(true);
  TDataGrid grid;
  grid.SetGridDataSource(source);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.RowCount(), 31);
  EXPECT_TRUE(grid.RowNumFixed());
  EXPECT_FALSE(grid.ColNumFixed());
  EXPECT_EQ(grid.ColWidths(1), 90);
  EXPECT_EQ(grid.ColWidths(2), grid.DefaultColWidth());  // the source keeps the grid's

  acctsort::testing::ShowForTest(&grid, 300, 200);
  grid.SetColWidths(2, 40);
  ASSERT_TRUE(grid.MoveTo(2, 20));
  // Set after the move, since the cursor and the selected block are restored separately and both
  // are compared below.
  grid.SetSelection({1, 18, 2, 20});
  const int top = grid.TopRow();
  grid.HideTable();
  EXPECT_FALSE(grid.isVisible());
  EXPECT_EQ(source->GetColWidth(2), 40);
  // Width and cursor are changed while the table is hidden, so that ShowTable has to bring them
  // back from the source and cannot pass by doing nothing.
  grid.SetColWidths(2, 70);
  ASSERT_TRUE(grid.MoveTo(1, 1));
  grid.ShowTable();
  EXPECT_TRUE(grid.isVisible());
  EXPECT_EQ(grid.ColWidths(2), 40);
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_EQ(grid.Row(), 20);
  EXPECT_EQ(grid.TopRow(), top);
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 18, 2, 20}));
  EXPECT_EQ(grid.Cells(1, 0), "A");
}

TEST(DataGridWithoutSourceTest, BehavesAsTheInsertDeleteGrid) {
  TDataGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(4);
  grid.SetCells(1, 2, "old");
  // The old row moves down to 3, and the new row 2 still shows the same text because there is no
  // source to fill it and clearing was not asked for.
  grid.InsertRows(2, 1, false);
  EXPECT_EQ(grid.Cells(1, 2), "old");  // nothing fills the new row
  EXPECT_EQ(grid.Cells(1, 3), "old");
  grid.SetCells(1, 1, "");
  grid.SetSelection({1, 1, 1, 1});
  grid.ClearSelectedArea();
  EXPECT_EQ(grid.Cells(1, 1), "");
  grid.DeleteAllData();
  // One fixed and one data row remain, the same smallest shape as with a source.
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cells(1, 1), "");
  EXPECT_EQ(grid.GetMyGridDataSource(), nullptr);
}

TEST(DataGridLifetimeTest, NoSourceCallWhileTheGridIsDestroyed) {
  auto source = std::make_shared<RecordingDataSource>();
  // Created with new so that the test decides when it dies and can look at the source afterwards.
  auto* grid = new TDataGrid;
  grid->SetGridDataSource(source);
  acctsort::testing::ShowForTest(grid, 300, 200);
  grid->setFocus();
  // An open edit in a focused grid is the hardest case: losing the focus during destruction must
  // not store the value through the source.
  grid->SetModified(true);  // leaving the grid now would finish the edit
  source->Clear();
  delete grid;
  EXPECT_EQ(source->calls, Calls{});
  EXPECT_EQ(source.use_count(), 1);  // the grid let go of it
}

TEST(DataGridLifetimeTest, ASourceReleasedInTheMiddleLivesUntilTheOperationReturns) {
  bool destroyed = false;
  bool released = false;
  TDataGrid grid;
  {
    // The inner block ends this pointer's life, so from then on the grid alone owns the source.
    auto source = std::make_shared<RecordingDataSource>();
    source->destroyed = &destroyed;
    source->col_count = 3;
    source->row_count = 3;
    grid.SetGridDataSource(source);
    source->on_call = [&](const std::string& call) {
      EXPECT_FALSE(destroyed) << call;
      // Lets go on the first default, in the middle of the clearing. The flag keeps later calls
      // from doing it again, and each of them checks that the source is still alive.
      if (call.rfind("SetValueByDefault", 0) == 0 && !released) {
        released = true;
        grid.SetGridDataSource(nullptr);  // the owner lets go of it: only the operation holds it
      }
    };
  }
  EXPECT_FALSE(destroyed);
  grid.ClearAllCells();
  // The operation's own hold ends when it returns, and the source goes with it.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(grid.GetMyGridDataSource(), nullptr);
}

TEST(DataGridFailureTest, AnExceptionOfTheSourceReachesTheCaller) {
  auto source = std::make_shared<RecordingDataSource>();
  TDataGrid grid;
  grid.SetGridDataSource(source);
  source->throwing = {"RowsInserted"};
  // The source's own exception type comes through unchanged and is not turned into a message or an
  // EIDA_Grid.
  EXPECT_THROW(grid.InsertRows(1, 1, true), std::runtime_error);
  EXPECT_EQ(grid.RowCount(), 5);  // told first: the grid did not change
}

}  // namespace
}  // namespace acctsort::grids
