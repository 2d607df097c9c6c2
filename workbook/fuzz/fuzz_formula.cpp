// Lines of text as the formulas of A1, A2, ... of a small sheet, with a second sheet and two
// names to refer to: the parser and the evaluator on any input, cycles and chains included.
#include <string>
#include <string_view>

#include "formula/book.h"

namespace {

using namespace acctsort::workbook::formula;

void Put(SheetCells& sheet, uint32_t row, uint32_t column, Value::Kind kind, double number,
         std::string_view text = {}) {
  InputCell c;
  c.row = row;
  c.column = column;
  c.kind = kind;
  c.number = number;
  c.length = static_cast<uint32_t>(text.size());
  c.text = sheet.Store(text);
  sheet.cells.push_back(c);
}

void Data(SheetCells& sheet) {
  for (uint32_t r = 0; r < 6; ++r) {
    Put(sheet, r, 1, Value::Kind::kNumber, r * 1.5 - 2);
    Put(sheet, r, 2, Value::Kind::kText, 0, r % 2 ? "Käse" : "10");
  }
  Put(sheet, 0, 3, Value::Kind::kBool, 1);
  Put(sheet, 1, 3, Value::Kind::kError, 0, "#N/A");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  SheetCells first;
  Data(first);
  uint32_t row = 0;
  for (size_t at = 0; at <= input.size() && row < 64; ++row) {
    const size_t end = std::min(input.find('\n', at), input.size());
    InputFormula f;
    f.row = row;
    f.column = 0;
    f.date =
        row % 3 == 0 ? acctsort::workbook::DateKind::kDate : acctsort::workbook::DateKind::kNone;
    const std::string_view text = input.substr(at, end - at);
    f.length = static_cast<uint32_t>(text.size());
    f.text = first.Store(text);
    if (row % 5 == 4) {  // now and then an array formula over three rows
      f.type = InputFormula::Type::kArray;
      const std::string ref = "E" + std::to_string(row + 1) + ":E" + std::to_string(row + 3);
      f.ref_length = static_cast<uint32_t>(ref.size());
      f.ref = first.Store(ref);
    }
    first.formulas.push_back(f);
    at = end + 1;
  }
  BookSettings settings;
  settings.full_calc = true;
  settings.now = 45000.25;
  Book book(settings,
            [](std::string_view name, SheetCells& cells, const std::vector<acctsort::CellRow>*&) {
              if (!SameName(name, "Other")) return false;
              Data(cells);
              return true;
            });
  book.AddName("N", "Sheet1!$B$1:$B$6", "");
  book.AddName("Loop", "Loop+1", "");
  book.AddSheet("Sheet1", std::move(first));
  book.Calculate();
  (void)book.Results(0);
  (void)book.NotCalculated(0);
  return 0;
}
