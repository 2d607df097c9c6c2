// The formula engine on its own: a small workbook built in memory, one formula at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "formula/book.h"

namespace acctsort::workbook::formula {
namespace {

// For type 'b' the value is "1" or "0". Any letter other than n, b and e is stored as text.
struct CellSpec {
  const char* ref;  // "B3"
  const char* value;
  char type;  // 'n' number, 's' text, 'b' boolean, 'e' error
};

// Splits the reference by hand: the letters form a base-26 column in which A is 1, and the rest is
// a row counted from 1. Both are stored counted from 0, so "B3" becomes column 1, row 2. Only
// capitals work, since the loop computes each letter's value from 'A'.
void Put(SheetCells& sheet, const CellSpec& c) {
  InputCell cell;
  const std::string ref = c.ref;
  size_t i = 0;
  while (i < ref.size() && ref[i] >= 'A') cell.column = cell.column * 26 + (ref[i++] - 'A' + 1);
  --cell.column;
  cell.row = static_cast<uint32_t>(std::stoul(ref.substr(i)) - 1);
  switch (c.type) {
    case 'n':
      cell.kind = Value::Kind::kNumber;
      cell.number = std::stod(c.value);
      break;
    case 'b':
      cell.kind = Value::Kind::kBool;
      cell.number = std::string_view(c.value) == "1";
      break;
    default:
      cell.kind = c.type == 'e' ? Value::Kind::kError : Value::Kind::kText;
      // The length is in bytes, not characters: "Käse" in UTF-8 counts 5.
      cell.length = static_cast<uint32_t>(std::string_view(c.value).size());
      cell.text = sheet.Store(c.value);
  }
  sheet.cells.push_back(cell);
}

// Row and column count from 0 here, unlike the references in CellSpec.
void AddFormula(SheetCells& sheet, uint32_t row, uint32_t column, std::string_view text,
                DateKind date = DateKind::kNone) {
  InputFormula f;
  f.row = row;
  f.column = column;
  f.date = date;
  f.length = static_cast<uint32_t>(text.size());
  f.text = sheet.Store(text);
  sheet.formulas.push_back(f);
}

// The gaps matter as much as the entries: A4 and B5 are left out, so ranges over them meet empty
// cells. D1 is the text "5" beside the number in D2, which separates functions that convert text
// from those that skip it.
const CellSpec kData[] = {
    {"A1", "10", 'n'},
    {"A2", "20", 'n'},
    {"A3", "30", 'n'},
    {"A5", "-5", 'n'},
    {"B1", "apple", 's'},
    {"B2", "Banana", 's'},
    {"B3", "cherry", 's'},
    {"B4", "apple", 's'},
    {"C1", "1", 'b'},
    {"C2", "0", 'b'},
    {"D1", "5", 's'},
    {"D2", "2.5", 'n'},
    {"D3", "x", 's'},
    {"E1", "#N/A", 'e'},
    {"F1", "45292", 'n'},
    {"F2", "45351.75", 'n'},
    {"G1", " Hello  World ", 's'},
    {"H1", "1", 'n'},
    {"H2", "2", 'n'},
    {"H3", "3", 'n'},
    {"I1", "1", 'n'},
    {"I2", "3", 'n'},
    {"I3", "5", 'n'},
    {"J1", "", 's'},
};

const CellSpec kOther[] = {
    {"A1", "1", 'n'}, {"B1", "one", 's'},   {"A2", "2", 'n'},    {"B2", "two", 's'},
    {"A3", "3", 'n'}, {"B3", "three", 's'}, {"A4", "Käse", 's'}, {"B4", "cheese", 's'},
};

// The text the reader gives a cell holding `formula` at Z100 of the sheet above.
std::string Calc(std::string_view formula, DateKind date = DateKind::kNone, bool date1904 = false) {
  SheetCells first;
  for (const CellSpec& c : kData) Put(first, c);
  // Row 99 and column 25, counted from 0, are Z100; the ROW() and COLUMN() cases expect 100 and
  // 26. The cell lies outside the data, so no range in the cases below includes its own formula.
  AddFormula(first, 99, 25, formula, date);
  BookSettings settings;
  settings.date1904 = date1904;
  // A fixed clock, noon of day 46000, keeps TODAY() and NOW() the same on every run.
  settings.now = 46000.5;
  // Supplies a sheet that was not added up front. Returning false means that there is no such
  // sheet, which is how Missing!A1 comes to #REF!.
  Book book(settings, [](std::string_view name, SheetCells& cells, const std::vector<CellRow>*&) {
    // The comparison is exact, so just these two spellings are served.
    if (name != "Other sheet" && name != "OTHER SHEET") return false;
    for (const CellSpec& c : kOther) Put(cells, c);
    return true;
  });
  book.AddSheet("Data", std::move(first));
  // Names have to be in the book before Calculate. Rate is a constant, while Items points into the
  // sheet that the callback supplies.
  book.AddName("Rate", "0.25", "");
  book.AddName("Items", "'Other sheet'!$A$1:$B$4", "");
  book.Calculate();
  // Checked before the results, so that a formula the engine leaves alone shows up as a marker
  // text that cases can expect.
  if (book.NotCalculated(0) > 0) return "<not calculated>";
  const auto results = book.Results(0);
  // One formula went in, so one result must come out. Any other count is returned as text and
  // fails the comparison with the count visible.
  if (results.size() != 1) return "<" + std::to_string(results.size()) + " results>";
  return results[0].text;
}

struct Case {
  const char* formula;
  const char* expected;
};

// Each case builds a fresh book through Calc, so no case can affect the next, and a failure does
// not stop the rest.
void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Calc(c.formula), c.expected) << "=" << c.formula;
}

