#include <cstdio>

#include "commands.h"

namespace acctsort::cli {

int RunImport(Args) {
  std::fprintf(stderr, "acctsort: import: not available yet\n");
  return 2;
}

}  // namespace acctsort::cli
