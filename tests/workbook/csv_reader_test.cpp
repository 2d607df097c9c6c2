/*
 * Runs CSV input through the reader and checks cells, used range and notes. Some inputs are
 * written to a file and opened like any workbook, others go straight to ParseCsvText with a
 * SheetData made by the test. On the direct path the row limit and any column cap are set first,
 * then the text is parsed, and Finish comes before the used range or a cell is read. The large
 * texts place line ends and quoted fields so that a parse in pieces has to give the same rows as a
 * parse in one.
 */
#include <gtest/gtest.h>

#include <string>

#include "csv_reader.h"
#include "sheet_helpers.h"

namespace acctsort::workbook {
namespace {

using testing::Grid;
using testing::ReadGrid;
using testing::TempDir;

struct CsvCase {
  const char* name;
  std::string bytes;
  Grid expected;
};

class CsvCases : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvCases, ReadsAsExpected) {
  TempDir dir;
  EXPECT_TRUE(
      testing::TablesEqual(ReadGrid(dir.Write("in.csv", GetParam().bytes)), GetParam().expected));
}

// The first non-empty record decides the delimiter by count outside quotes: "a,b,c;d" has two
// commas against one semicolon, so "c;d" stays one cell. A tie goes to the semicolon first, then
// to the comma before the tab. If that record has no delimiter, later ones are not split either,
// as "def;g" shows. Rows are filled with empty cells to the width of the used range, and empty
// columns and rows at its end are dropped.
const CsvCase kCases[] = {
    {"Semicolon", "a;b\n1;2\n", {{"a", "b"}, {"1", "2"}}},
    {"TextKeptAsIs", "0012; x ;1,50;1e3\n", {{"0012", " x ", "1,50", "1e3"}}},
    {"CommaBeatsSemicolon", "a,b,c;d\n", {{"a", "b", "c;d"}}},
    {"TieGoesToSemicolon", "a;b,c\n", {{"a", "b,c"}}},
    {"TieCommaBeatsTab", "a,b\tc\n", {{"a", "b\tc"}}},
    {"Tab", "a\tb\n", {{"a", "b"}}},
    {"NoDelimiterOneColumn", "abc\ndef;g\n", {{"abc"}, {"def;g"}}},
    {"DelimiterFromFirstNonEmptyRecord",
     "\n\na,b\nc;d\n",
     {{"", ""}, {"", ""}, {"a", "b"}, {"c;d", ""}}},
    {"DelimitersInsideQuotesIgnored", "\"a;b;c\",d,e\n", {{"a;b;c", "d", "e"}}},
    {"QuotedFieldSpansLines", "\"a\r\nb\";c\n", {{"a\r\nb", "c"}}},
    {"DoubledQuote", "\"x\"\"y\";\"\"\"\"\n", {{"x\"y", "\""}}},
    {"QuoteInsideUnquotedFieldIsPlain", "ab\"c;d\n", {{"ab\"c", "d"}}},
    {"TextAfterClosingQuoteKept", "\"ab\"cd;e\n", {{"abcd", "e"}}},
    {"UnterminatedQuoteRunsToEnd", "a;\"bc\nd", {{"a", "bc\nd"}}},
    {"LineEndsCrLfLfCr", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
    {"NoFinalLineEnd", "a;b", {{"a", "b"}}},
    {"UsedRangeToLastNonEmpty", "a;;\n;;\n;b;\n;;\n", {{"a", ""}, {"", ""}, {"", "b"}}},
    {"OnlyDelimitersIsOneByOne", ";;;\n", {{""}}},
    {"Utf8Bom", "\xEF\xBB\xBFk\xC3\xBC;x\n", {{"k\xC3\xBC", "x"}}},
    {"Utf8WithoutBom", "M\xC3\xBCller;\xE2\x82\xAC\n", {{"M\xC3\xBCller", "\xE2\x82\xAC"}}},
    {"Windows1252Fallback",
     "M\xFCller;\x80;\x81\n",
     {{"M\xC3\xBCller", "\xE2\x82\xAC", "\xC2\x81"}}},
    {"StrayByteInUtf8",
     "J\xC3\xBCrgen;Stra\xDF"
     "e;\xE2\x82\xAC\x80\n",
     {{"J\xC3\xBCrgen",
       "Stra\xC3\x9F"
       "e",
       "\xE2\x82\xAC\xE2\x82\xAC"}}},
    {"CutSequenceIsStrayBytes", "\xC3\xBC;\xE2\x82", {{"\xC3\xBC", "\xC3\xA2\xE2\x80\x9A"}}},
    {"SepLineNamesTheDelimiter", "sep=,\r\na;b,c\n", {{"a;b", "c"}}},
    {"SepLineTab", "sep=\t\na,b\tc", {{"a,b", "c"}}},
    {"SepLineAfterBom", "\xEF\xBB\xBFsep=;\ra,b;c\n", {{"a,b", "c"}}},
    {"SepWithMoreIsData", "sep=;x\n", {{"sep=", "x"}}},
    {"SepOfAnotherCharacterIsData", "sep=|\na;b\n", {{"sep=|"}, {"a;b"}}},
    {"CtrlZEndingTheFile", "a;b\r\n\x1A", {{"a", "b"}}},
    {"CtrlZInsideIsText", "a;\x1A\nb;c\n", {{"a", "\x1A"}, {"b", "c"}}},
    {"Utf16Le",
     std::string("\xFF\xFE"
                 "a\0;\0\xFC\0\n\0",
                 10),
     {{"a", "\xC3\xBC"}}},
    {"Utf16BeSurrogatePair",
     std::string("\xFE\xFF\0a\0;\xD8\x3D\xDE\x00", 10),
     {{"a", "\xF0\x9F\x98\x80"}}},
};

INSTANTIATE_TEST_SUITE_P(Csv, CsvCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Big enough to be split across threads, with quoted line ends placed across split points.
TEST(CsvLarge, SplitParseMatchesContent) {
  std::string text;
  const int rows = 400000;
  for (int i = 0; i < rows; ++i) {
    // Each record has two line ends, one of them inside quotes: 400,000 rows come from 800,000
    // line ends. A piece that takes a quoted line end for the end of a record gives wrong rows.
    text += std::to_string(i) + ";\"q\n" + std::to_string(i % 7) + "\";\"x\"\"y\"\n";
  }
  SheetData sheet("big.csv", kMaxCsvRows);
  ParseCsvText(text, sheet, {});
  sheet.Finish();
  ASSERT_EQ(sheet.UsedRangeRows(), rows);
  ASSERT_EQ(sheet.UsedRangeColumns(), 3);
  for (int i : {0, 1, 12345, rows / 2, rows - 1}) {
    EXPECT_EQ(sheet.CellView(i + 1, 1), std::to_string(i));
    EXPECT_EQ(sheet.CellView(i + 1, 2), "q\n" + std::to_string(i % 7));
    EXPECT_EQ(sheet.CellView(i + 1, 3), "x\"y");
  }
}

// Split across threads and placed side by side: the widest row counts wherever it is, and
// empty lines at the end are no rows.
TEST(CsvLarge, RowsFromEveryChunkInOrder) {
  const int rows = 1000000;
  // Rows have 16 fields, the number and b to p. Row index 999,990 alone gets a 17th, so the width
  // has to come from a late part of the text.
  const int wide = rows - 10;
  std::string text;
  for (int i = 0; i < rows; ++i)
    text += std::to_string(i) + ";b;c;d;e;f;g;h;i;j;k;l;m;n;o;p" + (i == wide ? ";q\n" : "\n");
  text += "\n\r\n\n";
  // The text is about 36.9 million bytes against the 33,554,432 asked for, so shortening the row
  // text stops the test here instead of quietly checking less.
  ASSERT_GT(text.size(), 32u << 20);
  SheetData sheet("big.csv", kMaxCsvRows);
  ParseCsvText(text, sheet, {});
  sheet.Finish();
  ASSERT_EQ(sheet.UsedRangeRows(), rows);
  EXPECT_EQ(sheet.UsedRangeColumns(), 17);
  for (int i : {0, 1, rows / 3, rows / 2, wide, rows - 1})
    EXPECT_EQ(sheet.CellView(i + 1, 1), std::to_string(i));
  EXPECT_EQ(sheet.CellView(wide + 1, 17), "q");
  // The next row has 16 fields; its 17th cell reads as empty although the used range includes that
  // column.
  EXPECT_EQ(sheet.CellView(wide + 2, 17), "");
}

// A single quoted field holding most of the file: every split lands inside it.
TEST(CsvLarge, HugeQuotedFieldAcrossSplits) {
  std::string field(40u << 20, 'a');
  // These 41,943 line ends are all inside the quotes. Taken as ends of records they would add
  // thousands of rows to the three expected below.
  for (size_t i = 100; i < field.size(); i += 1000) field[i] = '\n';
  const std::string text = "h1;h2\n\"" + field + "\";end\nlast;row\n";
  SheetData sheet("big.csv", kMaxCsvRows);
  ParseCsvText(text, sheet, {});
  sheet.Finish();
  ASSERT_EQ(sheet.UsedRangeRows(), 3);
  EXPECT_EQ(sheet.CellView(2, 1).size(), field.size());
  EXPECT_EQ(sheet.CellView(2, 2), "end");
  EXPECT_EQ(sheet.CellView(3, 1), "last");
}

// Read from a file, the parsed text is handed back as rows are stored: a late byte that is
// not UTF-8 must still find the whole text there for the reading with stray bytes, and a quoted
// field across the splits must still be parsed again from its start.
TEST(CsvLarge, FileInManyChunksReadsAsOne) {
  std::string text;
  const int rows = 1250000;
  for (int i = 0; i < rows; ++i)
    text += std::to_string(i) + ";M\xC3\xBCller;\"q\n" + std::to_string(i % 7) + "\"\n";
  ASSERT_GT(text.size(), 24u << 20);
  TempDir dir;
  for (const bool utf8 : {true, false}) {
    // Both endings must read as the same letter, once from a valid two-byte sequence and once from
    // a lone byte that is not UTF-8.
    const char* last = utf8 ? "end;\xC3\xBC\n" : "end;\xFC\n";
    auto app = CreateApplication();
    app->Open(dir.Write("many.csv", text + last));
    Worksheet& sheet = app->Worksheets(1);
    ASSERT_EQ(sheet.UsedRangeRows(), rows + 1);
    for (int i : {0, 1, rows / 3, rows / 2, rows - 1}) {
      EXPECT_EQ(sheet.CellView(i + 1, 1), std::to_string(i));
      // Guards against the lone byte switching the whole file to Windows-1252: the two bytes of
      // \xC3\xBC would then become two characters in every row.
      EXPECT_EQ(sheet.CellView(i + 1, 2), "M\xC3\xBCller");
      EXPECT_EQ(sheet.CellView(i + 1, 3), "q\n" + std::to_string(i % 7));
    }
    EXPECT_EQ(sheet.CellView(rows + 1, 2), "\xC3\xBC");
    EXPECT_EQ(sheet.Notes(), utf8 ? std::vector<std::string>{}
                                  : std::vector<std::string>{"1 byte read as Windows-1252"});
  }
  std::string field(40u << 20, 'a');
  for (size_t i = 100; i < field.size(); i += 1000) field[i] = '\n';
  auto app = CreateApplication();
  app->Open(dir.Write("quoted.csv", text + "\"" + field + "\";end\nlast;row\n"));
  Worksheet& sheet = app->Worksheets(1);
  ASSERT_EQ(sheet.UsedRangeRows(), rows + 2);
  // The row at rows / 2 + 1 was written for i = 625,000, and 625,000 % 7 is 5, so the cell holds
  // q, a line end and 5. This checks rows stored ahead of the huge quoted field.
  EXPECT_EQ(sheet.CellView(rows / 2 + 1, 3), "q\n" + std::to_string(rows / 2 % 7));
  EXPECT_EQ(sheet.CellView(rows + 1, 1), field);
  EXPECT_EQ(sheet.CellView(rows + 1, 2), "end");
  EXPECT_EQ(sheet.CellView(rows + 2, 2), "row");
}

TEST(Csv, RecordWiderThanASheetKeepsItsFirst16384Columns) {
  TempDir dir;
  // x is column 1, and the last of the 16,383 semicolons opens column 16,384, which holds y.
  // "lost" would be column 16,385.
  const std::string wide = "x" + std::string(16383, ';') + "y;lost\r\n";
  const std::string path = dir.Write("wide.csv", "a;b\r\n" + wide + "after;row\r\n");
  auto app = CreateApplication();
  app->Open(path);
  Worksheet& sheet = app->Worksheets(1);
  EXPECT_EQ(sheet.UsedRangeRows(), 3);
  EXPECT_EQ(sheet.UsedRangeColumns(), 16384);
  EXPECT_EQ(sheet.CellView(2, 1), "x");
  EXPECT_EQ(sheet.CellView(2, 16384), "y");
  // The fields left out must still be read up to their line end, or the next record would start in
  // the wrong place.
  EXPECT_EQ(sheet.CellView(3, 1), "after");
  EXPECT_EQ(sheet.CellView(3, 2), "row");
  EXPECT_EQ(sheet.Notes(), std::vector<std::string>{"columns beyond 16,384 left out"});
  // Notes belong to the open workbook, so the one about left out columns must not carry over to
  // the next file.
  app->Open(dir.Write("narrow.csv", "a;b\r\n"));
  EXPECT_TRUE(app->Worksheets(1).Notes().empty());
}

// Fields after the cap are only counted: the used range still ends at the last non-empty
// one, quoted or not, within a sheet's columns.
TEST(Csv, ColumnCapCountsTheFieldsLeftOut) {
  // A quoted empty field counts as empty, so the first record ends at column 3 and the second at
  // 2. In the fifth, z is field 2 + 20,000 = 20,002, past the sheet's last column, and does not
  // count. In the sixth it is field 2 + 16,382 = 16,384 and just does.
  const struct {
    std::string record;
    int32_t columns;
  } cases[] = {
      {"a;b;c;\"\"\n", 3},
      {"a;b;\"\";;\n", 2},
      {"a;b;;\"x\"\"y\";\n", 4},
      {"a;b;;\"open\n", 4},
      {"a;b" + std::string(20000, ';') + "z\n", 2},
      {"a;b" + std::string(16382, ';') + "z;" + std::string(10, ';') + "\n", 16384},
  };
  for (const auto& c : cases) {
    SheetData sheet("capped.csv", kMaxCsvRows);
    sheet.SetColumnCap(2);
    ParseCsvText(c.record, sheet, {});
    sheet.Finish();
    EXPECT_EQ(sheet.UsedRangeColumns(), c.columns) << c.record.substr(0, 20);
    EXPECT_EQ(sheet.CellView(1, 2), "b");
  }
}

// The row limit holds while parsing, in one piece or in many.
TEST(Csv, RowsBeyondTheLimitFail) {
  for (const size_t lines : {5u, 6u, 40u << 20}) {
    SheetData sheet("rows.csv", lines > 6 ? 100000 : 5);
    // Nothing but line ends: empty rows at the end are left out of a used range, yet here they
    // count towards the limit. Five lines pass a limit of 5 and the sixth fails.
    const std::string text(lines, '\n');
    if (lines == 5u) {
      EXPECT_TRUE(ParseCsvText(text, sheet, {}));
      continue;
    }
    try {
      ParseCsvText(text, sheet, {});
      // Unlike FAIL, this does not leave the test, so the remaining sizes still run.
      ADD_FAILURE() << lines << " lines read";
    } catch (const WorkbookError& e) {
      // The limit is printed without grouping, as in "more than 100000 rows", while the counts in
      // notes have commas.
      EXPECT_EQ(e.Reason(), "more than " + std::to_string(sheet.RowLimit()) + " rows");
    }
  }
}

TEST(Csv, StrayBytesInUtf8AreCountedInANote) {
  TempDir dir;
  auto app = CreateApplication();
  // In the first two inputs whole UTF-8 sequences stand beside the odd bytes, so these are
  // counted. The literals are split after \xDF because a hex escape takes in all hex digits that
  // follow, and e is one.
  const struct {
    std::string bytes;
    std::vector<std::string> notes;
  } cases[] = {
      {"M\xC3\xBCller;Stra\xDF"
       "e\n",
       {"1 byte read as Windows-1252"}},
      {"\xC3\xBC" + std::string(1234, '\xFC') + "\n", {"1,234 bytes read as Windows-1252"}},
      // Windows-1252 throughout, as before: no note.
      {"M\xFCller;Stra\xDF"
       "e\n",
       {}},
  };
  for (const auto& c : cases) {
    app->Open(dir.Write("in.csv", c.bytes));
    EXPECT_EQ(app->Worksheets(1).Notes(), c.notes) << c.bytes.substr(0, 20);
  }
}

TEST(Csv, ColumnCapKeepsNoLaterFieldsInEveryChunk) {
  // Big enough to be parsed in several chunks side by side.
  std::string text;
  while (text.size() < (40u << 20)) text += "a;b;c;d\n";
  // Only this last record has a fifth field. It lies beyond the cap of 2, so its text is not kept,
  // but it still widens the used range to 5.
  text += "w;x;y;z;far\n";
  SheetData sheet("capped.csv", kMaxCsvRows);
  sheet.SetColumnCap(2);
  ParseCsvText(text, sheet, {});
  sheet.Finish();
  EXPECT_EQ(sheet.UsedRangeColumns(), 5);
  const int32_t last = sheet.UsedRangeRows();
  EXPECT_EQ(sheet.CellView(1, 2), "b");
  EXPECT_EQ(sheet.CellView(1, 3), "");
  EXPECT_EQ(sheet.CellView(last, 2), "x");
  EXPECT_EQ(sheet.CellView(last, 5), "");
  // Five columns are asked for, but only w and x were kept; with the one leading cell that makes
  // three.
  EXPECT_EQ(sheet.TakeRow(last, 5, 1).Size(), 3u);
}

}  // namespace
}  // namespace acctsort::workbook
