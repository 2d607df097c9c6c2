// TIDAGrid headless: every public edit with its hook, step and events in order, the steps'
// cell moves, the range checks, and the paste.
#include <gtest/gtest.h>

#include <functional>

#include <QWidget>

#include "grid_classes.h"
#include "grid_test_support.h"
#include "ida_grid_probe.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;
using Log = std::vector<std::string>;

// Each cell holds "<col>.<row>" of where it stood when filled.
void Fill(TStringGrid& grid, int cols, int rows) {
  // The counts must be set before the cells, because the loop writes up to the new edges. Later
  // moves can be read off the texts: "1.2" found in row 5 came from row 2.
  grid.SetColCount(cols);
  grid.SetRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) grid.SetCells(c, r, std::to_string(c) + "." + std::to_string(r));
}

// Texts are joined by one space, so an empty cell shows as an extra space. "0.2   1.2" has two
// empty cells between the two texts.
std::string RowText(const TStringGrid& grid, int row) {
  std::string out;
  for (int c = 0; c < grid.ColCount(); ++c) out += (c ? " " : "") + grid.Cells(c, row);
  return out;
}

std::string ColText(const TStringGrid& grid, int col) {
  std::string out;
  for (int r = 0; r < grid.RowCount(); ++r) out += (r ? " " : "") + grid.Cells(col, r);
  return out;
}

class IdaGridTest : public ::testing::Test {
 protected:
  // In this 4x6 grid the data cells are columns 1 to 3 and rows 1 to 5, since row 0 and column 0
  // are fixed. The numbers expected in the tests below follow from that.
  void SetUp() override {
    Fill(grid, 4, 6);
    grid.log.clear();
  }
  RecordingIdaGrid grid;
  MessageBoxRecorder boxes{mrYes};
};

// One public edit with what it should log when allowed and the message it should raise when
// refused.
struct EditCase {
  const char* name;
  std::function<void(TIDAGrid&)> run;
  // The hook's full log entry with its arguments, not just its name.
  const char* hook;
  const char* refusal;
  Log allowed;  // the whole sequence after the hook's own entry
};

// The areas leave out the fixed cells: inserting 3 rows at 2 reports columns 1 to 3, rows 2 to 4.
// With Clear true the new cells are reported through DataChanged, with false they are handed to
// FillArea. Inserting at 6 in a grid of 6 rows appends. Deleting rows or columns reports no area,
// as no new cells appear.
const EditCase kEdits[] = {
    {"InsertRows",
     [](TIDAGrid& g) { g.InsertRows(2, 3, true); },
     "MayIDoInsertRows(2,3)",
     "Rows inserting is not allowed...",
     {"_InsertRows(2,3,1)", "DataChanged(1,2,3,4)", "FillRowHeaders()", "OnGridResized",
      "OnGridModified"}},
    {"InsertRowsFilled",
     [](TIDAGrid& g) { g.InsertRows(6, 1, false); },
     "MayIDoInsertRows(6,1)",
     "Rows inserting is not allowed...",
     {"_InsertRows(6,1,0)", "FillArea(1,6,3,6)", "FillRowHeaders()", "OnGridResized",
      "OnGridModified"}},
    {"InsertColumns",
     [](TIDAGrid& g) { g.InsertColumns(1, 2, true); },
     "MayIDoInsertColumns(1,2)",
     "Columns inserting is not allowed...",
     {"_InsertColumns(1,2,1)", "DataChanged(1,1,2,5)", "FillColHeaders()", "OnGridResized",
      "OnGridModified"}},
    {"InsertColumnsFilled",
     [](TIDAGrid& g) { g.InsertColumns(4, 1, false); },
     "MayIDoInsertColumns(4,1)",
     "Columns inserting is not allowed...",
     {"_InsertColumns(4,1,0)", "FillArea(4,1,4,5)", "FillColHeaders()", "OnGridResized",
      "OnGridModified"}},
    {"DeleteRows",
     [](TIDAGrid& g) { g.DeleteRows(1, 2); },
     "MayIDoDeleteRows(1,2)",
     "Rows deleting is not allowed...",
     {"_DeleteRows(1,2)", "FillRowHeaders()", "OnGridResized", "OnGridModified"}},
    {"AddRow",
     [](TIDAGrid& g) { g.AddRow(); },
     "MayIDoAddRow()",
     "Row adding is not allowed...",
     {"_AddRow()", "FillArea(1,6,3,6)", "FillRowHeaders()", "OnGridResized", "OnGridModified"}},
    {"DeleteColumns",
     [](TIDAGrid& g) { g.DeleteColumns(2, 2); },
     "MayIDoDeleteColumns(2,2)",
     "Columns deleting is not allowed...",
     {"_DeleteColumns(2,2)", "FillColHeaders()", "OnGridResized", "OnGridModified"}},
    {"AddColumn",
     [](TIDAGrid& g) { g.AddColumn(); },
     "MayIDoAddColumn()",
     "Column adding is not allowed...",
     {"_AddColumn()", "FillArea(4,1,4,5)", "FillColHeaders()", "OnGridResized", "OnGridModified"}},
    {"DeleteAllData",
     [](TIDAGrid& g) { g.DeleteAllData(); },
     "MayIDoDeleteAllData()",
     "Data deleting is not allowed...",
     {"_DeleteAllData()", "FillArea(1,1,1,1)", "FillRowHeaders()", "FillColHeaders()",
      "OnGridResized", "OnGridModified"}},
    {"ClearSelectedArea",
     [](TIDAGrid& g) {
       // The case sets its own selection, so it runs the same in both tests. Clearing changes no
       // count, so neither headers nor OnGridResized follow.
       g.SetSelection({1, 2, 2, 3});
       g.ClearSelectedArea();
     },
     "MayIDoClearSelectedArea()",
     "Area clearing is not allowed...",
     {"_ClearSelectedArea()", "DataChanged(1,2,2,3)", "OnGridModified"}},
    {"ClearAllCells",
     [](TIDAGrid& g) { g.ClearAllCells(); },
     "MayIDoClearAllCells()",
     "Cells clearing is not allowed...",
     {"_ClearAllCells()", "DataChanged(1,1,3,5)", "OnGridModified"}},
};

