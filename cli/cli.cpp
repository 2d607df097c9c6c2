#include "cli.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "platform.h"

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
               "       acctsort COMMAND ARGS... run a command (COMMAND --help for its options)\n"
               "       acctsort --version       print the version\n\n"
               "Commands:\n");
  for (const Command& c : kCommands)
    std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
}

}  // namespace

bool IsCommandLine(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help" || first == "--version") return true;
  for (const Command& c : kCommands)
    if (c.name == first) return true;
  // Anything else that is not a window option is a mistyped command.
  return !first.starts_with("--output-dir") && !first.starts_with("-platform") &&
         !first.starts_with("--platform");
}

int Run(int argc, char** argv) {
  platform::SetUpStandardStreams();
  const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
  argc = static_cast<int>(args.size());
#ifdef SIGPIPE
  // A closed pipe shows as a failed write, which ends the command quietly below.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::string_view first = argc > 1 ? std::string_view(args[1]) : "";
  if (first == "--help" || first == "-h" || first == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("acctsort %s\n", ACCTSORT_VERSION);
    return 0;
  }
  std::vector<std::string_view> rest;
  for (int i = 2; i < argc; ++i) rest.push_back(args[i]);
  for (const Command& c : kCommands) {
    if (c.name != first) continue;
    const int status = c.run(rest);
    // Whoever reads our output (`acctsort cells big.xlsx | head`) has all they wanted: that
    // is no failure.
    if (platform::PipeClosed(stdout)) return 0;
    return status;
  }
  std::fprintf(stderr, "acctsort: unknown command '%.*s' (see acctsort --help)\n",
               static_cast<int>(first.size()), first.data());
  return 2;
}

}  // namespace acctsort::cli
