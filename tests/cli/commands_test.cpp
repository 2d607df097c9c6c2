// The import and merge commands end to end, on fixture files, through their entry points.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands.h"
#include "temp_dir.h"

namespace acctsort::cli {
namespace {

namespace fs = std::filesystem;
using acctsort::testing::ReadFile;
using acctsort::testing::TempDir;

// ACCTSORT_TEST_DATA is a macro the build has to define as a string, the folder that holds the
// fixtures.
const std::string kData = std::string(ACCTSORT_TEST_DATA) + "/core/";

// What one command run left behind. In these tests rc is 0 when everything worked, 1 when an input
// could not be read but the output was still written, and 2 when the call was refused or the
// output could not be written.
struct Ran {
  int rc;
  std::string out, err;
};

// Runs a command inside the test process with both output streams captured. GoogleTest allows one
// capture per stream at a time, so calls must follow one another and not nest.
Ran Call(int (*command)(Args), std::vector<std::string> args) {
  // The views borrow from args, which is held by value and so outlives the command.
  std::vector<std::string_view> views(args.begin(), args.end());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int rc = command(views);
  Ran r{rc, "", ""};
  r.out = ::testing::internal::GetCapturedStdout();
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

// Splits at CR LF and drops whatever follows the last one, so "a\r\nb" gives one line. The line
// counts below therefore count terminated lines only.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(ImportCommand, ConcatenatesAndWritesTheNextList) {
  TempDir dir;
  const Ran r =
      Call(RunImport, {"--output-dir", dir.Path().string(), kData + "ten.csv", kData + "five.csv"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "ten.csv > all data added correctly\nfive.csv > all data added correctly\n" +
                       dir / "list1.csv" + "\n");
  EXPECT_EQ(r.err, "");  // no progress when stderr is not a terminal
  const std::vector<std::string> lines = Lines(ReadFile(dir / "list1.csv"));
  // Nineteen is the blank line, the column numbers, the heading, nine "Kunde" rows, four "Zweit"
  // rows and three empty rows: one for each file read and one more. The heading of the second file
  // is not repeated.
  ASSERT_EQ(lines.size(), 19u);
  // Each line begins with a delimiter because the table's first column is empty.
  EXPECT_EQ(lines[0], ";;;");
  EXPECT_EQ(lines[1], ";1;2;3");
  EXPECT_EQ(lines[2], ";Name;Konto;Betrag");
  EXPECT_EQ(lines[3], ";\"Kunde 1\";93;1,50");
  EXPECT_EQ(lines[12], ";;;");
  EXPECT_EQ(lines[13], ";\"Zweit 1\";111;1");
  // list1.csv exists by now, so the same call moves on to the next free number.
  EXPECT_EQ(Call(RunImport, {"--output-dir", dir.Path().string(), kData + "ten.csv"}).out,
            "ten.csv > all data added correctly\n" + dir / "list2.csv" + "\n");
}

TEST(ImportCommand, UnreadableFilesGiveExitOneAndTheirReason) {
  TempDir dir;
  const Ran r = Call(RunImport, {"--output", dir / "out.csv", kData + "not_a_workbook.xlsx",
                                 kData + "ten.csv", kData + "missing.csv"});
  EXPECT_EQ(r.rc, 1);
  const std::string out = r.out;
  // This report is searched for without a leading newline because it opens the output; the other
  // two must start a line of their own.
  EXPECT_NE(out.find("not_a_workbook.xlsx > access error: "), std::string::npos) << out;
  EXPECT_NE(out.find("\nten.csv > all data added correctly\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nmissing.csv > access error: "), std::string::npos) << out;
  const std::vector<std::string> lines = Lines(ReadFile(dir / "out.csv"));
  // Unreadable files add no rows, not even an empty one: three top lines, nine data rows and two
  // empty rows.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[2], ";Name;Konto;Betrag");  // the first readable file keeps its heading
}

TEST(ImportCommand, NothingReadableWritesAnEmptyTable) {
  TempDir dir;
  const Ran r = Call(RunImport, {"--output", dir / "e.csv", kData + "missing.csv"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(fs::exists(dir / "e.csv"));
  // The table has no columns, so not even a line end is written.
  EXPECT_EQ(fs::file_size(dir / "e.csv"), 0u);
  // Without columns there is no column to sort by.
  EXPECT_EQ(Call(RunImport, {"--sort", "1", "--output", dir / "f.csv", kData + "missing.csv"}).rc,
            2);
  // The sort field is refused before the output file is created.
  EXPECT_FALSE(fs::exists(dir / "f.csv"));
}

TEST(ImportCommand, SortsByTheGivenColumn) {
  TempDir dir;
  // A leading zero is accepted, so "02" means column 2.
  const Ran r = Call(RunImport, {"--sort", "02", "--output", dir / "s.csv", kData + "ten.csv",
                                 kData + "five.csv"});
  EXPECT_EQ(r.rc, 0) << r.err;
  const std::vector<std::string> lines = Lines(ReadFile(dir / "s.csv"));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[2], ";Name;Konto;Betrag");
  for (int i = 3; i < 6; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], ";;;");
  // The sort column is padded with zeros to its longest text, and the padding stays in the output.
  // Here 37 becomes 037 and 93 becomes 093, which puts both before 111; as plain text "93" would
  // come after it. Betrag is not the sort column and keeps its form.
  EXPECT_EQ(lines[6], ";\"Kunde 9\";037;9,50");
  EXPECT_EQ(lines[7], ";\"Kunde 8\";044;8,50");
  EXPECT_EQ(lines[14], ";\"Kunde 1\";093;1,50");
  EXPECT_EQ(lines[15], ";\"Zweit 1\";111;1");
  EXPECT_EQ(lines[18], ";\"Zweit 4\";444;4");
}

TEST(ImportCommand, IncorrectSortFieldsWriteNothing) {
  TempDir dir;
  // ten.csv has three columns, so 4 is the first number past the end.
  for (const char* field : {"0", "-1", "", "ab", "4", "123"}) {
    const Ran r =
        Call(RunImport, {"--sort", field, "--output-dir", dir.Path().string(), kData + "ten.csv"});
    EXPECT_EQ(r.rc, 2) << field;
    EXPECT_EQ(r.err, "acctsort import: No correct Parameters.\n") << field;
  }
  // This must be checked before the run below, which is accepted and writes a list into the same
  // folder.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  const Ran seven =
      Call(RunImport, {"--sort", "07", "--output-dir", dir.Path().string(), kData + "wide60.csv"});
  EXPECT_EQ(seven.rc, 0) << seven.err;
}

TEST(ImportCommand, UsageAndOutputErrors) {
  TempDir dir;
  EXPECT_EQ(Call(RunImport, {"--help"}).rc, 0);
  EXPECT_NE(Call(RunImport, {"--help"}).out.find("Usage: acctsort import"), std::string::npos);
  EXPECT_EQ(Call(RunImport, {}).rc, 2);
  EXPECT_EQ(Call(RunImport, {"--frobnicate", kData + "ten.csv"}).rc, 2);
  // An option at the very end has no value to take.
  EXPECT_EQ(Call(RunImport, {kData + "ten.csv", "--sort"}).rc, 2);
  // A folder under the output's name makes the file impossible to create, even for root, and it
  // must survive the attempt.
  fs::create_directory(dir / "folder.csv");
  Ran r = Call(RunImport, {"--output", dir / "folder.csv", kData + "ten.csv"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("No Data transfered."), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir / "folder.csv"));
  r = Call(RunImport, {"--output-dir", dir / "missing", kData + "ten.csv"});
  EXPECT_EQ(r.rc, 2);
  // The whole error is one line, whatever the reason behind it.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(ImportCommand, CellsAreCleanedAndWideFilesCut) {
  TempDir dir;
  ASSERT_EQ(Call(RunImport, {"--output", dir / "c.csv", kData + "dirty.csv"}).rc, 0);
  const std::vector<std::string> lines = Lines(ReadFile(dir / "c.csv"));
  // Cleaning drops characters without closing the gap, so two neighbouring spaces stay.
  EXPECT_EQ(lines[3], ";\"Müller  Söhne GmbH\";ab");
  EXPECT_EQ(lines[4], ";Caf;\"Straße 5\"");
  ASSERT_EQ(Call(RunImport, {"--output", dir / "w.csv", kData + "wide60.csv"}).rc, 0);
  const std::string wide = Lines(ReadFile(dir / "w.csv"))[1];
  // The line of column numbers needs no quotes, so each semicolon in it is a delimiter. Fifty of
  // them separate the empty first column from 50 data columns, and the rest of the file's columns
  // are cut.
  EXPECT_EQ(std::count(wide.begin(), wide.end(), ';'), 50);
}

TEST(MergeCommand, MergesAllRowsIncludingHeadings) {
  TempDir dir;
  const Ran r = Call(RunMerge, {"--output-dir", dir.Path().string(), kData + "narrow.csv",
                                kData + "dirty.csv", kData + "missing.csv"});
  EXPECT_EQ(r.rc, 1);
  // Takes the last line of the output: the search starts before the final newline and so finds the
  // one that ends the line above.
  EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), dir / "mergefile.txt" + "\n");
  // Merged text has a bar after every cell, the last included, and no quotes, column numbers or
  // empty rows. "Straße 5" is therefore written plain, unlike in the import.
  EXPECT_EQ(ReadFile(dir / "mergefile.txt"),
            "A|B|\r\nn1|x|\r\nn2|y|\r\nFirma|Ort|\r\nMüller  Söhne GmbH|ab|\r\nCaf|Straße 5|\r\n");
  // The same file may be given twice; it is read and reported each time.
  const Ran ok =
      Call(RunMerge, {"--output", dir / "m.txt", kData + "narrow.csv", kData + "narrow.csv"});
  EXPECT_EQ(ok.rc, 0);
  EXPECT_EQ(ok.out,
            "narrow.csv > all data added correctly\nnarrow.csv > all data added "
            "correctly\n" +
                dir / "m.txt" + "\n");
}

// Workbooks written by a spreadsheet library, mixed with a CSV file.
TEST(ImportCommand, WorkbooksAndCsvTogether) {
  TempDir dir;
  const Ran r = Call(RunImport, {"--sort", "3", "--output", dir / "x.csv", kData + "book1.xlsx",
                                 kData + "book2.xlsx", kData + "narrow.csv"});
  EXPECT_EQ(r.rc, 0) << r.err;
  const std::vector<std::string> lines = Lines(ReadFile(dir / "x.csv"));
  // Three top lines, eight data rows, and four empty rows for three files.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[2], ";\"Spalte 1\";\"Spalte 2\";\"Spalte 3\"");
  for (size_t i = 3; i <= 6; ++i) EXPECT_EQ(lines[i], ";;;") << i;
  EXPECT_EQ(lines[7], ";n1;x;");  // the narrower file's empty third column sorts first
  EXPECT_EQ(lines[8], ";n2;y;");
  EXPECT_EQ(lines[9], ";0000007919;\"Schröder Jürgens\";014723.6");
  EXPECT_EQ(lines[10], ";0000047514;\"Krämer Müller\";046011.4");
  // Padding goes by the length of the whole text, decimals included. 46011.4 has seven characters
  // and becomes 046011.4, so it comes before 31885.07, which already has eight.
  EXPECT_EQ(lines[11], ";0000039595;\"Götz Hoffmann\";31885.07");
  EXPECT_EQ(lines[14], ";0000015838;\"Müller Krämer\";78450.85");
}

TEST(MergeCommand, Workbooks) {
  TempDir dir;
  const Ran r =
      Call(RunMerge, {"--output", dir / "m.txt", kData + "book1.xlsx", kData + "book2.xlsx"});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The amounts appear as read, 14723.6 and not 014723.6: merging neither sorts nor pads.
  EXPECT_EQ(ReadFile(dir / "m.txt"),
            "Spalte 1|Spalte 2|Spalte 3|\r\n"
            "0000007919|Schröder Jürgens|14723.6|\r\n"
            "0000015838|Müller Krämer|78450.85|\r\n"
            "0000023757|Schröder Jürgens|53201.29|\r\n"
            "Spalte 1|Spalte 2|Spalte 3|\r\n"
            "0000039595|Götz Hoffmann|31885.07|\r\n"
            "0000047514|Krämer Müller|46011.4|\r\n"
            "0000055433|Götz Schmidt|66387.37|\r\n");
}

TEST(MergeCommand, RefusalsAndFailures) {
  TempDir dir;
  Ran r = Call(RunMerge, {"--output-dir", dir.Path().string(), kData + "narrow.csv"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.err, "acctsort merge: Merging with one file is not possible.\n");
  // The refusal comes before any output is created.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  r = Call(RunMerge, {"--output-dir", dir / "missing", kData + "narrow.csv", kData + "ten.csv"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("Merging was not successful. No new File transfered."), std::string::npos);
  EXPECT_EQ(Call(RunMerge, {}).rc, 2);
  EXPECT_EQ(Call(RunMerge, {"--help"}).rc, 0);
}

}  // namespace
}  // namespace acctsort::cli
