// Temporary files and a read of a whole first worksheet through the public interface.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tables.h"
#include "temp_dir.h"
#include "workbook.h"

namespace acctsort::workbook::testing {

using acctsort::testing::Grid;
using acctsort::testing::TablesEqual;
using acctsort::testing::TempDir;

// Rows 1..U, columns 1..V of worksheet 1.
inline Grid ReadGrid(const std::string& path) {
  auto app = CreateApplication();
  app->Open(path);
  Worksheet& sheet = app->Worksheets(1);
  Grid grid(static_cast<size_t>(sheet.UsedRangeRows()));
  for (int32_t r = 1; r <= sheet.UsedRangeRows(); ++r)
    for (int32_t c = 1; c <= sheet.UsedRangeColumns(); ++c)
      grid[static_cast<size_t>(r - 1)].push_back(sheet.CellValue(r, c));
  app->Close();
  return grid;
}

inline std::string Fixture(const std::string& name) {
  return std::string(ACCTSORT_TEST_DATA) + "/workbook/" + name;
}

// What basic.xlsx and its copies by other writers (basic.xls, other_writer.xlsx) hold.
inline const Grid& BasicFixtureCells() {
  static const Grid cells = {
      {"Konto", "Name", "Betrag", "", "", "", ""},
      {"0012345", "M\xC3\xBCller & S\xC3\xB6hne", "1234.5", "", "", "", ""},
      {"3", "0.3", "1e+20", "0", "-12.25", "", ""},
      {"2024-01-15", "2024-01-15 18:00:00", "06:00:00", "2024-01-15", "2024-01-15 12:00:01", "",
       ""},
      {"TRUE", "FALSE", "3", "ab", "", "", ""},
      {"plain bold", "", "", "", "", "", ""},
      {"", "", "", "", "", "", ""},
      {"", "", "", "", "", "", "corner"},
  };
  return cells;
}

}  // namespace acctsort::workbook::testing
