// The program when it is built without the window: the command line alone.
#include <cstdio>
#include <cstdlib>

#include "cli.h"

int main(int argc, char** argv) {
  const int status = acctsort::cli::Run(argc, argv);
  // What the command still holds goes with the process instead of being freed piece by piece.
  std::fflush(nullptr);
  std::_Exit(status);
}
