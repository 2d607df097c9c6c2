/*
 * Loads the form, lets each tab's entry fill its grid, and routes the Edit menu to the grid of the
 * current tab. The form has to come first, because the tabs, grids and actions are all searched
 * for in it. Run looks up the grid and its entry afresh for each command; no grid pointer is kept,
 * since a tab's set_up may replace its grid.
 */
#include "gallery_window.h"

#include <QAction>
#include <QStatusBar>
#include <QTabWidget>
#include <exception>

#include "toolkit.h"

namespace acctsort::gallery {

TGalleryWindow::TGalleryWindow(QWidget* parent) : QMainWindow(parent) {
  toolkit::LoadFormInto(this, QStringLiteral(":/gallery.ui"));
  tabs_ = findChild<QTabWidget*>(QStringLiteral("GridTabs"));
  if (tabs_ == nullptr) throw toolkit::Exception("gallery.ui has no GridTabs");
  for (int i = 0; i < tabs_->count(); ++i) {
    QWidget* grid = GridOnTab(i);
    if (grid == nullptr) continue;
    if (const TGalleryTab* tab = FindGalleryTab(GridClassName(grid)); tab && tab->set_up) {
      // May delete the widget passed in, as the TIDAGrid tab does, so `grid` must not be used
      // after this call.
      tab->set_up(grid);
    }
  }
  const struct {
    const char* action;
    TGalleryCommand command;
  } menu[] = {{"actionCopy", TGalleryCommand::Copy},
              {"actionPaste", TGalleryCommand::Paste},
              {"actionInsertRow", TGalleryCommand::InsertRow},
              {"actionDeleteRow", TGalleryCommand::DeleteRow},
              {"actionSelectAll", TGalleryCommand::SelectAll}};
  for (const auto& item : menu) {
    if (auto* action = findChild<QAction*>(item.action)) {
      // A copy for the lambda, which outlives the local `menu` array.
      const TGalleryCommand command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { Run(command); });
    }
  }
  if (auto* quit = findChild<QAction*>(QStringLiteral("actionQuit"))) {
    connect(quit, &QAction::triggered, this, &QWidget::close);
  }
  statusBar()->showMessage(QStringLiteral("Each tab shows one grid class of the module."));
}

QWidget* TGalleryWindow::GridOnTab(int index) const {
  QWidget* page = tabs_->widget(index);
  // The page is null for an index out of range, such as -1 when no tab is current.
  return page ? page->findChild<toolkit::TStringGrid*>() : nullptr;
}

QWidget* TGalleryWindow::CurrentGrid() const {
  return GridOnTab(tabs_->currentIndex());
}

void TGalleryWindow::Run(TGalleryCommand command) {
  QWidget* grid = CurrentGrid();
  if (grid == nullptr) return;
  const std::string name = GridClassName(grid);
  const TGalleryTab* tab = FindGalleryTab(name);
  // Exceptions are caught here because they must not travel back through Qt's signal dispatch.
  try {
    // An unknown class, an entry without `run` and a refused command all give the same message.
    if (tab == nullptr || !tab->run || !tab->run(grid, command)) {
      statusBar()->showMessage(QString::fromStdString(name + " does not offer this command."));
      return;
    }
    statusBar()->clearMessage();
  } catch (const std::exception& error) {
    toolkit::Application()->ShowException(error);
  }
}

}  // namespace acctsort::gallery