TEST_F(IdaGridTest, EachEditRunsHookStepFillsAndEventsInOrder) {
  for (const EditCase& edit : kEdits) {
    // A new grid for each case, because the edits change the counts that the expected numbers rest
    // on.
    RecordingIdaGrid g;
    Fill(g, 4, 6);
    g.log.clear();
    edit.run(g);
    Log expected{edit.hook};
    expected.insert(expected.end(), edit.allowed.begin(), edit.allowed.end());
    EXPECT_EQ(g.log, expected) << edit.name;
  }
}

TEST_F(IdaGridTest, ARefusingHookRaisesAndNothingElseHappens) {
  for (const EditCase& edit : kEdits) {
    RecordingIdaGrid g;
    Fill(g, 4, 6);
    g.SetSelection({1, 2, 2, 3});
    // The table of answers wants the bare name, so "MayIDoInsertRows(2,3)" is cut at the bracket.
    const std::string hook = std::string(edit.hook).substr(0, std::string(edit.hook).find('('));
    g.answers[hook] = false;
    g.log.clear();
    try {
      edit.run(g);
      // Reached when the edit did not throw. It records the failure and lets the loop go on to the
      // other checks.
      ADD_FAILURE() << edit.name << " was not refused";
    } catch (const EIDA_Grid& error) {
      EXPECT_EQ(error.Message(), edit.refusal) << edit.name;
    }
    // The hook's entry stands alone: no step, fill or event ran after the refusal.
    EXPECT_EQ(g.log, Log{edit.hook}) << edit.name;
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(RowText(g, 2), "0.2 1.2 2.2 3.2") << edit.name;
  }
}

