// acctsort cells FILE: what the reader sees in a file, one sheet row per line.
#include <cstdio>
#include <string>

#include "commands.h"
#include "workbook.h"

namespace acctsort::cli {
namespace {

constexpr const char* kUsage =
    "Usage: acctsort cells FILE\n"
    "Prints \"rows=U cols=V\" for the used range of the first worksheet of FILE (.xls, .xlsx,\n"
    ".xlsm, .xlsb or .csv), then rows 1..U with columns 1..V separated by TAB. TAB, CR, LF and\n"
    "backslash inside a cell are written \\t \\r \\n \\\\.\n";

// Keeps each sheet row on one output line and each TAB a column separator. The backslash is
// doubled so that a cell holding a backslash and a `t` (written `\\t`) stays distinct from one
// holding a TAB (written `\t`).
void AppendEscaped(std::string_view text, std::string& out) {
  for (const char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace

// Returns 2 for wrong usage, 1 when reading fails or the final flush does, else 0. Run replaces
// the status with 0 when the reader of stdout has closed the pipe.
int RunCells(Args args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A file whose name starts with a dash is refused too; `./-a.csv` gets it through.
  if (args.size() != 1 || args[0].starts_with("-")) {
    std::fputs("acctsort cells: give one FILE (see acctsort cells --help)\n", stderr);
    return 2;
  }
  const std::string path(args[0]);
  try {
    auto app = workbook::CreateApplication();
    app->Open(path);
    // Sheets, rows and columns count from 1 here, hence the loops from 1 up to and including the
    // count.
    workbook::Worksheet& sheet = app->Worksheets(1);
    const int32_t rows = sheet.UsedRangeRows();
    const int32_t cols = sheet.UsedRangeColumns();
    std::printf("rows=%d cols=%d\n", rows, cols);
    std::string line;
    for (int32_t r = 1; r <= rows; ++r) {
      line.clear();
      for (int32_t c = 1; c <= cols; ++c) {
        if (c > 1) line.push_back('\t');
        AppendEscaped(sheet.CellView(r, c), line);
      }
      line.push_back('\n');
      // A short write ends the loop but does not return, so the workbook is still closed below.
      if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) break;
    }
    app->Close();
  } catch (const workbook::WorkbookError& e) {
    std::fprintf(stderr, "acctsort: %s: %s\n", path.c_str(), e.Reason().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "acctsort: %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  // Output may still be buffered, so a failed write can first show here.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace acctsort::cli
