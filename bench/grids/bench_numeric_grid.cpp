// Times the numeric grid's row edits and disabled-column colouring on a table of 2,000,000
// rows x 12 columns of 8-byte texts (offscreen): InsertRows and DeleteRows near the top (every
// row below moves), a whole disabled column coloured by SetColOption and by SetDisabledColor,
// and a header drag step over the rows. Medians of 5 rounds.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "numeric_grid.h"

using namespace acctsort::grids;
using namespace acctsort::toolkit;

namespace {

// Fills a TNumericGrid and times five rounds of edits on it. A round deletes the row it inserted
// and sets the column option back to 0, so the next one meets the same table. The grid is shown
// and its events are handled before the first round, which keeps the first display out of the
// times. Ms measures from a start point the caller resets before each step, and Median sums up the
// rounds.
double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// Needs at least one value; of five it returns the third smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Reads the highest resident size from Linux's proc file, where it stands in kB: "VmHWM: 204800
// kB" gives 200. stol skips the blanks and stops at the unit. Without the file or the entry the
// result is -1.
long PeakRssMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = 2000000, cols = 12;

  TNumericGrid grid;
  grid.SetOddRowColor(clWhite);
  grid.SetEvenRowColor(clMoneyGreen);
  grid.SetColCount(cols);
  grid.SetRowCount(rows);
  std::vector<std::string> texts(cols);
  std::vector<std::string_view> views(cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // r * 13 + c stays below 26,000,000 here, so the text has eight digits throughout. Row 2,
      // column 5 gives 10000031.
      texts[c] = std::to_string(10000000 + (r * 13 + c) % 90000000);
      // Taken after the assignment, which may replace the string's buffer and leave an older view
      // dangling.
      views[c] = texts[c];
    }
    grid.Table().SetRow(r, std::span<const std::string_view>(views));
  }
  grid.resize(648, 576);
  grid.show();
  app.processEvents();

  std::vector<double> insert, erase, option, color, drag;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    grid.InsertRows(2, 1, true);
    insert.push_back(Ms(start));
    start = std::chrono::steady_clock::now();
    grid.DeleteRows(2, 1);
    erase.push_back(Ms(start));

    start = std::chrono::steady_clock::now();
    grid.SetColOption(5, coDisabled);
    option.push_back(Ms(start));
    grid.SetColOption(5, 0);
    // Not timed: the column has to be disabled when the colour changes, or there would be no
    // disabled cells to recolour.
    grid.SetColOption(5, coDisabled);
    start = std::chrono::steady_clock::now();
    // Alternates between grey and silver, so from the second round on the colour really changes.
    grid.SetDisabledColor(round % 2 ? clSilver : clGray);
    color.push_back(Ms(start));
    // Enables the column again, so the next round's SetColOption has work to do.
    grid.SetColOption(5, 0);

    // One drag step along the row headers, with its repaint.
    const TRect first = grid.CellRect(0, grid.TopRow());
    // Both positions are looked up before the clock starts. The mouse then goes 10 pixels from the
    // left, from 3 pixels below the top of one row to the same spot in the next.
    const TRect next = grid.CellRect(0, grid.TopRow() + 1);
    start = std::chrono::steady_clock::now();
    grid.MouseDown(mbLeft, {ssLeft}, 10, first.Top + 3);
    grid.MouseMove({ssLeft}, 10, next.Top + 3);
    // The shift state is empty because the button is no longer held.
    grid.MouseUp(mbLeft, {}, 10, next.Top + 3);
    grid.Refresh();
    drag.push_back(Ms(start));
  }
  std::printf("TNumericGrid %d rows x %d cols of 8-byte texts\n", rows, cols);
  std::printf("InsertRows(2, 1)          %8.1f ms\n", Median(insert));
  std::printf("DeleteRows(2, 1)          %8.1f ms\n", Median(erase));
  std::printf("SetColOption(coDisabled)  %8.1f ms (one column of %d cells coloured)\n",
              Median(option), rows);
  std::printf("SetDisabledColor          %8.1f ms\n", Median(color));
  std::printf("header press, step, release, repaint %6.2f ms\n", Median(drag));
  std::printf("peak RSS                  %8ld MiB\n", PeakRssMiB());
  return 0;
}
