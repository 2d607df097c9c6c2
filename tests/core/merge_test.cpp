#include "merge.h"

#include <gtest/gtest.h>

#include "disp.h"
#include "fake_workbook.h"
#include "temp_dir.h"

namespace acctsort::core {
namespace {

namespace fs = std::filesystem;
using testing::FakeBook;
using testing::NumberedBook;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class Names : public MergeObserver {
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
  m.result = CopyExcelFiles(paths, target, observer, options);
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
  EXPECT_EQ(m.result.outcome, MergeOutcome::Success);
  EXPECT_EQ(m.text, "h1|h2|\r\na|b|\r\nc|d|\r\nH1|H2|H3|\r\na||b|\r\n");
  EXPECT_EQ(m.names, "1:A.xlsx 2:B.xlsx ");
  EXPECT_TRUE(m.result.AllOk());
  EXPECT_EQ(MergeMessage(m.result.outcome, dir / "mergefile.txt"),
            "Merging was successful in " + dir / "mergefile.txt" + ".");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Merge, CleaningAndColumnCap) {
  TempDir dir;
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"x|y", "\"q\"", "t\tu\r\n"}}}},
                                        {"wide", NumberedBook(1, 60)}};
  const Merged m = MergeBooks(books, {"a", "wide"}, dir / "m.txt");
  const std::string wide_line = m.text.substr(m.text.find("\r\n") + 2);
  EXPECT_EQ(m.text.substr(0, m.text.find("\r\n")), "xy|q|tu|");
  EXPECT_EQ(std::count(wide_line.begin(), wide_line.end(), '|'), 50);
  EXPECT_EQ(wide_line.substr(wide_line.size() - 8), "r1c50|\r\n");
}

TEST(Merge, FailedWorkbooksAddNothingAndTheMergeGoesOn) {
  TempDir dir;
  FakeBook bad_cell = NumberedBook(4, 2, "bad");
  bad_cell.fail_row = 3;
  std::map<std::string, FakeBook> books{
      {"a", FakeBook{{{"1"}}}}, {"bad", bad_cell}, {"b", FakeBook{{{"2"}}}}};
  Merged m = MergeBooks(books, {"a", "missing", "bad", "b"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::Success);
  EXPECT_EQ(m.text, "1|\r\n2|\r\n");
  ASSERT_EQ(m.result.files.size(), 4u);
  EXPECT_EQ(m.result.files[1].state, kStateError);
  EXPECT_EQ(m.result.files[2].state, kStateError);
  EXPECT_EQ(m.result.files[2].reason, "sheet1.xml: bad cell");
  EXPECT_EQ(m.result.files[3].state, kStateOk);
  EXPECT_FALSE(m.result.AllOk());

  m = MergeBooks(books, {"missing", "bad"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::Success);
  EXPECT_EQ(m.text, "");
}

TEST(Merge, XlsbGivesTheLinesOfTheSameXlsx) {
  TempDir dir;
  const std::string data = std::string(ACCTSORT_TEST_DATA) + "/workbook/";
  MergeObserver quiet;
  CopyExcelFiles(
      std::vector<std::string>{data + "sheetjs_shared.xlsb", data + "sheetjs_inline.xlsb"},
      dir / "b.txt", quiet);
  CopyExcelFiles(std::vector<std::string>{data + "sheetjs_same.xlsx", data + "sheetjs_same.xlsx"},
                 dir / "x.txt", quiet);
  const std::string lines = ReadFile(dir / "b.txt");
  EXPECT_EQ(lines, ReadFile(dir / "x.txt"));
  EXPECT_TRUE(lines.starts_with("Konto|Name|Betrag|Datum|Zeit|Zeitpunkt|Flag|Fehler|\r\n"))
      << lines;
}

TEST(Merge, RefusedWithOneFile) {
  TempDir dir;
  WriteFile(dir / "m.txt", "previous");
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}};
  const Merged m = MergeBooks(books, {"a"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::Refused);
  EXPECT_TRUE(m.result.files.empty());
  EXPECT_EQ(m.text, "previous");
  EXPECT_EQ(m.names, "");
  EXPECT_EQ(MergeMessage(MergeOutcome::Refused, ""), "Merging with one file is not possible.");
  EXPECT_EQ(MergeBooks(books, {}, dir / "m.txt").result.outcome, MergeOutcome::Refused);
}

TEST(Merge, MissingFolderStillReadsEveryWorkbook) {
  TempDir dir;
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}};
  const Merged m = MergeBooks(books, {"a", "missing"}, dir / "no/m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::SaveFailed);
  EXPECT_EQ(m.names, "1:a 2:missing ");
  EXPECT_EQ(m.result.files[1].state, kStateError);
  EXPECT_FALSE(fs::exists(dir / "no"));
  EXPECT_EQ(MergeMessage(m.result.outcome, ""),
            "Merging was not successful. No new File transfered.");
}

