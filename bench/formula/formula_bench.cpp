// Formula benchmark: a sheet of 200,000 rows with two formulas per row (=B2*C2 and a VLOOKUP
// into a 1,000-row table on a second sheet), read once with the values stored and no
// calculation asked for, and once as XlsxWriter writes it (a 0 stored, calculation on
// opening asked for), which the reader must calculate.
//
//   formula_bench gen DIR               DIR/cached.xlsx and DIR/calculate.xlsx
//   formula_bench read [--runs N] FILE  median time to read FILE's first sheet
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cell_table.h"
#include "workbook.h"

namespace {

constexpr int kRows = 200000, kTable = 1000;

// The umlauts and the sharp s take two bytes each in UTF-8, so the texts are not plain ASCII.
std::string Name(int id) {
  return "Artikel Größe " + std::to_string(id) + " ä";
}

// Both variants get the same cells and formulas; they differ in the stored results and in the
// request to calculate on opening. Returns false when the file cannot be created, written or
// reopened.
bool Write(const std::string& path, bool cached) {
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) return false;
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Konten");
  lxw_worksheet* table = workbook_add_worksheet(wb, "Tabelle");
  // Key i stands in column A of row i with its name in column B, the range the VLOOKUP formulas
  // search.
  for (int i = 1; i <= kTable; ++i) {
    worksheet_write_number(table, static_cast<lxw_row_t>(i - 1), 0, i, nullptr);
    worksheet_write_string(table, static_cast<lxw_row_t>(i - 1), 1, Name(i).c_str(), nullptr);
  }
  const char* heads[] = {"Kunde", "Menge", "Preis", "Betrag", "Artikel", "Bezeichnung"};
  for (int c = 0; c < 6; ++c)
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), heads[c], nullptr);
  uint64_t seed = 12345;
  // A linear congruential generator with a fixed seed, so both files hold the same data. The upper
  // 31 bits are used because the low bits of such a generator repeat after short periods.
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(seed >> 33);
  };
  // r is the row number as formulas write it, while the library counts from 0: r = 2 is row 1 and
  // gets =B2*C2. Row 1 of the sheet holds the headings.
  for (int r = 2; r <= kRows + 1; ++r) {
    const auto row = static_cast<lxw_row_t>(r - 1);
    const std::string customer = "Kunde Müller & Söhne " + std::to_string(next() % 1000000);
    const double qty = 1 + next() % 50;
    const double price = static_cast<double>(next() % 100000) / 100.0;
    // Lies between 1 and kTable, so each exact lookup finds its key and none ends in #N/A.
    const int id = 1 + static_cast<int>(next() % kTable);
    worksheet_write_string(ws, row, 0, customer.c_str(), nullptr);
    worksheet_write_number(ws, row, 1, qty, nullptr);
    worksheet_write_number(ws, row, 2, price, nullptr);
    const std::string amount = "=B" + std::to_string(r) + "*C" + std::to_string(r);
    const std::string lookup = "=VLOOKUP(E" + std::to_string(r) + ",Tabelle!$A$1:$B$" +
                               std::to_string(kTable) + ",2,FALSE)";
    worksheet_write_number(ws, row, 4, id, nullptr);
    if (cached) {
      // Stores the result beside the formula, taken from the same numbers, so a reader can use it
      // without calculating.
      worksheet_write_formula_num(ws, row, 3, amount.c_str(), nullptr, qty * price);
      worksheet_write_formula_str(ws, row, 5, lookup.c_str(), nullptr, Name(id).c_str());
    } else {
      worksheet_write_formula(ws, row, 3, amount.c_str(), nullptr);
      worksheet_write_formula(ws, row, 5, lookup.c_str(), nullptr);
    }
  }
  // Closing writes the file and frees wb, even on an error, so nothing may use wb after this.
  if (workbook_close(wb) != LXW_NO_ERROR) return false;
  if (!cached) return true;
  // The writer always asks for calculation on opening; a file that carries its values
  // does not.
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), 0, &error);
  if (!zip) return false;
  zip_file_t* f = zip_fopen(zip, "xl/workbook.xml", 0);
  std::string xml;
  char buf[4096];
  for (zip_int64_t n; f && (n = zip_fread(f, buf, sizeof buf)) > 0;)
    xml.append(buf, static_cast<size_t>(n));
  if (f) zip_fclose(f);
  const std::string ask = " fullCalcOnLoad=\"1\"";
  if (const size_t at = xml.find(ask); at != std::string::npos) xml.erase(at, ask.size());
  // Allocated with malloc because the last argument of zip_source_buffer hands the buffer to
  // libzip, which releases it with free. It has to live until zip_close, where the data is read.
  char* copy = static_cast<char*>(std::malloc(xml.size()));
  std::memcpy(copy, xml.data(), xml.size());
  zip_source_t* src = zip_source_buffer(zip, copy, xml.size(), 1);
  // The overwrite flag is needed because the package already has an entry of this name.
  zip_file_add(zip, "xl/workbook.xml", src, ZIP_FL_OVERWRITE);
  // The changed package is written only here, so a failure to write shows in this result.
  return zip_close(zip) == 0;
}

// The time covers opening, any calculation, copying each row into a CellTable and closing. The
// check text is built after the clock has been read.
double ReadOnce(const std::string& path, std::string& check) {
  const auto start = std::chrono::steady_clock::now();
  auto app = acctsort::workbook::CreateApplication();
  app->Open(path);
  auto& sheet = app->Worksheets(1);
  const int32_t rows = sheet.UsedRangeRows(), cols = sheet.UsedRangeColumns();
  acctsort::CellTable table;
  // One column more than the sheet has, as the cells start at table column 1. Sheet column D is
  // therefore table column 4 and F is column 6, the two formula results put into check.
  table.SetColCount(cols + 1);
  table.SetRowCount(rows);
  for (int32_t r = 1; r <= rows; ++r) table.SetRow(r - 1, sheet.TakeRow(r, cols, 1));
  app->Close();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  check = std::string(table.Cell(4, rows - 1)) + " | " + std::string(table.Cell(6, rows - 1));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "gen") {
    const std::string dir = argv[2];
    return Write(dir + "/cached.xlsx", true) && Write(dir + "/calculate.xlsx", false) ? 0 : 1;
  }
  if (argc >= 3 && std::string(argv[1]) == "read") {
    int runs = 5, first = 2;
    // Without --runs, each file is read five times and the file names start at argument 2; with it
    // they start at argument 4.
    if (argc >= 5 && std::string(argv[2]) == "--runs") runs = std::atoi(argv[3]), first = 4;
    for (int i = first; i < argc; ++i) {
      std::vector<double> times;
      std::string check;
      for (int k = 0; k < runs; ++k) times.push_back(ReadOnce(argv[i], check));
      // Sorted for the median: of 5 runs index 2 is the middle one, and of 4 runs it is the upper
      // of the middle two. The printed last row lets the results of the two variants be compared.
      std::sort(times.begin(), times.end());
      std::printf("%s: median %.3f s of %d runs (last row: %s)\n", argv[i], times[times.size() / 2],
                  runs, check.c_str());
    }
    return 0;
  }
  std::fprintf(stderr, "usage: formula_bench gen DIR | read [--runs N] FILE...\n");
  return 2;
}
