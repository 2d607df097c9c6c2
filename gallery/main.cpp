// grid-gallery: every grid class of the module on a tab of its own.
#include <QApplication>

#include "gallery_window.h"
#include "grid_classes.h"
#include "toolkit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  acctsort::grids::RegisterGridClasses();
  acctsort::gallery::TGalleryWindow window;
  window.show();
  return acctsort::toolkit::Application()->Run();
}
