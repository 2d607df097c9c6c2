/*
 * Checks MergeFiles, which writes the rows of the selected workbooks one after another into a text
 * file, a bar after each cell and \r\n after each row. Unlike the import it keeps every workbook's
 * heading. MergeBooks runs it on in-memory books and returns the result, the target's text and the
 * names announced; tests of real formats call MergeFiles on files on disk. Further tests check
 * what happens to an existing target when the merge is refused or killed, or when a link stands in
 * its place.
 */
#include "merge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_workbook.h"
#include "platform.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace acctsort::core {
namespace {

namespace fs = std::filesystem;
using testing::FakeBook;
using testing::NumberedBook;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Records only the announcements, with index and name; the other callbacks keep the base class's
// behaviour.
class Names : public FileObserver {
 public:
  void FileStarting(int32_t i, std::string_view name) override {
    log += std::to_string(i) + ":" + std::string(name) + " ";
  }
  std::string log;
};

struct Merged {
  MergeResult result;
  std::string text;
  std::string names;
};

Merged MergeBooks(const std::map<std::string, FakeBook>& books, std::vector<std::string> paths,
                  const std::string& target) {
  Names observer;
  MergeOptions options;
  options.create_application = testing::FakeFactory(books);
  Merged m;
  m.result = MergeFiles(paths, target, observer, options);
  m.text = fs::exists(target) ? ReadFile(target) : "<none>";
  m.names = observer.log;
  return m;
}

TEST(Merge, LinesOfAllRowsWithBars) {
  TempDir dir;
  std::map<std::string, FakeBook> books{
      {"/in/A.xlsx", FakeBook{{{"h1", "h2"}, {"a", "b"}, {"c", "d"}}}},
      {"/in/B.xlsx", FakeBook{{{"H1", "H2", "H3"}, {"a", "", "b"}}}}};
  const Merged m = MergeBooks(books, {"/in/A.xlsx", "/in/B.xlsx"}, dir / "mergefile.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::kSuccess);
  // Each workbook keeps its own width, two bars for A and three for B, and an empty cell still
  // gets its bar: "a||b|".
  EXPECT_EQ(m.text, "h1|h2|\r\na|b|\r\nc|d|\r\nH1|H2|H3|\r\na||b|\r\n");
  EXPECT_EQ(m.names, "1:A.xlsx 2:B.xlsx ");
  EXPECT_TRUE(m.result.AllOk());
  EXPECT_EQ(MergeMessage(m.result.outcome, dir / "mergefile.txt"),
            "Merging was successful in " + dir / "mergefile.txt" + ".");
  // Just the target: a temporary file left behind would be a second entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Merge, SheetReachingTheLastRow) {
  TempDir dir;
  const std::string path = std::string(ACCTSORT_TEST_DATA) + "/workbook/xls/full_height.xlsx";
  Names observer;
  const MergeResult r =
      MergeFiles(std::vector<std::string>{path, path}, dir / "mergefile.txt", observer);
  ASSERT_TRUE(r.AllOk());
  std::string one = "top|\r\n";
  // With the first and last lines these make 1,048,576, the height of a full sheet. An empty row
  // still yields a bar and a line end.
  for (int i = 0; i < 1048574; ++i) one += "|\r\n";
  one += "bottom|\r\n";
  // Compared inside EXPECT_TRUE because a mismatch would otherwise print more than six million
  // bytes.
  EXPECT_TRUE(ReadFile(dir / "mergefile.txt") == one + one);
}

TEST(Merge, CleaningAndColumnCap) {
  TempDir dir;
  // Bars and line breaks inside a cell would be taken for the format's own separators, so they
  // have to go: "t\tu\r\n" becomes "tu".
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"x|y", "\"q\"", "t\tu\r\n"}}}},
                                        {"wide", NumberedBook(1, 60)}};
  const Merged m = MergeBooks(books, {"a", "wide"}, dir / "m.txt");
  // The first book has a single row, so the wide book's line starts right after the first \r\n.
  const std::string wide_line = m.text.substr(m.text.find("\r\n") + 2);
  EXPECT_EQ(m.text.substr(0, m.text.find("\r\n")), "xy|q|tu|");
  // One bar per cell, hence 50 of the 60 columns.
  EXPECT_EQ(std::count(wide_line.begin(), wide_line.end(), '|'), 50);
  EXPECT_EQ(wide_line.substr(wide_line.size() - 8), "r1c50|\r\n");
}

