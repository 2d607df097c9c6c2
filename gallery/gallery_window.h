// The gallery's window: its form (gallery.ui) holds one tab per grid class with a short
// caption, and an Edit menu whose commands act on the grid of the current tab.
#pragma once

#include <QMainWindow>

#include "gallery_tabs.h"

class QTabWidget;

namespace acctsort::gallery {

class TGalleryWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The grid classes must be registered first (RegisterGridClasses).
  explicit TGalleryWindow(QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return tabs_; }
  // The grid on tab `index`, or on the current tab.
  QWidget* GridOnTab(int index) const;
  QWidget* CurrentGrid() const;
  // What the menu item of `command` does, on the current tab's grid.
  void Run(TGalleryCommand command);

 private:
  QTabWidget* tabs_ = nullptr;
};

}  // namespace acctsort::gallery
