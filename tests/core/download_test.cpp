/*
 * Exercises the writing of a cell table as CSV on three levels: DownloadTable, which picks a free
 * listN.csv in a folder, SaveTableAtomically, which writes to a given path, and the two stream
 * writers, WriteTableCsv and WriteTableCsvParallel. The tests on files compare names and bytes on
 * disk and count what the folder holds, so a leftover temporary file fails them just as a wrong
 * name does. The tests on streams take the plain writer's output as the reference and demand the
 * same bytes of the parallel one.
 */
#include "download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "csv_export.h"
#include "platform.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace acctsort::core {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// SetCell takes the column first. Row 0 and column 0 stay unset, so the CSV starts with a line of
// bare separators and each later line with one separator.
CellTable Small() {
  CellTable t;
  t.SetColCount(3);
  t.SetRowCount(3);
  t.SetCell(1, 1, "1");
  t.SetCell(2, 1, "2");
  t.SetCell(1, 2, "a b");
  t.SetCell(2, 2, "x;\"y\"");
  return t;
}

// Counts direct children only, folders included; what lies inside a subfolder is not seen.
size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(Download, FirstNameAndFormat) {
  TempDir dir;
  const DownloadResult r = DownloadTable(Small(), dir.Path().string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, dir / "list1.csv");
  // Blanks, separators and quotes each force quoting, and inner quotes are doubled: x;"y" is
  // written as "x;""y""".
  EXPECT_EQ(ReadFile(r.path), ";;\r\n;1;2\r\n;\"a b\";\"x;\"\"y\"\"\"\r\n");
  EXPECT_EQ(DownloadMessage(r), "Data successfully transfered to " + dir / "list1.csv" + ".");
  EXPECT_EQ(Entries(dir.Path()), 1u);  // no temporary file left
}

TEST(Download, NameSearchFillsGapsAndSkipsAnythingTaken) {
  TempDir dir;
  WriteFile(dir / "list1.csv", "keep");
  WriteFile(dir / "list3.csv", "keep");
  // With 1 and 3 taken, the first call fills the gap at 2; the second finds 1 to 3 taken and goes
  // on to 4.
  DownloadResult r = DownloadTable(Small(), dir.Path().string());
  EXPECT_EQ(r.path, dir / "list2.csv");
  r = DownloadTable(Small(), dir.Path().string());
  EXPECT_EQ(r.path, dir / "list4.csv");
  EXPECT_EQ(ReadFile(dir / "list1.csv"), "keep");

  TempDir other;
  // A folder blocks the name just as a file does.
  fs::create_directory(other / "list1.csv");
  // A dangling link is taken too (where links can be made: wine makes none).
  std::error_code no_links;
  // The error_code overload reports a system without links instead of throwing; the expected name
  // below then drops from list3.csv to list2.csv.
  fs::create_symlink(other / "nowhere", other / "list2.csv", no_links);
  r = DownloadTable(CellTable(), other.Path().string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, other / (no_links ? "list2.csv" : "list3.csv"));
  EXPECT_EQ(fs::file_size(r.path), 0u);  // an empty grid is an empty file
  // Writing through the dangling link would have created its destination, so its absence shows
  // that the link was not followed.
  EXPECT_FALSE(fs::exists(other / "nowhere"));
}

// Folder and file names are UTF-8 text, beyond ASCII too: the names on disk are the ones given.
TEST(Download, FolderAndFileNamesBeyondAscii) {
  TempDir dir;
  const std::string folder = platform::JoinPath(dir.Path().string(), "out-jürgen-Ωμέγα");
  fs::create_directory(platform::PathFromUtf8(folder));
  const DownloadResult r = DownloadTable(Small(), folder);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, platform::JoinPath(folder, "list1.csv"));
  const std::string saved = platform::JoinPath(folder, "mü.csv");
  ASSERT_TRUE(SaveTableAtomically(Small(), saved).ok);
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
    names.push_back(platform::Utf8FromPath(fs::relative(entry.path(), dir.Path())));
  // Directory order is unspecified, so the names are sorted. The recursive walk also reports the
  // folder itself, which makes three entries for two files.
  std::sort(names.begin(), names.end());
  const std::string inside = platform::JoinPath("out-jürgen-Ωμέγα", "");
  EXPECT_EQ(names, (std::vector<std::string>{"out-jürgen-Ωμέγα", inside + "list1.csv",
                                             inside + "mü.csv"}));
}

TEST(Download, FailuresLeaveNoFile) {
  TempDir dir;
  DownloadResult r = DownloadTable(Small(), dir / "missing");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(DownloadMessage(r), "No Data transfered.");
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // Occupies each number the search may try. The entry count afterwards shows that no higher
  // number was used and no temporary file stayed behind.
  for (int k = 1; k <= kMaxListNumber; ++k)
    WriteFile(dir / ("list" + std::to_string(k) + ".csv"), "");
  r = DownloadTable(Small(), dir.Path().string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Entries(dir.Path()), static_cast<size_t>(kMaxListNumber));
}

TEST(Download, SaveTableAtomicallyReplacesFilesButNotFolders) {
  TempDir dir;
  WriteFile(dir / "out.csv", "old content");
  DownloadResult r = SaveTableAtomically(Small(), dir / "out.csv");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ReadFile(dir / "out.csv").substr(0, 4), ";;\r\n");
  fs::create_directory(dir / "folder.csv");
  r = SaveTableAtomically(Small(), dir / "folder.csv");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(fs::is_directory(dir / "folder.csv"));
  // The two entries are out.csv and folder.csv: the refused replacement of the folder has to
  // remove its own temporary file.
  EXPECT_EQ(Entries(dir.Path()), 2u);
  EXPECT_FALSE(SaveTableAtomically(Small(), dir / "no/such/out.csv").ok);
}