TEST(Merge, FailedWorkbooksAddNothingAndTheMergeGoesOn) {
  TempDir dir;
  FakeBook bad_cell = NumberedBook(4, 2, "bad");
  // Two rows are read before the third raises; neither may appear in the target.
  bad_cell.fail_row = 3;
  FakeBook bad_close{{{"3"}}};
  bad_close.fail_close = true;  // ignored: the workbook was read
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}},
                                        {"bad", bad_cell},
                                        {"b", FakeBook{{{"2"}}}},
                                        {"bad_close", bad_close}};
  Merged m = MergeBooks(books, {"a", "missing", "bad", "b", "bad_close"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::kSuccess);
  // The three good workbooks follow each other without a gap or a mark where the failed ones
  // stood.
  EXPECT_EQ(m.text, "1|\r\n2|\r\n3|\r\n");
  ASSERT_EQ(m.result.files.size(), 5u);
  EXPECT_EQ(m.result.files[1].State(), kStateError);
  EXPECT_EQ(m.result.files[2].State(), kStateError);
  EXPECT_EQ(m.result.files[2].reason, "sheet1.xml: bad cell");
  EXPECT_EQ(m.result.files[3].State(), kStateOk);
  EXPECT_EQ(m.result.files[4].State(), kStateOk);
  EXPECT_FALSE(m.result.AllOk());

  // With every workbook unreadable the merge still counts as a success, and the target's earlier
  // lines are replaced by an empty file.
  m = MergeBooks(books, {"missing", "bad"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::kSuccess);
  EXPECT_EQ(m.text, "");
}

TEST(Merge, TargetInAFolderWithOrWithoutItsSeparator) {
  // The separator is added only where none ends the folder, and a closing backslash counts as one.
  EXPECT_EQ(MergeTargetIn("/tmp"), "/tmp/mergefile.txt");
  EXPECT_EQ(MergeTargetIn("/tmp/"), "/tmp/mergefile.txt");
  EXPECT_EQ(MergeTargetIn("c:\\temp\\"), "c:\\temp\\mergefile.txt");
}

TEST(Merge, XlsbGivesTheLinesOfTheSameXlsx) {
  TempDir dir;
  const std::string data = std::string(ACCTSORT_TEST_DATA) + "/workbook/";
  FileObserver quiet;
  MergeFiles(std::vector<std::string>{data + "sheetjs_shared.xlsb", data + "sheetjs_inline.xlsb"},
             dir / "b.txt", quiet);
  MergeFiles(std::vector<std::string>{data + "sheetjs_same.xlsx", data + "sheetjs_same.xlsx"},
             dir / "x.txt", quiet);
  const std::string lines = ReadFile(dir / "b.txt");
  EXPECT_EQ(lines, ReadFile(dir / "x.txt"));
  // Equality alone would also hold for two empty files; the expected heading rules that out.
  EXPECT_TRUE(lines.starts_with("Konto|Name|Betrag|Datum|Zeit|Zeitpunkt|Flag|Fehler|\r\n"))
      << lines;
}

TEST(Merge, XlsOfEveryVersionGivesTheLinesOfTheSameXlsx) {
  TempDir dir;
  const std::string data = std::string(ACCTSORT_TEST_DATA) + "/workbook/xls/";
  FileObserver quiet;
  MergeFiles(std::vector<std::string>{data + "values_gn8.xls", data + "values_gn7.xls",
                                      data + "values_gndsf.xls", data + "values_js8.xls"},
             dir / "b.txt", quiet);
  // Selected four times to match the four .xls files, since each workbook's heading is written
  // again.
  const std::string same = data + "values.xlsx";
  MergeFiles(std::vector<std::string>{same, same, same, same}, dir / "x.txt", quiet);
  const std::string lines = ReadFile(dir / "b.txt");
  EXPECT_EQ(lines, ReadFile(dir / "x.txt"));
  EXPECT_TRUE(
      lines.starts_with("Text|Zahl|Datum|Zeit|Datum+Zeit|Wahr|Fehler|Formel|Formel Text|\r\n"))
      << lines;
}

TEST(Merge, RefusedWithOneFile) {
  TempDir dir;
  // An existing target shows that the refusal comes before anything is written. No workbook is
  // announced either.
  WriteFile(dir / "m.txt", "previous");
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}};
  const Merged m = MergeBooks(books, {"a"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::kRefused);
  EXPECT_TRUE(m.result.files.empty());
  EXPECT_EQ(m.text, "previous");
  EXPECT_EQ(m.names, "");
  EXPECT_EQ(MergeMessage(MergeOutcome::kRefused, ""), "Merging with one file is not possible.");
  // An empty selection is refused in the same way.
  EXPECT_EQ(MergeBooks(books, {}, dir / "m.txt").result.outcome, MergeOutcome::kRefused);
}

