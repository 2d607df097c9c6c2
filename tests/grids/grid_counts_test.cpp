// The counts mean the same whichever pointer sets them: the toolkit's or the class's own.
#include <gtest/gtest.h>

#include "clipboard_grid.h"
#include "color_string_grid.h"
#include "colored_grid.h"
#include "data_grid.h"
#include "gef_grid.h"
#include "ida_grid.h"
#include "numeric_grid.h"

namespace acctsort::grids {
namespace {

// The counts and every per-row and per-column store that must follow them.
std::string State(TStringGrid& grid) {
  // The text for a numeric grid of 5 columns and 7 rows starts with "5x7" and, once its table is
  // sized, ends with "options 5".
  std::string s = std::to_string(grid.ColCount()) + "x" + std::to_string(grid.RowCount());
  // The casts look at the object's real class, so the result does not depend on the pointer type.
  // The matrix is read only where one exists.
  if (auto* colour = dynamic_cast<TColorStringGrid*>(&grid); colour && colour->HasColorMatrix())
    s += " matrix " + std::to_string(colour->Matrix().Cols()) + "x" +
         std::to_string(colour->Matrix().Rows());
  if (auto* numeric = dynamic_cast<TNumericGrid*>(&grid))
    s += " options " + std::to_string(numeric->ColOptArray().size());
  return s;
}

// The same column count first (a fresh grid has 5), then growing, shrinking and empty.
constexpr std::pair<bool, int> kSteps[] = {{true, 5},  {false, 7}, {true, 3},
                                           {false, 0}, {true, 6},  {false, 4}};

// Runs the same steps on two grids that differ only in the static type of the reference used. A
// setter that hid the base's instead of overriding it would leave the second grid's stores behind,
// and the states would differ.
template <class Grid>
void ExpectTheSameStateThroughEitherPointer(const char* name) {
  Grid own_grid, toolkit_grid;
  Grid& own = own_grid;
  TStringGrid& toolkit = toolkit_grid;
  for (const auto& [cols, count] : kSteps) {
    if (cols) {
      own.SetColCount(count);
      toolkit.SetColCount(count);
    } else {
      own.SetRowCount(count);
      toolkit.SetRowCount(count);
    }
    // The steps build on each other, so comparing after each one shows the first count at which
    // the two part. For a count of 0 no particular state is demanded, just the same one on both
    // sides.
    EXPECT_EQ(State(toolkit), State(own)) << name << (cols ? " cols " : " rows ") << count;
  }
}

TEST(GridCounts, MeanTheSameThroughTheToolkitAndTheClassItself) {
  ExpectTheSameStateThroughEitherPointer<TClipboardGrid>("TClipboardGrid");
  ExpectTheSameStateThroughEitherPointer<TColorStringGrid>("TColorStringGrid");
  ExpectTheSameStateThroughEitherPointer<TNumericGrid>("TNumericGrid");
  ExpectTheSameStateThroughEitherPointer<TIconicGrid>("TIconicGrid");
  ExpectTheSameStateThroughEitherPointer<TAnimatedGrid>("TAnimatedGrid");
  ExpectTheSameStateThroughEitherPointer<TGEFGrid>("TGEFGrid");
  ExpectTheSameStateThroughEitherPointer<TIDAGrid>("TIDAGrid");
  ExpectTheSameStateThroughEitherPointer<TDataGrid>("TDataGrid");
  ExpectTheSameStateThroughEitherPointer<TColoredGrid>("TColoredGrid");
}

TEST(GridCounts, TheOptionTableFollowsASetOfTheSameColumnCountThroughTheToolkit) {
  TNumericGrid grid;
  ASSERT_TRUE(grid.ColOptArray().empty());
  // The count does not change here, yet the table has to go from empty to one entry per column. A
  // setter that returned early on an equal count would fail this.
  static_cast<TStringGrid&>(grid).SetColCount(grid.ColCount());
  EXPECT_EQ(grid.ColOptArray().size(), static_cast<size_t>(grid.ColCount()));
}

}  // namespace
}  // namespace acctsort::grids
