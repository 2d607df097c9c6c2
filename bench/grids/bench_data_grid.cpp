// Times a coloured data grid of 1,000,000 rows over the in-memory sample source against the
// main window's grid class (TColorStringGrid) of the same size: taking the table from the
// source, then scroll jumps and resizes, each repainting the grid at once (the figure is the
// cost of one screen update).
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "grids.h"

using namespace acctsort::grids;
using namespace acctsort::toolkit;

namespace {

// Compares two grids that show the same texts. main fills a memory source, times a TColoredGrid
// taking it over, and then copies that grid's table into a TColorStringGrid, so the copy has to
// come after SetGridDataSource. Round then drives both grids in turn, seeded with the round number
// so that they get identical jumps, and the medians are printed side by side. Times come from a
// steady clock, which changes to the system time don't disturb.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Means for a single update, not totals of a round.
struct Frames {
  double scroll_ms;
  double resize_ms;
};

// One round: the same random jumps and sizes for both grids.
Frames Round(QApplication& app, TStringGrid& grid, int rows, int cols, unsigned seed) {
  // The resizes of the round before left another size. Setting it again, showing the grid and
  // handling its events before the clock starts keeps the first display out of the figures.
  grid.resize(648, 576);
  grid.show();
  app.processEvents();
  std::mt19937 random(seed);
  const int jumps = 300;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < jumps; ++i) {
    grid.SetTopRow(static_cast<int>(random() % rows));
    // Columns to scroll to start at 1, so column 0 is never the target. cols must be at least 2,
    // or the remainder would divide by zero.
    grid.SetLeftCol(1 + static_cast<int>(random() % (cols - 1)));
    grid.Refresh();
  }
  const double scroll = Seconds(start) * 1e3 / jumps;
  const int resizes = 40;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < resizes; ++i) {
    // Grows in steps of 10 pixels from 400 x 300 to 790 x 690, as i ends at 39.
    grid.resize(400 + (i % 50) * 10, 300 + (i % 40) * 10);
    app.processEvents();
    grid.Refresh();
  }
  const double resize = Seconds(start) * 1e3 / resizes;
  // Leaves just the other grid on show for its round.
  grid.hide();
  return {scroll, resize};
}

// Works on its own copy, so the caller's order stays. It needs at least one value: seven give the
// fourth smallest, an even count the upper of the two middle ones.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<TColumnSpec> Columns() {
  std::vector<TColumnSpec> columns;
  // The kinds repeat every four columns, so columns 0, 1 and 2 are text, integer and real, which
  // suits the texts main puts there.
  const TColumnKind kinds[] = {TColumnKind::Text, TColumnKind::Integer, TColumnKind::Real,
                               TColumnKind::Boolean};
  for (int c = 0; c < 12; ++c) {
    columns.push_back({"Column " + std::to_string(c + 1), kinds[c % 4], "", 0, c == 5, -1});
  }
  return columns;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is built, which loads the platform plugin. A value from the
  // environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = 1000000;

  auto start = std::chrono::steady_clock::now();
  auto source = std::make_shared<TMemoryDataSource>(Columns(), rows);
  for (int r = 0; r < rows; ++r) {
    source->SetText(0, r, "Article " + std::to_string(r));
    source->SetText(1, r, std::to_string(r * 7 % 1000));
    source->SetText(2, r, std::to_string(r % 977) + ".25");
    // Spreads 100,000 coloured cells and 20,000 disabled ones over the rows, so cell attributes
    // are part of the measured work.
    if (r % 10 == 3) source->SetCellColor(2, r, clSkyBlue);
    if (r % 50 == 7) source->SetCellDisabled(0, r, true);
  }
  const double source_s = Seconds(start);
  const int cols = source->GetColCount();

  TColoredGrid data_grid;
  start = std::chrono::steady_clock::now();
  data_grid.SetGridDataSource(source);
  const double take_s = Seconds(start);

  TColorStringGrid main_grid;
  main_grid.SetOddRowColor(clWhite);
  main_grid.SetEvenRowColor(clMoneyGreen);
  main_grid.SetColCount(cols);
  // One row more than the source has. The copy below runs from 0 to rows inclusive and needs this
  // size first.
  main_grid.SetRowCount(rows + 1);
  for (int r = 0; r <= rows; ++r) main_grid.Table().SetRow(r, data_grid.Table().Row(r));

  // Rounds alternate between the two grids, so a busy machine slows both alike.
  std::vector<double> data_scroll, data_resize, main_scroll, main_resize;
  for (unsigned round = 0; round < 7; ++round) {
    const Frames data = Round(app, data_grid, rows + 1, cols, round);
    const Frames plain = Round(app, main_grid, rows + 1, cols, round);
    data_scroll.push_back(data.scroll_ms);
    data_resize.push_back(data.resize_ms);
    main_scroll.push_back(plain.scroll_ms);
    main_resize.push_back(plain.resize_ms);
  }
  // Scroll and resize are ranked separately, so the two medians may stem from different rounds.
  const Frames data{Median(data_scroll), Median(data_resize)};
  const Frames plain{Median(main_scroll), Median(main_resize)};

  std::printf("grids             %d rows x %d cols (12 typed data columns)\n", rows + 1, cols);
  std::printf("sample source     %.2f s to build and fill\n", source_s);
  std::printf("SetGridDataSource %.2f s (shape, sizes and every text from the source)\n", take_s);
  std::printf("medians of 7 rounds TColoredGrid  TColorStringGrid  ratio\n");
  std::printf("scroll + repaint  %6.2f ms     %6.2f ms          %.2f\n", data.scroll_ms,
              plain.scroll_ms, data.scroll_ms / plain.scroll_ms);
  std::printf("resize + repaint  %6.2f ms     %6.2f ms          %.2f\n", data.resize_ms,
              plain.resize_ms, data.resize_ms / plain.resize_ms);
  return 0;
}
