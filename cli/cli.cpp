#include "cli.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "download.h"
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
               "Usage: acctsort [--output-dir DIR] [FILE...]\n"
               "                                start the window, with these files chosen\n"
               "       acctsort COMMAND ARGS... run a command (COMMAND --help for its options)\n"
               "       acctsort --version       print the version\n\n"
               "Window options:\n"
               "  --output-dir DIR  where Download and Merge write (default %s)\n\n"
               "Commands:\n",
               core::DefaultOutputDir().c_str());
  for (const Command& c : kCommands)
    std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
}

bool IsCommand(std::string_view arg) {
  for (const Command& c : kCommands)
    if (c.name == arg) return true;
  return false;
}

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

// The arguments up to "--" hold this one.
bool Given(int argc, char** argv, bool (*is)(std::string_view)) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (is(arg)) return true;
  }
  return false;
}

bool IsVersion(std::string_view arg) {
  return arg == "--version";
}

// The window's arguments: its options (and Qt's -platform) and the files to choose. A word
// that names no file and has no dot or folder in it is a mistyped command.
bool AreWindowArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--output-dir" || arg == "-platform" || arg == "--platform") {
      ++i;
    } else if (arg.starts_with("--output-dir=") || arg.starts_with("-platform=") ||
               arg.starts_with("--platform=")) {
    } else if (arg.starts_with('-')) {
      return false;
    } else if (arg.find_first_of("./\\") == std::string_view::npos &&
               !std::filesystem::exists(platform::PathFromUtf8(arg))) {
      return false;
    }
  }
  return true;
}

// The arguments as UTF-8, in the shape main() has them.
class Arguments {
 public:
  Arguments(int argc, char** argv) : texts_(platform::Utf8Arguments(argc, argv)) {
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(texts_.size()); }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

}  // namespace

bool IsCommandLine(int argc, char** argv) {
  Arguments args(argc, argv);
  argc = args.Count();
  argv = args.Values();
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  if (first == "help" || IsCommand(first) || Given(argc, argv, IsVersion) ||
      Given(argc, argv, IsHelp))
    return true;
  return !AreWindowArguments(argc, argv);
}

int Run(int argc, char** argv) {
  platform::SetUpStandardStreams();
  Arguments args(argc, argv);
  argc = args.Count();
  argv = args.Values();
#ifdef SIGPIPE
  // A closed pipe shows as a failed write, which ends the command quietly below.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (Given(argc, argv, IsVersion)) {
    std::printf("acctsort %s\n", ACCTSORT_VERSION);
    return 0;
  }
  // A command's --help is its own.
  if (first == "help" || (!IsCommand(first) && Given(argc, argv, IsHelp))) {
    PrintUsage(stdout);
    return 0;
  }
  std::vector<std::string_view> rest(argv + 2, argv + argc);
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
