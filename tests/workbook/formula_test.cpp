// The formula engine on its own: a small workbook built in memory, one formula at a time.
#include <gtest/gtest.h>

#include <cmath>

#include "formula/book.h"

namespace acctsort::workbook::formula {
namespace {

struct CellSpec {
  const char* ref;  // "B3"
  const char* value;
  char type;  // 'n' number, 's' text, 'b' boolean, 'e' error
};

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
      cell.length = static_cast<uint32_t>(std::string_view(c.value).size());
      cell.text = sheet.Store(c.value);
  }
  sheet.cells.push_back(cell);
}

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
  AddFormula(first, 99, 25, formula, date);
  BookSettings settings;
  settings.date1904 = date1904;
  settings.now = 46000.5;
  Book book(settings, [](std::string_view name, SheetCells& cells) {
    if (name != "Other sheet" && name != "OTHER SHEET") return false;
    for (const CellSpec& c : kOther) Put(cells, c);
    return true;
  });
  book.AddSheet("Data", std::move(first));
  book.AddName("Rate", "0.25", "");
  book.AddName("Items", "'Other sheet'!$A$1:$B$4", "");
  book.Calculate();
  if (book.NotCalculated(0) > 0) return "<not calculated>";
  const auto results = book.Results(0);
  if (results.size() != 1) return "<" + std::to_string(results.size()) + " results>";
  return results[0].text;
}

struct Case {
  const char* formula;
  const char* expected;
};

void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Calc(c.formula), c.expected) << "=" << c.formula;
}

TEST(FormulaOperators, PrecedenceAndArithmetic) {
  Check({{"1+2*3", "7"},
         {"(1+2)*3", "9"},
         {"-2^2", "4"},
         {"-(2^2)", "-4"},
         {"2^3^2", "64"},
         {"2^-1", "0.5"},
         {"50%", "0.5"},
         {"-50%*2", "-1"},
         {"10/4", "2.5"},
         {"1/3", "0.333333333333333"},
         {"0.1+0.2", "0.3"},
         {"0.1+0.2-0.3", "0"},
         {"1/0", "#DIV/0!"},
         {"0^0", "#NUM!"},
         {"1e308*10", "#NUM!"},
         {"\"a\"&1&TRUE", "a1TRUE"},
         {"1/3&\"\"", "0.333333333333333"},
         {"A1&B1", "10apple"},
         {"A4&\"|\"", "|"},
         {"1=1", "TRUE"},
         {"\"abc\"=\"ABC\"", "TRUE"},
         {"\"a\"<\"B\"", "TRUE"},
         {"1<\"0\"", "TRUE"},
         {"\"z\"<TRUE", "TRUE"},
         {"A4=0", "TRUE"},
         {"A4=\"\"", "TRUE"},
         {"1<>2", "TRUE"},
         {"3>=3", "TRUE"}});
}

TEST(FormulaOperators, CoercionAndErrors) {
  Check({{"D1*2", "10"},
         {"\"3\"+\"4\"", "7"},
         {"TRUE+1", "2"},
         {"A4+1", "1"},
         {"D3+1", "#VALUE!"},
         {"E1+1", "#N/A"},
         {"E1&\"x\"", "#N/A"},
         {"#REF!+1", "#REF!"},
         {"\"50%\"*2", "1"},
         {"A4", "0"},
         {"J1", ""},
         {"B1", "apple"},
         {"C1", "TRUE"},
         {"Nope+1", "#NAME?"},
         {"Rate*4", "1"},
         {"A1:A3", "#VALUE!"},
         {"'Other sheet'!B2", "two"},
         {"'Other sheet'!A1+'other sheet'!A3", "4"},
         {"Missing!A1", "#REF!"}});
}