TEST(Merge, MissingFolderStillReadsEveryWorkbook) {
  TempDir dir;
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}};
  // The check for two files goes by the selected paths, so one that does not exist still lets the
  // merge start.
  const Merged m = MergeBooks(books, {"a", "missing"}, dir / "no/m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::kSaveFailed);
  EXPECT_EQ(m.names, "1:a 2:missing ");
  // The reading goes on although the target can never be saved, so each file still gets its own
  // state; the folder is not created.
  EXPECT_EQ(m.result.files[1].State(), kStateError);
  EXPECT_FALSE(fs::exists(dir / "no"));
  EXPECT_EQ(MergeMessage(m.result.outcome, ""),
            "Merging was not successful. No new File transfered.");
}

TEST(Merge, ReplacesALinkAtTheTargetInsteadOfFollowingIt) {
  TempDir dir;
  WriteFile(dir / "victim", "untouched");
  std::error_code no_links;
  // With the link in place, plain writing to m.txt would end up in "victim". The error_code lets a
  // system without links skip the test instead of throwing.
  fs::create_symlink(dir / "victim", dir / "m.txt", no_links);
  if (no_links) GTEST_SKIP() << "no links here: " << no_links.message();
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}, {"b", FakeBook{{{"2"}}}}};
  const Merged m = MergeBooks(books, {"a", "b"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::kSuccess);
  EXPECT_FALSE(fs::is_symlink(dir / "m.txt"));
  EXPECT_EQ(m.text, "1|\r\n2|\r\n");
  EXPECT_EQ(ReadFile(dir / "victim"), "untouched");
}

// Ends the process at its n-th call, as a crash or a kill at that moment would.
class DiesAt : public FileObserver {
 public:
  // Calls are counted from 1, so with 0 the process is never ended and the merge runs through.
  explicit DiesAt(int n) : n_(n) {}
  void FileStarting(int32_t, std::string_view) override { Tick(); }
  void FileDone(int32_t, const FileOutcome&) override { Tick(); }
  void Pump() override { Tick(); }
  void Progress(int64_t, int64_t) override { Tick(); }

 private:
  // One counter serves all four callbacks, so n picks a moment in the whole sequence of events,
  // not in one kind of them.
  void Tick() {
    if (++calls_ == n_) testing::KillThisProcess();
  }
  int n_;
  int calls_ = 0;
};

