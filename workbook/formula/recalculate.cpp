/*
 * Runs the formula engine over the first worksheet and writes the resulting texts back into its
 * SheetData. Two small checks tell a caller whether a sheet has formulas and whether they need
 * calculating. CalculateFormulas then gives the engine the settings, the defined names and the
 * sheet, with a callback that reads other sheets by name. Results are copied only after the
 * calculation, and what stayed open becomes a note.
 */
#include "formula/recalculate.h"

#include <ctime>
#include <memory>

#include "formula/book.h"
#include "formula/parser.h"
#include "platform.h"
#include "xlsx_sheet.h"

namespace acctsort::workbook {
namespace {

// The time of reading as a serial of the workbook's date system, in local time.
double NowSerial(bool date1904) {
  // 25569 is the serial of 1 January 1970, and the 1904 system counts from 1462 days later. A
  // local time of 129600 seconds gives 1.5 + 25569 = 25570.5, noon on 2 January.
  const int64_t t = static_cast<int64_t>(std::time(nullptr));
  const double seconds = static_cast<double>(t + platform::LocalTimeOffset(t));
  return seconds / 86400.0 + 25569.0 - (date1904 ? 1462.0 : 0.0);
}

std::string WithSeparators(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 12345 gets it at i = 2.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

bool FormulasEarly(const ZipArchive& zip, const std::string& part) {
  // The '>' or blank after "<f" keeps longer element names from matching.
  const std::string start = zip.ReadStart(part, 256u << 10);
  return start.find("<f>") != std::string::npos || start.find("<f ") != std::string::npos;
}

bool NeedsCalculation(const WorkbookParts& parts, const formula::SheetCells& formulas) {
  return formulas.formulas_without_values || (parts.full_calc_on_load && formulas.has_formulas);
}

void CalculateFormulas(const ZipArchive& zip, const std::string& file, const WorkbookParts& parts,
                       SharedStrings& strings, const std::vector<DateKind>& formats,
                       formula::SheetCells cells, bool typed, SheetData& sheet) {
  // Sheets read for their cells only; they stay until the engine is done.
  std::vector<std::unique_ptr<SheetData>> others;
  auto read = [&](const std::string& part,
                  formula::SheetCells& out) -> const std::vector<CellRow>* {
    // Held by pointer, so the rows handed out stay put while the vector grows.
    others.push_back(std::make_unique<SheetData>(file, kMaxSheetRows));
    ReadWorksheet(zip, file, part, strings, formats, parts.date1904, *others.back(), {}, &out,
                  true);
    return &others.back()->StoredRows();
  };
  const std::vector<CellRow>* rows = &sheet.StoredRows();
  uint32_t text_columns = sheet.ColumnCap();
  if (!typed) {
    // Cleared first, so nothing of the earlier read mixes with the new one.
    cells = {};
    rows = read(parts.worksheet, cells);
    text_columns = 0;
  }
  formula::BookSettings settings;
  settings.date1904 = parts.date1904;
  settings.full_calc = parts.full_calc_on_load;
  settings.now = NowSerial(parts.date1904);
  formula::Book book(settings, [&](std::string_view name, formula::SheetCells& out,
                                   const std::vector<CellRow>*& texts) {
    for (const WorkbookParts::Sheet& s : parts.sheets)
      if (formula::SameName(s.name, name) && zip.Has(s.part)) {
        texts = read(s.part, out);
        return true;
      }
    return false;
  });
  for (const WorkbookParts::Name& n : parts.names) book.AddName(n.name, n.formula, n.sheet);
  book.AddSheet(parts.first_sheet_name, std::move(cells), rows, text_columns);
  book.Calculate();

  const std::vector<formula::Book::Result> results = book.Results(0);
  std::vector<std::pair<uint32_t, std::string_view>> row;
  // One SetCells call for each run of equal rows: rows 4, 4, 7 give two calls. The views in `row`
  // point into `results`, which must stay alive.
  for (size_t i = 0; i < results.size();) {
    row.clear();
    const uint32_t r = results[i].row;
    for (; i < results.size() && results[i].row == r; ++i)
      row.emplace_back(results[i].column + 1, results[i].text);
    sheet.SetCells(r, row);
  }
  if (book.Circular()) sheet.AddNote("circular reference in formulas");
  if (const size_t n = book.NotCalculated(0)) {
    std::string names;
    for (const std::string& name : book.UnknownNames()) names += (names.empty() ? "" : ", ") + name;
    sheet.AddNote(WithSeparators(n) + " formula cells not calculated" +
                  (names.empty() ? "" : " (" + names + ")"));
  }
}

}  // namespace acctsort::workbook
