// The insert/delete grid's tab: buttons that take no focus insert, append and delete rows and
// columns, delete the selection or all data, clear, fit the columns and store an open edit,
// the row numbers and new column titles following; the Account column refuses to be deleted
// or cleared through the permission hooks; Amount refuses a value that is no number, as on the
// TGEFGrid tab.
#include <QBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <functional>
#include <string>

#include "gallery_tabs.h"
#include "ida_grid.h"

namespace acctsort::gallery {
namespace {

// Without Q_OBJECT of its own it shows as a TIDAGrid; only its permission hooks differ.
class TAccountTableGrid : public grids::TIDAGrid {
 public:
  using TIDAGrid::TIDAGrid;

 protected:
  bool MayIDoDeleteColumns(int start_col, int cols_count) override {
    return !HoldsAccount(start_col, start_col + cols_count - 1) &&
           TIDAGrid::MayIDoDeleteColumns(start_col, cols_count);
  }
  bool MayIDoClearSelectedArea() override {
    const toolkit::TGridRect sel = Selection();
    return !HoldsAccount(sel.Left, sel.Right);
  }
  bool MayIDoClearAllCells() override { return !HoldsAccount(FixedCols(), GetColCount() - 1); }
  // The headers follow the edits: rows numbered again, new columns named.
  void FillRowHeaders() override { EnumerateRows(); }
  // A column inserted keeps the title of the one that moved right of it: an empty title, or
  // one a column further right holds too, is a new column's.
  void FillColHeaders() override {
    for (int c = FixedCols(); c < GetColCount(); ++c) {
      bool repeated = CellView(c, 0).empty();
      for (int later = c + 1; !repeated && later < GetColCount(); ++later)
        repeated = CellView(later, 0) == CellView(c, 0);
      if (repeated) SetCells(c, 0, "Column " + std::to_string(c));
    }
  }

 private:
  bool HoldsAccount(int first, int last) const {
    for (int c = first; c <= last; ++c) {
      if (CellView(c, 0) == "Account") return true;
    }
    return false;
  }
};

// A form cannot store overridden hooks: the form's grid gives way to one that has them,
// with the form's properties.
grids::TIDAGrid* ReplaceWithAccountGrid(grids::TIDAGrid* loaded) {
  QWidget* page = loaded->parentWidget();
  auto* grid = new TAccountTableGrid(page);
  grid->setObjectName(loaded->objectName());
  const QMetaObject* meta = loaded->metaObject();
  for (int i = toolkit::TStringGrid::staticMetaObject.propertyOffset(); i < meta->propertyCount();
       ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.isWritable()) property.write(grid, property.read(loaded));
  }
  delete page->layout()->replaceWidget(loaded, grid);
  delete loaded;
  return grid;
}

void AddButtons(grids::TIDAGrid* grid, QLabel* line) {
  auto* row = new QHBoxLayout;
  const std::pair<const char*, std::function<void()>> buttons[] = {
      {"Insert row", [grid] { grid->InsertRows(grid->Row(), 1, true); }},
      {"Append row", [grid] { grid->AddRow(); }},
      {"Delete row", [grid] { DeleteSelectedRows(grid); }},
      {"Insert column", [grid] { grid->InsertColumns(grid->Col(), 1, true); }},
      {"Append column", [grid] { grid->AddColumn(); }},
      {"Delete column", [grid] { grid->DeleteColumns(grid->Col(), 1); }},
      {"Clear selection", [grid] { grid->ClearSelectedArea(); }},
      {"Delete selection", [grid] { grid->DeleteSelection(); }},
      {"Delete all data", [grid] { grid->DeleteAllData(); }},
      {"Clear all cells", [grid] { grid->ClearAllCells(); }},
      {"Fit columns", [grid] { grid->AutoColWidths(); }},
      {"Save",
       [grid, line] {
         if (!grid->FinishEditing()) return;
         const QString saved = QString::fromStdString(grid->Cells(grid->Col(), grid->Row()));
         // After the line has shown the finished edit.
         QTimer::singleShot(0, line, [line, saved] {
           line->setText(line->text() + QStringLiteral("    saved \"") + saved + '"');
         });
       }},
  };
  for (const auto& [caption, action] : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(caption), grid->parentWidget());
    button->setObjectName(QStringLiteral("Button") + QString::fromUtf8(caption).remove(' '));
    button->setFocusPolicy(Qt::NoFocus);  // the grid keeps the focus and its open editor
    QObject::connect(button, &QPushButton::clicked, button, [action] {
      try {
        action();
      } catch (const std::exception& error) {
        toolkit::Application()->ShowException(error);
      }
    });
    row->addWidget(button);
  }
  row->addStretch();
  auto* layout = static_cast<QBoxLayout*>(grid->parentWidget()->layout());
  layout->insertLayout(layout->indexOf(grid), row);
}

}  // namespace

TGalleryTab IdaGridTab() {
  auto set_up = [](QWidget* widget) {
    grids::TIDAGrid* grid = ReplaceWithAccountGrid(qobject_cast<grids::TIDAGrid*>(widget));
    FillAccountTable(grid);
    QLabel* line = AddEventLine(grid);
    WatchEdits(grid, line);
    AddButtons(grid, line);
  };
  return {"TIDAGrid", set_up, RunInsertDeleteCommand};
}

}  // namespace acctsort::gallery
