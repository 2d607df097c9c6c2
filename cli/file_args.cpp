/*
 * Holds what the file-taking commands share: splitting arguments into options and files, printing
 * the state of each file, reporting wrong usage and showing progress. ParseFileArgs prints nothing
 * and leaves its findings in the result; the caller looks at `help` first, then at `error`, which
 * it passes to UsageError.
 */
#include "file_args.h"

#include <cstdio>

#include <algorithm>

namespace acctsort::cli {

FileArgs ParseFileArgs(Args args, std::initializer_list<std::string_view> value_options) {
  FileArgs parsed;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // After `--` everything is a file, so `-- -a.csv` names the file `-a.csv`. A lone `-` counts
    // as a file name as well.
    if (options_done || !a.starts_with("-") || a == "-") {
      parsed.files.emplace_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      parsed.help = true;
      return parsed;
    } else if (std::find(value_options.begin(), value_options.end(), a) != value_options.end()) {
      if (i + 1 == args.size()) {
        parsed.error = "missing value after an option";
        return parsed;
      }
      // The next argument is taken whatever it looks like: `--output --help` stores `--help` as
      // the value. A repeated option keeps its last value.
      parsed.values[std::string(a)] = std::string(args[++i]);
    } else {
      parsed.error = "unknown option " + std::string(a);
      return parsed;
    }
  }
  // Checked only after all arguments are read, since options may follow files. Help has returned
  // earlier and so needs no file.
  if (parsed.files.empty())
    parsed.error = "no input file";
  else if (parsed.Has("--output") && parsed.Has("--output-dir"))
    parsed.error = "give either --output or --output-dir";
  return parsed;
}

void PrintFileLines(const std::vector<std::string>& files,
                    const std::vector<core::FileOutcome>& outcomes) {
  // Outcome i belongs to file i; the shorter list ends the loop.
  for (size_t i = 0; i < files.size() && i < outcomes.size(); ++i) {
    const std::string name = core::FileNamePart(files[i]);
    const std::string state(outcomes[i].State());
    const std::string details = outcomes[i].Details();
    if (details.empty())
      std::printf("%s %s\n", name.c_str(), state.c_str());
    else
      std::printf("%s %s: %s\n", name.c_str(), state.c_str(), details.c_str());
  }
}

// The lengths are passed along because a string_view need not end in a null byte. Returns 2, so a
// command can return the call directly.
int UsageError(std::string_view command, std::string_view problem) {
  std::fprintf(stderr, "acctsort %.*s: %.*s (see acctsort %.*s --help)\n",
               static_cast<int>(command.size()), command.data(), static_cast<int>(problem.size()),
               problem.data(), static_cast<int>(command.size()), command.data());
  return 2;
}

void FileProgress::FileStarting(int32_t k, std::string_view name) {
  // Kept for Progress, which is not given the name. File 2 of 5 shows as `reading 2/5 a.csv`.
  name_ = std::string(name);
  line_.Show(verb_ + " " + std::to_string(k) + "/" + std::to_string(files_) + " " + name_, true);
}

void FileProgress::Progress(int64_t done, int64_t) {
  // Without a unit the line from FileStarting stays; with one it becomes, say, `reading a.csv,
  // 5000 rows placed`.
  if (!unit_.empty()) line_.Show(verb_ + " " + name_ + ", " + std::to_string(done) + " " + unit_);
}

}  // namespace acctsort::cli
