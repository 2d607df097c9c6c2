// One function per subcommand; each gets the arguments after the command's name.
#pragma once

#include <span>
#include <string_view>

namespace acctsort::cli {

using Args = std::span<const std::string_view>;

int RunCells(Args args);   // cmd_cells.cpp
int RunImport(Args args);  // cmd_import.cpp
int RunMerge(Args args);   // cmd_merge.cpp

}  // namespace acctsort::cli
