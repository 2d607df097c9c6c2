// Writes benchmark inputs: workbooks with shared strings (as spreadsheet programs write them)
// and semicolon UTF-8 CSV files of the same account-like data.
//
//   acctsort_gen [--clerk] xlsx PREFIX COUNT ROWS COLS   PREFIX1.xlsx ... PREFIXCOUNT.xlsx
//                                                        and .csv (in parallel)
//   acctsort_gen [--clerk] csv FILE ROWS COLS            one CSV file
// --clerk writes text-heavy lists (clerk_data.h) in place of the numeric set (account_data.h).
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "account_data.h"
#include "clerk_data.h"
#include "parallel.h"

namespace acctsort::bench {
namespace {

// Writes generated tables as workbooks and CSV files. Both writers ask ValueAt for the same rows
// and columns, so the two files of a pair hold the same data. This flag chooses the data set; main
// sets it before the threads start and they just read it, so it needs no lock. The program returns
// 0 on success, 1 when a file failed and 2 for wrong arguments.
bool clerk_data = false;

Value ValueAt(uint64_t row, uint32_t column) {
  return clerk_data ? ClerkValueAt(row, column) : CellValueAt(row, column);
}

// RFC 4180 quoting where a text needs it.
void AppendCsvField(const std::string& text, std::string& line) {
  // The separator is the semicolon, so a comma needs no quotes.
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line.push_back('"');
  for (char c : text) {
    // A quote inside the field is doubled: a"b becomes "a""b".
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

// Counts days in eras of 400 years (146097 days) with years that begin in March, which puts the
// leap day at the end. Serial 40000 gives z 733899, era 5, day 3414 of the era, year 9 and day 127
// of that year, so 6 July 2009. A fraction of a day is cut off, and z must not be negative because
// the division rounds toward zero.
void CivilFromSerial(double serial, int& y, int& m, int& d) {
  int64_t z = static_cast<int64_t>(serial) - 25569 + 719468;  // 1899-12-30 based
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// rows includes the header, which leaves rows - 1 rows of data. seed shifts the row numbers passed
// to ValueAt.
bool WriteWorkbook(const std::string& path, uint64_t rows, uint32_t cols, uint64_t seed) {
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) return false;
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Konten");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  for (uint32_t c = 0; c < cols; ++c) {
    const std::string head = "Spalte " + std::to_string(c + 1);
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), head.c_str(), nullptr);
  }
  for (uint64_t r = 1; r < rows; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      const Value v = ValueAt(r + seed, c);
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      // An empty text leaves no cell at all in the sheet.
      if (v.kind == Kind::kText && v.text.empty()) continue;
      if (v.kind == Kind::kText)
        worksheet_write_string(ws, row, col, v.text.c_str(), nullptr);
      else
        worksheet_write_number(ws, row, col, v.number, v.kind == Kind::kDate ? date : nullptr);
    }
  }
  // libxlsxwriter puts the file together on closing, so errors in writing it show up here. The
  // call also frees the workbook with its sheet and format.
  return workbook_close(wb) == LXW_NO_ERROR;
}

bool WriteCsv(const std::string& path, uint64_t rows, uint32_t cols, uint64_t seed) {
  // Binary mode keeps the line ends as the CR LF written below on every platform.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::string line;
  for (uint64_t r = 0; r < rows; ++r) {
    line.clear();
    for (uint32_t c = 0; c < cols; ++c) {
      if (c) line.push_back(';');
      if (r == 0) {
        line += "Spalte " + std::to_string(c + 1);
        continue;
      }
      const Value v = ValueAt(r + seed, c);
      if (v.kind == Kind::kDate) {
        int y, m, d;
        // A date has no text of its own. Day, month and year come out as in the workbook's
        // dd.mm.yyyy format.
        CivilFromSerial(v.number, y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
        line += buf;
      } else {
        AppendCsvField(v.text, line);
      }
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::fclose(out) == 0;
}

}  // namespace
}  // namespace acctsort::bench

int main(int argc, char** argv) {
  using namespace acctsort::bench;
  if (argc > 1 && std::string(argv[1]) == "--clerk") {
    // Dropping the option from the arguments lets the code below use the same positions and counts
    // with and without it.
    clerk_data = true;
    --argc;
    ++argv;
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "xlsx" && argc == 6) {
    const int count = std::atoi(argv[3]);
    const uint64_t rows = std::strtoull(argv[4], nullptr, 10);
    const auto cols = static_cast<uint32_t>(std::atoi(argv[5]));
    // One int for each file, not vector<bool>, whose packed bits threads can't set side by side
    // without a race.
    std::vector<int> ok(static_cast<size_t>(count), 0);
    acctsort::threads::ParallelFor(
        ok.size(), static_cast<unsigned>(ok.size()), [&](size_t begin, size_t end) {
          for (size_t i = begin; i < end; ++i) {
            const std::string path = std::string(argv[2]) + std::to_string(i + 1) + ".xlsx";
            // Offsetting file i by i * rows gives the files separate row ranges. The CSV is
            // written only if its workbook succeeded.
            ok[i] = WriteWorkbook(path, rows, cols, i * rows) &&
                    WriteCsv(std::string(argv[2]) + std::to_string(i + 1) + ".csv", rows, cols,
                             i * rows);
          }
        });
    for (int v : ok)
      if (!v) return 1;
    return 0;
  }
  if (mode == "csv" && argc == 5) {
    return WriteCsv(argv[2], std::strtoull(argv[3], nullptr, 10),
                    static_cast<uint32_t>(std::atoi(argv[4])), 0)
               ? 0
               : 1;
  }
  std::fprintf(stderr,
               "usage: acctsort_gen [--clerk] xlsx PREFIX COUNT ROWS COLS\n"
               "       acctsort_gen [--clerk] csv FILE ROWS COLS\n");
  return 2;
}
