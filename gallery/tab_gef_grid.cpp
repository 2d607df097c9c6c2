// The editing grid's tab: type into the cells; leaving an Amount cell that holds no number
// is refused with "Invalid input...". A line under the grid follows the flag and the events.
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <memory>
#include <string>

#include "gallery_tabs.h"
#include "gef_grid.h"
#include "number_text.h"

namespace acctsort::gallery {

void FillAccountTable(toolkit::TStringGrid* grid) {
  const char* heads[] = {"Account", "Name", "Amount", "Due"};
  const char* names[] = {"Meyer", "Olsen", "Brandt", "Kowalski", "Duval", "Rossi"};
  for (int c = 1; c < grid->ColCount() && c <= 4; ++c) grid->SetCells(c, 0, heads[c - 1]);
  for (int r = 1; r < grid->RowCount(); ++r) {
    grid->SetCells(0, r, std::to_string(r));
    grid->SetCells(1, r, std::to_string(40010 + 7 * r));
    grid->SetCells(2, r, names[r % 6]);
    grid->SetCells(3, r, std::to_string(r * 37 % 900) + "." + std::to_string(10 + r % 90));
    grid->SetCells(4, r, std::to_string(1 + r % 28) + ".01.2027");
  }
}

QLabel* AddEventLine(QWidget* grid) {
  auto* line = new QLabel(grid->parentWidget());
  line->setObjectName(grid->objectName() + QStringLiteral("Events"));
  grid->parentWidget()->layout()->addWidget(line);
  return line;
}

void WatchEdits(grids::TGEFGrid* grid, QLabel* line) {
  auto modified = std::make_shared<int>(0);
  auto show = [grid, line, modified](const std::string& last) {
    line->setText(QString::fromStdString(
        "Modified: " + std::string(grid->Modified() ? "yes" : "no") + "    OnGridModified fired " +
        std::to_string(*modified) + " times    " + last));
  };
  grid->OnGridModified = [show, modified](toolkit::TObject*) {
    ++*modified;
    show("");
  };
  grid->OnGridEditingFinished = [grid, line, show](toolkit::TObject*, int col, int row) {
    if (grid->Cells(col, 0) == "Amount") {
      const std::string text = grid->Cells(col, row);
      // The grids' own conversion: a point in every locale.
      if (!grids::IsRealText(text)) {
        show("refused: \"" + text + "\" in Amount is no number");
        throw toolkit::Exception("Amount needs a number");
      }
    }
    // The flag goes false after this handler returns; the line shows it then.
    const std::string last = "finished (" + std::to_string(col) + ", " + std::to_string(row) + ")";
    QTimer::singleShot(0, line, [show, last] { show(last); });
  };
  show("");
}

TGalleryTab GefGridTab() {
  auto set_up = [](QWidget* widget) {
    auto* grid = qobject_cast<grids::TGEFGrid*>(widget);
    FillAccountTable(grid);
    WatchEdits(grid, AddEventLine(grid));
  };
  auto run = [](QWidget* widget, TGalleryCommand command) {
    return RunClipboardCommand(widget, command);
  };
  return {"TGEFGrid", set_up, run};
}

}  // namespace acctsort::gallery