TEST(FormulaFunctions, Aggregates) {
  Check({{"SUM(A1:A5)", "55"},
         {"SUM(A:A)", "55"},
         {"SUM(1:1)", "#N/A"},
         {"SUM(2:2)", "45379.25"},
         {"SUM(A1,2,\"3\",TRUE)", "16"},
         {"SUM(B1:B3)", "0"},
         {"SUM(A1:E1)", "#N/A"},
         {"SUM(\"x\")", "#VALUE!"},
         {"SUMIF(B1:B5,\"apple\",A1:A5)", "10"},
         {"SUMIF(A1:A5,\">15\")", "50"},
         {"SUMIF(B1:B5,\"<>apple\",A1:A5)", "45"},
         {"SUMIF(B1:B5,\"*an*\",A1:A5)", "20"},
         {"SUMIFS(A1:A5,B1:B5,\"apple\",A1:A5,\">5\")", "10"},
         {"SUMPRODUCT(H1:H3,I1:I3)", "22"},
         {"SUMPRODUCT((H1:H3>1)*I1:I3)", "8"},
         {"SUMPRODUCT(H1:H3,I1:I2)", "#VALUE!"},
         {"COUNT(A1:E5)", "5"},
         {"COUNT(1,\"2\",\"x\",TRUE)", "3"},
         {"COUNTA(A1:D5)", "13"},
         {"COUNTIF(B1:B5,\"APPLE\")", "2"},
         {"COUNTIF(A1:A5,\"\")", "1"},
         {"COUNTIF(A:A,\"\")", "1048572"},
         {"COUNTIF(A1:A5,\"<>\")", "4"},
         {"COUNTIF(H1:I3,3)", "2"},
         {"COUNTIFS(B1:B5,\"apple\",A1:A5,10)", "1"},
         {"COUNTBLANK(A1:A5)", "1"},
         {"COUNTBLANK(J1:J2)", "2"},
         {"AVERAGE(A1:A5)", "13.75"},
         {"AVERAGE(B1:B3)", "#DIV/0!"},
         {"AVERAGEIF(B1:B5,\"apple\",A1:A5)", "10"},
         {"MIN(A1:A5)", "-5"},
         {"MAX(A1:A5,100)", "100"},
         {"MAX(B1:B3)", "0"},
         {"PRODUCT(H1:I3)", "90"}});
}

TEST(FormulaFunctions, Rounding) {
  Check({{"ROUND(2.675,2)", "2.68"},
         {"ROUND(-2.5,0)", "-3"},
         {"ROUND(1234.5,-2)", "1200"},
         {"ROUNDUP(1.201,2)", "1.21"},
         {"ROUNDUP(-1.201,2)", "-1.21"},
         {"ROUNDDOWN(1.299,1)", "1.2"},
         {"INT(-1.5)", "-2"},
         {"INT(2.9)", "2"},
         {"TRUNC(-1.57,1)", "-1.5"},
         {"ABS(-3)", "3"},
         {"MOD(-7,3)", "2"},
         {"MOD(7,-3)", "-2"},
         {"MOD(5,0)", "#DIV/0!"},
         {"POWER(2,10)", "1024"},
         {"SQRT(16)", "4"},
         {"SQRT(-1)", "#NUM!"},
         {"SIGN(-0.1)", "-1"}});
}

TEST(FormulaFunctions, Logic) {
  Check({{"IF(A1>5,\"big\",\"small\")", "big"},
         {"IF(A4,1,2)", "2"},
         {"IF(FALSE,1)", "FALSE"},
         {"IF(TRUE,,1)", "0"},
         {"IF(\"x\",1,2)", "#VALUE!"},
         {"IF(1/0>1,1,2)", "#DIV/0!"},
         {"IF(TRUE,1,1/0)", "1"},
         {"IFS(A1>20,\"a\",A1>5,\"b\")", "b"},
         {"IFS(FALSE,1)", "#N/A"},
         {"AND(TRUE,1,A1)", "TRUE"},
         {"AND(C1:C2)", "FALSE"},
         {"OR(FALSE,0)", "FALSE"},
         {"OR(B1:B2)", "#VALUE!"},
         {"XOR(TRUE,TRUE,TRUE)", "TRUE"},
         {"NOT(0)", "TRUE"},
         {"IFERROR(1/0,\"none\")", "none"},
         {"IFERROR(A1,0)", "10"},
         {"IFNA(E1,\"na\")", "na"},
         {"IFNA(1/0,\"na\")", "#DIV/0!"},
         {"CHOOSE(2,\"a\",\"b\",\"c\")", "b"},
         {"CHOOSE(4,\"a\",\"b\",\"c\")", "#VALUE!"},
         {"SWITCH(A1,10,\"ten\",20,\"twenty\")", "ten"},
         {"SWITCH(3,1,\"a\",\"other\")", "other"},
         {"SWITCH(3,1,\"a\")", "#N/A"},
         {"ISBLANK(A4)", "TRUE"},
         {"ISBLANK(J1)", "FALSE"},
         {"ISNUMBER(D1)", "FALSE"},
         {"ISTEXT(D1)", "TRUE"},
         {"ISERROR(E1)", "TRUE"},
         {"ISNA(1/0)", "FALSE"},
         {"NA()", "#N/A"},
         {"N(C1)", "1"},
         {"N(\"7\")", "0"}});
}

