// The argument shape shared by the commands that read files: options that take a value
// (`--name VALUE`), `--help`, `--` to end the options, and the files in their order.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "file_outcome.h"
#include "first_sheet.h"
#include "terminal.h"

namespace acctsort::cli {

struct FileArgs {
  std::vector<std::string> files;
  std::map<std::string, std::string, std::less<>> values;  // option name -> its value
  bool help = false;
  std::string error;  // a usage problem; empty when the arguments are well-formed

  bool Has(std::string_view option) const { return values.find(option) != values.end(); }
  std::string Value(std::string_view option) const {
    const auto it = values.find(option);
    return it == values.end() ? std::string() : it->second;
  }
};

// `value_options` are the accepted options; each takes one value. Also checks that some file
// is named and that --output and --output-dir are not both given.
FileArgs ParseFileArgs(Args args, std::initializer_list<std::string_view> value_options);

// "acctsort COMMAND: PROBLEM (see acctsort COMMAND --help)" on stderr; returns 2, the status of
// bad usage.
int UsageError(std::string_view command, std::string_view problem);

// The progress line of a command over files: "VERB k/N NAME" as file k starts and, when `unit`
// is given, "VERB NAME, DONE UNIT" as its rows go on.
class FileProgress final : public core::FileObserver {
 public:
  FileProgress(std::string verb, size_t files, std::string unit = {})
      : verb_(std::move(verb)), unit_(std::move(unit)), files_(files) {}
  void FileStarting(int32_t k, std::string_view name) override;
  void Progress(int64_t done, int64_t total) override;
  ProgressLine& Line() { return line_; }
  void Done() { line_.Finish(); }

 private:
  std::string verb_, unit_;
  size_t files_;
  std::string name_;
  ProgressLine line_;
};

// One line per file on stdout: its name, its state, and the reason and notes after a colon.
void PrintFileLines(const std::vector<std::string>& files,
                    const std::vector<core::FileOutcome>& outcomes);

}  // namespace acctsort::cli