// The row hooks look at the row flag and the column hooks at the column flag. Deleting all data is
// refused only when both are fixed, since otherwise one direction can still shrink. The two
// clearing hooks do not depend on the flags.
TEST_F(IdaGridTest, TheHooksAnswerFromTheFixedCounts) {
  struct Case {
    bool cols_fixed, rows_fixed;
    bool rows, cols, all;
  };
  for (const Case c :
       {Case{false, false, true, true, true}, Case{true, false, true, false, true},
        Case{false, true, false, true, true}, Case{true, true, false, false, false}}) {
    RecordingIdaGrid g;
    g.SetColNumFixed(c.cols_fixed);
    g.SetRowNumFixed(c.rows_fixed);
    EXPECT_EQ(g.MayIDoInsertRows(1, 1), c.rows);
    EXPECT_EQ(g.MayIDoDeleteRows(1, 1), c.rows);
    EXPECT_EQ(g.MayIDoAddRow(), c.rows);
    EXPECT_EQ(g.MayIDoInsertColumns(1, 1), c.cols);
    EXPECT_EQ(g.MayIDoDeleteColumns(1, 1), c.cols);
    EXPECT_EQ(g.MayIDoAddColumn(), c.cols);
    EXPECT_EQ(g.MayIDoDeleteAllData(), c.all);
    EXPECT_TRUE(g.MayIDoClearSelectedArea());
    EXPECT_TRUE(g.MayIDoClearAllCells());
  }
  RecordingIdaGrid g;
  EXPECT_TRUE(g.Changeable());
  g.SetRowNumFixed(true);
  // A fixed row count refuses through the same exception as a refusing hook. Columns stay free, so
  // the insert below takes the fresh grid from 5 to 6.
  EXPECT_THROW(g.InsertRows(1, 1, true), EIDA_Grid);
  g.InsertColumns(1, 1, true);
  EXPECT_EQ(g.ColCount(), 6);
}

TEST_F(IdaGridTest, InsertedRowsComeInAtTheStartAndTheOldOnesFollow) {
  Fill(grid, 3, 10);
  // Old rows 2 to 9 move to 5 to 12, and rows 2 to 4 are blanked in the data columns. Column 0
  // moves as well but is not blanked, so its new rows still show 0.2 to 0.4; the probe only
  // records the header call that would follow.
  grid.InsertRows(2, 3, true);
  EXPECT_EQ(grid.RowCount(), 13);
  EXPECT_EQ(ColText(grid, 1), "1.0 1.1    1.2 1.3 1.4 1.5 1.6 1.7 1.8 1.9");
  EXPECT_EQ(ColText(grid, 0), "0.0 0.1 0.2 0.3 0.4 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9")
      << "the fixed column is left to FillRowHeaders";
  Fill(grid, 3, 5);
  // Old rows 3 and 4 are copied to 7 and 8. New rows 3 and 4 still hold their old texts, while 5
  // and 6 lie past the old end and are empty.
  grid.InsertRows(3, 4, false);
  EXPECT_EQ(ColText(grid, 2), "2.0 2.1 2.2 2.3 2.4   2.3 2.4")
      << "without Clear the new rows keep what stood there; past the old end they are empty";
}

TEST_F(IdaGridTest, InsertedColumnsAndDeletedRowsAndColumnsMoveTheTexts) {
  Fill(grid, 4, 3);
  // Columns 1 to 3 move to 3 to 5. The fixed row moves along but is not blanked, so 1.0 and 2.0
  // appear twice there, while the data rows get two empty cells.
  grid.InsertColumns(1, 2, true);
  EXPECT_EQ(RowText(grid, 0), "0.0 1.0 2.0 1.0 2.0 3.0") << "the fixed row keeps its texts";
  EXPECT_EQ(RowText(grid, 2), "0.2   1.2 2.2 3.2");
  Fill(grid, 4, 3);
  // Column 3 moves to 5. New column 3 keeps its old text without Clear, and new column 4 lies past
  // the old edge and is empty.
  grid.InsertColumns(3, 2, false);
  EXPECT_EQ(RowText(grid, 1), "0.1 1.1 2.1 3.1  3.1");
  Fill(grid, 3, 6);
  // Rows 2, 3 and 4 go, and old row 5 closes up to row 2.
  grid.DeleteRows(2, 3);
  EXPECT_EQ(ColText(grid, 1), "1.0 1.1 1.5");
  Fill(grid, 5, 2);
  grid.DeleteColumns(1, 2);
  EXPECT_EQ(RowText(grid, 1), "0.1 3.1 4.1");
  grid.DeleteRows(1, 1);
  EXPECT_EQ(grid.RowCount(), 1) << "the data rows may all go";
}

