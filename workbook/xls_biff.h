// What the BIFF library leaves out of an .xls worksheet: the cached results of formula cells,
// booleans and error values (it reports booleans as numbers), and rich-text label records. A
// small reader of our own walks the compound file and the BIFF8 records for just these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::workbook {

struct BiffCell {
  uint32_t row;     // from 0
  uint32_t column;  // from 0
  std::string text;
};

struct BiffExtras {
  std::string sheet_name;  // UTF-8 name of the first worksheet in workbook order
  std::vector<BiffCell> cells;
};

// Returns false (and leaves `out` empty) for anything this reader does not understand: files
// before BIFF8, encrypted files, damaged compound files.
bool ReadBiffExtras(std::string_view file, BiffExtras& out);

}  // namespace acctsort::workbook
