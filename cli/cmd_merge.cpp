// acctsort merge: the first worksheets of the files, row by row, into one text file.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "download.h"
#include "file_args.h"
#include "merge.h"
#include "terminal.h"

namespace acctsort::cli {
namespace {

constexpr const char* kUsage =
    "Usage: acctsort merge [--output FILE] [--output-dir DIR] FILE...\n"
    "Writes every row of the first worksheet of every FILE, in order, heading rows included,\n"
    "as cleaned cells each followed by '|', one line per row, to FILE or to mergefile.txt in\n"
    "DIR (default: the system's temp folder). Needs at least two files.\n"
    "Prints each file's state, then the path written. Exit status: 0 all files read and the\n"
    "output written; 1 written but some file could not be read; 2 bad usage, fewer than two\n"
    "files, or nothing written.\n";

}  // namespace

// Parses the arguments, settles the target path, merges, then reports. The target is fixed before
// the merge because both the messages and the final line name it.
int RunMerge(Args args) {
  const FileArgs parsed = ParseFileArgs(args, {"--output", "--output-dir"});
  if (parsed.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!parsed.error.empty()) return UsageError("merge", parsed.error);
  const std::vector<std::string>& files = parsed.files;
  const std::string output = parsed.Value("--output"), output_dir = parsed.Value("--output-dir");
  // ParseFileArgs has already rejected --output together with --output-dir, so at most one of them
  // is set here. With neither, the default folder is used.
  const std::string target =
      !output.empty()
          ? output
          : core::MergeTargetIn(output_dir.empty() ? core::DefaultOutputDir() : output_dir);

  FileProgress progress("merging", files.size());
  const core::MergeResult result = core::MergeFiles(files, target, progress);
  // The progress line is finished before anything else is printed, on the failure paths too.
  progress.Done();
  // A refused merge prints its message alone, without the state lines of the files.
  if (result.outcome == core::MergeOutcome::kRefused) {
    std::fprintf(stderr, "acctsort merge: %s\n",
                 core::MergeMessage(result.outcome, target).c_str());
    return 2;
  }
  PrintFileLines(files, result.files);
  if (result.outcome == core::MergeOutcome::kSaveFailed) {
    // Pushes the file lines out before the message, so that they come first when stdout and stderr
    // go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "acctsort merge: %s %s\n",
                 core::MergeMessage(result.outcome, target).c_str(), result.save_error.c_str());
    return 2;
  }
  std::printf("%s\n", target.c_str());
  // The path may still be buffered; if it cannot be delivered the status is 2, although the merge
  // itself did not report a failure.
  if (std::fflush(stdout) != 0) return 2;
  return result.AllOk() ? 0 : 1;
}

}  // namespace acctsort::cli
