// Options of the window's command line (the commands have their own, in cli/).
#pragma once

#include <string>

namespace acctsort::app {

// The folder named by "--output-dir DIR" or "--output-dir=DIR" (the last one given), else
// the default output folder.
std::string OutputDirOption(int argc, const char* const* argv);

}  // namespace acctsort::app
