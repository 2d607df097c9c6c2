// Formula text (as stored in <f>, without the leading '=') into a tree of nodes. References
// are kept relative to the cell the formula is parsed for, so that a formula copied down a
// column (or shared by a range) is one tree for every cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace acctsort::workbook::formula {

// One end of a reference: absolute index from 0, or an offset from the formula's cell.
struct Coord {
  int32_t value = 0;
  bool absolute = false;
  int32_t At(int32_t origin) const { return absolute ? value : origin + value; }
};

struct Node {
  enum class Kind : uint8_t {
    kNumber,
    kText,
    kBool,
    kError,
    kMissing,  // literals; kMissing: an empty argument
    kCell,
    kArea,  // references
    kName,  // a defined name
    kNeg,
    kPercent,
    kBinary,  // operators
    kCall,    // a function
    kArray,   // {1,2;3,4}
  };
  enum class Op : uint8_t {
    kAdd,
    kSub,
    kMul,
    kDiv,
    kPow,
    kConcat,
    kEq,
    kNe,
    kLt,
    kLe,
    kGt,
    kGe,
    kRange
  };
  Kind kind = Kind::kNumber;
  Op op = Op::kAdd;
  bool whole_columns = false, whole_rows = false;  // kArea: A:C, 2:5
  Error error = Error::kNA;
  int32_t function = -1;  // kCall: index into the function table
  int32_t sheet = -1;     // references: index into Formula::sheets, -1 = the formula's own
  uint32_t rows = 0;      // kArray: rows; the columns are kids.size() / rows
  double number = 0;
  std::string text;  // kText; kName: the name
  Coord row1, col1, row2, col2;
  std::vector<uint32_t> kids;  // operands and arguments
};

struct Formula {
  std::vector<Node> nodes;
  uint32_t root = 0;
  std::vector<std::string> sheets;  // names of other sheets referred to
  // Why it cannot be calculated here (an unknown function, a table or external reference);
  // empty when it can.
  std::string unsupported;
  bool syntax_error = false;
  // Where the text has row numbers of relative references ([begin, end) of their digits):
  // the same text with those numbers moved is the same tree at another row.
  std::vector<std::pair<uint32_t, uint32_t>> relative_rows;
  // A canonical form: equal for formulas that are the same tree.
  std::string Key() const;
};

inline constexpr int32_t kSheetRows = 1048576, kSheetColumns = 16384;

// Case-insensitive (ASCII) equality of sheet and defined names.
bool SameName(std::string_view a, std::string_view b);

// Parses `text` as the formula of the cell at (row, column), both from 0. Never throws; a
// formula that does not parse gets syntax_error.
Formula Parse(std::string_view text, int32_t row, int32_t column);

}  // namespace acctsort::workbook::formula
