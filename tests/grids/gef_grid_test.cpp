// TGEFGrid's flag and its events, with SelectCell, DoExit and KeyPress driven directly.
#include <gtest/gtest.h>

#include "gef_grid.h"
#include "grid_test_support.h"

namespace acctsort::grids {
namespace {

using acctsort::testing::MessageBoxRecorder;

// Collects the grid's events in one string, so a test checks both which events fired and in what
// order.
class GefGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.OnGridModified = [this](TObject* sender) {
      EXPECT_EQ(sender, &grid);
      log += "modified;";
    };
    grid.OnGridEditingFinished = [this](TObject* sender, int col, int row) {
      EXPECT_EQ(sender, &grid);
      log += "finished " + std::to_string(col) + "," + std::to_string(row) + ";";
      // The entry is logged before the throw, so a refused finish still shows up in the log.
      if (refuse) throw Exception("not a number");
    };
    grid.OnSelectCell = [this](TObject*, int col, int row, bool& can) {
      log += "asked " + std::to_string(col) + "," + std::to_string(row) + ";";
      // Column 4 stands for a cell the toolkit's own event turns down; the other columns are
      // allowed.
      can = col != 4;
    };
  }
  void Type(char key) { grid.KeyPress(key); }

  TGEFGrid grid;
  std::string log;
  bool refuse = false;
  MessageBoxRecorder boxes;
};

// The event follows the value passed, not a change of the flag: the second true fires again and
// both calls with false are silent.
TEST_F(GefGridTest, SetModifiedFiresOnEveryTrueAndNeverOnFalse) {
  EXPECT_FALSE(grid.Modified());
  grid.SetModified(true);
  grid.SetModified(true);
  grid.SetModified(false);
  grid.SetModified(false);
  EXPECT_FALSE(grid.Modified());
  EXPECT_EQ(log, "modified;modified;");
  // Setting the property by name reaches the same setter, hence the third entry.
  EXPECT_TRUE(grid.setProperty("Modified", true));
  EXPECT_TRUE(grid.Modified());
  EXPECT_EQ(log, "modified;modified;modified;");
}

TEST_F(GefGridTest, EveryTypedCharacterCountsOnlyWhileEditingIsOn) {
  Type('a');
  EXPECT_FALSE(grid.Modified());
  EXPECT_EQ(log, "");
  grid.SetOptions(grid.Options() + goEditing);
  // Backspace and a control character count like letters, so four keys give four entries.
  for (char key : {'a', 'b', '\b', '\x01'}) Type(key);
  EXPECT_TRUE(grid.Modified());
  EXPECT_EQ(log, "modified;modified;modified;modified;");
}

TEST_F(GefGridTest, MovingWithoutTypingNeverFinishesAnEdit) {
  EXPECT_TRUE(grid.SelectCell(2, 3));
  EXPECT_FALSE(grid.SelectCell(4, 1));
  grid.DoExit();
  EXPECT_EQ(log, "asked 2,3;asked 4,1;");
  EXPECT_TRUE(boxes.requests.empty());
}

TEST_F(GefGridTest, LeavingAModifiedCellFinishesTheCellLeftThenAsksTheToolkit) {
  grid.MoveTo(2, 1);
  // MoveTo has logged its own "asked 2,1;", which is not part of this check.
  log.clear();
  grid.SetModified(true);
  // SelectCell called directly only answers and moves nothing. The current cell stays 2,1, so the
  // second finish below names 2,1 again.
  EXPECT_TRUE(grid.SelectCell(3, 3));
  EXPECT_FALSE(grid.Modified());
  // The good finish has cleared the flag; without setting it again the next call would skip the
  // finish.
  grid.SetModified(true);
  EXPECT_FALSE(grid.SelectCell(4, 2)) << "the toolkit's answer stands after a good finish";
  EXPECT_FALSE(grid.Modified());
  EXPECT_EQ(log, "modified;finished 2,1;asked 3,3;modified;finished 2,1;asked 4,2;");
  EXPECT_TRUE(boxes.requests.empty());
}

TEST_F(GefGridTest, AFailingFinishRefusesTheMoveWithTheBoxAndKeepsTheFlag) {
  grid.MoveTo(2, 2);
  grid.SetModified(true);
  log.clear();
  refuse = true;
  EXPECT_FALSE(grid.SelectCell(3, 3));
  // MoveTo goes through the same check, which makes a second finish attempt and a second box.
  EXPECT_FALSE(grid.MoveTo(3, 3));
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_TRUE(grid.Modified());
  EXPECT_EQ(log, "finished 2,2;finished 2,2;") << "the toolkit is not asked";
  ASSERT_EQ(boxes.requests.size(), 2u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid input...");
  EXPECT_EQ(boxes.requests[0].kind, mtError);
  EXPECT_EQ(boxes.requests[0].buttons, mbOKOnly);
  refuse = false;
  // The flag outlived the refusals, so this move retries the finish and then succeeds.
  EXPECT_TRUE(grid.MoveTo(3, 3));
  EXPECT_FALSE(grid.Modified());
}

TEST_F(GefGridTest, DoExitFinishesAModifiedCellAndLetsAFailurePass) {
  grid.MoveTo(3, 2);
  grid.SetModified(true);
  log.clear();
  grid.DoExit();
  EXPECT_EQ(log, "finished 3,2;");
  EXPECT_FALSE(grid.Modified());
  grid.SetModified(true);
  refuse = true;
  // Unlike SelectCell, which turns the failure into a box and false, DoExit lets the exception
  // reach its caller. The flag stays set in both cases.
  EXPECT_THROW(grid.DoExit(), Exception);
  EXPECT_TRUE(grid.Modified());
  EXPECT_TRUE(boxes.requests.empty()) << "DoExit shows no box of its own";
}

TEST_F(GefGridTest, FinishEditingRunsTheFinishAndRefusesLikeAMove) {
  grid.SetModified(true);
  log.clear();
  refuse = true;
  EXPECT_FALSE(grid.FinishEditing());
  EXPECT_TRUE(grid.Modified());
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid input...");
  refuse = false;
  EXPECT_TRUE(grid.FinishEditing());
  EXPECT_TRUE(grid.FinishEditing()) << "nothing to finish";
  // Three calls leave two entries: the refused finish and the good one. The last call finds the
  // flag cleared and returns true without firing the event.
  EXPECT_EQ(log, "finished 1,1;finished 1,1;");
  EXPECT_FALSE(grid.Modified());
}

}  // namespace
}  // namespace acctsort::grids
