/*
 * Reads the window's arguments in two independent passes, one for the output folder and one for
 * the files to open, and tunes the allocator. Both passes must agree on which arguments belong to
 * the option.
 */
#include "start_options.h"

#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string_view>

#include "download.h"

namespace acctsort::app {

std::string OutputDirOption(int argc, const char* const* argv) {
  constexpr std::string_view kOption = "--output-dir";
  std::string dir = core::DefaultOutputDir();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A trailing --output-dir without a value matches neither branch, so dir keeps what it had.
    if (arg == kOption && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg.starts_with(kOption) && arg.size() > kOption.size() &&
               arg[kOption.size()] == '=') {
      dir = std::string(arg.substr(kOption.size() + 1));
    }
  }
  return dir;
}

void KeepFreedMemoryReturnable() {
#if defined(__GLIBC__)
  // 32 MiB and, below, 128 KiB; setting either one also stops glibc from adjusting the thresholds
  // itself.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
}

std::vector<std::string> FilesToChoose(int argc, const char* const* argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--output-dir") {
      ++i;
    } else if (!arg.starts_with("--output-dir=")) {
      std::error_code ec;
      const std::filesystem::path path = std::filesystem::absolute(argv[i], ec);
      // If no absolute path can be formed, the argument is kept as typed.
      files.push_back(ec ? std::string(arg) : path.lexically_normal().string());
    }
  }
  return files;
}

}  // namespace acctsort::app
