// Formula cells as the reader gives them: fixtures from several writers, whose values
// LibreOffice and Gnumeric calculated, and small packages for the reader's own rules.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "package_builder.h"
#include "sheet_helpers.h"

namespace acctsort::workbook {
namespace {

using testing::Fixture;
using testing::Grid;
using testing::Parts;
using testing::ReadGrid;
using testing::SimpleWorkbook;
using testing::TempDir;

struct Read {
  Grid grid;
  std::vector<std::string> notes;
};

Read ReadWithNotes(const std::string& path) {
  auto app = CreateApplication();
  app->Open(path);
  Worksheet& sheet = app->Worksheets(1);
  Read r;
  r.notes = sheet.Notes();
  app->Close();
  r.grid = ReadGrid(path);
  return r;
}

Read ReadParts(const Parts& parts) {
  TempDir dir;
  const std::string path = dir / "book.xlsx";
  testing::WriteZip(path, parts);
  return ReadWithNotes(path);
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          row.back() += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (c == ',' && !quoted) {
        row.emplace_back();
      } else {
        row.back() += c;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// The same cases written by XlsxWriter (a value of 0 stored, calculation on opening asked
// for) and by openpyxl (no values): column Y holds the formula's text, column Z the formula.
TEST(FormulaFixtures, CasesOfBothWriters) {
  std::map<std::string, std::string> expected;
  std::ifstream in(Fixture("formula/cases_expected.tsv"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#')
      expected[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
  ASSERT_GT(expected.size(), 150u);
  for (const char* file : {"formula/cases_xlsxwriter.xlsx", "formula/cases_openpyxl.xlsx"}) {
    const Read read = ReadWithNotes(Fixture(file));
    size_t seen = 0;
    for (const auto& row : read.grid) {
      if (row.size() < 26) continue;
      const auto it = expected.find(row[24]);
      if (it == expected.end()) continue;
      EXPECT_EQ(row[25], it->second) << file << ": =" << row[24];
      ++seen;
    }
    EXPECT_EQ(seen, expected.size()) << file;
    // Every case is calculated, XLOOKUP and the others the engines disagree on included.
    EXPECT_EQ(read.notes, std::vector<std::string>{}) << file;
  }
}

// A report library's package (shared and array formulas, no values, a lookup into another
// sheet) and a SheetJS export: the whole sheet as the engines calculate it.
TEST(FormulaFixtures, HandMadeAndSheetJs) {
  for (const char* name : {"handmade", "sheetjs"}) {
    const Read read = ReadWithNotes(Fixture(std::string("formula/") + name + ".xlsx"));
    auto expected = ReadCsv(Fixture(std::string("formula/") + name + "_expected.csv"));
    if (std::string(name) == "handmade") {
      // INDIRECT is not calculated: the cell stays empty, and the file says so.
      EXPECT_EQ(expected[7][5], "1");
      expected[7][5] = "";
      EXPECT_EQ(read.notes, std::vector<std::string>{"1 formula cells not calculated (INDIRECT)"});
    } else {
      EXPECT_EQ(read.notes, std::vector<std::string>{});
    }
    EXPECT_EQ(read.grid, expected) << name;
  }
}

const char* kCachedSheet =
    "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><v>3</v></c>"
    "<c r=\"C1\"><f>A1*B1</f><v>99</v></c><c r=\"D1\" t=\"str\"><f>\"x\"&amp;A1</f><v>kept</v></c>"
    "</row>";

TEST(FormulaReader, StoredValuesStayUnlessCalculationIsAskedFor) {
  EXPECT_EQ(ReadParts(SimpleWorkbook(kCachedSheet)).grid, (Grid{{"2", "3", "99", "kept"}}));
  EXPECT_EQ(ReadParts(SimpleWorkbook(kCachedSheet, "", "", "<calcPr fullCalcOnLoad=\"1\"/>")).grid,
            (Grid{{"2", "3", "6", "x2"}}));
}

TEST(FormulaReader, ResultTextByTheCellsFormat) {
  const std::string styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/></numFmts>"
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>";
  const Read r = ReadParts(SimpleWorkbook(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c><c r=\"B1\" s=\"1\"><f>A1+30</f></c>"
      "<c r=\"C1\"><f>A1+30</f></c><c r=\"D1\" s=\"1\"><f>B1&lt;A1</f></c></row>",
      "", styles));
  EXPECT_EQ(r.grid, (Grid{{"2024-01-01", "2024-01-31", "45322", "FALSE"}}));
}

// The cells keep their kind for formulas: text that looks like a number, a date or TRUE stays
// text, a date stays a number.
TEST(FormulaReader, CellsKeepTheirKind) {
  const std::string styles =
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
  const std::string sst =
      "<si><t>0012</t></si><si><t>12</t></si><si><t>2024-01-01</t></si><si><t>TRUE</t></si>";
  const Read r = ReadParts(SimpleWorkbook(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" s=\"1\"><v>45292</v></c><c r=\"D1\" t=\"s\"><v>2</v></c>"
      "<c r=\"E1\"><v>0.30000000000000004</v></c><c r=\"F1\" t=\"b\"><v>1</v></c>"
      "<c r=\"G1\" t=\"s\"><v>3</v></c><c r=\"H1\" t=\"d\"><v>2024-01-31</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><f>A1+1</f></c><c r=\"B2\"><f>ISTEXT(B1)</f></c>"
      "<c r=\"C2\"><f>C1+1</f></c><c r=\"D2\"><f>ISTEXT(D1)</f></c><c r=\"E2\"><f>E1*10</f></c>"
      "<c r=\"F2\"><f>ISLOGICAL(F1)</f></c><c r=\"G2\"><f>ISTEXT(G1)</f></c>"
      "<c r=\"H2\"><f>H1-C1</f></c></row>",
      sst, styles, "<calcPr fullCalcOnLoad=\"1\"/>"));
  EXPECT_EQ(r.grid,
            (Grid{{"0012", "12", "2024-01-01", "2024-01-01", "0.3", "TRUE", "TRUE", "2024-01-31"},
                  {"13", "TRUE", "45293", "TRUE", "3", "TRUE", "TRUE", "30"}}));
}

// A result is shown to 15 digits but read by other formulas in full.
TEST(FormulaReader, ResultsKeepTheirPrecision) {
  const Read r = ReadParts(SimpleWorkbook(
      "<row r=\"1\"><c r=\"A1\"><f>1/3</f></c><c r=\"B1\"><f>A1*3</f></c>"
      "<c r=\"C1\"><f>A1*3=1</f></c></row>"));
  EXPECT_EQ(r.grid, (Grid{{"0.333333333333333", "1", "TRUE"}}));
}

TEST(FormulaReader, CircularReferencesGiveZero) {
  const Read r =
      ReadParts(SimpleWorkbook("<row r=\"1\"><c r=\"A1\"><f>B1+1</f></c><c r=\"B1\"><f>A1*2</f></c>"
                               "<c r=\"C1\"><f>A1+5</f></c><c r=\"D1\"><f>D1</f></c></row>"));
  EXPECT_EQ(r.grid, (Grid{{"0", "0", "5", "0"}}));
  EXPECT_EQ(r.notes, std::vector<std::string>{"circular reference in formulas"});
}

// What the engine does not know keeps the stored value, and so does what depends on it.
TEST(FormulaReader, UnknownFormulasKeepTheirValues) {
  const Read r = ReadParts(SimpleWorkbook(
      "<row r=\"1\"><c r=\"A1\"><f>OFFSET(B1,0,1)</f><v>7</v></c><c r=\"B1\"><f>A1+1</f><v>8</v>"
      "</c><c r=\"C1\"><f>Table1[[#This Row],[Amount]]</f></c><c r=\"D1\"><f>[2]Rates!A1</f>"
      "<v>0.5</v></c><c r=\"E1\"><f>1+1</f><v>0</v></c></row>",
      "", "", "<calcPr fullCalcOnLoad=\"1\"/>"));
  EXPECT_EQ(r.grid, (Grid{{"7", "8", "", "0.5", "2"}}));
  EXPECT_EQ(r.notes, std::vector<std::string>{
                         "4 formula cells not calculated (OFFSET, Table1[], external reference)"});
}

// A running balance down 200,000 rows: evaluated in order, without deep recursion.
TEST(FormulaReader, LongChains) {
  std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  for (int r = 2; r <= 200000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><f>A" +
            std::to_string(r - 1) + "+1</f></c></row>";
  const Read read = ReadParts(SimpleWorkbook(rows));
  ASSERT_EQ(read.grid.size(), 200000u);
  EXPECT_EQ(read.grid.back(), Grid::value_type{"200000"});
}

// A column of formulas is parsed once when each is the one above with its rows moved; one
// that differs otherwise is parsed on its own.
TEST(FormulaReader, ColumnsOfSimilarFormulas) {
  std::string rows;
  const char* formulas[] = {"A1*2",      "A2*2",      "A2*2",     "A4*3",     "A5*2+$A$1",
                            "A6*2+$A$1", "A7*2+$A$1", "A8*2+A$1", "A9*2+A$1", "A10*2+A$1"};
  for (int r = 1; r <= 10; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c><c r=\"B" + std::to_string(r) + "\"><f>" +
            formulas[r - 1] + "</f></c></row>";
  Grid expected;
  for (const char* v : {"2", "4", "4", "12", "11", "13", "15", "17", "19", "21"})
    expected.push_back({std::to_string(expected.size() + 1), v});
  EXPECT_EQ(ReadParts(SimpleWorkbook(rows)).grid, expected);
}

TEST(FormulaReader, OtherSheetsAndNames) {
  Parts p = SimpleWorkbook(
      "<row r=\"1\"><c r=\"A1\"><f>'Rates 2024'!B2*Factor</f></c>"
      "<c r=\"B1\"><f>SUM(Amounts)</f></c><c r=\"C1\"><f>Nowhere!A1</f></c></row>",
      "", "",
      "<definedNames><definedName name=\"Factor\">10</definedName>"
      "<definedName name=\"Amounts\">'Rates 2024'!$B$1:$B$2</definedName></definedNames>");
  const std::string sheets = "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>";
  std::string& workbook = p["xl/workbook.xml"];
  workbook.replace(workbook.find(sheets), sheets.size(),
                   sheets + "<sheet name=\"Rates 2024\" sheetId=\"2\" r:id=\"rId9\"/>");
  std::string& rels = p["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.find("</Relationships>"),
              testing::Rel("rId9", "worksheet", "worksheets/sheet2.xml"));
  p["xl/worksheets/sheet2.xml"] = testing::SheetXml(
      "<row r=\"1\"><c r=\"B1\"><v>1.5</v></c></row><row r=\"2\"><c r=\"B2\"><f>B1*2</f></c>"
      "</row>");
  EXPECT_EQ(ReadParts(p).grid, (Grid{{"30", "4.5", "#REF!"}}));
}

}  // namespace
}  // namespace acctsort::workbook
