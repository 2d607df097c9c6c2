// The command line of acctsort: `acctsort COMMAND ARGS...`. Without a command the window starts.
#pragma once

namespace acctsort::cli {

// True when the arguments name a command of the command line rather than the window.
bool IsCommandLine(int argc, char** argv);
// Runs the command; returns the process exit status.
int Run(int argc, char** argv);

}  // namespace acctsort::cli
