/*
 * Runs ImportFiles over sets of files and checks the single table they are stacked into. Row 0 and
 * column 0 stay empty, row 1 numbers the columns, the first readable file follows with its
 * heading, and later files follow without theirs, an empty row between one file and the next.
 * Tests of layout, notes and failures feed in-memory books through ImportBooks, which supplies the
 * fake application and keeps the observer's log. Tests of real formats call ImportFiles on files
 * on disk, and one test runs itself again in child processes with little memory.
 */
#include "import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cleaning.h"
#include "fake_workbook.h"
#include "tables.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace acctsort::core {
namespace {

using testing::FakeBook;
using testing::NumberedBook;
using testing::TablesEqual;

// Puts both callbacks into one text, so that a single comparison checks their order as well as
// their values.
class RecordingObserver : public FileObserver {
 public:
  void FileStarting(int32_t k, std::string_view name) override {
    log += "start " + std::to_string(k) + " " + std::string(name) + "\n";
  }
  // F is the number of rows this file added, C the running total: a file of 4 after one of 9 logs
  // "F:4 C:13".
  void FileDone(int32_t k, const FileOutcome& outcome) override {
    log += "done " + std::to_string(k) +
           (outcome.ok ? " F:" + std::to_string(outcome.rows_added) +
                             " C:" + std::to_string(outcome.rows_so_far)
                       : " failed " + outcome.reason) +
           "\n";
  }
  std::string log;
};

struct Imported {
  ImportedTable result;
  std::string log;
};

// The paths are keys of `books`; one that is not in the map acts as a file that cannot be opened.
// `books` has to live through the call, as the factory only refers to it.
Imported ImportBooks(const std::map<std::string, FakeBook>& books, std::vector<std::string> paths,
                     unsigned threads = 0) {
  Imported out;
  RecordingObserver observer;
  ImportOptions options;
  options.threads = threads;
  options.create_application = testing::FakeFactory(books);
  out.result = ImportFiles(paths, observer, options);
  out.log = observer.log;
  return out;
}

TEST(Import, TwoFilesOfTenAndFiveRows) {
  std::map<std::string, FakeBook> books{{"/d/a.xlsx", NumberedBook(10, 3, "a")},
                                        {"/d/b.xlsx", NumberedBook(5, 3, "b")}};
  const Imported im = ImportBooks(books, {"/d/a.xlsx", "/d/b.xlsx"});
  // The heading row is not counted: ten rows add 9, five add 4.
  EXPECT_EQ(im.log,
            "start 1 a.xlsx\ndone 1 F:9 C:9\n"
            "start 2 b.xlsx\ndone 2 F:4 C:13\n");
  const CellTable& t = im.result.table;
  // Rows 0 and 1, ten rows of the first file, an empty one, four of the second and two empty ones
  // at the end make 19. The fourth column is the empty column 0.
  ASSERT_EQ(t.RowCount(), 19);
  ASSERT_EQ(t.ColCount(), 4);
  EXPECT_EQ(t.Cell(1, 1), "1");
  EXPECT_EQ(t.Cell(3, 1), "3");
  // Cell takes the column first, then the row. In the first file sheet row n lands in grid row n +
  // 1, so row 10 is found at 11.
  EXPECT_EQ(t.Cell(1, 2), "ar1c1");    // heading row
  EXPECT_EQ(t.Cell(3, 11), "ar10c3");  // last data row of file 1
  EXPECT_TRUE(t.Row(12).Empty());
  EXPECT_EQ(t.Cell(1, 13), "br2c1");  // file 2 without its heading row
  EXPECT_EQ(t.Cell(3, 16), "br5c3");
  EXPECT_TRUE(t.Row(17).Empty());
  EXPECT_TRUE(t.Row(18).Empty());
  for (int32_t r = 0; r < t.RowCount(); ++r) EXPECT_EQ(t.Cell(0, r), "");
  EXPECT_TRUE(t.Row(0).Empty());
  EXPECT_EQ(im.result.data_columns, 3);
  EXPECT_EQ(im.result.data_rows, 13);
  EXPECT_EQ(im.result.data_rows, 13);
  EXPECT_TRUE(im.result.AllOk());
}

TEST(Import, OneFileWithHeaderAndThreeRows) {
  std::map<std::string, FakeBook> books{{"a.csv", NumberedBook(4, 3)}};
  const Imported im = ImportBooks(books, {"a.csv"});
  // Two rows on top, the four of the sheet and two empty ones below.
  EXPECT_EQ(im.result.table.RowCount(), 8);
  EXPECT_EQ(im.result.table.ColCount(), 4);
  EXPECT_EQ(im.result.table.Cell(2, 5), "r4c2");
  EXPECT_TRUE(im.result.table.Row(6).Empty());
  EXPECT_EQ(im.log, "start 1 a.csv\ndone 1 F:3 C:3\n");
}

// A failed file contributes nothing, wherever it fails; the rest is placed as if it had
// not been selected.
TEST(Import, FailedFilesArePlacedAsIfAbsent) {
  FakeBook broken_open = NumberedBook(6, 3, "x");
  broken_open.fail_open = true;
  FakeBook broken_cell = NumberedBook(6, 3, "y");
  // Rows 1 to 3 have been read when row 4 raises, so the import has to throw away rows it already
  // holds.
  broken_cell.fail_row = 4;
  FakeBook broken_close = NumberedBook(6, 3, "z");
  broken_close.fail_close = true;  // a failing close fails the file, unlike in the merge
  std::map<std::string, FakeBook> books{{"a", NumberedBook(10, 3, "a")},
                                        {"b", NumberedBook(5, 3, "b")},
                                        {"bad_open", broken_open},
                                        {"bad_cell", broken_cell},
                                        {"bad_close", broken_close}};
  // The same two good books without any failures are the yardstick for each mix below.
  const Imported reference = ImportBooks(books, {"a", "b"});
  // The failures stand first, between and last. With one in front, "a" must still count as the
  // first file and keep its heading; "missing" is in no map entry at all.
  for (const std::vector<std::string>& paths : {std::vector<std::string>{"bad_open", "a", "b"},
                                                {"a", "bad_cell", "b"},
                                                {"a", "b", "bad_open"},
                                                {"a", "bad_close", "b"},
                                                {"bad_cell", "a", "bad_open", "b", "missing"}}) {
    const Imported im = ImportBooks(books, paths);
    ASSERT_TRUE(TablesEqual(im.result.table, reference.result.table));
    EXPECT_EQ(im.result.files_read, 2);
    EXPECT_EQ(im.result.data_rows, 13);
    for (size_t i = 0; i < paths.size(); ++i) {
      const bool bad = paths[i] != "a" && paths[i] != "b";
      EXPECT_EQ(im.result.files[i].State(), bad ? kStateError : kStateOk);
      // Reason and state go together: a failed file has a reason, a good one has none.
      EXPECT_EQ(im.result.files[i].reason.empty(), !bad);
    }
  }
  // The reason holds only the detail of the WorkbookError, without the path given beside it.
  EXPECT_EQ(ImportBooks(books, {"a", "bad_cell"}).result.files[1].reason, "sheet1.xml: bad cell");
}

TEST(Import, NarrowerLaterFileKeepsEarlierColumns) {
  std::map<std::string, FakeBook> books{{"wide", NumberedBook(3, 5, "w")},
                                        {"narrow", NumberedBook(3, 2, "n")}};
  const Imported im = ImportBooks(books, {"wide", "narrow"});
  // The width is that of the widest file plus column 0, and a narrower file later on does not
  // shrink it.
  EXPECT_EQ(im.result.table.ColCount(), 6);
  EXPECT_EQ(im.result.data_columns, 5);
  EXPECT_EQ(im.result.table.Cell(5, 1), "5");
  EXPECT_EQ(im.result.table.Cell(5, 4), "wr3c5");
  // The wide book takes rows 2 to 4 and row 5 is empty, so the narrow one's second sheet row, its
  // first data row, lands in row 6.
  EXPECT_EQ(im.result.table.Cell(2, 6), "nr2c2");
  EXPECT_EQ(im.result.table.Cell(3, 6), "");
}

TEST(Import, SixtyColumnsFillFifty) {
  std::map<std::string, FakeBook> books{{"w", NumberedBook(3, 60)}};
  const Imported im = ImportBooks(books, {"w"});
  // Fifty data columns are the limit; with column 0 the grid is 51 wide.
  EXPECT_EQ(im.result.table.ColCount(), 51);
  EXPECT_EQ(im.result.data_columns, 50);
  EXPECT_EQ(im.result.table.Cell(50, 1), "50");
  EXPECT_EQ(im.result.table.Cell(50, 2), "r1c50");
  // A note does not make the file a failed one: its state stays kStateOk.
  EXPECT_EQ(im.result.files[0].notes, std::vector<std::string>{"columns 51\u201360 left out"});
  EXPECT_EQ(im.result.files[0].State(), kStateOk);
}

// Notes say what was stacked or dropped without a word before; the table is as without them.
TEST(Import, NotesForColumnsLeftOutAndDifferingHeadings) {
  FakeBook first{{{"Name", "Konto"}, {"a", "1"}}};
  FakeBook same{{{"Name", "Konto|"}, {"b", "2"}}};  // equal once cleaned
  FakeBook swapped{{{"Konto", "Name"}, {"3", "c"}}};
  FakeBook wider{{{"Name", "Konto", "Extra"}, {"d", "4", "x"}}};
  FakeBook just51 = NumberedBook(2, 51);
  // Puts the first file's heading in place and pads it with empty cells to 51, so that only the
  // note about the width can arise, not the one about the heading.
  just51.rows[0] = {"Name", "Konto"};
  just51.rows[0].resize(51);
  std::map<std::string, FakeBook> books{
      {"first", first}, {"same", same}, {"swapped", swapped}, {"wider", wider}, {"w51", just51}};
  // The unreadable file in front shows that headings are compared with the first file that could
  // be read. It also shifts the indexes below: files[1] is "first".
  const Imported im = ImportBooks(books, {"missing", "first", "same", "swapped", "wider", "w51"});
  using Notes = std::vector<std::string>;
  EXPECT_EQ(im.result.files[0].notes, Notes{});
  EXPECT_EQ(im.result.files[1].notes, Notes{});
  EXPECT_EQ(im.result.files[2].notes, Notes{});
  EXPECT_EQ(im.result.files[3].notes, Notes{"heading differs from the first file's"});
  EXPECT_EQ(im.result.files[4].notes, Notes{"heading differs from the first file's"});
  EXPECT_EQ(im.result.files[5].notes, Notes{"column 51 left out"});
  EXPECT_EQ(im.result.files[3].Details(), "heading differs from the first file's");
  EXPECT_EQ(im.result.files[3].State(), kStateOk);
  // Columns are stacked by position, not by heading: the swapped file's "3" stands under "Name".
  // Its row is 7, after rows 2 and 3, an empty one, row 5 and another empty one.
  EXPECT_EQ(im.result.table.Cell(1, 7), "3");
}

TEST(Import, NothingReadable) {
  FakeBook no_columns = NumberedBook(3, 3);
  no_columns.used_cols = 0;  // the added-rows division fails
  std::map<std::string, FakeBook> books{{"z", no_columns}};
  const Imported im = ImportBooks(books, {"z", "missing"});
  // With no readable file even the row of column numbers is left out, and data_columns is -1
  // rather than 0.
  EXPECT_EQ(im.result.table.RowCount(), 0);
  EXPECT_EQ(im.result.table.ColCount(), 0);
  EXPECT_EQ(im.result.data_columns, -1);
  EXPECT_EQ(im.result.files_read, 0);
  EXPECT_FALSE(im.result.AllOk());
}

TEST(Import, CleansEveryImportedCellAndLeavesTheNumbers) {
  std::map<std::string, FakeBook> books{
      {"a", FakeBook{{{"Name (x)", "\"q\""}, {"Müller & Co", "1|2"}}}},
      {"b", FakeBook{{{"skip"}, {"é'", "a\tb"}}}}};
  const Imported im = ImportBooks(books, {"a", "b"});
  // Cleaning removes characters without closing the gap: "Müller & Co" loses only the ampersand
  // and keeps both blanks. The umlaut stays, whereas the cell "é'" ends up empty.
  EXPECT_EQ(im.result.table.Cell(1, 2), "Name x");
  EXPECT_EQ(im.result.table.Cell(2, 2), "q");
  EXPECT_EQ(im.result.table.Cell(1, 3), "Müller  Co");
  EXPECT_EQ(im.result.table.Cell(2, 3), "12");
  EXPECT_EQ(im.result.table.Cell(1, 5), "");
  EXPECT_EQ(im.result.table.Cell(2, 5), "ab");
  // The column numbers in row 1 are not touched by the cleaning.
  EXPECT_EQ(im.result.table.Cell(2, 1), "2");
}

// Through the in-process reader: its rows go to the grid as stored, only dirty ones rebuilt.
TEST(Import, CsvRowsLandInGridColumnsCleaned) {
  testing::TempDir dir;
  std::string wide;
  // Builds 52 fields that are empty but for an "x" in field 51, the first one past the limit.
  for (int c = 1; c <= 52; ++c) wide += (c > 1 ? ";" : "") + std::string(c == 51 ? "x" : "");
  testing::WriteFile(dir / "a.csv", "h1;h2;h3\nplain;text;here\nok;\"a|b\";\"'\"\n" + wide + "\n");
  FileObserver quiet;
  const ImportedTable r = ImportFiles(std::vector<std::string>{dir / "a.csv"}, quiet);
  const CellTable& table = r.table;
  ASSERT_TRUE(r.AllOk());
  EXPECT_EQ(table.ColCount(), 51);
  EXPECT_EQ(table.Cell(0, 2), "");
  EXPECT_EQ(table.Cell(1, 2), "h1");
  EXPECT_EQ(table.Cell(3, 3), "here");
  EXPECT_EQ(table.Cell(2, 4), "ab");
  // The size counts up to the last cell with text: columns 0, 1 and 2. A cell holding only an
  // apostrophe does not keep the row at four.
  EXPECT_EQ(table.Row(4).Size(), 3u);  // the last cell cleaned away, and with it the cell
  EXPECT_EQ(table.Row(5).Size(), 0u);  // column 51 is beyond the fifty taken
}

TEST(Import, SheetReachingTheLastRow) {
  // The row the import visits below the used range lies beyond the sheet: it reads as empty.
  FileObserver quiet;
  const std::string path = std::string(ACCTSORT_TEST_DATA) + "/workbook/xls/full_height.xlsx";
  const ImportedTable r = ImportFiles(std::vector<std::string>{path}, quiet);
  ASSERT_TRUE(r.AllOk()) << r.files[0].reason;
  // A sheet has at most 1,048,576 rows; less the heading that leaves 1,048,575.
  EXPECT_EQ(r.data_rows, 1048575);
  // Four more than the sheet has: two rows on top and two empty ones at the end.
  ASSERT_EQ(r.table.RowCount(), 1048580);
  EXPECT_EQ(r.table.Cell(1, 2), "top");
  EXPECT_EQ(r.table.Cell(1, 1048577), "bottom");
  EXPECT_TRUE(r.table.Row(1048578).Empty());
}

std::string DataFile(const std::string& name) {
  return std::string(ACCTSORT_TEST_DATA) + "/workbook/" + name;
}

// The same table written as .xlsb (shared and inline strings) and as .xlsx.
TEST(Import, XlsbGivesTheTableOfTheSameXlsx) {
  FileObserver quiet;
  // Two files per import, so that each kind of string is read and the second file also passes
  // through the dropping of its heading.
  const ImportedTable b = ImportFiles(
      std::vector<std::string>{DataFile("sheetjs_shared.xlsb"), DataFile("sheetjs_inline.xlsb")},
      quiet);
  const ImportedTable x = ImportFiles(
      std::vector<std::string>{DataFile("sheetjs_same.xlsx"), DataFile("sheetjs_same.xlsx")},
      quiet);
  ASSERT_TRUE(b.AllOk());
  ASSERT_TRUE(x.AllOk());
  ASSERT_EQ(b.table.ColCount(), 9);
  EXPECT_TRUE(TablesEqual(x.table, b.table));
  EXPECT_EQ(b.table.Cell(2, 3), "M\xC3\xBCller  S\xC3\xB6hne");
}

// The same table as .xls of BIFF8, BIFF5 (Windows-1252) and both streams, and as .xlsx.
TEST(Import, XlsOfEveryVersionGivesTheTableOfTheSameXlsx) {
  FileObserver quiet;
  const ImportedTable b = ImportFiles(
      std::vector<std::string>{DataFile("xls/values_gn8.xls"), DataFile("xls/values_gn7.xls"),
                               DataFile("xls/values_gndsf.xls"), DataFile("xls/values_js8.xls")},
      quiet);
  const std::string same = DataFile("xls/values.xlsx");
  // The same workbook is selected four times to match the four .xls files, so headings, gaps and
  // numbers line up in both tables.
  const ImportedTable x = ImportFiles(std::vector<std::string>{same, same, same, same}, quiet);
  ASSERT_TRUE(b.AllOk());
  ASSERT_TRUE(x.AllOk());
  ASSERT_EQ(b.table.ColCount(), 10);
  EXPECT_TRUE(TablesEqual(x.table, b.table));
}

TEST(Import, CsvWiderThanASheetIsReadWithANote) {
  testing::TempDir dir;
  // 16,384 separators put the "x" into field 16,385, one past the last column a sheet can have.
  testing::WriteFile(dir / "w.csv", "a;b\n" + std::string(16384, ';') + "x\nc;d\n");
  FileObserver quiet;
  const ImportedTable r = ImportFiles(std::vector<std::string>{dir / "w.csv"}, quiet);
  ASSERT_TRUE(r.AllOk());
  // The field beyond the sheet is the record's only text: the used range stays two wide.
  EXPECT_EQ(r.files[0].notes, std::vector<std::string>{"columns beyond 16,384 left out"});
  // The record with the over-wide field still takes up row 3, so the line after it lands in row 4.
  EXPECT_EQ(r.table.Cell(1, 4), "c");
}

// Many files read on several threads land in selection order.
TEST(Import, ManyFilesOnThreadsKeepSelectionOrder) {
  std::map<std::string, FakeBook> books;
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i);
    // Two to eight rows per book make a misplaced file shift what follows, and the tag in each
    // cell tells which book it came from. Books 4, 13, 22 and 31 fail to open.
    books[name] = NumberedBook(2 + i % 7, 2, name + "_");
    if (i % 9 == 4) books[name].fail_open = true;
    paths.push_back(name);
  }
  // The run on one thread is the reference. Equal logs mean that the observer hears of the files
  // in selection order, however the reading is spread.
  const Imported one = ImportBooks(books, paths, 1);
  const Imported many = ImportBooks(books, paths, 8);
  EXPECT_EQ(one.log, many.log);
  EXPECT_TRUE(TablesEqual(many.result.table, one.result.table));
}