// The cases of cases.txt that LibreOffice and Gnumeric calculate alike (see
// make_fixtures.sh), on the same table.
TEST(FormulaEngines, WhatBothEnginesGive) {
  std::ifstream in(std::string(ACCTSORT_TEST_DATA) + "/workbook/formula/cases_expected.tsv");
  ASSERT_TRUE(in);
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    // Must stop here when there is no tab: npos + 1 wraps to 0, and the whole line would pass as
    // the expected text.
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(Calc(line.substr(0, tab)), line.substr(tab + 1)) << "=" << line.substr(0, tab);
    ++cases;
  }
  // Guards against a cut or nearly empty file, which would otherwise pass with few comparisons.
  EXPECT_GT(cases, 150);
}

// Where the two engines differ from each other, or cannot be asked: the application's rules.
TEST(FormulaApplicationRules, OperatorsAndCoercion) {
  // From left to right 2^3^2 is 8^2 = 64; the other way it would be 512. The SUM is 10+2+3+1 = 16.
  // COUNT over A1:E5 finds A1, A2, A3, A5 and D2, and passes over the text "5" in D1 and the
  // booleans in column C.
  Check({{"2^3^2", "64"},  // ^ from left to right
         {"0^0", "#NUM!"},
         {"1e308*10", "#NUM!"},
         {"\"a\"&1&TRUE", "a1TRUE"},  // a boolean joins as TRUE
         {"\"z\"<TRUE", "TRUE"},      // booleans after text
         {"#REF!+1", "#REF!"},
         {"Nope+1", "#NAME?"},
         {"Missing!A1", "#REF!"},
         {"SUM(A1,2,\"3\",TRUE)", "16"},  // text and booleans given directly count
         {"SUM(\"x\")", "#VALUE!"},
         {"COUNT(A1:E5)", "5"},  // but not from a range
         {"COUNT(1,\"2\",\"x\",TRUE)", "3"},
         {"N(\"7\")", "0"},
         {"IF(\"x\",1,2)", "#VALUE!"},
         {"IFS(FALSE,1)", "#N/A"}});
}

TEST(FormulaApplicationRules, ErrorsOfFunctions) {
  // The lookup table is two columns wide: column 3 lies outside it and gives #REF!, while column 0
  // is no valid argument and gives #VALUE!. DATEDIF fails because its start is later than its end.
  Check({{"SQRT(-1)", "#NUM!"},
         {"CHOOSE(4,\"a\",\"b\",\"c\")", "#VALUE!"},
         {"VLOOKUP(1,'Other sheet'!A1:B3,3,FALSE)", "#REF!"},
         {"VLOOKUP(1,'Other sheet'!A1:B3,0,FALSE)", "#VALUE!"},
         {"INDEX(A1:B3,4,1)", "#REF!"},
         {"MID(B2,0,3)", "#VALUE!"},
         {"VALUE(\"abc\")", "#VALUE!"},
         {"DATEDIF(DATE(2024,2,15),DATE(2020,2,14),\"d\")", "#NUM!"}});
}