TEST(FormulaFunctions, Lookup) {
  Check({{"VLOOKUP(2,'Other sheet'!A1:B3,2,FALSE)", "two"},
         {"VLOOKUP(2.5,'Other sheet'!A1:B3,2)", "two"},
         {"VLOOKUP(0,'Other sheet'!A1:B3,2)", "#N/A"},
         {"VLOOKUP(9,'Other sheet'!A1:B3,2,FALSE)", "#N/A"},
         {"VLOOKUP(\"käse\",'Other sheet'!A1:B4,2,FALSE)", "cheese"},
         {"VLOOKUP(\"K*\",Items,2,FALSE)", "cheese"},
         {"VLOOKUP(1,'Other sheet'!A1:B3,3,FALSE)", "#REF!"},
         {"VLOOKUP(1,'Other sheet'!A1:B3,0,FALSE)", "#VALUE!"},
         {"HLOOKUP(\"banana\",B1:B3,1,FALSE)", "#N/A"},
         {"HLOOKUP(2,H1:I3,3,FALSE)", "#N/A"},
         {"HLOOKUP(1,H1:I3,3,FALSE)", "3"},
         {"INDEX(A1:B3,2,2)", "Banana"},
         {"INDEX(A1:A5,3)", "30"},
         {"INDEX(H1:I1,2)", "1"},
         {"INDEX(A1:B3,4,1)", "#REF!"},
         {"SUM(INDEX(A1:B3,0,1))", "60"},
         {"MATCH(\"cherry\",B1:B5,0)", "3"},
         {"MATCH(25,A1:A3,1)", "2"},
         {"MATCH(5,A1:A3)", "#N/A"},
         {"MATCH(25,{30,20,10},-1)", "1"},
         {"MATCH(\"b*\",B1:B5,0)", "2"},
         {"XLOOKUP(3,'Other sheet'!A1:A3,'Other sheet'!B1:B3)", "three"},
         {"XLOOKUP(7,H1:H3,I1:I3,\"none\")", "none"},
         {"XLOOKUP(2.5,H1:H3,I1:I3,,-1)", "3"},
         {"XLOOKUP(2.5,H1:H3,I1:I3,,1)", "5"},
         {"XLOOKUP(\"apple\",B1:B5,A1:A5,,0,-1)", "0"},
         {"ROW()", "100"},
         {"COLUMN(C5)", "3"},
         {"ROWS(A1:B3)", "3"}});
}