// Killed at any moment, the merge leaves the target as it was or holding every workbook.
TEST(Merge, TargetIsTheOldOneOrCompleteWhereverTheMergeDies) {
  std::map<std::string, FakeBook> books{
      {"a", NumberedBook(300, 4, "a")}, {"b", NumberedBook(200, 4, "b")}, {"c", FakeBook{{{"3"}}}}};
  const std::vector<std::string> paths{"a", "missing", "b", "c"};
  MergeOptions options;
  options.create_application = testing::FakeFactory(books);
  // The child gets "<n> <target>", split at the first blank so that the path may contain more of
  // them. It works on the same books and paths as the parent, which the comparison with `complete`
  // relies on.
  if (const std::string child = testing::ChildArgument(); !child.empty()) {
    // This test again in a process of its own: the call to die at, and the target.
    const size_t space = child.find(' ');
    DiesAt dies(std::stoi(child.substr(0, space)));
    MergeFiles(paths, child.substr(space + 1), dies, options);
    // Reached only when the merge makes fewer than n calls; the target is then complete.
    std::_Exit(0);
  }
  TempDir dir;
  // An uninterrupted run supplies the text that a finished target must have.
  DiesAt never(0);
  MergeFiles(paths, dir / "complete.txt", never, options);
  const std::string complete = ReadFile(dir / "complete.txt");
  int old = 0, whole = 0;
  for (int n = 1; n <= 40; ++n) {
    // Reset before each child, or a complete target left by an earlier one would pass for this
    // one's work.
    WriteFile(dir / "m.txt", "old");
    // The way the child ended does not matter, killed or finished; only the file it leaves behind
    // is judged.
    testing::RunChild(std::to_string(n) + " " + (dir / "m.txt"));
    const std::string seen = ReadFile(dir / "m.txt");
    EXPECT_TRUE(seen == "old" || seen == complete) << "killed at call " << n << ": " << seen;
    old += seen == "old";
    whole += seen == complete;
  }
  // The children died early and late, so both ends were seen.
  EXPECT_GT(old, 0);
  EXPECT_GT(whole, 0);
}

// Each workbook's lines are written once, not the whole target again after every workbook.
TEST(Merge, WritesEachLineOnce) {
  TempDir dir;
  std::map<std::string, FakeBook> books;
  std::vector<std::string> paths;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "book" + std::to_string(i);
    books[name] = NumberedBook(400, 10, name);
    paths.push_back(name);
  }
  MergeOptions options;
  options.create_application = testing::FakeFactory(books);
  FileObserver quiet;
  // The counter covers the whole process, so only the difference around the merge is used.
  const uint64_t before = testing::BytesWritten();
  MergeFiles(paths, dir / "m.txt", quiet, options);
  const uint64_t written = testing::BytesWritten() - before;
  if (written == 0) GTEST_SKIP() << "this system does not count the bytes a process writes";
  const uint64_t size = fs::file_size(dir / "m.txt");
  // Rewriting the target after each of 30 books of similar size would write about (1 + 2 + ... +
  // 30) / 30 = 15.5 times its size. Twice the size leaves room for small extra writes and still
  // catches that.
  EXPECT_LT(written, 2 * size) << written << " bytes written for " << size;
}

// A target named beyond ASCII is written under that name.
TEST(Merge, TargetNameBeyondAscii) {
  TempDir dir;
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}, {"b", FakeBook{{{"2"}}}}};
  const Merged m =
      MergeBooks(books, {"a", "b"}, platform::JoinPath(dir.Path().string(), "mü-東京.txt"));
  EXPECT_EQ(m.result.outcome, MergeOutcome::kSuccess);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    names.push_back(platform::Utf8FromPath(entry.path().filename()));
  // Comparing the whole list also rules out a second file under a garbled or temporary name.
  EXPECT_EQ(names, std::vector<std::string>{"mü-東京.txt"});
}

TEST(Merge, RowCapOfTwoMillion) {
  TempDir dir;
  FakeBook tall;
  tall.rows = {{"top"}};
  // Only one row is stored, but the used range reaches five rows past the cap; the rows between
  // read as empty.
  tall.used_rows = kMergeMaxRows + 5;
  std::map<std::string, FakeBook> books{{"tall", tall}, {"b", FakeBook{{{"end"}}}}};
  const Merged m = MergeBooks(books, {"tall", "b"}, dir / "m.txt");
  EXPECT_EQ(m.result.files[0].lines, kMergeMaxRows);
  // "top|\r\n" is 6 bytes, each further row up to the cap "|\r\n" with 3, and the second book's
  // "end|\r\n" 6 again. The cap holds per workbook, so the second one is still written.
  EXPECT_EQ(m.text.size(), 6 + 3 * (kMergeMaxRows - 1) + 6u);
  EXPECT_EQ(m.text.substr(m.text.size() - 6), "end|\r\n");
}

}  // namespace
}  // namespace acctsort::core
