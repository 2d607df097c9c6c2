// The data grids' tabs: TDataGrid and TColoredGrid, each over its own in-memory sample source
// with typed columns, a disabled column, a few disabled and coloured cells.
#include <memory>
#include <string>

#include "colored_grid.h"
#include "gallery_tabs.h"
#include "memory_data_source.h"

namespace acctsort::gallery {
namespace {

using grids::TColumnKind;
using grids::TMemoryDataSource;

// Each call builds a new source, so edits in one tab do not show up in the other. The values
// follow from the row number alone and are the same on every start.
std::shared_ptr<TMemoryDataSource> SampleSource() {
  auto source = std::make_shared<TMemoryDataSource>(
      std::vector<grids::TColumnSpec>{
          {"Article", TColumnKind::Text, "", 24, false, 150},
          {"Count", TColumnKind::Integer, "1", 0, false, 70},
          {"Price", TColumnKind::Real, "0", 0, false, 90},
          {"Booked", TColumnKind::Boolean, "false", 0, /*disabled=*/true, 80},
          {"Note", TColumnKind::Text, "", 0, false, 360}},
      200);
  const char* articles[] = {"Ledger binder", "Stamp pad", "Invoice book", "Desk tray",
                            "Index cards",   "Pen set",   "Archive box"};
  for (int r = 0; r < source->DataRows(); ++r) {
    source->SetText(0, r, std::string(articles[r % 7]) + " " + std::to_string(100 + r));
    // Multiplication and remainder go left to right, giving 1 to 40: row 6 has 42 % 40 + 1 = 3.
    source->SetText(1, r, std::to_string(1 + r * 7 % 40));
    const int cents = (r * 7919) % 90000;
    // Adding 10 keeps the fraction at two digits, 10 to 99. Row 1 has cents 7919, so 79 and 10 +
    // 89 make "79.99".
    source->SetText(2, r, std::to_string(cents / 100) + "." + std::to_string(10 + cents % 90));
    source->SetText(3, r, r % 3 == 0 ? "true" : "false");
    // Row 7 is the first to be coloured, with cents 55433.
    if (cents >= 50000) source->SetCellColor(2, r, toolkit::clSkyBlue);
    // Disables Count in rows 4, 13, 22 and so on.
    if (r % 9 == 4) source->SetCellDisabled(1, r, true);
  }
  source->SetText(4, 0, "letters in Count or a comma in Price become the default");
  return source;
}

void SetUpDataGrid(QWidget* widget) {
  // Serves both tabs, so TColoredGrid has to derive from TDataGrid for the cast to succeed.
  qobject_cast<grids::TDataGrid*>(widget)->SetGridDataSource(SampleSource());
}

}  // namespace

TGalleryTab DataGridTab() {
  return {"TDataGrid", SetUpDataGrid, RunInsertDeleteCommand};
}

TGalleryTab ColoredGridTab() {
  return {"TColoredGrid", SetUpDataGrid, RunInsertDeleteCommand};
}

}  // namespace acctsort::gallery
