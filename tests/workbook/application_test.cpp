/*
 * Takes the application object from creation through opening, reading and reopening a workbook,
 * and checks the errors for inputs it cannot read. Files are written into a TempDir or come from
 * the fixtures, and their cells are read through the sheet that Worksheets(1) returns. Rows and
 * columns of a sheet count from 1, while the cells of a taken CellRow count from 0. Failures are
 * expected as WorkbookError, which carries the path and the reason separately.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "parallel.h"
#include "sheet_helpers.h"
#include "test_platform.h"

namespace acctsort::workbook {
namespace {

using testing::ReadGrid;
using testing::TempDir;

TEST(CreateApplication, KnowsOnlyTheSpreadsheetIdentifier) {
  EXPECT_NE(CreateApplication(), nullptr);
  EXPECT_NE(CreateApplication("Excel.Application"), nullptr);
  EXPECT_THROW(CreateApplication("word.application"), WorkbookError);
  EXPECT_THROW(CreateApplication(""), WorkbookError);
}

TEST(Application, WorksheetIndexAndLimits) {
  TempDir dir;
  auto app = CreateApplication();
  EXPECT_THROW(app->Worksheets(1), WorkbookError);  // nothing open
  app->Close();                                     // no workbook: no error
  app->Open(dir.Write("a.csv", "x;y\n"));
  EXPECT_THROW(app->Worksheets(0), WorkbookError);
  EXPECT_THROW(app->Worksheets(2), WorkbookError);
  Worksheet& sheet = app->Worksheets(1);
  EXPECT_EQ(sheet.CellValue(1, 2), "y");
  // The file has one row and two columns, so this cell is outside the used range but within the
  // sheet: it reads as empty. Column 16384 is the last one accepted; 16385 raises below.
  EXPECT_EQ(sheet.CellValue(500, 16384), "");
  EXPECT_THROW(sheet.CellValue(0, 1), WorkbookError);
  EXPECT_THROW(sheet.CellValue(1, 0), WorkbookError);
  EXPECT_THROW(sheet.CellValue(1, 16385), WorkbookError);
}

TEST(Application, TakeRowHandsOverAndEmpties) {
  TempDir dir;
  auto app = CreateApplication();
  app->Open(dir.Write("a.csv", "a;b;c\nd;e;f\n"));
  Worksheet& sheet = app->Worksheets(1);
  const CellRow row = sheet.TakeRow(1, 2);
  EXPECT_EQ(row.Size(), 2u);
  EXPECT_EQ(row.Cell(0), "a");
  EXPECT_EQ(row.Cell(1), "b");
  // TakeRow moved the first row out, so the sheet now shows an empty cell where "a" was. The
  // second row is untouched and can still be taken.
  EXPECT_EQ(sheet.CellView(1, 1), "");
  EXPECT_EQ(sheet.TakeRow(2, 3).Cell(2), "f");
  EXPECT_TRUE(sheet.TakeRow(3, 3).Empty());  // the row below the used range
}

// Cells behind leading empty ones: the stored row as it is for one, rebuilt for others, cut
// at `columns` either way; the same through the plain default of another backend.
TEST(Application, TakeRowBehindLeadingEmptyCells) {
  // Plain does not override TakeRow, so the call below runs the base class version, which the
  // result of the real sheet is compared with.
  struct Plain : Worksheet {
    int32_t UsedRangeRows() const override { return 1; }
    int32_t UsedRangeColumns() const override { return 3; }
    std::string CellValue(int32_t, int32_t c) const override { return std::string(CellView(1, c)); }
    std::string_view CellView(int32_t, int32_t c) const override {
      return c == 1 ? "a" : c == 3 ? "c" : "";
    }
  } plain;
  TempDir dir;
  auto app = CreateApplication();
  // The row is cut at `columns`, empty cells at its end are dropped, and `leading` empty cells go
  // in front: {1, 2} cuts a, empty, c to a, empty and gives two cells, not three. With no columns
  // the result has no cells at all, not even the leading one.
  const struct {
    uint32_t leading;
    int32_t columns;
    std::vector<std::string_view> cells;  // expected, all of them
  } cases[] = {{1, 3, {"", "a", "", "c"}},     {1, 2, {"", "a"}},     {0, 3, {"a", "", "c"}},
               {2, 3, {"", "", "a", "", "c"}}, {2, 1, {"", "", "a"}}, {1, 0, {}}};
  for (const auto& k : cases) {
    // Opened again for each case because TakeRow empties the stored row.
    app->Open(dir.Write("a.csv", "a;;c\n"));
    for (Worksheet* sheet : {&app->Worksheets(1), static_cast<Worksheet*>(&plain)}) {
      const CellRow row = sheet->TakeRow(1, k.columns, k.leading);
      ASSERT_EQ(row.Size(), k.cells.size()) << k.leading << " " << k.columns;
      for (uint32_t c = 0; c < row.Size(); ++c) EXPECT_EQ(row.Cell(c), k.cells[c]);
    }
    // This holds for the case with 0 columns too: the row is given up even when nothing of it is
    // handed over.
    EXPECT_EQ(app->Worksheets(1).CellView(1, 1), "");
    // Row 2 is below the used range, so no leading cell is added and the result stays empty.
    EXPECT_TRUE(app->Worksheets(1).TakeRow(2, 3, 1).Empty());
  }
}

TEST(Application, ReopenReplacesTheWorkbook) {
  TempDir dir;
  auto app = CreateApplication();
  app->Open(dir.Write("a.csv", "a\n"));
  app->Open(dir.Write("b.csv", "b;c\n"));
  EXPECT_EQ(app->Worksheets(1).CellValue(1, 1), "b");
  EXPECT_EQ(app->Worksheets(1).UsedRangeColumns(), 2);
}

// The import reads several files at once, one application object per thread.
TEST(Application, ConcurrentReadsAreIndependent) {
  TempDir dir;
  std::string csv;
  for (int i = 0; i < 20000; ++i) csv += std::to_string(i) + ";x\n";
  const std::vector<std::string> files = {
      testing::Fixture("basic.xlsx"), testing::Fixture("basic.xls"), dir.Write("many.csv", csv)};
  std::vector<testing::Grid> expected;
  // The expected grids are read one after another before the threads start, so a mismatch later
  // points to the concurrent reading.
  for (const auto& f : files) expected.push_back(ReadGrid(f));
  std::atomic<int> mismatches{0};
  threads::ParallelFor(12, 12, [&](size_t begin, size_t end) {
    for (size_t t = begin; t < end; ++t) {
      for (size_t k = 0; k < 5; ++k) {
        // Task 0 reads files 0, 1, 2, 0, 1 and task 1 reads 1, 2, 0, 1, 2, so different formats
        // are open at the same time as well as the same file twice.
        const size_t which = (t + k) % files.size();
        if (ReadGrid(files[which]) != expected[which]) ++mismatches;
      }
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
}

struct BadInput {
  const char* name;
  std::string file;  // written unless empty-named
  std::string bytes;
  const char* reason;  // expected start of Reason()
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, RaiseWorkbookError) {
  TempDir dir;
  const BadInput& in = GetParam();
  std::string path = dir / in.file;
  // `bytes` doubles as an instruction: the three bracketed words make a directory, a FIFO or
  // nothing, and other content is written as it is, an empty string giving a file of no bytes.
  if (in.bytes == "<dir>") {
    std::filesystem::create_directory(path);
  } else if (in.bytes == "<fifo>") {
    if (!acctsort::testing::MakeFifo(path)) GTEST_SKIP() << "no FIFOs among the files here";
  } else if (in.bytes != "<missing>") {
    dir.Write(in.file, in.bytes);
  }
  try {
    ReadGrid(path);
    FAIL() << "no error";
  } catch (const WorkbookError& e) {
    EXPECT_EQ(e.File(), path);
    // Only the start is compared, so an entry such as "damaged" leaves the rest of the reason
    // open.
    EXPECT_TRUE(e.Reason().starts_with(in.reason)) << e.Reason();
    EXPECT_EQ(std::string(e.what()), path + ": " + e.Reason());
  }
}

// Strings with zero bytes need their length given: without the 8, the TruncatedZip bytes would end
// at the first zero, after five.
const BadInput kBadInputs[] = {
    {"Missing", "none.xlsx", "<missing>", "file not found"},
    {"Directory", "dir.xlsx", "<dir>", "is a directory"},
    {"Fifo", "pipe.csv", "<fifo>", "not a regular file"},
    {"EmptyCsv", "e.csv", "", "the file is empty"},
    {"EmptyXlsx", "e.xlsx", "", "the file is empty"},
    {"UnknownExtension", "a.txt", "a;b\n", "not a workbook or CSV file"},
    {"NoExtension", "plain", "a;b\n", "not a workbook or CSV file"},
    {"TextNamedXlsx", "t.xlsx", "a;b\n", "named .xlsx but is not a workbook"},
    {"ZipNamedCsv", "z.csv", std::string("PK\x03\x04rest", 8), "named .csv but holds a workbook"},
    {"OleNamedCsv", "o.csv", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1....", "named .csv but holds a"},
    {"TruncatedZip", "t.xlsx", std::string("PK\x03\x04\x14\0\0\0", 8), "not a valid zip archive"},
    {"BrokenOle", "b.xls",
     std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), "damaged"},
};

// The entry's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Workbook, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acctsort::workbook
