/*
 * Checks the reading of .xlsb workbooks, from saved fixtures and from packages built record by
 * record. A built package begins as a map from part names to bytes, made by OneSheet or
 * BinaryWorkbook; a test may edit that map before ReadParts or ErrorOf zips it into a temporary
 * directory and reads it. Many error cases name exact offsets, so they depend on the byte sizes of
 * the records placed before the fault. Large sheets check that cells and errors keep the order of
 * the part, and the last test holds .xlsx and .xlsb to the same column cap.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "sheet_helpers.h"
#include "xlsb_builder.h"

namespace acctsort::workbook {
namespace {

using namespace testing;

Grid ReadParts(const Parts& parts) {
  TempDir dir;
  const std::string path = dir / "book.xlsb";
  WriteZip(path, parts);
  return ReadGrid(path);
}

// `damage(path)` changes the written file before it is read.
std::string ErrorOf(const Parts& parts,
                    const std::function<void(const std::string&)>& damage = {}) {
  TempDir dir;
  const std::string path = dir / "book.xlsb";
  WriteZip(path, parts);
  // Runs once the zip file is complete, for damage that the map of parts cannot express, such as a
  // wrong checksum. The default is an empty function, which has to be skipped because calling it
  // would throw.
  if (damage) damage(path);
  try {
    ReadGrid(path);
  } catch (const WorkbookError& e) {
    return e.Reason();
  }
  // A fixed text, so that a file that reads against expectation stands out in the failed
  // comparison.
  return "no error";
}

Parts OneSheet(const std::string& cells, const std::string& sst = "") {
  return BinaryWorkbook({{.bin = SheetBin(cells)}}, sst);
}

TEST(XlsbFixtures, SheetJsWorkbooksReadAsTheSameTableInXlsx) {
  // 1900-02-29 is no real day, but the 1900 date system counts it as serial 60, and it has to come
  // out as the same text from both formats.
  const Grid expected = {
      {"Konto", "Name", "Betrag", "Datum", "Zeit", "Zeitpunkt", "Flag", "Fehler"},
      {"0012345", "M\xC3\xBCller & S\xC3\xB6hne", "1234.5", "2024-01-15", "12:00:00",
       "2024-01-15 18:00:00", "TRUE", "#DIV/0!"},
      {"12",
       "\xE2\x82\xAC Stra\xC3\x9F"
       "e",
       "-0.25", "1900-02-29", "23:59:59", "1900-01-01 06:00:00", "FALSE", "#N/A"},
      {"mid", "", "", "7", "", "after gap", "", "#VALUE!"},
      {"", "", "", "", "", "", "", ""},
      {"last", "1e+20", "123456789012", "0.1", "3", "", "", "end"},
  };
  EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture("sheetjs_same.xlsx")), expected));
  for (const char* name : {"sheetjs_shared.xlsb", "sheetjs_inline.xlsb"})
    EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture(name)), expected)) << name;
}

TEST(XlsbFixtures, HiddenFirstSheetIsRead) {
  EXPECT_TRUE(testing::TablesEqual(ReadGrid(Fixture("sheetjs_hidden_first.xlsb")),
                                   (Grid{{"hidden first"}, {"42"}})));
}

TEST(Xlsb, CellRecordsAndFormulaResults) {
  // The RK flags work as in .xls: 1234 << 2 | 3 is 1234 / 100 = 12.34, and 0x3FF80000 is the upper
  // half of the double 1.5. Records 13, 17 and 18 start with the cell format and carry no column,
  // so after the cell in column 2 they land in columns 3, 4 and 5.
  const std::string cells =
      RowHeader(0) + Record(2, CellHead(0) + U32(5 << 2 | 2)) +  // RK integer
      Record(2, CellHead(1) + U32(1234 << 2 | 3)) +              // RK integer / 100
      Record(2, CellHead(2) + U32(0x3FF80000)) +                 // RK double 1.5
      Record(5, CellHead(3) + F64(0.1)) + Record(7, CellHead(4) + U32(1)) +
      Record(6, CellHead(5) + Wide("inline")) + Record(62, CellHead(6) + U8(1) + Wide("rich")) +
      Record(4, CellHead(7) + U8(1)) + Record(3, CellHead(8) + U8(0x24)) + RowHeader(1) +
      Record(9, CellHead(0) + F64(-3) + U16(0) + U32(0)) +
      Record(8, CellHead(1) + Wide("txt") + U16(0) + U32(0)) +
      Record(8, CellHead(2) + Wide("") + U16(0) + U32(0)) +
      Record(10, CellHead(3) + U8(0) + U16(0) + U32(0)) +
      Record(11, CellHead(4) + U8(0x17) + U16(0) + U32(0)) +
      Record(3, CellHead(5) + U8(99)) +  // unknown error code
      // A gap row, then short cells that follow the cell before them.
      RowHeader(3) + Record(1, CellHead(0)) + Record(4, CellHead(2) + U8(0)) +
      Record(13, U32(0) + U32(7 << 2 | 2)) + Record(17, U32(0) + Wide("next")) +
      Record(18, U32(0) + U32(0)) + Record(1, CellHead(12));  // blank: outside the used range
  // Cells refer to shared strings by position, so index 1 gives "one" and the short cell with
  // index 0 gives "zero".
  const Grid grid = ReadParts(OneSheet(cells, SstItem("zero") + SstItem("one")));
  const Grid expected = {
      {"5", "12.34", "1.5", "0.1", "one", "inline", "rich", "TRUE", "#NUM!"},
      {"-3", "txt", "", "FALSE", "#REF!", "#N/A", "", "", ""},
      {"", "", "", "", "", "", "", "", ""},
      {"", "", "FALSE", "7", "next", "zero", "", "", ""},
  };
  EXPECT_TRUE(testing::TablesEqual(grid, expected));
}

TEST(Xlsb, RowsInAnyOrderAndEmptySheet) {
  // Row 4 is opened twice with row 1 in between. The second header adds to the row and does not
  // replace it, so "a5" and "b5" both stay, and the rows without records come out empty.
  const std::string cells = RowHeader(4) + Record(6, CellHead(1) + Wide("b5")) + RowHeader(1) +
                            Record(6, CellHead(0) + Wide("a2")) + RowHeader(4) +
                            Record(6, CellHead(0) + Wide("a5"));
  EXPECT_TRUE(testing::TablesEqual(ReadParts(OneSheet(cells)),
                                   (Grid{{"", ""}, {"a2", ""}, {"", ""}, {"", ""}, {"a5", "b5"}})));
  EXPECT_TRUE(testing::TablesEqual(ReadParts(OneSheet("")), (Grid{{""}})));
}

// Enough records to be read in several stretches side by side.
std::string ManyRows(uint32_t rows, std::map<uint32_t, size_t>* badAt = nullptr) {
  // The keys of `badAt` choose the rows that get a faulty cell; the values are filled in with the
  // offset of that cell's record, for the caller to compare with the error message.
  std::string bin = Record(129) + Record(145);
  for (uint32_t r = 0; r < rows; ++r) {
    bin += RowHeader(r) + Record(2, CellHead(0) + U32(r << 2 | 2)) +
           Record(17, U32(0) + Wide("t" + std::to_string(r)));
    if (badAt && badAt->contains(r)) {
      (*badAt)[r] = bin.size();
      // Columns count from 0, so 16384 is the first one past the limit. The offset is stored just
      // before this step, while the size of `bin` is still the start of the bad record.
      bin += Record(5, CellHead(16384) + F64(1));
    }
  }
  return bin + Record(146) + Record(130);
}

TEST(Xlsb, ManyRowsReadInStretchesKeepTheirOrder) {
  constexpr uint32_t kRows = 200000;  // about 9 MB of records: three stretches
  const Grid grid = ReadParts(BinaryWorkbook({{.bin = ManyRows(kRows)}}));
  ASSERT_EQ(grid.size(), kRows);
  // The step of 997 checks 201 rows spread over the sheet. The last of them is 997 * 200 = 199400,
  // which is why the final row gets a check of its own below.
  for (uint32_t r = 0; r < kRows; r += 997)
    ASSERT_EQ(grid[r], (std::vector<std::string>{std::to_string(r), "t" + std::to_string(r)}));
  EXPECT_EQ(grid.back()[1], "t" + std::to_string(kRows - 1));
}

// Rows longer than a stretch are cut inside: read again from the row's start, they come out
// whole, and a later cell replaces an earlier one of its column as within any row.
TEST(Xlsb, RowsLongerThanAStretch) {
  const std::string text(640, 'x');
  std::string longRow = Record(6, CellHead(0) + Wide("first"));
  // Each cell takes 8 bytes of head, 4 of length, 1280 of text and 3 of record header, 1295 in
  // all, so 16000 of them make a row of about 20.7 MB.
  for (uint32_t c = 1; c <= 16000; ++c) longRow += Record(6, CellHead(c) + Wide(text));
  // An empty text for column 0, long after "first": if the two ends of the row were joined in the
  // wrong order, "first" would remain.
  longRow += Record(6, CellHead(0) + Wide(""));
  const std::string bin = Record(129) + Record(145) + RowHeader(0) + longRow + RowHeader(1) +
                          Record(2, CellHead(0) + U32(1 << 2 | 2)) + RowHeader(2) + longRow +
                          Record(146) + Record(130);
  const Grid grid = ReadParts(BinaryWorkbook({{.bin = bin}}));
  ASSERT_EQ(grid.size(), 3u);
  for (size_t r : {0u, 2u}) {
    ASSERT_EQ(grid[r].size(), 16001u);
    EXPECT_EQ(grid[r][0], "") << r;
    EXPECT_EQ(grid[r][1], text) << r;
    EXPECT_EQ(grid[r][16000], text) << r;
  }
  // The short row between the two long ones must not be lost or merged with a neighbour when they
  // are read again.
  EXPECT_EQ(grid[1][0], "1");
}

TEST(XlsbErrors, FirstFailureInThePartsOrder) {
  // The zeros are placeholders that ManyRows overwrites with offsets. Both rows are faulty, and
  // the error has to name row 100000 even if the part behind it fails sooner.
  std::map<uint32_t, size_t> bad{{100000, 0}, {180000, 0}};
  const std::string bin = ManyRows(200000, &bad);
  EXPECT_EQ(ErrorOf(BinaryWorkbook({{.bin = bin}})), "xl/worksheets/sheet1.bin: record at offset " +
                                                         std::to_string(bad[100000]) +
                                                         ": cell beyond column 16384");
  // A cell error before a damaged end is still the one named.
  std::map<uint32_t, size_t> one{{199990, 0}};
  std::string cut = ManyRows(200000, &one);
  // The 30 bytes are the two closing records of 3 bytes each and the 24-byte text cell of the last
  // row. The part therefore stops between two records, a fault behind the bad cell in row 199990.
  cut.resize(cut.size() - 30);
  EXPECT_EQ(ErrorOf(BinaryWorkbook({{.bin = cut}})), "xl/worksheets/sheet1.bin: record at offset " +
                                                         std::to_string(one[199990]) +
                                                         ": cell beyond column 16384");
}

TEST(Xlsb, DatesByCellFormatAnd1904) {
  const std::string xf = U16(0) + std::string(12, '\0');
  // The formats between 617 and 618 are the ones cells refer to: 0 general, 1 the built-in date
  // 14, 2 the built-in time 21, 3 the custom format 164. The one between 626 and 627 belongs to
  // the named styles; counting it too would shift each index by one.
  const std::string styles =
      Record(615) + Record(44, U16(164) + Wide("dd/mm/yyyy hh:mm")) + Record(616) +
      Record(626, U32(1)) + Record(47, U16(0xFFFF) + U16(14) + std::string(12, '\0')) +
      Record(627) + Record(617, U32(5)) + Record(47, U16(0) + U16(0) + std::string(12, '\0')) +
      Record(47, U16(0) + U16(14) + std::string(12, '\0')) +
      Record(47, U16(0) + U16(21) + std::string(12, '\0')) +
      Record(47, U16(0) + U16(164) + std::string(12, '\0')) + Record(618);
  const std::string cells =
      RowHeader(0) + Record(5, CellHead(0, 0) + F64(1)) + Record(5, CellHead(1, 1) + F64(1)) +
      Record(5, CellHead(2, 2) + F64(0.75)) + Record(5, CellHead(3, 3) + F64(45306.5)) +
      Record(5, CellHead(4, 9) + F64(2));  // unknown format: a number
  const Grid in1900 = ReadParts(BinaryWorkbook({{.bin = SheetBin(cells)}}, "", styles));
  EXPECT_TRUE(testing::TablesEqual(
      in1900, (Grid{{"1", "1900-01-01", "18:00:00", "2024-01-15 12:00:00", "2"}})));
  // The same serials under the 1904 flag: 45306.5 falls 1462 days later, on 2028-01-16, while the
  // pure time 0.75 and the plain numbers stay as they were.
  const Grid in1904 = ReadParts(BinaryWorkbook({{.bin = SheetBin(cells)}}, "", styles, true));
  EXPECT_TRUE(testing::TablesEqual(
      in1904, (Grid{{"1", "1904-01-02", "18:00:00", "2028-01-16 12:00:00", "2"}})));
}

// The chart sheet comes first and the last sheet is the active one: the first worksheet is read.
TEST(Xlsb, FirstWorksheetInSheetOrderHiddenOrNot) {
  const auto sheet = [](const std::string& text, uint32_t state) {
    return BinSheet{.bin = SheetBin(RowHeader(0) + Record(6, CellHead(0) + Wide(text))),
                    .state = state};
  };
  // The chart sheet has a cell of its own, so reading it by mistake would show as "chart".
  BinSheet chart = sheet("chart", 0);
  chart.type = "chartsheet";
  EXPECT_TRUE(testing::TablesEqual(
      ReadParts(BinaryWorkbook({chart, sheet("hidden", 1), sheet("shown", 0)})),
      (Grid{{"hidden"}})));
}

TEST(XlsbErrors, NamedAndPlaced) {
  // The part is removed but its relationship stays, so the workbook points to something that is
  // not in the package.
  Parts missingSheet = OneSheet("");
  missingSheet.erase("xl/worksheets/sheet1.bin");
  Parts badWorkbook = OneSheet("");
  // The sheet entry stops after its two numbers, without the id and the name. It starts at offset
  // 3 because Record(131) takes two bytes for the type and one for the size.
  badWorkbook["xl/workbook.bin"] = Record(131) + Record(156, U32(0) + U32(1)) + Record(132);
  BinSheet chart{.type = "chartsheet", .bin = SheetBin("")};
  const std::string sheet = "xl/worksheets/sheet1.bin: ";
  // The offsets follow from the record sizes. The two opening records take 3 bytes each, so the
  // first row header is at 6; it takes 19 bytes, so the first cell is at 25; a cell with a double
  // takes 18, so the next one is at 43.
  const struct {
    const char* name;
    Parts parts;
    std::string reason;
  } cases[] = {
      {"sheet part missing", missingSheet, sheet + "part missing from the package"},
      {"damaged sheet list", badWorkbook, "xl/workbook.bin: record at offset 3: record too short"},
      {"no worksheet", BinaryWorkbook({chart}), "the workbook has no worksheet"},
      {"record past the end", {}, sheet + "record at offset 6: runs past the end of the part"},
      {"type of three bytes", {}, sheet + "record at offset 6: record type longer than two"},
      {"size of five bytes", {}, sheet + "record at offset 6: record size longer than four"},
      {"column beyond limit", OneSheet(RowHeader(0) + Record(5, CellHead(16384) + F64(1))),
       sheet + "record at offset 25: cell beyond column 16384"},
      {"short cell beyond limit",
       OneSheet(RowHeader(0) + Record(5, CellHead(16383) + F64(1)) + Record(16, U32(0) + F64(2))),
       sheet + "record at offset 43: cell beyond column 16384"},
      {"row beyond limit", OneSheet(RowHeader(1048576)),
       sheet + "record at offset 6: row 1048577 is beyond the sheet's limits"},
      {"cell before a row", OneSheet(Record(5, CellHead(0) + F64(1))),
       sheet + "record at offset 6: cell before the first row"},
      {"value missing", OneSheet(RowHeader(0) + Record(2, CellHead(0))),
       sheet + "record at offset 25: record too short"},
      {"string past its record", OneSheet(RowHeader(0) + Record(6, CellHead(0) + U32(9) + "a")),
       sheet + "record at offset 25: string runs past its record"},
      {"shared string out of range",
       OneSheet(RowHeader(0) + Record(7, CellHead(0) + U32(2)), SstItem("a")),
       "shared string 2 does not exist"},
      {"no shared strings part", OneSheet(RowHeader(0) + Record(7, CellHead(0) + U32(0))),
       "shared string 0 does not exist"},
  };
  for (const auto& c : cases) {
    Parts parts = c.parts;
    // An empty map marks the cases whose bytes Record cannot produce, because it writes correct
    // headers.
    if (parts.empty()) {
      // Damaged record headers, right after BrtBeginSheet and BrtBeginSheetData.
      const std::string head = Record(129) + Record(145);
      const std::string name = c.name;
      // The first tail announces 16 bytes and holds two. In the others a set high bit means that
      // another byte follows: FF FF asks for a third type byte, and 80 80 80 80 for a fifth size
      // byte.
      const std::string tail = name == "record past the end" ? std::string("\x05\x10\x01\x02", 4)
                               : name == "type of three bytes"
                                   ? std::string("\xFF\xFF\x01\x00", 4)
                                   : std::string("\x05\x80\x80\x80\x80\x01", 6);
      parts = BinaryWorkbook({{.bin = head + tail}});
    }
    const std::string reason = ErrorOf(parts);
    EXPECT_TRUE(reason.starts_with(c.reason)) << c.name << ": " << reason;
  }
}

// Damage behind the last record the reader needs, or a part that simply stops between two
// records, must not read as a complete sheet.
TEST(XlsbErrors, CutOrDamagedWhereTheReaderStops) {
  const std::string cells = RowHeader(0) + Record(5, CellHead(0, 1) + F64(44029));
  const std::string styles =
      Record(617) + Record(47, U16(0) + U16(0)) + Record(47, U16(0) + U16(14)) + Record(618);
  const Parts whole = BinaryWorkbook({{.bin = SheetBin(cells)}}, "", styles);
  // Proves that the undamaged package reads, and that its date depends on the styles part, so the
  // failures below come from the damage alone.
  ASSERT_TRUE(testing::TablesEqual(ReadParts(whole), Grid{{"2020-07-17"}}));
  const auto spoil = [](const std::string& name) {
    return [name](const std::string& path) { SpoilCrc(path, name); };
  };
  Parts cutSheet = whole;
  // The closing records 146 and 130 are left out. The cell itself is complete, so only the missing
  // end shows that something may be lost.
  cutSheet["xl/worksheets/sheet1.bin"] = Record(129) + Record(145) + cells;
  Parts cutStyles = whole;
  cutStyles["xl/styles.bin"] = Record(278) + Record(617) + Record(47, U16(0) + U16(0));
  Parts noStyles = whole;
  noStyles.erase("xl/styles.bin");
  const struct {
    const char* name;
    Parts parts;
    std::function<void(const std::string&)> damage;
    std::string reason;
  } cases[] = {
      {"sheet CRC", whole, spoil("xl/worksheets/sheet1.bin"),
       "xl/worksheets/sheet1.bin: damaged zip entry (CRC error)"},
      {"styles CRC", whole, spoil("xl/styles.bin"), "xl/styles.bin: damaged zip entry (CRC error)"},
      {"sheet without its end", cutSheet, {}, "xl/worksheets/sheet1.bin: the part is cut short"},
      {"styles without their end", cutStyles, {}, "xl/styles.bin: the part is cut short"},
      {"styles part missing", noStyles, {}, "xl/styles.bin: part missing from the package"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.parts, c.damage), c.reason) << c.name;
  // A sheet without cells ends with its end record.
  EXPECT_TRUE(testing::TablesEqual(ReadParts(BinaryWorkbook({{.bin = Record(129) + Record(130)}})),
                                   Grid{{""}}));
}

TEST(XlsbErrors, SparseRowsBeyondTheMemoryBudget) {
  std::string cells;
  // One cell in the last column of each row: 20000 rows of 16384 columns would span 327,680,000
  // cells, from about 660 KB of records. The limit has to stop this before the memory is used.
  for (uint32_t row = 0; row < 20000; ++row)
    cells += RowHeader(row) + Record(2, CellHead(16383) + U32(2));
  EXPECT_TRUE(ErrorOf(OneSheet(cells))
                  .ends_with("the worksheet needs far more memory than its size explains"));
}

TEST(XlsbErrors, ZipBombRatio) {
  // 80 MiB of zeros in one record of a type the other tests do not use compress to a tiny fraction
  // of their size, which sets off the ratio check.
  const Parts p = BinaryWorkbook({{.bin = Record(129) + Record(999, std::string(80u << 20, 0))}});
  EXPECT_EQ(ErrorOf(p),
            "xl/worksheets/sheet1.bin: inflates out of proportion to its size (zip bomb?)");
}

TEST(XlsbErrors, TruncatedFile) {
  TempDir dir;
  std::ifstream in(Fixture("sheetjs_shared.xlsb"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A zip file keeps its directory at the end, so each cut destroys it. Taking off just 10 bytes
  // already reaches into the closing record, which is at least 22 bytes long.
  for (const size_t keep : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 10})
    EXPECT_THROW(ReadGrid(dir.Write("cut.xlsb", bytes.substr(0, keep))), WorkbookError) << keep;
}

// The import's column cap, for both zip formats: later cells are read (and checked) but not
// kept, and the used range still covers them.
TEST(ColumnCap, LaterCellsKeepNoTextButCountForTheUsedRange) {
  std::string xml = "<row r=\"1\">";
  std::string bin = RowHeader(0);
  // Each text is the column number counted from 1, so column 50 holds "50" and a shift by one at
  // the cap would show.
  for (uint32_t c = 0; c < 60; ++c) {
    xml += "<c t=\"inlineStr\"><is><t>" + std::to_string(c + 1) + "</t></is></c>";
    bin += Record(6, CellHead(c) + Wide(std::to_string(c + 1)));
  }
  // BZ is column 2 * 26 + 26 = 78, index 77 in the binary record. It lies beyond the cap of 50 and
  // in a later row, so it widens the used range to 78 columns and 4 rows without keeping its text.
  xml += "</row><row r=\"4\"><c r=\"BZ4\"><v>7</v></c></row>";
  bin += RowHeader(3) + Record(2, CellHead(77) + U32(7 << 2 | 2));
  TempDir dir;
  const std::string xlsx = dir / "wide.xlsx", xlsb = dir / "wide.xlsb";
  WriteZip(xlsx, SimpleWorkbook(xml));
  WriteZip(xlsb, OneSheet(bin));
  for (const std::string& path : {xlsx, xlsb}) {
    auto app = CreateApplication();
    app->SetColumnCap(50);
    app->Open(path);
    Worksheet& sheet = app->Worksheets(1);
    EXPECT_EQ(sheet.UsedRangeRows(), 4) << path;
    EXPECT_EQ(sheet.UsedRangeColumns(), 78) << path;
    EXPECT_EQ(sheet.CellView(1, 50), "50") << path;
    EXPECT_EQ(sheet.CellView(1, 51), "") << path;
    EXPECT_EQ(sheet.CellView(4, 78), "") << path;
    EXPECT_EQ(sheet.TakeRow(1, 78, 1).Size(), 51u) << path;
    // A cap of 0 means no limit. The file has to be opened again, because the first read did not
    // keep the text.
    app->SetColumnCap(0);
    app->Open(path);
    EXPECT_EQ(app->Worksheets(1).CellView(4, 78), "7") << path;
  }
}

}  // namespace
}  // namespace acctsort::workbook
