// The one value type every reader yields for a cell, and the one place that turns it into the
// cell's text. Readers parse into a CellValue on the stack and call AppendCellText; nothing is
// allocated per cell.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "value_text.h"

namespace acctsort::workbook {

struct CellValue {
  enum class Type : uint8_t { kEmpty, kText, kNumber, kBoolean, kError };

  Type type = Type::kEmpty;
  DateKind date = DateKind::kNone;  // numbers: what their number format shows of a serial
  bool date1904 = false;            // numbers: the workbook's date system
  bool boolean = false;
  double number = 0;
  std::string_view text;  // text, or the error's text ("#N/A"); not owned

  static CellValue Text(std::string_view text) { return {Type::kText, {}, false, false, 0, text}; }
  static CellValue Number(double number, DateKind date = DateKind::kNone, bool date1904 = false) {
    return {Type::kNumber, date, date1904, false, number, {}};
  }
  static CellValue Boolean(bool value) { return {Type::kBoolean, {}, false, value, 0, {}}; }
  static CellValue Error(std::string_view text) {
    return {Type::kError, {}, false, false, 0, text};
  }
  // A binary error code (0x07 = #DIV/0! ...).
  static CellValue ErrorCode(uint8_t code);
};

// The text of an error code of the binary formats; unknown codes read as "#N/A".
std::string_view ErrorCodeText(uint8_t code);

// Appends the cell's text: text as it is, numbers as %.15g or as ISO date/time when their
// format is a date format, TRUE/FALSE, the error's text; nothing for an empty cell.
void AppendCellText(const CellValue& value, std::string& out);

// The number formats of one workbook: a built-in date id (14-22, 45-47) is a date whatever the
// workbook says; other ids take the kind of the workbook's own code.
class NumberFormats {
 public:
  void Add(uint32_t id, std::string_view code) { custom_[id] = DateKindOfCode(code); }
  DateKind KindOf(uint32_t id) const;

 private:
  std::map<uint32_t, DateKind> custom_;
};

}  // namespace acctsort::workbook
