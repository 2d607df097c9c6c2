// The shortcuts for plain cells and plain shared strings must read exactly what the XML
// scanner reads: every case is read both ways, and the cells or the error must be the same.
#include <gtest/gtest.h>

#include "package_builder.h"
#include "sheet_helpers.h"
#include "xml_scanner.h"

namespace acctsort::workbook {
namespace {

using testing::Grid;

// The cells, one row per line with cells between '|', or "error: REASON".
std::string Read(const std::string& sheetData, bool shortcuts,
                 const std::string& sst = "<si><t>zero</t></si><si><t>one</t></si>") {
  // A directory for each call keeps the book of the quick reading apart from the book the scanner
  // reads.
  testing::TempDir dir;
  const std::string path = dir / "book.xlsx";
  // Only cell format 1 is a date format, so s="1" turns 45000 into 2023-03-15, while a cell
  // without a style, or with s="0", keeps its number.
  const std::string styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>";
  testing::WriteZip(path, testing::SimpleWorkbook(sheetData, sst, styles));
  // The switch belongs to the class, not to one reader, so it stays as set for whatever is read
  // next in this process.
  XmlScanner::AllowShortcuts(shortcuts);
  std::string out;
  try {
    for (const auto& row : testing::ReadGrid(path)) {
      // The bar follows every cell, also the last and the empty ones, so a row that is one empty
      // cell wider gives a different text.
      for (const std::string& cell : row) out += cell + "|";
      out += "\n";
    }
  } catch (const WorkbookError& e) {
    out = "error: " + e.Reason();
  }
  // A WorkbookError is caught above and so also comes through here, which puts the shortcuts back
  // on for the tests that run next.
  XmlScanner::AllowShortcuts(true);
  return out;
}

// Only compares the two ways with each other and names no expected cells; ReadsWhatTheCellsSay
// pins actual values. A case therefore needs nothing but its XML, and malformed XML is as useful
// as good XML, since the error text and its line must agree too.
TEST(XlsxPlainCells, SameAsTheScanner) {
  const char* const cases[] = {
      // Plain cells in every form the quick path takes.
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c>"
      "<c r=\"C1\" s=\"1\"/><c r=\"D1\"></c><c><v>-2.5e3</v></c><c r=\"F1\" t=\"str\"><v>a b"
      "</v></c><c r=\"G1\" t=\"b\"><v>1</v></c><c r=\"H1\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"I1\" t=\"d\"><v>2024-02-29T10:00:00</v></c><c r=\"J1\" cm=\"1\" s=\"x\"><v>3"
      "</v></c><c r=\"K1\"><v></v></c><c t=\"\" s=\"\" r=\"M1\"><v> 4 </v></c></row>",
      "<row><c r=\"C2\"><v>1</v></c><c><v>2</v></c>\n <c><v>3</v></c>x<c><v>4</v></c></row>",
      // Left to the scanner.
      "<row><c r=\"A1\" t=\"str\"><v>a&amp;b&#x41;</v></c><c r=\"B&#49;\"><v>1</v></c></row>",
      "<row><c r=\"A1\" t=\"inlineStr\"><is><t>x</t><rPh><t>y</t></rPh></is></c></row>",
      "<row><c r=\"A1\"><f>1+1</f><v>2</v></c><c r=\"B1\"><!-- c --><v>3</v></c></row>",
      "<row><c r=\"A1\"><v><![CDATA[5]]></v></c><c r=\"B1\"><v/></c></row>",
      "<row><x:c xmlns:x=\"u\" r=\"A1\"><x:v>1</x:v></x:c><c x:r=\"C1\" xmlns:x=\"u\">"
      "<v>2</v></c></row>",
      "<row><c  r=\"A1\"><v>1</v></c><c r=\"B1\" ><v>2</v></c><c\tr=\"C1\"><v>3</v></c>"
      "<c r = \"D1\"><v>4</v></c><c r=\"E1\"><v>5</v ></c><c r=\"F1\"><v>6</v></c >"
      "<c r='G1'><v>7</v></c><c r=\"H1\"/ ></row>",
      "<row><c r=\"A1\" r=\"C1\"><v>1</v></c><c s=\"1\" s=\"0\" t=\"s\" t=\"n\"><v>2</v></c>"
      "</row>",
      "<c r=\"A1\"><v>1</v></c><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><c><v>3</v></c>",
      // Rows.
      "<row r=\"2\" spans=\"1:2\" ht=\"15\" x14ac:dyDescent=\"0.25\"><c r=\"A2\"><v>1</v></c>"
      "</row><row><c><v>2</v></c></row><row r=\"5\"></row><row r=\"4\"><c><v>3</v></c></row>",
      "<row x:r=\"3\"><c><v>1</v></c></row><row r=\"5\" x:r=\"7\"><c><v>2</v></c></row>"
      "<row r=\"&#57;\"><c><v>3</v></c></row>",
      "<row r=\"2\"/><row r=\"3\" ><c><v>1</v></c></row ><row\nr=\"4\"><c><v>2</v></c></row>"
      "<rows r=\"5\"><c><v>3</v></c></rows><row r=\"6\"><c><v>4</v></c> </row>",
      "<row r=\"2\"><c><v>1</v></c><c t=\"inlineStr\"><is><t>x</t></is></c><c><v>3</v></c></row>"
      "<row r=\"3\"><c><v>1</v></c><row r=\"4\"><c><v>2</v></c></row></row>",
      "<row r=\"1\">\bc r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>",
      "<row r=\"0\"><c><v>1</v></c></row>",
      "<row r=\"x\"><c><v>1</v></c></row>",
      "<row r=\"1048577\"><c><v>1</v></c></row>",
      "<row r=\"1\" ht=\"&bad;\"><c><v>1</v></c></row>",
      "<row r=\"1\"><c><v>1</v></c></row>\n<row r=\"2\">\n<c r=\"B0\"><v>1</v></c></row>",
      // Errors, with their line.
      "<row>\n<c r=\"A0\"><v>1</v></c></row>",
      "<row><c r=\"A1\" r=\"bad\"><v>1</v></c></row>",
      "<row><c r=\"XFE1\"><v>1</v></c></row>",
      "<row><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>",
      "<row><c r=\"A1\"><v>\n\nx</v></c></row>",
      "<row><c r=\"A1\" t=\"s\"><v>2</v></c></row>",
      "<row><c r=\"A1\" t=\"s\"><v>x\n</v>\n</c></row>",
      "<row><c r=\"A1\"><v>1</v></row>",
      "<row><c r=\"A1\"><v>1</c></v></row>",
      "<row><c r=\"A1\"<v>1</v></c></row>",
      "<row><c r=\"A<1\"><v>1</v></c></row>",
      "<row><c r=\"A1\"x=\"1\"><v>1</v></c></row>",
      "<row><c r=\"A1\"><v>1</v></c>&bad;</row>",
      "<row><c r=\"A1\"><v>1&bad;</v></c></row>",
      "<row><c r=\"A1\"><v>1</v></c></row></sheetData><c r=\"A2\"><v>1</v></c>",
  };
  for (const char* sheetData : cases) {
    SCOPED_TRACE(sheetData);
    const std::string quick = Read(sheetData, true);
    EXPECT_EQ(quick, Read(sheetData, false));
    // Even a sheet without rows reads as one empty cell, "|" and a line end, so an empty text
    // would mean that nothing was read at all and that the comparison above proved nothing.
    EXPECT_NE(quick, "");
  }
}

// The three cells point at strings 0, 1 and 2, so the number of strings counts as much as their
// text. If one way took an <si> nested in another for a string of its own and the other did not,
// the strings after it would move up by one and the last cell would differ.
TEST(XlsxPlainSharedStrings, SameAsTheScanner) {
  const std::string sheetData =
      "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>";
  const char* const cases[] = {
      "<si><t>a</t></si><si><t xml:space=\"preserve\"> b </t></si>\n <si><t></t></si>",
      "<si><t>_x0041__xD83D__xDE00_</t></si><si><t>&amp;&#x42;</t></si><si><t/></si>",
      "<si><r><t>x</t></r><r><t>y</t></r></si><si><t>k</t><rPh><t>p</t></rPh></si><si><t>c</t>"
      "</si>",
      "<si><t>a<si><t>x</t></si>b</t></si><si><t>q<si><t>y</t></si></t></si><si><t>c</t></si>",
      "<si><t>a</t><si><t>x</t></si></si><si><rPh><si><t>z</t></si></rPh></si><si><t>c</t></si>",
      "<x:si xmlns:x=\"u\"><x:t>a</x:t></x:si><si x=\"1\"><t>b</t></si><si><t xml:space='preserve'>"
      "c</t></si>",
      "<si> <t>a</t></si><si><t >b</t></si><si><t>c</t ></si><!-- d -->",
      "<si><t>a</t></si><si><t>\xFF</t></si><si><t>c</t></si>",
      "<si><t>a</t></si><si><t>b</t></s><si><t>c</t></si>",
      "<si><t>a</t></si><si><t>b&bad;</t></si><si><t>c</t></si>",
      "<si><t>a</t></si><si><t>b<</t></si><si><t>c</t></si>",
  };
  for (const char* sst : cases) {
    SCOPED_TRACE(sst);
    const std::string quick = Read(sheetData, true, sst);
    EXPECT_EQ(quick, Read(sheetData, false, sst));
    EXPECT_NE(quick, "");
  }
  // Pins one case to its real text, so that both ways being wrong alike would show. The blanks
  // around b are kept and the line break between two <si> adds nothing. The third string is empty
  // and does not widen the row: there are two bars, not three.
  EXPECT_EQ(Read(sheetData, true, cases[0]), "a| b |\n");
}

TEST(XlsxPlainCells, ReadsWhatTheCellsSay) {
  // C1 is not in the XML and D1 has a style but no value, so both read as empty. The cell without
  // a reference takes the column after D1, so -2500 lands in E1 and the boolean 0 in F1 as FALSE.
  EXPECT_EQ(Read("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>45000</v>"
                 "</c><c r=\"D1\" s=\"1\"/><c><v>-2.5e3</v></c><c t=\"b\"><v>0</v></c></row>",
                 true),
            "one|2023-03-15|||-2500|FALSE|\n");
  EXPECT_EQ(Read("<row>\n<c r=\"A1\"><v>\n\nx</v></c></row>", true),
            "error: xl/worksheets/sheet1.xml line 4: bad number \"\n\nx\"");
}

}  // namespace
}  // namespace acctsort::workbook
