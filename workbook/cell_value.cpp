/*
 * Turns cell values into text and decides which number formats show dates. A reader asks
 * NumberFormats for the kind of a format id and stores it in the CellValue; AppendCellText then
 * uses that kind to write the number as a date or as a plain number.
 */
#include "cell_value.h"

namespace acctsort::workbook {

// The views point at string literals, so an error CellValue made from a code needs no owner for
// its text.
std::string_view ErrorCodeText(uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return "#N/A";
  }
}

CellValue CellValue::ErrorCode(uint8_t code) {
  return Error(ErrorCodeText(code));
}

void AppendCellText(const CellValue& value, std::string& out) {
  switch (value.type) {
    case CellValue::Type::kEmpty:
      break;
    case CellValue::Type::kText:
    case CellValue::Type::kError:
      out.append(value.text);
      break;
    case CellValue::Type::kNumber:
      if (value.date == DateKind::kNone)
        AppendNumber(value.number, out);
      else
        AppendDate(value.number, value.date1904, value.date, out);
      break;
    case CellValue::Type::kBoolean:
      out.append(value.boolean ? "TRUE" : "FALSE");
      break;
  }
}

DateKind NumberFormats::KindOf(uint32_t id) const {
  const DateKind builtin = DateKindOfBuiltin(id);
  if (builtin != DateKind::kNone) return builtin;
  // Uses find rather than [], which would insert an entry for an unknown id.
  const auto it = custom_.find(id);
  return it == custom_.end() ? DateKind::kNone : it->second;
}

}  // namespace acctsort::workbook
