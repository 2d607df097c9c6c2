#include "download.h"

#include <gtest/gtest.h>

#include <random>

#include "csv_export.h"
#include "temp_dir.h"

namespace acctsort::core {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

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

size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(Download, FirstNameAndFormat) {
  TempDir dir;
  const DownloadResult r = DownloadTable(Small(), dir.Path().string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, dir / "list1.csv");
  EXPECT_EQ(ReadFile(r.path), ";;\r\n;1;2\r\n;\"a b\";\"x;\"\"y\"\"\"\r\n");
  EXPECT_EQ(DownloadMessage(r), "Data successfully transfered to " + dir / "list1.csv" + ".");
  EXPECT_EQ(Entries(dir.Path()), 1u);  // no temporary file left
}

TEST(Download, NameSearchFillsGapsAndSkipsAnythingTaken) {
  TempDir dir;
  WriteFile(dir / "list1.csv", "keep");
  WriteFile(dir / "list3.csv", "keep");
  DownloadResult r = DownloadTable(Small(), dir.Path().string());
  EXPECT_EQ(r.path, dir / "list2.csv");
  r = DownloadTable(Small(), dir.Path().string());
  EXPECT_EQ(r.path, dir / "list4.csv");
  EXPECT_EQ(ReadFile(dir / "list1.csv"), "keep");

  TempDir other;
  fs::create_directory(other / "list1.csv");
  fs::create_symlink(other / "nowhere", other / "list2.csv");  // a dangling link is taken too
  r = DownloadTable(CellTable(), other.Path().string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, other / "list3.csv");
  EXPECT_EQ(fs::file_size(r.path), 0u);  // an empty grid is an empty file
  EXPECT_FALSE(fs::exists(other / "nowhere"));
}

TEST(Download, FailuresLeaveNoFile) {
  TempDir dir;
  DownloadResult r = DownloadTable(Small(), dir / "missing");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(DownloadMessage(r), "No Data transfered.");
  EXPECT_FALSE(fs::exists(dir / "missing"));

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
  EXPECT_EQ(Entries(dir.Path()), 2u);
  EXPECT_FALSE(SaveTableAtomically(Small(), dir / "no/such/out.csv").ok);
}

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
  std::mt19937 random(11);
  const std::string pieces[] = {"",     "a",    " ",          "\"",   ";",    "x\"y",
                                "\t",   "\r\n", "ä",          "12,5", "\x01", "0123456789abcdef",
                                "\x7f", "\xff", "Äpfel-Öl_ß."};
  for (const int32_t cols : {0, 1, 2, 7}) {
    for (const int32_t rows : {0, 1, 3, 40000}) {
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
      // Through the mapping where the file system allows it.
      ASSERT_EQ(Written(
                    [](const CellTable& x, char d, std::FILE* f) {
                      if (!WriteTableCsvMapped(x, d, f)) WriteTableCsvParallel(x, d, f);
                    },
                    t),
                plain)
          << cols << " x " << rows;
    }
  }
}

// The mapped writer ends its progress at the whole table and still pumps.
TEST(Download, MappedWriterReportsProgress) {
  CellTable t;
  t.SetColCount(2);
  t.SetRowCount(100000);
  for (int32_t r = 0; r < t.RowCount(); ++r) t.SetCell(1, r, "row " + std::to_string(r));
  int32_t last_done = -1, last_total = -1;
  bool backwards = false;
  WriteHooks hooks;
  hooks.pump = [] {};
  hooks.progress = [&](int32_t done, int32_t total) {
    backwards |= done < last_done;
    last_done = done;
    last_total = total;
  };
  std::FILE* f = std::tmpfile();
  if (!WriteTableCsvMapped(t, ';', f, hooks)) {
    std::fclose(f);
    GTEST_SKIP() << "no mapped writes here";
  }
  std::fseek(f, 0, SEEK_END);
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  std::string expected;
  AppendCsvRows(t, 0, t.RowCount(), ';', expected);
  EXPECT_EQ(text, expected);
  EXPECT_FALSE(backwards);
  EXPECT_EQ(last_done, t.RowCount());
  EXPECT_EQ(last_total, t.RowCount());
}

}  // namespace
}  // namespace acctsort::core
