// Options of the window's command line (the commands have their own, in cli/).
#pragma once

#include <string>
#include <vector>

namespace acctsort::app {

// The folder named by "--output-dir DIR" or "--output-dir=DIR" (the last one given), else
// the default output folder.
std::string OutputDirOption(int argc, const char* const* argv);

// The files named on the command line (every argument but the options), as absolute paths,
// in the order given. Qt's own options must be gone from argv already.
std::vector<std::string> FilesToChoose(int argc, const char* const* argv);

}  // namespace acctsort::app
