// The program: the command line when a command is named, otherwise the window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli.h"
#include "controls.h"
#include "grid_classes.h"
#include "start_options.h"
#include "toolkit.h"
#include "unit1.h"

namespace {

constexpr char kNoDisplay[] = "cannot open the window: no display; use a command, see --help\n";

// What Qt says while it connects to the display, held back: when it cannot connect it ends
// the process with a page of plugin advice and an abort, which a clerk cannot act on.
std::vector<QString>& HeldMessages() {
  static std::vector<QString> held;
  return held;
}

void HoldWhileConnecting(QtMsgType type, const QMessageLogContext& /*context*/,
                         const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplay, stderr);
    std::_Exit(2);
  }
  HeldMessages().push_back(message);
}

}  // namespace

int main(int argc, char** argv) {
  if (acctsort::cli::IsCommandLine(argc, argv)) {
    // Once a command is done its output is written and flushed; what it still holds in
    // memory goes with the process instead of being freed piece by piece.
    const int status = acctsort::cli::Run(argc, argv);
    std::fflush(nullptr);
    std::_Exit(status);
  }
  const std::string output_dir = acctsort::app::OutputDirOption(argc, argv);
  acctsort::app::KeepFreedMemoryReturnable();

  const QtMessageHandler usual = qInstallMessageHandler(HoldWhileConnecting);
  QApplication app(argc, argv);
  qInstallMessageHandler(usual);
  for (const QString& message : HeldMessages()) qWarning("%s", qPrintable(message));
  HeldMessages().clear();

  QCoreApplication::setOrganizationName(QStringLiteral("acctsort"));
  QCoreApplication::setApplicationName(QStringLiteral("acctsort"));
  acctsort::toolkit::Application()->SetScaled(true);
  acctsort::grids::RegisterGridClasses();
  acctsort::toolkit::RegisterControlClasses();
  acctsort::app::TForm1 Form1(output_dir);
  Form1.show();
  // Qt took its own options out of argv; what is left but ours are files to open.
  const std::vector<std::string> files = acctsort::app::FilesToChoose(argc, argv);
  if (!files.empty()) Form1.StartWith(files);
  const int status = acctsort::toolkit::Application()->Run();
  // Nothing is left to save once the loop ends; freeing a table of millions of rows one by
  // one would keep the process alive for seconds after the window closed.
  std::fflush(nullptr);
  std::_Exit(status);
}