TEST(Merge, ReplacesALinkAtTheTargetInsteadOfFollowingIt) {
  TempDir dir;
  WriteFile(dir / "victim", "untouched");
  fs::create_symlink(dir / "victim", dir / "m.txt");
  std::map<std::string, FakeBook> books{{"a", FakeBook{{{"1"}}}}, {"b", FakeBook{{{"2"}}}}};
  const Merged m = MergeBooks(books, {"a", "b"}, dir / "m.txt");
  EXPECT_EQ(m.result.outcome, MergeOutcome::Success);
  EXPECT_FALSE(fs::is_symlink(dir / "m.txt"));
  EXPECT_EQ(m.text, "1|\r\n2|\r\n");
  EXPECT_EQ(ReadFile(dir / "victim"), "untouched");
}

// Whenever one looks, the target holds the whole lines of the first workbooks, in order.
class Snapshots : public MergeObserver {
 public:
  explicit Snapshots(std::string target) : target_(std::move(target)) {}
  void FileStarting(int32_t, std::string_view) override { seen.push_back(ReadFile(target_)); }
  void Pump() override { seen.push_back(ReadFile(target_)); }
  std::vector<std::string> seen;

 private:
  std::string target_;
};

TEST(Merge, TargetHoldsCompleteLinesAfterEveryWorkbook) {
  TempDir dir;
  std::map<std::string, FakeBook> books{
      {"a", FakeBook{{{"1"}}}}, {"b", FakeBook{{{"2"}}}}, {"c", FakeBook{{{"3"}}}}};
  const std::vector<std::string> prefixes{"old", "", "1|\r\n", "1|\r\n2|\r\n",
                                          "1|\r\n2|\r\n3|\r\n"};
  for (const unsigned threads : {1u, 4u}) {
    WriteFile(dir / "m.txt", "old");
    Snapshots snapshots(dir / "m.txt");
    MergeOptions options;
    options.threads = threads;
    options.create_application = testing::FakeFactory(books);
    const std::vector<std::string> paths{"a", "missing", "b", "c"};
    CopyExcelFiles(paths, dir / "m.txt", snapshots, options);
    size_t at = 0;
    for (const std::string& seen : snapshots.seen) {
      while (at < prefixes.size() && prefixes[at] != seen) ++at;
      ASSERT_LT(at, prefixes.size()) << "not a prefix in order: " << seen;
    }
    EXPECT_EQ(ReadFile(dir / "m.txt"), prefixes.back());
  }
}

TEST(Merge, RowCapOfTwoMillion) {
  TempDir dir;
  FakeBook tall;
  tall.rows = {{"top"}};
  tall.used_rows = kMergeMaxRows + 5;
  std::map<std::string, FakeBook> books{{"tall", tall}, {"b", FakeBook{{{"end"}}}}};
  const Merged m = MergeBooks(books, {"tall", "b"}, dir / "m.txt");
  EXPECT_EQ(m.result.files[0].lines, kMergeMaxRows);
  EXPECT_EQ(m.text.size(), 6 + 3 * (kMergeMaxRows - 1) + 6u);
  EXPECT_EQ(m.text.substr(m.text.size() - 6), "end|\r\n");
}

TEST(Disp, BoundsAndClear) {
  Disp disp;
  EXPECT_TRUE(disp.Empty());
  disp.Clear();
  EXPECT_EQ(disp.Get(50, 2000000), "");
  disp.Set(50, 2000000, "x");
  disp.Set(1, 1, "y");
  EXPECT_EQ(disp.Get(50, 2000000), "x");
  EXPECT_EQ(disp.Get(1, 2), "");
  EXPECT_THROW(disp.Get(51, 0), std::out_of_range);
  EXPECT_THROW(disp.Set(0, 2000001, "z"), std::out_of_range);
  EXPECT_THROW(disp.Get(-1, 0), std::out_of_range);
  disp.Clear();
  EXPECT_TRUE(disp.Empty());
  EXPECT_EQ(disp.Get(50, 2000000), "");
  EXPECT_EQ(disp.Get(1, 1), "");
}

}  // namespace
}  // namespace acctsort::core