// Running out of memory anywhere inside a reader, its worker threads included, fails that
// file only: the import goes on and the process lives. Tried under a range of memory limits,
// so that the shortage strikes at different places.
TEST(Import, OutOfMemoryWhileReadingFailsTheFileOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs its own address space";
#else
  // ChildArgument is empty in the parent, which falls through to the loop below. The child gets
  // "<bytes> <folder>" and leaves only through _Exit, so its status is the whole report.
  if (const std::string child = testing::ChildArgument(); !child.empty()) {
    // This test again in a process of its own: the folder, and the memory it may have.
    const size_t space = child.find(' ');
    // Split at the first blank only, so the folder's path may contain blanks itself.
    const std::string folder = child.substr(space + 1);
    // Status 5 tells the parent that no limit could be set, which becomes a skip rather than a
    // failure.
    if (!testing::LimitMemory(std::stoull(child.substr(0, space)))) std::_Exit(5);
    try {
      FileObserver quiet;
      const std::vector<std::string> paths{folder + "/big.csv", folder + "/small.csv"};
      const ImportedTable imported = ImportFiles(paths, quiet);
      // Both ends are allowed for the big file, read or failed, but a failure without a reason is
      // not. The small file has to be read in either case.
      const bool big_told = imported.files[0].ok || !imported.files[0].reason.empty();
      std::_Exit(big_told && imported.files[1].ok ? 0 : 3);
    } catch (const std::bad_alloc&) {
      std::_Exit(0);  // too little left to place even the small file: an orderly failure
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::_Exit(4);
    }
  }
  testing::TempDir dir;
  {
    // The inner block closes the stream, so the file is complete on disk before a child reads it.
    std::ofstream big(dir / "big.csv", std::ios::binary);
    const std::string line = "alpha;beta;gamma;1234567890;delta;epsilon;zeta\n";
    // Writes whole lines until at least 48 MiB are reached.
    for (size_t size = 0; size < (48u << 20); size += line.size()) big << line;
  }
  testing::WriteFile(dir / "small.csv", "h\nv\n");
  // Thirteen limits, from 64 to 640 MiB in steps of 48.
  for (uint64_t extra = 64u << 20; extra <= (640u << 20); extra += 48u << 20) {
    const testing::ChildEnd end =
        testing::RunChild(std::to_string(extra) + " " + dir.Path().string());
    if (end.exited && end.status == 5) GTEST_SKIP() << "no memory limit can be set here";
    // An exception that escapes a worker thread calls std::terminate and ends the child by a
    // signal, so not having exited counts as a failure of its own.
    EXPECT_TRUE(end.exited) << "limit +" << (extra >> 20) << " MiB: signal " << end.status;
    if (end.exited) {
      EXPECT_EQ(end.status, 0) << (extra >> 20);
    }
  }
#endif
}

TEST(Import, NamesAndPaths) {
  // Both separators are understood whatever the system, so Windows paths can be checked anywhere.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"c:\\temp\\in.xlsx", "in.xlsx"},
      {"/a/b/in.csv", "in.csv"},
      {"in.csv", "in.csv"},
      {"c:in.xlsx", "in.xlsx"},  // a drive's colon ends the folder part
      {"D:", ""},
      {"/a/b:c.csv", "b:c.csv"},  // after a separator a colon is part of the name
      {"ab:c.csv", "ab:c.csv"},   // no drive: two letters
      {"1:c.csv", "1:c.csv"},     // no drive: a digit
      {"dir\\c:x.csv", "c:x.csv"},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(FileNamePart(path), name) << path;
  // Only the ends are trimmed; the blank inside the name stays.
  EXPECT_EQ(TrimPath(" \t/a b.csv\r\n"), "/a b.csv");
}

}  // namespace
}  // namespace acctsort::core