// Takes a plain function pointer, so only functions and lambdas without captures fit. The stream
// from tmpfile is binary, which keeps \r\n as written, and the file vanishes on fclose.
std::string Written(void (*write)(const CellTable&, char, std::FILE*), const CellTable& t) {
  std::FILE* f = std::tmpfile();
  write(t, ';', f);
  std::fseek(f, 0, SEEK_END);
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

// The parallel writer gives byte for byte what the plain writer gives.
TEST(Download, ParallelWriterMatchesThePlainOne) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(11);
  // Fifteen pieces, the number used in the modulo below; change both together. They mix
  // separators, quotes, line breaks, control characters and a byte that is not valid UTF-8.
  const std::string pieces[] = {"",     "a",    " ",          "\"",   ";",    "x\"y",
                                "\t",   "\r\n", "ä",          "12,5", "\x01", "0123456789abcdef",
                                "\x7f", "\xff", "Äpfel-Öl_ß."};
  // Zero columns and zero rows cover the degenerate shapes; 70000 rows are enough for the parallel
  // writer to cut the table into slices.
  for (const int32_t cols : {0, 1, 2, 7}) {
    for (const int32_t rows : {0, 1, 3, 70000}) {
      CellTable t;
      t.SetColCount(cols);
      t.SetRowCount(rows);
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
          if (random() % 3)
            t.SetCell(c, r, pieces[random() % 15] + pieces[random() % 15] + pieces[random() % 15]);
      const std::string plain = Written(WriteTableCsv, t);
      ASSERT_EQ(
          Written([](const CellTable& x, char d, std::FILE* f) { WriteTableCsvParallel(x, d, f); },
                  t),
          plain)
          << cols << " x " << rows;
    }
  }
}

// Slices of long rows are written out in several parts, still in order; progress never
// goes back, ends at the whole table, and the pump runs meanwhile.
TEST(Download, ParallelWriterKeepsOrderAndReportsProgress) {
  // Column 1 stays empty and column 0 holds the row number, so swapped slices would show. In every
  // third row the long cell is all quotes, which double: row 3 has 303 of them and writes 606 plus
  // the enclosing two.
  CellTable t;
  t.SetColCount(3);
  t.SetRowCount(70000);
  for (int32_t r = 0; r < t.RowCount(); ++r) {
    t.SetCell(0, r, std::to_string(r));
    t.SetCell(2, r, std::string(300 + r % 7, r % 3 ? 'x' : '"'));
  }
  // Starting at -1 makes the final checks fail if progress is never reported.
  int32_t last_done = -1, last_total = -1;
  bool backwards = false;
  WriteHooks hooks;
  hooks.pump = [] {};
  hooks.progress = [&](int32_t done, int32_t total) {
    backwards |= done < last_done;
    last_done = done;
    last_total = total;
  };
  const std::string text =
      Written([](const CellTable& x, char d, std::FILE* f) { WriteTableCsv(x, d, f); }, t);
  std::FILE* f = std::tmpfile();
  WriteTableCsvParallel(t, ';', f, hooks);
  std::fseek(f, 0, SEEK_END);
  std::string parallel(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(parallel.data(), 1, parallel.size(), f), parallel.size());
  std::fclose(f);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of more than 20 million
  // bytes each.
  EXPECT_TRUE(parallel == text);
  EXPECT_FALSE(backwards);
  EXPECT_EQ(last_done, t.RowCount());
  EXPECT_EQ(last_total, t.RowCount());
}

// A write that fails half way (here: past the file size limit) leaves the old file as it was,
// no temporary file and no new listN.csv: a table of one slice, written by one thread, and
// one of many slices, which several threads copy into the file (where there are the cores).
TEST(Download, FailedWriteKeepsTheOldFile) {
  // Each limit lies below the size of the table's text: 4000 cells of 100 bytes are 400,000
  // against 262,144, and 70000 of 300 are 21,000,000 against 12,582,912.
  struct Case {
    int32_t rows;
    size_t cell;
    uint64_t limit;
  } cases[] = {{4000, 100, 256 * 1024}, {70000, 300, 12 << 20}};
  for (const Case& c : cases) {
    CellTable t;
    t.SetColCount(2);
    t.SetRowCount(c.rows);
    for (int32_t r = 0; r < t.RowCount(); ++r) t.SetCell(1, r, std::string(c.cell, 'a'));
    TempDir dir;
    WriteFile(dir / "out.csv", "old content");
    DownloadResult saved, downloaded;
    {
      const testing::FileSizeLimit limit(c.limit);
      if (!limit.Active()) GTEST_SKIP() << "no limit on the size of files here";
      saved = SaveTableAtomically(t, dir / "out.csv");
      downloaded = DownloadTable(t, dir.Path().string());
    }
    EXPECT_FALSE(saved.ok) << c.rows;
    // The reason told must be the failing write's own errno, not one left by the cleanup after it.
    EXPECT_EQ(saved.error, std::string("write failed: ") + std::strerror(EFBIG));
    EXPECT_FALSE(downloaded.ok);
    EXPECT_EQ(downloaded.error, saved.error);
    EXPECT_EQ(ReadFile(dir / "out.csv"), "old content");
    EXPECT_EQ(Entries(dir.Path()), 1u);
  }
}

}  // namespace
}  // namespace acctsort::core
