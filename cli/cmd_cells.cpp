#include <cstdio>

#include "commands.h"

namespace acctsort::cli {

int RunCells(Args) {
  std::fprintf(stderr, "acctsort: cells: not available yet\n");
  return 2;
}

}  // namespace acctsort::cli
