#include "csv_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace acctsort {
namespace {

CellTable MakeTable(const std::vector<std::vector<std::string>>& rows) {
  CellTable t;
  t.SetColCount(rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()));
  t.SetRowCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      t.SetCell(static_cast<int32_t>(c), static_cast<int32_t>(r), rows[r][c]);
  return t;
}

std::string Export(const CellTable& t) {
  // ctest runs the tests of this file as parallel processes: one file per test.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto path = std::filesystem::temp_directory_path() /
                    (std::string("acctsort_csv_export_") + test->name() + ".csv");
  SaveTableToCsvFile(t, path.string(), ';');
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::filesystem::remove(path);
  return s.str();
}

TEST(CsvExport, WritesEveryRowAndColumnWithCrLf) {
  EXPECT_EQ(Export(MakeTable({{"", "", ""}, {"", "1", "2"}, {"", "Konto", "Name"}})),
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
    EXPECT_EQ(Export(MakeTable({{c.cell, "z"}})), c.written + ";z\r\n") << c.cell;
}

TEST(CsvExport, SingleColumnWritesEmptyCellsAsTwoQuotes) {
  EXPECT_EQ(Export(MakeTable({{"a"}, {""}, {"b c"}})), "a\r\n\"\"\r\n\"b c\"\r\n");
}

TEST(CsvExport, EmptyTableGivesEmptyFile) {
  EXPECT_EQ(Export(CellTable{}), "");
  CellTable rowsOnly;
  rowsOnly.SetRowCount(3);
  EXPECT_EQ(Export(rowsOnly), "");
}

TEST(CsvExport, UncreatableFileThrows) {
  EXPECT_THROW(SaveTableToCsvFile(MakeTable({{"a"}}), "/nonexistent-dir/x.csv", ';'),
               std::runtime_error);
}

}  // namespace
}  // namespace acctsort
