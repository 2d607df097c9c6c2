/*
 * Runs the cells command inside the test process and checks its exit code and both output streams.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands.h"
#include "sheet_helpers.h"

namespace acctsort::workbook {
namespace {

struct CellsRun {
  int code;
  std::string out;
  std::string err;
};

// Both captures are ended before returning, since gtest allows one capture per stream at a time
// and the next call starts new ones.
CellsRun Cells(std::vector<std::string_view> args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = cli::RunCells(args);
  std::fflush(stdout);
  std::fflush(stderr);
  CellsRun run{code, ::testing::internal::GetCapturedStdout(),
               ::testing::internal::GetCapturedStderr()};
  return run;
}

TEST(CellsCommand, PrintsUsedRangeWithEscapes) {
  testing::TempDir dir;
  const std::string path = dir.Write("in.csv", "a\tb;\"x\\y\";\"l1\r\nl2\"\n;;\n1\n");
  const CellsRun run = Cells({path});
  EXPECT_EQ(run.code, 0);
  // Tabs separate cells and line ends separate rows, so those characters inside a cell are printed
  // as escapes, and the backslash is doubled to keep them distinct. Short rows are filled up to
  // three columns: "1" is followed by two tabs.
  EXPECT_EQ(run.out, "rows=3 cols=3\na\\tb\tx\\\\y\tl1\\r\\nl2\n\t\t\n1\t\t\n");
  EXPECT_EQ(run.err, "");
}

TEST(CellsCommand, ReadsAWorkbook) {
  const CellsRun run = Cells({testing::Fixture("inline.xlsx")});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "rows=2 cols=2\ninline \xC3\xA4\t007\n\t42\n");
}

TEST(CellsCommand, ErrorsAndUsage) {
  const CellsRun missing = Cells({"/nonexistent/x.xlsx"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "acctsort: /nonexistent/x.xlsx: file not found\n");

  const CellsRun help = Cells({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: acctsort cells FILE"));
  // Wrong usage gives 2, apart from the 1 for a file that cannot be read.
  EXPECT_EQ(Cells({}).code, 2);
  EXPECT_EQ(Cells({"a.csv", "b.csv"}).code, 2);
  EXPECT_EQ(Cells({"--bogus"}).code, 2);
}

}  // namespace
}  // namespace acctsort::workbook
