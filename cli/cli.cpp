#include "cli.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "commands.h"

namespace acctsort::cli {
namespace {

struct Command {
  std::string_view name;
  int (*run)(Args);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"cells", RunCells, "print what the tool reads from a workbook or CSV file"},
    {"import", RunImport, "concatenate files, optionally sort, write a semicolon CSV"},
    {"merge", RunMerge, "merge workbooks row by row into a pipe-delimited text file"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: acctsort                 start the window\n"
               "       acctsort COMMAND ARGS... run a command (COMMAND --help for its options)\n\n"
               "Commands:\n");
  for (const Command& c : kCommands)
    std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
}

}  // namespace

bool IsCommandLine(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") return true;
  for (const Command& c : kCommands)
    if (c.name == first) return true;
  // Anything else that is not a window option is a mistyped command.
  return !first.starts_with("--output-dir") && !first.starts_with("-platform") &&
         !first.starts_with("--platform");
}

int Run(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h" || first == "help") {
    PrintUsage(stdout);
    return 0;
  }
  std::vector<std::string_view> rest(argv + 2, argv + argc);
  for (const Command& c : kCommands)
    if (c.name == first) return c.run(rest);
  std::fprintf(stderr, "acctsort: unknown command '%.*s' (see acctsort --help)\n",
               static_cast<int>(first.size()), first.data());
  return 2;
}

}  // namespace acctsort::cli
