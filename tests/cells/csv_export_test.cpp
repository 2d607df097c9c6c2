#include "csv_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tables.h"

namespace acctsort {
namespace {

using testing::TableOf;

std::string Export(const CellTable& t) {
  // ctest runs the tests of this file as parallel processes: one file per test.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto path = std::filesystem::temp_directory_path() /
                    (std::string("acctsort_csv_export_") + test->name() + ".csv");
  SaveTableToCsvFile(t, path.string(), ';');
  std::stringstream s;
  {
    std::ifstream in(path, std::ios::binary);
    s << in.rdbuf();
  }  // closed first: Windows removes no file that is still open
  std::filesystem::remove(path);
  return s.str();
}

TEST(CsvExport, WritesEveryRowAndColumnWithCrLf) {
  EXPECT_EQ(Export(TableOf({{"", "", ""}, {"", "1", "2"}, {"", "Konto", "Name"}})),
            ";;\r\n;1;2\r\n;Konto;Name\r\n");
}

TEST(CsvExport, QuotesOnlyCellsThatNeedIt) {
  struct Case {
    std::string cell, written;
  } cases[] = {
      {"abc123", "abc123"},
      {"a b", "\"a b\""},
      {"a;b", "\"a;b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"tab\there", "\"tab\there\""},
      {"line\r\nend", "\"line\r\nend\""},
      {"Müller", "Müller"},
      {"", ""},
      {std::string("nul\0x", 5), std::string("\"nul\0x\"", 7)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Export(TableOf({{c.cell, "z"}})), c.written + ";z\r\n") << c.cell;
}

// The quoting rule written out byte by byte, to hold the formatter against.
std::string Reference(const CellTable& t, char delimiter) {
  std::string out;
  for (int32_t r = 0; r < t.RowCount() && t.ColCount() > 0; ++r) {
    for (int32_t c = 0; c < t.ColCount(); ++c) {
      const std::string_view cell = t.Cell(c, r);
      if (c > 0) out += delimiter;
      bool quote = t.ColCount() == 1 && cell.empty();
      for (const unsigned char b : cell) quote |= b <= 32 || b == '"' || b == delimiter;
      if (quote) out += '"';
      for (const char b : cell) out += b == '"' ? std::string("\"\"") : std::string(1, b);
      if (quote) out += '"';
    }
    out += "\r\n";
  }
  return out;
}

// Random tables, long cells among them (the buffer grows in the middle of a row), against the
// rule; with another delimiter too.
TEST(CsvExport, MatchesTheQuotingRuleOnRandomTables) {
  std::mt19937 random(5);
  const std::string pieces[] = {"",  "a",    " ",    "\"",   ";",
                                ",", "x\"y", "\t",   "\r\n", "ä",
                                "7", "\x01", "\x7f", "\xff", std::string(1, '\0')};
  for (const char delimiter : {';', ','}) {
    for (const int32_t cols : {1, 2, 5}) {
      CellTable t;
      t.SetColCount(cols);
      t.SetRowCount(3000);
      for (int32_t r = 0; r < t.RowCount(); ++r)
        for (int32_t c = 0; c < cols; ++c) {
          std::string cell;
          const int parts = random() % 50 == 0 ? 20000 : static_cast<int>(random() % 4);
          for (int k = 0; k < parts; ++k) cell += pieces[random() % 15];
          t.SetCell(c, r, cell);
        }
      std::string text;
      AppendCsvRows(t, 0, t.RowCount(), delimiter, text);
      ASSERT_EQ(text, Reference(t, delimiter)) << delimiter << " " << cols;
    }
  }
}

// Every byte value at every place of cells up to a few words long, among plain and high bytes.
TEST(CsvExport, FindsEveryByteThatForcesQuotesWherever) {
  CellTable t;
  t.SetColCount(2);
  for (const char filler : {'a', '\xff'})
    for (size_t size = 1; size <= 17; ++size)
      for (size_t at = 0; at < size; ++at)
        for (int b = 0; b < 256; ++b) {
          std::string cell(size, filler);
          cell[at] = static_cast<char>(b);
          t.SetRowCount(t.RowCount() + 1);
          t.SetCell(0, t.RowCount() - 1, cell);
        }
  std::string text;
  AppendCsvRows(t, 0, t.RowCount(), ';', text);
  EXPECT_TRUE(text == Reference(t, ';'));
}

TEST(CsvExport, SingleColumnWritesEmptyCellsAsTwoQuotes) {
  EXPECT_EQ(Export(TableOf({{"a"}, {""}, {"b c"}})), "a\r\n\"\"\r\n\"b c\"\r\n");
}

TEST(CsvExport, EmptyTableGivesEmptyFile) {
  EXPECT_EQ(Export(CellTable{}), "");
  CellTable rowsOnly;
  rowsOnly.SetRowCount(3);
  EXPECT_EQ(Export(rowsOnly), "");
}

TEST(CsvExport, UncreatableFileThrows) {
  EXPECT_THROW(SaveTableToCsvFile(TableOf({{"a"}}), "/nonexistent-dir/x.csv", ';'),
               std::runtime_error);
}

}  // namespace
}  // namespace acctsort