TEST(FormulaApplicationRules, References) {
  // Row 0 in INDEX means the whole column, hence 10+20+30 = 60. INDEX also yields a reference, not
  // just a value, so it can end a range: A1:INDEX(A1:A5,3) is A1:A3.
  Check({{"INDEX(H1:I1,2)", "1"},  // one index into a row is a column
         {"SUM(INDEX(A1:B3,0,1))", "60"},
         {"SUM(A1:INDEX(A1:A5,3))", "60"},
         {"ROW()", "100"},
         {"COLUMN()", "26"}});
}

TEST(FormulaApplicationRules, XLookup) {
  // For 2.5, mode -1 falls back to the 2 in H2 and returns 3, and mode 1 goes up to the 3 in H3
  // and returns 5. Mode 2 takes wildcards, and "b*" finds "Banana" whatever the case.
  Check({{"XLOOKUP(3,'Other sheet'!A1:A3,'Other sheet'!B1:B3)", "three"},
         {"XLOOKUP(7,H1:H3,I1:I3,\"none\")", "none"},
         {"XLOOKUP(7,H1:H3,I1:I3)", "#N/A"},
         {"XLOOKUP(2.5,H1:H3,I1:I3,,-1)", "3"},
         {"XLOOKUP(2.5,H1:H3,I1:I3,,1)", "5"},
         {"XLOOKUP(\"b*\",B1:B5,A1:A5,,2)", "20"},
         {"XLOOKUP(\"apple\",B1:B5,A1:A5,,0,-1)", "0"}});  // the last: B4, A4 empty
}

TEST(FormulaApplicationRules, TextInWindowsCodePage) {
  Check({{"UPPER(\"straße käse\")", "STRAßE KÄSE"},
         {"CONCATENATE(\"a\",1,TRUE)", "a1TRUE"},
         {"CHAR(128)", "€"},
         {"CODE(\"ä\")", "228"},
         {"TEXT(1,\"0.0E+00\")", "<not calculated>"}});
}

TEST(FormulaApplicationRules, Dates) {
  Check({{"DATE(1900,1,1)", "1"},
         {"DAY(60)", "29"},  // the 29 February 1900 of the 1900 system
         {"TODAY()", "46000"},
         {"NOW()", "46000.5"}});
  // The result's text follows the cell's number format.
  EXPECT_EQ(Calc("F1+30", DateKind::kDate), "2024-01-31");
  // The fraction .75 of a day is 18:00.
  EXPECT_EQ(Calc("F2", DateKind::kDateTime), "2024-02-29 18:00:00");
  // The 1904 system counts from 1904-01-01.
  EXPECT_EQ(Calc("DATE(1904,1,2)", DateKind::kNone, true), "1");
  // The same day has a serial 1,462 lower in the 1904 system, so writing it must use the system
  // that DATE used.
  EXPECT_EQ(Calc("DATE(2024,1,1)", DateKind::kDate, true), "2024-01-01");
  EXPECT_EQ(Calc("TEXT(DATE(2024,1,1),\"yyyy-mm-dd\")", DateKind::kNone, true), "2024-01-01");
}

TEST(FormulaUnknown, LeftAsTheyAre) {
  // Unsupported or malformed formulas yield no value at all, unlike an unknown name, which
  // calculates to #NAME?.
  Check({{"INDIRECT(\"A1\")", "<not calculated>"},
         {"Table1[Amount]", "<not calculated>"},
         {"[1]Sheet1!A1", "<not calculated>"},
         {"SUM(Sheet1:Sheet3!A1)", "<not calculated>"},
         {"1+", "<not calculated>"},
         {"SUM(1,", "<not calculated>"},
         {"ROUND(1)", "<not calculated>"}});
}

}  // namespace
}  // namespace acctsort::workbook::formula
