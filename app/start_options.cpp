#include "start_options.h"

#include <string_view>

#include "download.h"

namespace acctsort::app {

std::string OutputDirOption(int argc, const char* const* argv) {
  constexpr std::string_view kOption = "--output-dir";
  std::string dir = core::DefaultOutputDir();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kOption && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg.starts_with(kOption) && arg.size() > kOption.size() &&
               arg[kOption.size()] == '=') {
      dir = std::string(arg.substr(kOption.size() + 1));
    }
  }
  return dir;
}

}  // namespace acctsort::app
