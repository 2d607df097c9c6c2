// The program: the command line when a command is named, otherwise the window.
#include <QApplication>

#include "cli.h"

int main(int argc, char** argv) {
  if (acctsort::cli::IsCommandLine(argc, argv)) return acctsort::cli::Run(argc, argv);
  QApplication app(argc, argv);
  return 0;
}
