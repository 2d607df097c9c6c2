// acctsort import: Impl./Concatenate on the files, Check and Sort when asked, then Download.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "download.h"
#include "file_args.h"
#include "import.h"
#include "sorting.h"
#include "terminal.h"

namespace acctsort::cli {
namespace {

constexpr const char* kUsage =
    "Usage: acctsort import [--sort N] [--output FILE] [--output-dir DIR] FILE...\n"
    "Concatenates the first worksheet of every FILE (the first with its heading row),\n"
    "cleans the cells, sorts the data rows by column N when --sort is given, and writes the\n"
    "table as semicolon CSV to FILE, or to the next free listN.csv in DIR (default: "
    "the system's temp folder).\n"
    "Prints each file's state, then the path written. Exit status: 0 all files read and the\n"
    "output written; 1 written but some file could not be read; 2 bad usage, an incorrect\n"
    "sort field, or nothing written.\n";

// The table outlives the command: the program ends right after it (see Run's caller), and
// handing two million rows back one by one would take most of a second. Called again in the
// same process (the tests), the earlier table is freed; the last one goes at a normal exit.
void KeepUntilExit(CellTable table) {
  static CellTable kept;
  kept = std::move(table);
}

}  // namespace

int RunImport(Args args) {
  const FileArgs parsed = ParseFileArgs(args, {"--sort", "--output", "--output-dir"});
  if (parsed.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!parsed.error.empty()) return UsageError("import", parsed.error);
  const std::vector<std::string>& files = parsed.files;
  const bool sort = parsed.Has("--sort");
  const std::string sort_field = parsed.Value("--sort");
  const std::string output = parsed.Value("--output"), output_dir = parsed.Value("--output-dir");
  if (sort && !core::CheckSortField(sort_field, core::kMaxDataColumns)) {
    std::fputs("acctsort import: No correct Parameters.\n", stderr);
    return 2;
  }

  FileProgress progress("reading", files.size(), "rows placed");
  core::ImportedTable imported = core::ImportFiles(files, progress);
  progress.Done();
  PrintFileLines(files, imported.files);
  std::fflush(stdout);
  CellTable& table = imported.table;

  if (sort) {
    const auto column = core::CheckSortField(sort_field, imported.data_columns);
    if (!column) {
      std::fputs("acctsort import: No correct Parameters.\n", stderr);
      return 2;
    }
    progress.Line().Show("sorting", true);
    try {
      core::ZeroFillColumn(table, *column);
      core::SortRows(table, *column);
    } catch (const std::exception& e) {
      progress.Done();
      std::fprintf(stderr, "acctsort import: The table could not be sorted: %s\n", e.what());
      return 2;
    }
    progress.Done();
  }

  progress.Line().Show("writing", true);
  const core::DownloadResult written =
      output.empty()
          ? core::DownloadTable(table, output_dir.empty() ? core::DefaultOutputDir() : output_dir)
          : core::SaveTableAtomically(table, output);
  progress.Done();
  if (!written.ok) {
    std::fprintf(stderr, "acctsort import: No Data transfered. %s\n", written.error.c_str());
    return 2;
  }
  std::printf("%s\n", written.path.c_str());
  if (std::fflush(stdout) != 0) return 2;
  KeepUntilExit(std::move(table));
  return imported.AllOk() ? 0 : 1;
}

}  // namespace acctsort::cli
