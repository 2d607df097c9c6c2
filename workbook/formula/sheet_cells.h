// What a worksheet reader hands the formula engine: every cell with its type, and the
// formulas as written. Texts live in one buffer, so a cell costs no allocation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"
#include "value_text.h"

namespace acctsort::workbook::formula {

// What a cell's text stands for when nothing else is known of it: empty, a number as the
// reader writes numbers (no leading zeros, 15 digits at most), a date or time as it writes
// them (ISO, to the second), TRUE/FALSE, an error value, or text. A reader gives an
// InputCell for each cell whose text would be taken for something else.
Value::Kind KindOfText(std::string_view text, bool date1904, double& number, Error& error);

struct InputCell {
  uint32_t row = 0, column = 0;            // from 0
  Value::Kind kind = Value::Kind::kEmpty;  // kNumber, kText, kBool (number 0/1), kError
  double number = 0;
  uint32_t text = 0, length = 0;  // kText, kError: in SheetCells::texts
};

struct InputFormula {
  enum class Type : uint8_t { kNormal, kShared, kArray };
  uint32_t row = 0, column = 0;
  Type type = Type::kNormal;
  bool cached = false;  // the file holds its value
  DateKind date = DateKind::kNone;
  uint32_t shared_index = 0;
  uint32_t text = 0, length = 0;     // the formula, without '='
  uint32_t ref = 0, ref_length = 0;  // t="array"/"shared": the range it covers
};

struct SheetCells {
  std::vector<InputCell> cells;
  std::vector<InputFormula> formulas;
  std::string texts;
  // Some formula has no stored value (known even when cells were not collected).
  bool formulas_without_values = false;
  bool has_formulas = false;

  uint32_t Store(std::string_view s) {
    const auto at = static_cast<uint32_t>(texts.size());
    texts.append(s);
    return at;
  }
  std::string_view TextOf(uint32_t at, uint32_t length) const {
    return std::string_view(texts).substr(at, length);
  }
  // Appends the cells of `other` (a later part of the same sheet).
  void Append(SheetCells&& other) {
    const auto base = static_cast<uint32_t>(texts.size());
    texts.append(other.texts);
    for (InputCell c : other.cells) {
      c.text += base;
      cells.push_back(c);
    }
    for (InputFormula f : other.formulas) {
      f.text += base;
      f.ref += base;
      formulas.push_back(f);
    }
    formulas_without_values |= other.formulas_without_values;
    has_formulas |= other.has_formulas;
  }
};

}  // namespace acctsort::workbook::formula
