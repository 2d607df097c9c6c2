/*
 * Checks the workbook reader from the outside, by giving it whole .xlsx files and comparing the
 * cells, all as text, or the reason of the WorkbookError. Most tests build the package as a table
 * of part names and XML, which ReadParts or ErrorOf writes as a zip into a temporary directory and
 * reads back; a few use fixture files made beforehand. ReadParts lets an error through, so that
 * the test fails, while ErrorOf turns it into text to compare. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "package_builder.h"
#include "sheet_helpers.h"

namespace acctsort::workbook {
namespace {

using testing::BasicFixtureCells;
using testing::Fixture;
using testing::Grid;
using testing::Parts;
using testing::ReadGrid;
using testing::Rel;
using testing::Rels;
using testing::SimpleWorkbook;
using testing::TempDir;

Grid ReadParts(const Parts& parts) {
  TempDir dir;
  const std::string path = dir / "book.xlsx";
  testing::WriteZip(path, parts);
  return ReadGrid(path);
}

// Reason() of the error that reading `parts` raises.
// `damage(path)` changes the written file before it is read.
std::string ErrorOf(const Parts& parts, const std::string& name = "book.xlsx",
                    const std::function<void(const std::string&)>& damage = {}) {
  TempDir dir;
  const std::string path = dir / name;
  testing::WriteZip(path, parts);
  // Runs on the finished zip, because a wrong CRC or a doubled entry name cannot be expressed in
  // the table of parts. An empty function must be skipped, as calling it would throw
  // std::bad_function_call.
  if (damage) damage(path);
  try {
    ReadGrid(path);
  } catch (const WorkbookError& e) {
    return e.Reason();
  }
  // An ordinary text, so that a file read without complaint fails the caller's comparison with a
  // readable message. An exception of another type is not caught and fails the test by itself.
  return "no error";
}

TEST(XlsxFixtures, BasicValuesAsText) {
  const Grid& expected = BasicFixtureCells();
  EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture("basic.xlsx")), expected));
  // The same workbook as another program writes it: inline strings, indented XML.
  EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture("other_writer.xlsx")), expected));
}

TEST(XlsxFixtures, FirstSheetInWorkbookOrder) {
  // The expected text shows that a hidden sheet is not passed over: its place in the workbook
  // decides.
  EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture("hidden_first.xlsx")),
                                   Grid{{"from the hidden sheet"}}));
  EXPECT_TRUE(
      testing::TablesEqual(ReadGrid(Fixture("chart_first.xlsx")), (Grid{{"1"}, {"2"}, {"3"}})));
  // 007 keeps its zeros because it is text, and the empty cell before 42 stays in the row to hold
  // 42 in column B.
  EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture("inline.xlsx")),
                                   (Grid{{"inline \xC3\xA4", "007"}, {"", "42"}})));
}

TEST(Xlsx, SharedStringsRichPhoneticAndEscapes) {
  // In the first string the two runs are joined and the phonetic text "kana" is left out. In the
  // second, _x000D_ becomes CR, and _x005F_ becomes an underscore that is not read again as the
  // start of an escape, so _x0041_ stays as text instead of turning into A. In the third, the
  // surrogate pair D83D DE00 joins into one character, the lone D800 becomes U+FFFD, and _x12G4_
  // stays because G is no hex digit.
  const std::string sst =
      "<si><r><rPr><b/></rPr><t>Ka</t></r><r><t xml:space=\"preserve\">nji </t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>kana</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t>a_x000D_b_x005F_x0041_ &amp; &lt;c&gt;</t></si>"
      "<si><t>_xD83D__xDE00_ _xD800_ _x12G4_</t></si>"
      "<si><t/></si>";
  const Grid grid = ReadParts(
      SimpleWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                     "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>",
                     sst));
  // D1 points at the empty fourth string, and an empty cell at the end does not widen the grid,
  // hence three columns and not four.
  EXPECT_TRUE(testing::TablesEqual(
      grid, (Grid{{"Kanji ", "a\rb_x0041_ & <c>", "\xF0\x9F\x98\x80 \xEF\xBF\xBD _x12G4_"}})));
}

TEST(Xlsx, CellTypes) {
  // Where a formula has a stored value, that value is taken and the formula is not calculated: E1
  // has the formula A1 but reads as its stored text with a tab, not as "inline". Numbers come out
  // with at most 15 significant digits, so 123456789012345678 is rounded to 1.23456789012346e+17.
  const Grid grid = ReadParts(SimpleWorkbook(
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r><rPh><t>x</t></rPh>"
      "</is></c>"
      "<c r=\"B1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
      "<c r=\"C1\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"D1\"><f>A1+1</f></c>"
      "<c r=\"E1\" t=\"str\"><f>A1</f><v>t_x0009_x</v></c>"
      "<c r=\"F1\" t=\"b\"><f>TRUE()</f><v>1</v></c>"
      "<c r=\"G1\" t=\"d\"><v>2024-03-01T13:14:15</v></c>"
      "<c r=\"H1\" t=\"d\"><v>2024-03-01</v></c>"
      "<c r=\"I1\"><v>1E-7</v></c>"
      "<c r=\"J1\"><v>123456789012345678</v></c>"
      "</row>"));
  // D1 has no stored value: it is calculated (text plus one).
  EXPECT_TRUE(testing::TablesEqual(
      grid, (Grid{{"inline", "#DIV/0!", "#N/A", "#VALUE!", "t\tx", "TRUE", "2024-03-01 13:14:15",
                   "2024-03-01", "1e-07", "1.23456789012346e+17"}})));
}

// What other writers put in cells, read as they meant it.
TEST(Xlsx, CellsAsOtherWritersWriteThem) {
  // In C1 and D1 the text in <is> wins over <v>, whichever comes first. A time or a duration
  // without a date reads as a bare time, so PT0H11M0.000S gives 00:11:00. In G1 the fraction .600
  // rounds 07 up to 08 and the Z is dropped without shifting the time. References may be in lower
  // case.
  const Grid grid =
      ReadParts(SimpleWorkbook("<row r=\"1\">"
                               "<c r=\"a1\"><v>+7</v></c>"
                               "<c r=\"b1\" t=\"s\"><v/></c>"
                               "<c r=\"C1\" t=\"inlineStr\"><is><t>1.</t></is><v>1.01.</v></c>"
                               "<c r=\"D1\" t=\"inlineStr\"><v>1.01.</v><is><t>2.</t></is></c>"
                               "<c r=\"E1\" t=\"d\"><v>13:05:07</v></c>"
                               "<c r=\"F1\" t=\"d\"><v>PT0H11M0.000S</v></c>"
                               "<c r=\"G1\" t=\"d\"><v>2024-03-01T13:05:07.600Z</v></c>"
                               "<c r=\"xfd1\" t=\"s\"><v>0</v></c>"
                               "</row>",
                               "<si><t>last</t></si>"));
  // These two must be ASSERTs, since the lines below take the first row and its first seven cells
  // without looking.
  ASSERT_EQ(grid.size(), 1u);
  // XFD is column 24*676 + 6*26 + 4 = 16384, the last one a sheet has, so this single cell
  // stretches the row to full width.
  ASSERT_EQ(grid[0].size(), 16384u);
  EXPECT_EQ(std::vector<std::string>(grid[0].begin(), grid[0].begin() + 7),
            (std::vector<std::string>{"7", "", "1.", "2.", "13:05:07", "00:11:00",
                                      "2024-03-01 13:05:08"}));
  EXPECT_EQ(grid[0].back(), "last");
}

// Raw CR LF and lone CR in text read as LF, as an XML parser reads line ends; a character
// reference to CR is kept.
TEST(Xlsx, LineEndsInTextAsXmlReadsThem) {
  // Only raw line ends are changed, and before escapes are decoded. The CR from &#13; or _x000D_
  // therefore stays, and the raw CR LF after it becomes one LF, giving CR LF in the third and
  // fourth strings. In the fifth, tags stand between the CR and the LF, so they are two line ends
  // and give two LFs.
  const std::string sst =
      "<si><t>a\r\nb</t></si><si><t>c\rd</t></si><si><t>e&#13;\r\nf</t></si>"
      "<si><t>g_x000D_\r\nh</t></si><si><r><t>i\r</t></r><r><t>\nj</t></r></si>";
  std::string cells = "<row r=\"1\">";
  // The cells have no references, so they fill columns A to E in order and the inline cell, which
  // has its line ends in and after a CDATA section, becomes F.
  for (int i = 0; i < 5; ++i) cells += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
  cells += "<c t=\"inlineStr\"><is><t><![CDATA[k\r\nl]]>\rm</t></is></c></row>";
  EXPECT_TRUE(
      testing::TablesEqual(ReadParts(SimpleWorkbook(cells, sst)),
                           (Grid{{"a\nb", "c\nd", "e\r\nf", "g\r\nh", "i\n\nj", "k\nl\nm"}})));

  // CR LF across the pieces the shared strings are inflated in.
  Parts split = SimpleWorkbook("<row r=\"1\"><c t=\"s\"><v>0</v></c></row>", "<si/>");
  const std::string head =
      std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + testing::kMain + "\"><si><t>";
  // Head and pad together are 1,048,575 bytes, so the CR is the last byte of the first MiB and the
  // LF is the first byte of the next. A reader that forgot the CR between two pieces would give
  // two line ends here.
  const std::string pad((1u << 20) - 1 - head.size(), 'x');
  split["xl/sharedStrings.xml"] = head + pad + "\r\ny</t></si></sst>";
  EXPECT_TRUE(testing::TablesEqual(ReadParts(split), (Grid{{pad + "\ny"}})));
}

TEST(Xlsx, PositionsWithoutReferencesAndUsedRangeFromA1) {
  // A cell without a reference follows the one before it, so the value 4 goes to D4. Row 3 comes
  // after row 4 in the XML but still takes its own place.
  const Grid grid = ReadParts(SimpleWorkbook(
      "<row><c><v>1</v></c><c><v>2</v></c></row>"  // row 1, columns A and B
      "<row r=\"4\"><c r=\"C4\"><v>3</v></c><c><v>4</v></c></row>"
      "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t></t></is></c></row>"));  // empty text
  // The grid starts at A1 and ends at D4, the last cell with content. Rows 2 and 3 are kept as
  // blanks and each row is filled up to four cells, so an index in the grid is also the position
  // in the sheet.
  EXPECT_TRUE(testing::TablesEqual(
      grid, (Grid{{"1", "2", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "3", "4"}})));
}

TEST(Xlsx, EmptySheetIsOneByOne) {
  // There is no grid without a row: a sheet with no cells still gives one row with one empty cell.
  EXPECT_TRUE(testing::TablesEqual(ReadParts(SimpleWorkbook("")), Grid{{""}}));
}

TEST(Xlsx, DateFormatsFromStylesAnd1904) {
  // A cell's s counts the entries of cellXfs alone, from 0. If the xf in cellStyleXfs were counted
  // as well, s="1" would land on format 0 and B1 would read as 45000. In format 165 the d is
  // quoted text and not a day, so 2.5 stays a number.
  const std::string styles =
      "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"[$-407]dd/mm/yyyy\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;d&quot;\"/></numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
      "<xf numFmtId=\"46\"/></cellXfs>";
  // F1 asks for format 9 of a list of four; it reads as a plain number and raises no error.
  const std::string cells =
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c>"
      "<c r=\"C1\" s=\"2\"><v>2.5</v></c><c r=\"D1\" s=\"3\"><v>1.75</v></c>"
      "<c r=\"E1\" s=\"0\"><v>45000</v></c><c r=\"F1\" s=\"9\"><v>7</v></c></row>";
  // Dates come out as year-month-day whatever order their format has. Serial 0 gives the day
  // 1900-01-00, which no real calendar has. D1 shows the time of day only: of 1.75 the whole day
  // is dropped and 0.75 gives 18:00:00.
  EXPECT_TRUE(
      testing::TablesEqual(ReadParts(SimpleWorkbook(cells, "", styles)),
                           (Grid{{"1900-01-00", "2023-03-15", "2.5", "18:00:00", "45000", "7"}})));
  // The two date systems lie 1,462 days apart, so 45000 moves from 2023-03-15 to 2027-03-16. The
  // time in D1 and the plain numbers stay the same.
  const Grid in1904 = {{"1904-01-01", "2027-03-16", "2.5", "18:00:00", "45000", "7"}};
  EXPECT_EQ(ReadParts(SimpleWorkbook(cells, "", styles, "<workbookPr date1904=\"1\"/>")), in1904);
  // Extensions of the workbook properties (here before the sheets, as the root's other
  // children) do not reset the date system.
  EXPECT_EQ(ReadParts(SimpleWorkbook(
                cells, "", styles,
                "<workbookPr date1904=\"1\"/><extLst><ext uri=\"{1}\" "
                "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
                "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>")),
            in1904);
}

// No part has its usual name here, so the reader gets through only by following relationships. Of
// the sheets, the chart is first but is no worksheet, so "Second" is read, although "Third" comes
// first in the relationships.
TEST(Xlsx, RelationshipsDecidePartNamesAndSheetOrder) {
  Parts p;
  // A target with a leading slash counts from the root of the package, others from the folder of
  // the part that owns the relationships.
  p["_rels/.rels"] = Rels(Rel("d", "officeDocument", "/book/main.xml"));
  p["book/main.xml"] =
      std::string("<x:workbook xmlns:x=\"") + testing::kMain + "\" xmlns:rel=\"" + testing::kRel +
      "\"><x:sheets><x:sheet name=\"Chart\" rel:id=\"c\"/>"
      "<x:sheet name=\"Second\" rel:id=\"b\"/><x:sheet name=\"Third\" rel:id=\"a\"/>"
      "</x:sheets></x:workbook>";
  // From book/main.xml, ../sheets/b.xml leads to sheets/b.xml and ./strings.xml to
  // book/strings.xml. The chart's part is not in the package at all, which is no error because it
  // is not opened.
  p["book/_rels/main.xml.rels"] =
      Rels(Rel("a", "worksheet", "sheets/a.xml") + Rel("b", "worksheet", "../sheets/b.xml") +
           Rel("c", "chartsheet", "charts/c.xml") + Rel("s", "sharedStrings", "./strings.xml"));
  p["book/strings.xml"] = "<sst><si><t>shared</t></si></sst>";
  // This sheet has no second cell, so the 2 in the expected grid proves that the other one was
  // read.
  p["book/sheets/a.xml"] = testing::SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
  p["sheets/b.xml"] = std::string("<x:worksheet xmlns:x=\"") + testing::kMain +
                      "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
                      "<x:c r=\"B1\"><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>";
  EXPECT_TRUE(testing::TablesEqual(ReadParts(p), (Grid{{"shared", "2"}})));
}

TEST(Xlsx, TargetOutsideThePackageIsIgnored) {
  Parts p = SimpleWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  // Two steps up from xl/ would leave the package. The sheet1.xml still in the zip is not taken
  // instead, because no relationship leads to it any more.
  p["xl/_rels/workbook.xml.rels"] = Rels(Rel("rId1", "worksheet", "../../outside.xml"));
  EXPECT_EQ(ErrorOf(p), "the workbook has no worksheet");
  // An external target is treated like a missing one: the sheet is passed over, and the workbook
  // is then left without a worksheet.
  p["xl/_rels/workbook.xml.rels"] =
      Rels("<Relationship Id=\"rId1\" Type=\"" + std::string(testing::kRel) +
           "/worksheet\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>");
  EXPECT_EQ(ErrorOf(p), "the workbook has no worksheet");
}

TEST(XlsxErrors, NamedAndPlaced) {
  const auto sheet = [](const std::string& data) { return SimpleWorkbook(data); };
  Parts noRels = sheet("");
  noRels.erase("_rels/.rels");
  Parts missingSheet = sheet("");
  missingSheet.erase("xl/worksheets/sheet1.xml");
  Parts dtd = sheet("");
  dtd["xl/worksheets/sheet1.xml"] =
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
      "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData>"
      "</worksheet>";
  Parts external = sheet("");
  external["xl/worksheets/sheet1.xml"] =
      "<?xml version=\"1.0\"?><!DOCTYPE w SYSTEM \"file:///etc/passwd\"><worksheet/>";
  Parts truncated = sheet("");
  truncated["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData>\n<row><c r=\"A1\"><v>1</v>";
  // The second <si> is still open when the end tag of the list arrives, hence a mismatched tag and
  // not an unclosed one.
  Parts badSst = SimpleWorkbook("<row><c t=\"s\"><v>0</v></c></row>", "<si><t>a</t></si><si>");
  // The limits are tested one step beyond: row 1048577 after the last row 1048576, and column XFE
  // after XFD. A cell without a reference that follows XFD1 would be column 16385 and must be
  // refused as well.
  const struct {
    const char* name;
    Parts parts;
    std::string reason;
  } cases[] = {
      {"no package relationships", noRels, "not an Office Open XML workbook"},
      {"sheet part missing", missingSheet, "xl/worksheets/sheet1.xml: part missing"},
      {"unclosed tag", sheet("<row>\n<c r=\"A1\">\n<v>1</v></row>"),
       "xl/worksheets/sheet1.xml line 3: mismatched tag"},
      {"truncated xml", truncated, "xl/worksheets/sheet1.xml line 2: unclosed tag"},
      {"dtd with entities", dtd, "xl/worksheets/sheet1.xml line 1: document type declarations"},
      {"external dtd", external, "xl/worksheets/sheet1.xml line 1: document type declarations"},
      {"column beyond limit", sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
       "xl/worksheets/sheet1.xml line 1: cell reference XFE1 is beyond the sheet's limits"},
      {"row beyond limit", sheet("<row r=\"1048577\"><c><v>1</v></c></row>"),
       "xl/worksheets/sheet1.xml line 1: row 1048577 is beyond"},
      {"cell row beyond limit", sheet("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>"),
       "xl/worksheets/sheet1.xml line 1: cell reference A1048577 is beyond"},
      {"positional column beyond limit",
       sheet("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"),
       "xl/worksheets/sheet1.xml line 1: cell beyond column 16384"},
      {"bad reference", sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"),
       "xl/worksheets/sheet1.xml line 1: bad cell reference \"1A\""},
      {"bad number", sheet("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>"),
       "xl/worksheets/sheet1.xml line 1: bad number \"12abc\""},
      {"shared string out of range",
       SimpleWorkbook("<row><c t=\"s\"><v>5</v></c></row>", "<si><t>a</t></si>"),
       "shared string 5 does not exist"},
      {"no shared strings part", sheet("<row><c t=\"s\"><v>0</v></c></row>"),
       "shared string 0 does not exist"},
      {"broken shared strings", badSst, "xl/sharedStrings.xml line 1: mismatched tag"},
  };
  for (const auto& c : cases) {
    const std::string reason = ErrorOf(c.parts);
    // The reasons in the table are only the beginnings of the messages, so the wording after them
    // may change. The part and the line come first and are therefore checked wherever the table
    // gives them.
    EXPECT_TRUE(reason.starts_with(c.reason)) << c.name << ": " << reason;
  }
}

TEST(XlsxErrors, DamagedOrMissingPartsAroundTheSheet) {
  const Parts whole =
      SimpleWorkbook("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44029</v></c></row>", "",
                     "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>");
  // The package must read well before it is damaged, or the errors below might have another cause.
  // The date also shows that the styles are really used: without them the cell would be 44029,
  // which is why missing styles are an error and not a silent change of the value.
  ASSERT_TRUE(testing::TablesEqual(ReadParts(whole), Grid{{"2020-07-17"}}));
  Parts noStyles = whole;
  noStyles.erase("xl/styles.xml");
  // Two entries of one name: the first would be read, a writer appending a new copy means the
  // last.
  Parts twice = whole;
  // Assigning to the same name twice would only replace the part, so the second entry is written
  // under another name and renamed in the finished zip.
  twice["xl/worksheets/sheet2.xml"] = testing::SheetXml("");
  Parts twiceByCase = whole;
  // Part names in a package are compared without regard to case, so these two entries count as one
  // name although the zip keeps them apart.
  twiceByCase["XL/Worksheets/Sheet1.xml"] = testing::SheetXml("");
  // Both names have the same length, so the sizes and offsets recorded in the zip still hold and
  // the doubled name is the only thing wrong.
  const auto rename = [](const std::string& path) {
    testing::ReplaceInFile(path, "xl/worksheets/sheet2.xml", "xl/worksheets/sheet1.xml");
  };
  const struct {
    const char* name;
    Parts parts;
    std::function<void(const std::string&)> damage;
    std::string reason;
  } cases[] = {
      {"styles part missing", noStyles, {}, "xl/styles.xml: part missing from the package"},
      {"styles CRC", whole, [](const std::string& p) { testing::SpoilCrc(p, "xl/styles.xml"); },
       "xl/styles.xml: damaged zip entry (CRC error)"},
      {"two parts of one name", twice, rename,
       "the package holds two parts named xl/worksheets/sheet1.xml, which breaks the package "
       "rules"},
      {"names differing in case",
       twiceByCase,
       {},
       "the package holds two parts named xl/worksheets/sheet1.xml, which breaks the package "
       "rules"},
  };
  // Here the whole message must match, unlike in NamedAndPlaced, so a change of wording has to be
  // made in this table too.
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf(c.parts, "book.xlsx", c.damage), c.reason) << c.name;
}

TEST(XlsxErrors, TruncatedFile) {
  TempDir dir;
  std::ifstream in(Fixture("basic.xlsx"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THROW(ReadGrid(dir.Write("cut.xlsx", bytes.substr(0, bytes.size() / 2))), WorkbookError);
  // A zip ends with a record of at least 22 bytes that tells where its directory is. Cutting off
  // 10 bytes damages that record while the parts themselves are still complete.
  EXPECT_THROW(ReadGrid(dir.Write("cut2.xlsx", bytes.substr(0, bytes.size() - 10))), WorkbookError);
}

TEST(XlsxErrors, SparseRowsBeyondTheMemoryBudget) {
  // 20,000 rows with one cell in the last column: 1.3 GB of row blocks from a tiny part.
  std::string rows;
  // Each row reaches column 16384, so the rows span 327,680,000 cells, about four bytes each in
  // the figure above, though only 20,000 of them hold a value.
  for (int i = 1; i <= 20000; ++i)
    rows += "<row><c r=\"XFD" + std::to_string(i) + "\"><v>1</v></c></row>";
  EXPECT_TRUE(ErrorOf(SimpleWorkbook(rows))
                  .ends_with("the worksheet needs far more memory than its size explains"));
}

TEST(XlsxErrors, DtdInWorkbookPart) {
  Parts p = SimpleWorkbook("");
  // The entity is declared but not used: the declaration alone is enough, in the workbook part as
  // in a sheet.
  p["xl/workbook.xml"] = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"b\">]><workbook/>";
  EXPECT_EQ(ErrorOf(p), "xl/workbook.xml line 1: document type declarations are not allowed");
}

TEST(XlsxErrors, ZipBombRatio) {
  Parts p = SimpleWorkbook("");
  // Blanks after the root element are allowed in XML, so only the size is wrong. 80 MiB of them
  // shrink to a tiny entry, and it is this ratio that is refused.
  p["xl/worksheets/sheet1.xml"] = testing::SheetXml("") + std::string(80u << 20, ' ');
  const std::string reason = ErrorOf(p);
  EXPECT_EQ(reason, "xl/worksheets/sheet1.xml: inflates out of proportion to its size (zip bomb?)");
}

// Workbook, relationships and styles parts are read whole, so a size no writer comes near is
// refused before any of it is held.
TEST(XlsxErrors, SmallPartsAboveTheirCap) {
  // One MiB above the cap. Such blanks would also inflate out of proportion, so the exact message
  // below shows that the cap is what stops these parts.
  const std::string padding(65u << 20, ' ');
  for (const char* part : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"}) {
    // The styles are passed so that xl/styles.xml has proper content in front of the padding.
    Parts p = SimpleWorkbook("", "", "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>");
    p[part] += padding;
    EXPECT_EQ(ErrorOf(p),
              std::string(part) + ": the part is larger than 64 MB, more than any workbook needs");
  }
}

// A row given again keeps the cells of every copy, a later non-empty cell winning; many
// copies of a row as wide as a sheet cost each only its own cells.
TEST(Xlsx, RowGivenAgainKeepsTheCellsOfEveryCopy) {
  // Row 2 comes four times, with row 1 in between. B2 goes from 2 to 3, the empty text in C2
  // leaves a blank, the copy without cells removes nothing, and the last one adds D2, which gives
  // 1, 3, blank, 4.
  std::string rows =
      "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>"
      "<row r=\"1\"><c r=\"A1\"><v>0</v></c></row>"
      "<row r=\"2\"><c r=\"B2\"><v>3</v></c><c r=\"C2\" t=\"inlineStr\"><is><t></t></is></c>"
      "</row><row r=\"2\"/><row r=\"2\"><c r=\"D2\"><v>4</v></c></row>";
  const Grid grid = ReadParts(testing::SimpleWorkbook(rows));
  EXPECT_EQ(grid, (Grid{{"0", "", "", ""}, {"1", "3", "", "4"}}));
  rows = "<row r=\"1\"><c r=\"XFD1\"><v>9</v></c></row>";
  // The first copy made the row 16,384 cells wide. If each of the 200,000 further copies went
  // through the full width, that would be about 3.3 billion cells and the test would take far too
  // long.
  for (int i = 0; i < 200000; ++i) rows += "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  const Grid wide = ReadParts(testing::SimpleWorkbook(rows));
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].front(), "1");
  // The 9 comes from the first copy alone, so it shows that the many narrow copies did not cut the
  // row short.
  EXPECT_EQ(wide[0].back(), "9");
}

}  // namespace
}  // namespace acctsort::workbook
