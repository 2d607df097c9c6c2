// Options of the window's command line (the commands have their own, in cli/).
#pragma once

#include <string>
#include <vector>

namespace acctsort::app {

// The folder named by "--output-dir DIR" or "--output-dir=DIR" (the last one given), else
// the default output folder.
std::string OutputDirOption(int argc, const char* const* argv);

// Sets the allocator up for a long-lived window before any thread starts: freed memory at the
// top of every thread's heap goes back to the system (the default raises that bar to 64 MB
// once the readers' big buffers have come and gone, so a cleared table's memory would stay
// with the process), and big buffers still come from the heaps.
void KeepFreedMemoryReturnable();

// The files named on the command line (every argument but the options), as absolute paths,
// in the order given. Qt's own options must be gone from argv already.
std::vector<std::string> FilesToChoose(int argc, const char* const* argv);

}  // namespace acctsort::app