TEST_F(IdaGridTest, DeleteAllDataKeepsOneDataCellWithItsTextAndTheFixedCounts) {
  // Both counts shrink to the fixed one plus one. The step leaves the text of cell 1,1 alone; the
  // FillArea call for that cell is just recorded by the probe.
  grid.DeleteAllData();
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cells(1, 1), "1.1");
  Fill(grid, 4, 6);
  // With the column count fixed just the rows shrink, from 6 to 2.
  grid.SetColNumFixed(true);
  grid.DeleteAllData();
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(IdaGridTest, ClearAreaGoesRowByRowThenTellsDataChanged) {
  // The arguments are left, top, right, bottom, so columns 2 to 3 of rows 1 to 2 are emptied. This
  // call asks no hook and fires no OnGridModified, unlike ClearSelectedArea.
  grid.ClearArea(2, 1, 3, 2);
  EXPECT_EQ(RowText(grid, 1), "0.1 1.1  ");
  EXPECT_EQ(RowText(grid, 3), "0.3 1.3 2.3 3.3");
  EXPECT_EQ(grid.log, Log{"DataChanged(2,1,3,2)"});
}

TEST_F(IdaGridTest, SelectAllAndClearSelection) {
  grid.MoveTo(2, 3);
  // Selecting everything covers the data cells and leaves the current cell at 2,3, which is where
  // ClearSelection shrinks back to.
  grid.SelectAll();
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 3, 5}));
  grid.ClearSelection();
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 2, 3}));
}

TEST_F(IdaGridTest, DeleteSelectionTakesWholeRowsOrWholeColumnsElseClears) {
  // Spans the data columns 1 to 3, so rows 2 and 3 are deleted and four rows remain.
  grid.SetSelection({1, 2, 3, 3});
  grid.DeleteSelection();
  EXPECT_EQ(ColText(grid, 1), "1.0 1.1 1.4 1.5");
  // Now rows 1 to 3 are the data rows, so this selection covers column 2 from top to bottom and
  // the column is deleted.
  grid.SetSelection({2, 1, 2, 3});
  grid.DeleteSelection();
  EXPECT_EQ(RowText(grid, 1), "0.1 1.1 3.1");
  // Spans neither direction, so the cell is emptied and the counts stay.
  grid.SetSelection({1, 1, 1, 1});
  grid.DeleteSelection();
  EXPECT_EQ(RowText(grid, 1), "0.1  3.1");
}

// A bad start or count is refused before any hook, step or event.
TEST_F(IdaGridTest, BadRangesRaiseBeforeAnythingIsAsked) {
  struct Case {
    const char* name;
    std::function<void(TIDAGrid&)> run;
    const char* message;
  };
  // In this 4x6 grid an insert may start at 1 up to the count itself, so row 6 and column 4 are
  // allowed, 7 and 5 are not. A delete must end within the grid: 4 + 3 = 7 is past 6 rows, 3 + 2 =
  // 5 past 4 columns. INT32_MAX more rows would take the count beyond what an int can hold.
  const Case cases[] = {
      {"negative row count", [](TIDAGrid& g) { g.InsertRows(2, -1, true); },
       "Invalid row range..."},
      {"insert in the fixed row", [](TIDAGrid& g) { g.InsertRows(0, 1, true); },
       "Invalid row range..."},
      {"insert past the end", [](TIDAGrid& g) { g.InsertRows(7, 1, true); },
       "Invalid row range..."},
      {"too many rows", [](TIDAGrid& g) { g.InsertRows(1, INT32_MAX, true); },
       "Invalid row range..."},
      {"delete past the end", [](TIDAGrid& g) { g.DeleteRows(4, 3); }, "Invalid row range..."},
      {"delete the fixed row", [](TIDAGrid& g) { g.DeleteRows(0, 1); }, "Invalid row range..."},
      {"negative delete", [](TIDAGrid& g) { g.DeleteRows(2, -2); }, "Invalid row range..."},
      {"negative column count", [](TIDAGrid& g) { g.InsertColumns(1, -3, false); },
       "Invalid column range..."},
      {"insert in the fixed column", [](TIDAGrid& g) { g.InsertColumns(0, 1, true); },
       "Invalid column range..."},
      {"column past the end", [](TIDAGrid& g) { g.InsertColumns(5, 1, true); },
       "Invalid column range..."},
      {"delete columns past the end", [](TIDAGrid& g) { g.DeleteColumns(3, 2); },
       "Invalid column range..."},
  };
  for (const Case& c : cases) {
    try {
      c.run(grid);
      ADD_FAILURE() << c.name;
    } catch (const EIDA_Grid& error) {
      EXPECT_EQ(error.Message(), c.message) << c.name;
    }
    // The range check comes before the hook, so not even a question is logged. This also lets the
    // cases share one grid.
    EXPECT_TRUE(grid.log.empty()) << c.name;
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 6);
  }
  grid.InsertRows(6, 0, true);  // at the end, and nothing, are fine
  grid.DeleteRows(6, 0);
  EXPECT_EQ(grid.RowCount(), 6);
}

