// Worksheets big enough to be scanned in several segments at once.
#include <gtest/gtest.h>

#include "package_builder.h"
#include "sheet_helpers.h"

namespace acctsort::workbook {
namespace {

using testing::SimpleWorkbook;
using testing::TempDir;

constexpr int kRows = 400000;  // about 30 MB of sheet XML

// Row i on line i + 1 of the part: text "t<i>" in A, number i in B.
std::string Rows(bool numbered, const std::string& everyThousand = "") {
  std::string xml = "\n";
  for (int i = 1; i <= kRows; ++i) {
    const std::string n = std::to_string(i);
    if (numbered) {
      xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>t" + n +
             "</t></is></c><c r=\"B" + n + "\"><v>" + n + "</v></c></row>";
    } else {
      xml += "<row><c t=\"inlineStr\"><is><t>t" + n + "</t></is></c><c><v>" + n + "</v></c></row>";
    }
    if (i % 1000 == 0) xml += everyThousand;
    xml += "\n";
  }
  return xml;
}

void ExpectRows(const std::string& path) {
  auto app = CreateApplication();
  app->Open(path);
  Worksheet& sheet = app->Worksheets(1);
  ASSERT_EQ(sheet.UsedRangeRows(), kRows);
  ASSERT_EQ(sheet.UsedRangeColumns(), 2);
  for (int i = 1; i <= kRows; i += 997) {
    ASSERT_EQ(sheet.CellView(i, 1), "t" + std::to_string(i)) << i;
    ASSERT_EQ(sheet.CellView(i, 2), std::to_string(i)) << i;
  }
  EXPECT_EQ(sheet.CellView(kRows, 2), std::to_string(kRows));
}

std::string Write(const TempDir& dir, const std::string& rows) {
  const std::string path = dir / "big.xlsx";
  testing::WriteZip(path, SimpleWorkbook(rows));
  return path;
}

TEST(XlsxSplit, NumberedRows) {
  TempDir dir;
  ExpectRows(Write(dir, Rows(true)));
}

TEST(XlsxSplit, RowsWithoutNumbersFollowTheRowsBefore) {
  TempDir dir;
  ExpectRows(Write(dir, Rows(false)));
}

// Comments full of row tags: any cut inside one must be noticed and scanned again.
TEST(XlsxSplit, RowTagsInsideComments) {
  TempDir dir;
  std::string filler = "<!--";
  for (int k = 0; k < 300; ++k) filler += " <row r=\"1\"><c r=\"C1\"><v>9</v></c></row>";
  filler += " -->";
  ExpectRows(Write(dir, Rows(true, filler)));
}

// CDATA is text: the rows inside it are none, wherever the cuts fall.
TEST(XlsxSplit, RowTagsInsideCdata) {
  TempDir dir;
  std::string filler = "<![CDATA[";
  for (int k = 0; k < 300; ++k) filler += " <row r=\"1\"><c r=\"C1\"><v>9</v></c></row>";
  filler += " ]]>";
  ExpectRows(Write(dir, Rows(true, filler)));
}

std::string ErrorOf(const std::string& rows) {
  TempDir dir;
  try {
    ExpectRows(Write(dir, rows));
  } catch (const WorkbookError& e) {
    return e.Reason();
  }
  return "no error";
}

// A <sheetData/> inside the sheet data: the same error for a small part and a big one, whose
// later segments were scanned as if still inside the sheet data.
TEST(XlsxSplit, NestedSheetDataFailsAtEverySize) {
  for (const std::string& rows :
       {std::string("\n<row r=\"1\"><c><v>1</v></c></row>\n"), Rows(true)}) {
    std::string nested = rows;
    nested.insert(nested.find("</row>") + 6, "<sheetData/>");
    EXPECT_EQ(ErrorOf(nested), "xl/worksheets/sheet1.xml line 2: sheetData inside sheetData");
  }
}

// Errors in two segments far apart: the first in the part's order is the one named.
TEST(XlsxSplit, FirstOfTwoErrorsInDifferentSegments) {
  std::string rows = Rows(true);
  for (const std::string row : {"<row r=\"390000\">", "<row r=\"150000\">"})
    rows.insert(rows.find(row) + row.size(), "<c r=\"C1\"><v>x</v></c>");
  EXPECT_EQ(ErrorOf(rows), "xl/worksheets/sheet1.xml line 150001: bad number \"x\"");
}

TEST(XlsxSplit, ErrorLateInThePartNamesItsLine) {
  TempDir dir;
  std::string rows = Rows(true);
  const std::string bad = "<row r=\"399999\">";
  const size_t at = rows.find(bad);
  ASSERT_NE(at, std::string::npos);
  rows.insert(at + bad.size(), "<c r=\"C399999\"><v>x1</v></c>");
  try {
    ExpectRows(Write(dir, rows));
    FAIL() << "no error";
  } catch (const WorkbookError& e) {
    // The part's first line holds the prolog and the start tags; row i is on line i + 1.
    EXPECT_EQ(e.Reason(), "xl/worksheets/sheet1.xml line 400000: bad number \"x1\"");
  }
}

// A row too long to cut, after ordinary ones: from there on the part is scanned as it is
// inflated, the column cap keeps none of the long row's later cells, and unnumbered rows after
// it still follow it.
TEST(XlsxSplit, RowLongerThanASegment) {
  const std::string text(8192, 'x');
  std::string long_row = "<row>";
  for (int c = 0; c < 2000; ++c) long_row += "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  long_row += "</row>";
  std::string rows = Rows(true);
  rows += long_row + "<row><c><v>1</v></c></row>" + long_row;
  TempDir dir;
  const std::string path = Write(dir, rows);
  auto app = CreateApplication();
  app->SetColumnCap(50);
  app->Open(path);
  Worksheet& sheet = app->Worksheets(1);
  EXPECT_EQ(sheet.UsedRangeRows(), kRows + 3);
  EXPECT_EQ(sheet.UsedRangeColumns(), 2000);
  for (int i = 1; i <= kRows; i += 997) ASSERT_EQ(sheet.CellView(i, 1), "t" + std::to_string(i));
  EXPECT_EQ(sheet.CellView(kRows, 2), std::to_string(kRows));
  EXPECT_EQ(sheet.CellView(kRows + 1, 50), text);
  EXPECT_EQ(sheet.CellView(kRows + 1, 51), "");
  EXPECT_EQ(sheet.CellView(kRows + 2, 1), "1");
  EXPECT_EQ(sheet.CellView(kRows + 3, 1), text);
}

}  // namespace
}  // namespace acctsort::workbook
