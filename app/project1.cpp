// The program: the command line when a command is named, otherwise the window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "cli.h"
#include "controls.h"
#include "grid_classes.h"
#include "start_options.h"
#include "toolkit.h"
#include "unit1.h"

int main(int argc, char** argv) {
  if (acctsort::cli::IsCommandLine(argc, argv)) {
    // Once a command is done its output is written and flushed; what it still holds in
    // memory goes with the process instead of being freed piece by piece.
    const int status = acctsort::cli::Run(argc, argv);
    std::fflush(nullptr);
    std::_Exit(status);
  }
  const std::string output_dir = acctsort::app::OutputDirOption(argc, argv);

  QApplication app(argc, argv);
  acctsort::toolkit::Application()->SetScaled(true);
  acctsort::grids::RegisterGridClasses();
  acctsort::toolkit::RegisterControlClasses();
  acctsort::app::TForm1 Form1(output_dir);
  Form1.show();
  const int status = acctsort::toolkit::Application()->Run();
  // Nothing is left to save once the loop ends; freeing a table of millions of rows one by
  // one would keep the process alive for seconds after the window closed.
  std::fflush(nullptr);
  std::_Exit(status);
}