TEST(FormulaFunctions, Text) {
  Check({{"LEFT(B1,3)", "app"},
         {"LEFT(B1)", "a"},
         {"RIGHT(B1,2)", "le"},
         {"RIGHT(B1,10)", "apple"},
         {"MID(B2,2,3)", "ana"},
         {"MID(B2,10,3)", ""},
         {"MID(B2,0,3)", "#VALUE!"},
         {"LEN(\"Käse\")", "4"},
         {"LEN(A1)", "2"},
         {"UPPER(\"straße käse\")", "STRAßE KÄSE"},
         {"LOWER(\"ÄPFEL\")", "äpfel"},
         {"PROPER(\"hello wORLD o'neil\")", "Hello World O'Neil"},
         {"TRIM(G1)", "Hello World"},
         {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", "a+b+c"},
         {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "a-b+c"},
         {"REPLACE(\"abcdef\",2,3,\"X\")", "aXef"},
         {"FIND(\"b\",\"abcb\")", "2"},
         {"FIND(\"B\",\"abcb\")", "#VALUE!"},
         {"FIND(\"b\",\"abcb\",3)", "4"},
         {"SEARCH(\"B\",\"abcb\")", "2"},
         {"SEARCH(\"c?\",\"abcd\")", "3"},
         {"REPT(\"ab\",3)", "ababab"},
         {"CONCATENATE(\"a\",1,TRUE)", "a1TRUE"},
         {"CONCAT(H1:H3,\"x\")", "123x"},
         {"TEXTJOIN(\",\",TRUE,B1:B5,J1)", "apple,Banana,cherry,apple"},
         {"TEXTJOIN(\"-\",FALSE,H1:H3)", "1-2-3"},
         {"VALUE(\"1.5\")", "1.5"},
         {"VALUE(\"abc\")", "#VALUE!"},
         {"EXACT(\"a\",\"A\")", "FALSE"},
         {"CHAR(65)", "A"},
         {"CHAR(128)", "€"},
         {"CODE(\"a\")", "97"},
         {"CODE(\"ä\")", "228"}});
}

TEST(FormulaFunctions, TextFormats) {
  Check({{"TEXT(1234.567,\"0.00\")", "1234.57"},
         {"TEXT(1234.567,\"#,##0.00\")", "1,234.57"},
         {"TEXT(-1234.5,\"#,##0\")", "-1,235"},
         {"TEXT(0.256,\"0.0%\")", "25.6%"},
         {"TEXT(5,\"000\")", "005"},
         {"TEXT(0.5,\"#.##\")", ".5"},
         {"TEXT(F1,\"dd.mm.yyyy\")", "01.01.2024"},
         {"TEXT(F2,\"yyyy-mm-dd hh:mm\")", "2024-02-29 18:00"},
         {"TEXT(F1,\"dddd, d mmmm yy\")", "Monday, 1 January 24"},
         {"TEXT(F1,\"mmm\")", "Jan"},
         {"TEXT(-5,\"0;(0)\")", "(5)"},
         {"TEXT(\"abc\",\"0.00\")", "abc"},
         {"TEXT(1.5,\"General\")", "1.5"},
         {"TEXT(1,\"0.0E+00\")", "<not calculated>"}});
}

TEST(FormulaFunctions, Dates) {
  Check({{"DATE(2024,1,31)", "45322"},
         {"DATE(2024,14,1)", "45689"},
         {"DATE(2024,3,0)", "45351"},
         {"DATE(1900,3,1)", "61"},
         {"DATE(1900,1,1)", "1"},
         {"YEAR(F1)", "2024"},
         {"MONTH(F2)", "2"},
         {"DAY(F2)", "29"},
         {"DAY(60)", "29"},
         {"YEAR(\"2023-05-06\")", "2023"},
         {"EDATE(DATE(2024,1,31),1)", "45351"},
         {"EOMONTH(F1,1)", "45351"},
         {"EOMONTH(F1,-1)", "45291"},
         {"WEEKDAY(F1)", "2"},
         {"WEEKDAY(F1,2)", "1"},
         {"WEEKDAY(F1,3)", "0"},
         {"DATEDIF(DATE(2020,2,15),DATE(2024,2,14),\"y\")", "3"},
         {"DATEDIF(DATE(2020,2,15),DATE(2024,2,14),\"m\")", "47"},
         {"DATEDIF(DATE(2020,2,15),DATE(2024,2,14),\"d\")", "1460"},
         {"DATEDIF(DATE(2024,2,15),DATE(2020,2,14),\"d\")", "#NUM!"},
         {"DAYS(DATE(2024,3,1),DATE(2024,2,1))", "29"},
         {"TODAY()", "46000"},
         {"NOW()", "46000.5"},
         {"DATE(2024,1,1)+0.5", "45292.5"}});
  EXPECT_EQ(Calc("F1+30", DateKind::kDate), "2024-01-31");
  EXPECT_EQ(Calc("F2", DateKind::kDateTime), "2024-02-29 18:00:00");
  // The 1904 system counts from 1904-01-01.
  EXPECT_EQ(Calc("DATE(1904,1,2)", DateKind::kNone, true), "1");
  EXPECT_EQ(Calc("DATE(2024,1,1)", DateKind::kDate, true), "2024-01-01");
}

TEST(FormulaUnknown, LeftAsTheyAre) {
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
