/*
 * Looks up a tab entry by grid class name and carries out the menu commands that the entries
 * share. GridClassName turns a live widget into the key FindGalleryTab searches for.
 * RunInsertDeleteCommand casts to a concrete grid, RunRowCommand handles its row commands, and the
 * rest falls through to RunClipboardCommand. A false result means the command is not offered,
 * which callers must keep apart from an exception.
 */
#include "gallery_tabs.h"

#include <QWidget>
#include <algorithm>

#include "clipboard_grid.h"
#include "ida_grid.h"
#include "numeric_grid.h"

namespace acctsort::gallery {

const std::vector<TGalleryTab>& GalleryTabs() {
  // Built on the first call and never changed, so pointers from FindGalleryTab stay valid.
  static const std::vector<TGalleryTab> tabs{
      GefGridTab(),     IdaGridTab(),         ColoredGridTab(), DataGridTab(),
      NumericGridTab(), ColorStringGridTab(), IconicGridTab(),  AnimatedGridTab(),
  };
  return tabs;
}

const TGalleryTab* FindGalleryTab(const std::string& class_name) {
  for (const TGalleryTab& tab : GalleryTabs()) {
    if (tab.class_name == class_name) return &tab;
  }
  return nullptr;
}

std::string GridClassName(const QWidget* grid) {
  // className() names the nearest class with Q_OBJECT, so a subclass without it is still found
  // under its base's entry.
  const std::string name = grid->metaObject()->className();
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

bool RunClipboardCommand(QWidget* widget, TGalleryCommand command,
                         const std::function<void()>& select_all) {
  auto* grid = qobject_cast<grids::TClipboardGrid*>(widget);
  if (grid == nullptr) return false;
  switch (command) {
    case TGalleryCommand::Copy:
      grid->CopyToClipboard();
      return true;
    case TGalleryCommand::Paste:
      grid->PasteFromClipboard();
      return true;
    case TGalleryCommand::SelectAll:
      // Without a callback, select all counts as not offered.
      if (!select_all) return false;
      select_all();
      return true;
    case TGalleryCommand::InsertRow:
    case TGalleryCommand::DeleteRow:
      return false;
  }
  return false;
}

namespace {

template <class Grid>
bool RunRowCommand(Grid* grid, TGalleryCommand command) {
  switch (command) {
    case TGalleryCommand::InsertRow:
      // A cursor in the header is moved down: Row 0 with one fixed row inserts at 1.
      grid->InsertRows(std::max(grid->Row(), grid->FixedRows()), 1, true);
      return true;
    case TGalleryCommand::DeleteRow:
      DeleteSelectedRows(grid);
      return true;
    default:
      return RunClipboardCommand(grid, command, [grid] { grid->SelectAll(); });
  }
}

}  // namespace

bool RunInsertDeleteCommand(QWidget* widget, TGalleryCommand command) {
  if (auto* grid = qobject_cast<grids::TIDAGrid*>(widget)) return RunRowCommand(grid, command);
  if (auto* grid = qobject_cast<grids::TNumericGrid*>(widget)) return RunRowCommand(grid, command);
  return false;
}

}  // namespace acctsort::gallery