// A count of 0 is no edit: no hook, no step, no event, whatever the place.
TEST_F(IdaGridTest, ACountOfZeroChangesNothingAndFiresNothing) {
  grid.log.clear();
  grid.InsertRows(4, 0, true);
  grid.InsertColumns(2, 0, false);
  grid.DeleteRows(1, 0);
  grid.DeleteColumns(3, 0);
  EXPECT_TRUE(grid.log.empty());
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.RowCount(), 6);
}

// An open edit is stored through the finish path first; a refusing finish stops the edit.
TEST_F(IdaGridTest, AnEditThatCannotBeFinishedStopsTheStructuralEdit) {
  bool refuse = true;
  // The handler reads the flag by reference, so the test can turn the refusal off without
  // assigning a new handler.
  grid.OnGridEditingFinished = [&](TObject*, int, int) {
    if (refuse) throw Exception("bad");
  };
  grid.SetModified(true);
  // Drops the OnGridModified entry that SetModified has just made.
  grid.log.clear();
  // Permission is asked first, then the open edit is finished. When the finish fails, the call
  // shows the box and returns without an exception, unlike a refused hook, and the step is not
  // run.
  grid.InsertRows(2, 1, true);
  EXPECT_EQ(grid.log, (Log{"MayIDoInsertRows(2,1)", "EditingFinished(1,1)"}));
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_TRUE(grid.Modified());
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid input...");
  refuse = false;
  grid.log.clear();
  // The flag is still set, so the finish is tried again for cell 1,1. It succeeds this time and
  // the step, header fill and events follow in their usual order.
  grid.DeleteRows(2, 1);
  EXPECT_EQ(grid.log, (Log{"MayIDoDeleteRows(2,1)", "EditingFinished(1,1)", "_DeleteRows(2,1)",
                           "FillRowHeaders()", "OnGridResized", "OnGridModified"}));
  EXPECT_FALSE(grid.Modified());
}

TEST(IdaGridFormTest, AStoredFormGetsBothEditingGridsWithTheirProperties) {
  RegisterGridClasses();
  QWidget host;
  LoadFormInto(&host, QStringLiteral(ACCTSORT_TEST_DATA "/forms/editing_grids.ui"));
  auto* notes = host.findChild<TGEFGrid*>("Notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_STREQ(notes->metaObject()->className(), "acctsort::grids::TGEFGrid");
  EXPECT_EQ(notes->RowCount(), 4);
  EXPECT_TRUE(notes->Options().Contains(goEditing));
  // Loading the stored cells and properties does not count as a user's edit.
  EXPECT_FALSE(notes->Modified());
  auto* table = host.findChild<TIDAGrid*>("Table");
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->metaObject()->className(), "acctsort::grids::TIDAGrid");
  EXPECT_EQ(table->ColCount(), 6);
  EXPECT_EQ(table->RowCount(), 9);
  EXPECT_TRUE(table->ColNumFixed());
  EXPECT_FALSE(table->RowNumFixed());
  // One fixed count is enough to make the grid not changeable; here just the columns are fixed.
  EXPECT_FALSE(table->Changeable());
  EXPECT_FALSE(table->DoubleBuffered());
}

}  // namespace
}  // namespace acctsort::grids
