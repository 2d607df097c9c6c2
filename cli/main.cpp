// The command line alone: the program of a build without the window, and on Windows the
// console program acctsort.com beside the window's acctsort.exe.
#include <cstdio>
#include <cstdlib>

#include "cli.h"
#include "platform.h"

int main(int argc, char** argv) {
  if (!acctsort::cli::IsCommandLine(argc, argv)) {
    std::fputs("acctsort: name a command (see acctsort --help)\n", stderr);
    return 2;
  }
  const int status = acctsort::cli::Run(argc, argv);
  // What the command still holds goes with the process instead of being freed piece by piece.
  std::fflush(nullptr);
  acctsort::platform::ExitNow(status);
}
