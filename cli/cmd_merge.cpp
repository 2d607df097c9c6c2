#include <cstdio>

#include "commands.h"

namespace acctsort::cli {

int RunMerge(Args) {
  std::fprintf(stderr, "acctsort: merge: not available yet\n");
  return 2;
}

}  // namespace acctsort::cli
