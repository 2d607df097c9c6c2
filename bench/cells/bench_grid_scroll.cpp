// Times scrolling and resizing a colour grid of 2,000,000 rows x 51 columns: each step
// repaints the grid at once, so the figure is the cost of one screen update.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <random>

#include "color_string_grid.h"

using acctsort::grids::TColorStringGrid;
using namespace acctsort::toolkit;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Runs without a display unless the caller has chosen a platform. It must be set before
  // QApplication is built, which loads the platform plugin.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = 2000000, cols = 51;

  TColorStringGrid grid;
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  grid.SetOddRowColor(clWhite);
  grid.SetEvenRowColor(clMoneyGreen);
  auto start = std::chrono::steady_clock::now();
  grid.SetColCount(cols);
  grid.SetRowCount(rows);
  const double resize_s = Seconds(start);
  // The views point to a string literal, which outlives the table, and one row serves for all, so
  // making texts adds nothing to the fill time.
  std::vector<std::string_view> cells(cols, "12345678");
  start = std::chrono::steady_clock::now();
  for (int r = 0; r < rows; ++r) grid.Table().SetRow(r, cells);
  const double fill_s = Seconds(start);
  grid.resize(648, 576);
  grid.show();
  // Handles the first show and layout now, so that they do not count towards the first jump.
  app.processEvents();

  // A fixed seed gives the same jumps on every run, which keeps figures comparable.
  std::mt19937 random(7);
  const int jumps = 2000;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < jumps; ++i) {
    grid.SetTopRow(static_cast<int>(random() % rows));
    grid.SetLeftCol(static_cast<int>(random() % cols));
    // Paints at once; otherwise Qt could merge the updates of several jumps into one.
    grid.Refresh();
  }
  const double scroll_s = Seconds(start);

  const int resizes = 200;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < resizes; ++i) {
    // Widths run from 400 to 890 and heights from 300 to 690. At i = 45 the size is 850 by 350, so
    // the two cycles drift apart and the shapes vary.
    grid.resize(400 + (i % 50) * 10, 300 + (i % 40) * 10);
    app.processEvents();
    grid.Refresh();
  }
  const double resize_frames_s = Seconds(start);

  std::printf("grid              %d rows x %d cols, %d visible cells\n", rows, cols,
              (grid.VisibleColCount() + 1) * (grid.VisibleRowCount() + 1));
  std::printf("counts set        %.3f s (accessors, colour matrix included)\n", resize_s);
  std::printf("cells filled      %.2f s\n", fill_s);
  std::printf("scroll + repaint  %.2f ms per jump (%d jumps)\n", scroll_s * 1e3 / jumps, jumps);
  std::printf("resize + repaint  %.2f ms per resize (%d resizes)\n",
              resize_frames_s * 1e3 / resizes, resizes);
  return 0;
}
