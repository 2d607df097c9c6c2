/*
 * Checks how .xls files turn into tables of text or into WorkbookError reasons, along two routes.
 * Saved fixtures are read as they are, or loaded as bytes, cut or altered, and read again. Built
 * files start as records joined into a workbook stream, which BuildCompound wraps in a container.
 * Changed and built bytes are written to a temporary directory before they are opened, so
 * container, record and text handling run together. Read lets errors escape and suits expected
 * tables; ErrorOf turns them into text and suits expected failures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "sheet_helpers.h"
#include "xls_builder.h"
#include "xls_decrypt.h"

namespace acctsort::workbook {
namespace {

using testing::Grid;

std::string XlsFixture(const std::string& name) {
  return testing::Fixture("xls/" + name);
}

// Binary mode keeps the bytes as they are, since callers cut and patch them at exact offsets. A
// path that cannot be opened gives an empty string, not an error.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The error text of reading `bytes` as an .xls file; empty when it reads.
std::string ErrorOf(const std::string& bytes) {
  // Declared outside the try block so that the directory outlives the read. Only WorkbookError is
  // caught below: an exception of another type leaves the function and fails the test, so a
  // damaged file has to end in the reader's own error.
  testing::TempDir dir;
  try {
    testing::ReadGrid(dir.Write("book.xls", bytes));
  } catch (const WorkbookError& e) {
    return e.Reason();
  }
  return {};
}

// Unlike ErrorOf, this lets a WorkbookError through, so a built file that should read but does not
// fails its test with that exception.
Grid Read(const std::string& bytes) {
  testing::TempDir dir;
  return testing::ReadGrid(dir.Write("book.xls", bytes));
}

// The values workbook: its first sheet is hidden and not the active one.
Grid Values(const std::string& umlauts, const std::string& textResult, bool dates = true) {
  // With `dates` false the second row holds the raw serials, for files without number formats:
  // 45306 for 2024-01-15, 6.5 / 24 = 0.270833333333333 for 06:30 and 45306.75 for 18:00 on that
  // day. The 45306 in the third row is a plain number in both variants, which shows that a date is
  // known by its format and not by its size.
  return {
      {"Text", "Zahl", "Datum", "Zeit", "Datum+Zeit", "Wahr", "Fehler", "Formel", "Formel Text"},
      {umlauts, "1234.5", dates ? "2024-01-15" : "45306", dates ? "06:30:00" : "0.270833333333333",
       dates ? "2024-01-15 18:00:00" : "45306.75", "TRUE", "#DIV/0!", "5", textResult},
      {"plain bold", "-0.25", "45306", "0.1", "1e+20", "FALSE", "#N/A", "2469", ""},
      {"", "", "", "", "", "", "", "", ""},
      {"", "", "after the gap", "", "7", "", "", "", ""},
  };
}

TEST(XlsFixtures, EveryWriterReadsAsTheRulesGive) {
  const std::string cp1252 =
      "M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x93 Stra\xC3\x9F"
      "e";
  // SheetJS writes "_" for every character outside ASCII in 8-bit strings, and no number
  // formats at all in BIFF2; LibreOffice stores no text result for a string formula.
  const struct {
    // The date1904 files count days from 1904, 1462 days after the start of the 1900 system: 45306
    // - 1462 = 43844, the number that shows where the file has no formats.
    const char* file;
    Grid cells;
  } cases[] = {
      {"values_lo.xls", Values(cp1252, "0")},
      {"values_gn8.xls", Values(cp1252, "ab")},
      {"values_gn7.xls", Values(cp1252, "ab")},  // BIFF5, Windows-1252
      {"values_gndsf.xls", Values(cp1252, "ab")},
      {"values_js8.xls", Values(cp1252, "ab")},
      {"values_js5.xls", Values("M_ller _ _ Stra_e", "ab")},
      {"values_js2.xls", Values("M_ller _ _ Stra_e", "ab", false)},
      {"values_js3.xls", Values("M_ller _ _ Stra_e", "ab", false)},  // BIFF2 records in BIFF3
      {"values_js4.xls", Values("M_ller _ _ Stra_e", "ab", false)},
      {"date1904_lo.xls", {{"2024-01-15", "2024-01-15 18:00:00", "12:00:00", "2.5"}}},
      {"date1904_gn8.xls", {{"2024-01-15", "2024-01-15 18:00:00", "12:00:00", "2.5"}}},
      {"date1904_gn7.xls", {{"2024-01-15", "2024-01-15 18:00:00", "12:00:00", "2.5"}}},
      {"date1904_js8.xls", {{"2024-01-15", "2024-01-15 18:00:00", "12:00:00", "2.5"}}},
      {"date1904_js5.xls", {{"2024-01-15", "2024-01-15 18:00:00", "12:00:00", "2.5"}}},
      {"date1904_js2.xls", {{"43844", "43844.75", "0.5", "2.5"}}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(testing::TablesEqual(testing::ReadGrid(XlsFixture(c.file)), c.cells)) << c.file;
  // The .xlsx fixture has to give the same table as the .xls files that keep their text and
  // formats, which ties both file formats to one set of display rules.
  EXPECT_TRUE(
      testing::TablesEqual(testing::ReadGrid(XlsFixture("values.xlsx")), Values(cp1252, "ab")));
}

TEST(XlsFixtures, LongStringsCrossContinueRecords) {
  // The first cell is 1000 digits, one a-umlaut and 9000 letters, 10001 characters in all. A BIFF8
  // record holds at most 8224 bytes of data, so the text has to be joined from several records.
  std::string longText;
  for (int i = 0; i < 1000; ++i) longText += static_cast<char>('0' + i % 10);
  longText += "\xC3\xA4" + std::string(9000, 'x');
  Grid expected{{longText, ""}};
  // These 700 different strings need more than one record too, so breaks can also fall among short
  // strings. The number in the second column shows a text that ended up in the wrong row.
  for (int i = 1; i <= 700; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Zeile %04d \xC3\xBC", i);
    expected.push_back({name, std::to_string(i)});
  }
  EXPECT_TRUE(testing::TablesEqual(testing::ReadGrid(XlsFixture("long_strings_lo.xls")), expected));
  EXPECT_TRUE(
      testing::TablesEqual(testing::ReadGrid(XlsFixture("long_strings_gn8.xls")), expected));
  // resize counts bytes, which equals characters here because the first 1000 are ASCII digits. It
  // has to come after the two comparisons above, which need the full text.
  expected[0][0].resize(255);  // SheetJS cuts a cell's text at 255 characters
  EXPECT_TRUE(
      testing::TablesEqual(testing::ReadGrid(XlsFixture("long_strings_js8.xls")), expected));
}

TEST(XlsFixtures, EveryTruncationIsAnError) {
  for (const char* name : {"values_lo.xls", "values_gn7.xls", "values_js5.xls", "values_js2.xls",
                           "long_strings_gn8.xls"}) {
    const std::string bytes = Bytes(XlsFixture(name));
    // Larger files get wider steps to limit the number of reads. Starting at 8 with a step of 512
    // or 4096 gives lengths such as 8, 520 and 1032, so these cuts never fall on a 512-byte
    // boundary.
    const size_t step = bytes.size() > 20000 ? 4096 : bytes.size() > 600 ? 512 : 16;
    // The loop stops short of the full size, so the intact file is not among the cases. An empty
    // error text would mean that part of a file had passed for the whole workbook.
    for (size_t n = 8; n < bytes.size(); n += step)
      EXPECT_NE(ErrorOf(bytes.substr(0, n)), "") << name << " cut at " << n;
  }
}

// A workbook stream of one worksheet holding `cells`, with `globals` before the sheet list.
std::string Book(const std::string& cells, const std::string& globals = "") {
  return testing::WorkbookStream(globals, {{cells}});
}

TEST(XlsContainer, SectorSizesMiniStreamAndDifat) {
  using testing::BuildCompound;
  // A stream of less than 4096 bytes is kept in the mini stream, in 64-byte sectors with an
  // allocation table of their own; one of 5000 bytes uses regular sectors. Both are tried with
  // 512-byte and 4096-byte sectors, four different paths to the same cell. "Book" is the stream
  // name that older versions of the format use.
  const std::string small = Book(testing::Number(0, 0, 1.5));
  std::string big = small;
  big.resize(5000, '\0');  // past the EOF record: never read, but puts the stream in the FAT
  EXPECT_TRUE(testing::TablesEqual(Read(BuildCompound(small).bytes), Grid{{"1.5"}}));
  EXPECT_TRUE(testing::TablesEqual(Read(BuildCompound(big).bytes), Grid{{"1.5"}}));
  EXPECT_TRUE(testing::TablesEqual(Read(BuildCompound(small, 4096).bytes), Grid{{"1.5"}}));
  EXPECT_TRUE(testing::TablesEqual(Read(BuildCompound(big, 4096).bytes), Grid{{"1.5"}}));
  EXPECT_TRUE(testing::TablesEqual(Read(BuildCompound(small, 512, "Book").bytes), Grid{{"1.5"}}));
  // More than 109 FAT sectors: the rest are listed in DIFAT sectors.
  const testing::Compound wide = BuildCompound(big, 512, "Workbook", 128 * 112);
  // A 512-byte FAT sector has 128 entries, so 128 * 112 entries need 112 FAT sectors, three more
  // than the 109 the header can list. 0xFFFFFFFE marks the end of a chain; without this check the
  // read below could pass although no DIFAT sector was written.
  ASSERT_NE(wide.difat, 0xFFFFFFFEu);
  EXPECT_TRUE(testing::TablesEqual(Read(wide.bytes), Grid{{"1.5"}}));
}

// Written by LibreOffice with the password the spreadsheet application opens without asking,
// and with another one.
TEST(XlsFixtures, DefaultPasswordOpensAndAnyOtherIsProtected) {
  // Without the cipher even the default password cannot open a file, so the test is skipped
  // instead of failing.
  if (!CanDecryptWorkbookStreams()) GTEST_SKIP() << "built without RC4";
  const Grid grid = testing::ReadGrid(XlsFixture("encrypted_default_lo.xls"));
  ASSERT_EQ(grid.size(), 80u);
  EXPECT_EQ(grid[0], (std::vector<std::string>{"Name", "Betrag",
                                               "Stra\xC3\x9F"
                                               "e"}));
  EXPECT_EQ(grid[1], (std::vector<std::string>{"M\xC3\xBCller 1", "1.5", "Gartenweg 7"}));
  // The amount is 1.5 times the row index and the house number 7 times: 79 * 1.5 = 118.5 and 79 *
  // 7 = 553. Checking the last row beside the first shows that decryption stays in step to the end
  // of the sheet.
  EXPECT_EQ(grid[79], (std::vector<std::string>{"M\xC3\xBCller 79", "118.5", "Gartenweg 553"}));
  EXPECT_EQ(ErrorOf(Bytes(XlsFixture("encrypted_password_lo.xls"))),
            "the workbook is password protected");
  // One changed byte of the verifier: the default password no longer opens it.
  std::string spoiled = Bytes(XlsFixture("encrypted_default_lo.xls"));
  // The pattern is the start of the FILEPASS record: type 0x002F, size 0x0036 = 54, then
  // encryption type 1 and version 1.1. The explicit length of 10 is needed because the literal
  // contains NUL bytes, at which a plain conversion would stop.
  const size_t filepass = spoiled.find(std::string("\x2F\x00\x36\x00\x01\x00\x01\x00\x01\x00", 10));
  ASSERT_NE(filepass, std::string::npos);
  // Skips the 4-byte record header, the 6 bytes of type and version and the 16-byte salt, and so
  // lands on the first byte of the encrypted verifier. The salt stays intact, so the derived key
  // is unchanged and it is the verifier's hash that no longer matches.
  spoiled[filepass + 4 + 6 + 16] ^= 1;
  EXPECT_EQ(ErrorOf(spoiled), "the workbook is password protected");
}

// Plain .xlsx and .xlsb fixtures encrypted by officecrypto-tool with the default password and
// with another one: they read as the plain files do, or stay password protected.
TEST(EncryptedPackages, DefaultPasswordOpensAndAnyOtherIsProtected) {
  if (!CanDecryptWorkbookStreams()) GTEST_SKIP() << "built without Nettle";
  const struct {
    const char* encrypted;
    std::string plain;
  } opened[] = {
      {"encrypted_default_agile.xlsx", XlsFixture("values.xlsx")},
      {"encrypted_default_standard.xlsx", XlsFixture("values.xlsx")},
      {"encrypted_default_standard.xlsb", testing::Fixture("sheetjs_shared.xlsb")},
  };
  for (const auto& c : opened) {
    const Grid plain = testing::ReadGrid(c.plain);
    // Guards the comparison below: two files that both read as nearly empty would otherwise count
    // as equal.
    ASSERT_GT(plain.size(), 3u);
    EXPECT_TRUE(testing::TablesEqual(testing::ReadGrid(XlsFixture(c.encrypted)), plain))
        << c.encrypted;
  }
  for (const char* name : {"encrypted_password_agile.xlsx", "encrypted_password_standard.xlsx"})
    EXPECT_EQ(ErrorOf(Bytes(XlsFixture(name))), "the workbook is password protected") << name;
}

// Changes inside the agile description: a spoiled verifier means another password, a spoiled
// HMAC a damaged file; a cut file never reads, agile or standard.
TEST(EncryptedPackages, SpoiledAgileFilesDoNotRead) {
  if (!CanDecryptWorkbookStreams()) GTEST_SKIP() << "built without Nettle";
  const std::string bytes = Bytes(XlsFixture("encrypted_default_agile.xlsx"));
  auto spoil = [&](const std::string& attribute) {
    std::string copy = bytes;
    const size_t at = copy.find(attribute + "=\"");
    EXPECT_NE(at, std::string::npos) << attribute;
    // `at` is the start of the attribute name, and the equals sign and quote take two more
    // characters, so + 3 is the second character of the base64 value. Swapping in 'A' or 'B' keeps
    // the text valid base64 of the same length; only the decoded bytes change.
    char& c = copy[at + attribute.size() + 3];
    c = c == 'A' ? 'B' : 'A';
    return ErrorOf(copy);
  };
  EXPECT_EQ(spoil("encryptedVerifierHashValue"), "the workbook is password protected");
  // The verifier is untouched, so the password is accepted, but the package key decrypts to other
  // bytes. That has to surface in the integrity check and must not be reported as a wrong
  // password.
  EXPECT_EQ(spoil("encryptedKeyValue"), "damaged encrypted workbook: its integrity check fails");
  EXPECT_EQ(spoil("encryptedHmacValue"), "damaged encrypted workbook: its integrity check fails");
  for (const char* name : {"encrypted_default_agile.xlsx", "encrypted_default_standard.xlsx"}) {
    const std::string whole = Bytes(XlsFixture(name));
    EXPECT_NE(ErrorOf(whole.substr(0, whole.size() - 700)), "") << name;
  }
}

TEST(XlsContainer, EncryptedPackageIsPasswordProtected) {
  // An encrypted .xlsx or .xlsb, whatever its name ends in.
  const std::string bytes =
      testing::BuildCompound(std::string(600, '\x5A'), 512, "EncryptedPackage").bytes;
  // The stream holds only filler, so the message has to follow from the stream's name. The three
  // extensions show that the content decides, not the file name.
  for (const char* name : {"book.xlsx", "book.xlsb", "book.xls"}) {
    testing::TempDir dir;
    try {
      testing::ReadGrid(dir.Write(name, bytes));
      // A read that throws nothing would skip the check in the handler, and the test would pass
      // without this line.
      ADD_FAILURE() << name << ": no error";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(e.Reason(), "the workbook is password protected") << name;
    }
  }
}

TEST(XlsContainer, DamagedCompoundFilesAreErrors) {
  using testing::BuildCompound;
  using testing::Compound;
  using testing::Put32;
  const std::string stream = Book(testing::Number(0, 0, 1.5));
  std::string bigStream = stream;
  bigStream.resize(5000, '\0');
  const struct {
    const char* name;
    // Picks the 5000-byte stream, whose chain lies in the FAT where the damage can reach it. The
    // short stream sits in the mini stream, and its chain is in the mini FAT.
    bool big;
    // Plain offsets are header fields: 0x1E the sector shift, 0x2C the FAT sector count, 0x44 the
    // first DIFAT sector, 0x4C the first of 109 FAT sector slots. Offsets added to EntryAt are
    // fields of a directory entry: 0x42 its type, 0x44 the left sibling, 0x4C the child, 0x78 the
    // stream size.
    std::function<void(Compound&)> damage;
    const char* message;
  } cases[] = {
      {"sector size", false, [](Compound& c) { c.bytes[0x1E] = 10; }, "unsupported sector size"},
      {"FAT count", false, [](Compound& c) { Put32(c.bytes, 0x2C, 1000000); },
       "the header counts 1000000 FAT sectors"},
      {"FAT listed twice", false,
       [](Compound& c) {
         c.bytes.append(c.sector, '\0');  // room for the count of two
         Put32(c.bytes, 0x2C, 2);
         // 0x50 is the second slot of the list that starts at 0x4C, so both slots now name the
         // same sector.
         Put32(c.bytes, 0x50, c.fat[0]);
       },
       "is listed twice"},
      {"FAT sector out of range", false, [](Compound& c) { Put32(c.bytes, 0x4C, 5000); },
       "FAT sector 5000 is out of range"},
      {"DIFAT loops", false,
       [](Compound& c) {
         // A sector that names itself as the next DIFAT sector, and lists one FAT sector
         // over and over; the header asks for more FAT sectors than any list holds.
         c.bytes.append(400 * c.sector, '\0');
         // The header takes the room of one sector, so sector n starts at (n + 1) times the sector
         // size and the last one has the number size / sector - 2. A file of four 512-byte blocks
         // has the sectors 0 to 2.
         const uint32_t self = static_cast<uint32_t>(c.bytes.size() / c.sector - 2);
         for (size_t k = 0; k < c.sector / 4; ++k) Put32(c.bytes, c.SectorAt(self) + 4 * k, 0);
         // Has to follow the loop above, whose last entry it overwrites: a DIFAT sector ends with
         // the number of the next one.
         Put32(c.bytes, c.SectorAt(self) + c.sector - 4, self);
         for (size_t k = 0; k < 109; ++k) Put32(c.bytes, 0x4C + 4 * k, c.fat[0]);
         // The 109 header slots and the 127 entries of one DIFAT sector give 236, short of 300, so
         // the list is not complete after one pass and the link back to the same sector has to be
         // followed.
         Put32(c.bytes, 0x2C, 300);
         Put32(c.bytes, 0x44, self);
       },
       "the DIFAT sector chain loops"},
      {"directory loops", false,
       [](Compound& c) { Put32(c.bytes, c.FatEntryAt(c.directory), c.directory); },
       "the sector chain of the directory loops"},
      {"stream sector out of range", true,
       [](Compound& c) { Put32(c.bytes, c.FatEntryAt(c.stream), 0x7FFFFFF0); },
       "of the Workbook stream is out of range"},
      {"stream loops", true,
       [](Compound& c) { Put32(c.bytes, c.FatEntryAt(c.stream + 1), c.stream); },
       "the sector chain of the Workbook stream loops"},
      {"stream ends early", true,
       [](Compound& c) { Put32(c.bytes, c.FatEntryAt(c.stream), 0xFFFFFFFE); },
       "the Workbook stream ends before its size"},
      {"stream larger than the file", true,
       [](Compound& c) { Put32(c.bytes, c.EntryAt(1) + 0x78, 90000000); },
       "the Workbook stream is larger than the file"},
      {"mini stream loops", false, [](Compound& c) { Put32(c.bytes, c.SectorAt(c.mini_fat), 0); },
       "the sector chain of the Workbook stream loops"},
      {"mini sector out of range", false,
       [](Compound& c) { Put32(c.bytes, c.SectorAt(c.mini_fat), 900); },
       "sector 900 of the Workbook stream is out of range"},
      {"directory tree loops", false,
       [](Compound& c) {
         // Makes entry 1 its own left sibling, so a search that follows the link arrives at the
         // entry it came from.
         Put32(c.bytes, c.EntryAt(1) + 0x44, 1);
         c.bytes[c.EntryAt(1)] = 'X';  // so that the search goes on
       },
       "the directory tree loops"},
      {"directory index", false, [](Compound& c) { Put32(c.bytes, c.EntryAt(0) + 0x4C, 77); },
       "directory entry 77 is out of range"},
      {"no root", false, [](Compound& c) { c.bytes[c.EntryAt(0) + 0x42] = 1; },
       "the directory has no root entry"},
      {"no workbook stream", false, [](Compound& c) { c.bytes[c.EntryAt(1)] = 'X'; },
       "no Workbook or Book stream"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, because the damage is done in place and must not carry over to the
    // next one.
    Compound file = BuildCompound(c.big ? bigStream : stream);
    c.damage(file);
    const std::string error = ErrorOf(file.bytes);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(XlsRecords, DamagedAndHostileStreamsAreErrors) {
  using testing::Eof;
  using testing::Le16;
  using testing::Le32;
  using testing::Record;
  const std::string number = testing::Number(0, 0, 1);
  const std::string sst = Record(0x00FC, Le32(1) + Le32(1) + testing::Utf16Short("only"));
  const auto labelSst = [](uint32_t index) {
    return Record(0x00FD, Le16(0) + Le16(0) + Le16(0) + Le32(index));
  };
  // 65536 entries are one more than a 16-bit counter can hold; it would wrap to 0. The type byte 2
  // makes each a chart sheet, so the search has to pass over the whole list and still end in an
  // error.
  std::string manySheets;
  for (int i = 0; i < 65536; ++i)
    manySheets += Record(0x0085, Le32(0) + std::string{'\0', '\x02', '\x01', '\0', 'S'});
  // The stream ends with the sheet's EOF record, four bytes of type and size without data. Cutting
  // four bytes removes exactly that record, while cutting three leaves one byte of its header,
  // which is a different error.
  const std::string cut = Book(number);
  const struct {
    const char* name;
    std::string stream;
    // Messages count rows and columns from 1, records from 0, so row 16384 is reported as 16385.
    // It would fit the 65536 rows of BIFF8 and is refused because that stream has version 0x0500.
    const char* message;
  } cases[] = {
      {"password", Book(number, Record(0x002F, Le16(1) + std::string(52, '\0'))),
       "the workbook is password protected"},
      {"record past the stream", cut.substr(0, cut.size() - 3), "runs past the stream"},
      {"globals without EOF", testing::Bof(0x0600, 5) + Record(0x0042, Le16(1200)),
       "the workbook globals end before their EOF record"},
      {"sheet without EOF", cut.substr(0, cut.size() - 4),
       "the worksheet ends before its EOF record"},
      {"SST index", Book(labelSst(1), sst), "SST index 1 out of range"},
      {"SST string past its record",
       Book(labelSst(0), Record(0x00FC, Le32(1) + Le32(1) + Le16(9) + std::string(1, '\0') + "ab")),
       "its data run past the record"},
      {"sheet offset",
       testing::Bof(0x0600, 5) +
           Record(0x0085, Le32(999999) + std::string{'\0', '\0', '\x01', '\0', 'S'}) + Eof(),
       "past the end of the stream"},
      {"column 65,535",
       Book(Record(0x00D6, Le16(0) + Le16(0xFFFF) + Le16(0) + testing::Utf16Short("r") + Le16(0))),
       "is outside the sheet's 65536 x 256 cells"},
      {"BIFF5 row 16,385", testing::WorkbookStream("", {{testing::Number(16384, 0, 1)}}, 0x0500),
       "(row 16385, column 1) is outside the sheet's 16384 x 256 cells"},
      {"charts only", testing::WorkbookStream("", {{number, 2}, {number, 0, 0x0020}}),
       "the workbook has no worksheet"},
      {"65,536 chart sheets", testing::Bof(0x0600, 5) + manySheets + Eof(),
       "the workbook has no worksheet"},
      {"version", testing::Bof(0x0400, 5) + Eof(), "unsupported BIFF version"},
      {"not a BOF", Record(0x0203, std::string(14, '\0')) + Eof(), "does not start with"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(testing::BuildCompound(c.stream).bytes);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(XlsRecords, CellsOfEveryKind) {
  using testing::Le16;
  using testing::Le32;
  using testing::LeDouble;
  using testing::Record;
  // `xf` is an index into the XF records in the order in which `formats` lists them: 0 is general,
  // 1 the custom dd.mm.yyyy under number 164, 2 the built-in time format 20.
  const auto cell = [](uint16_t row, uint16_t column, uint16_t xf = 0) {
    return Le16(row) + Le16(column) + Le16(xf);
  };
  const std::string formats = Record(0x041E, Le16(164) + testing::Utf16Short("dd.mm.yyyy")) +
                              Record(0x00E0, Le16(0) + Le16(0) + std::string(16, '\0')) +
                              Record(0x00E0, Le16(0) + Le16(164) + std::string(16, '\0')) +
                              Record(0x00E0, Le16(0) + Le16(20) + std::string(16, '\0'));
  const std::string sst =
      Record(0x00FC, Le32(2) + Le32(2) + testing::Utf16Short("shared") + Le16(2) +
                         std::string(1, '\x01') + "\xE4" + std::string(1, '\0') + "\xAC\x20");
  // An RK value keeps two flags in its low bits: 2 for an integer, 1 for a division by 100. So 100
  // << 2 | 2 | 1 gives 100 / 100 = 1, while 0x40E61F40 has neither flag and is the upper half of
  // the double 45306. A formula result that ends in FF FF is no number: its first byte is 0 for
  // text in a STRING record or 1 for a boolean, whose value is the third byte.
  const std::string cells =
      Record(0x00FD, cell(0, 0) + Le32(1)) +                 // shared string, UTF-16
      Record(0x027E, cell(0, 1) + Le32(100 << 2 | 2 | 1)) +  // RK integer / 100
      Record(0x027E, cell(0, 2, 1) + Le32(0x40E61F40)) +     // RK double, dated
      Record(0x00BD, Le16(0) + Le16(3) + Le16(0) + Le32(12 << 2 | 2) + Le16(0) + Le32(7 << 2 | 2) +
                         Le16(4)) +
      Record(0x0205, cell(1, 0) + std::string{'\x01', '\0'}) +    // TRUE
      Record(0x0205, cell(1, 1) + std::string{'\x17', '\x01'}) +  // #REF!
      Record(0x0006, cell(1, 2) + std::string{'\0', '\0', '\0', '\0', '\0', '\0', '\xFF', '\xFF'} +
                         std::string(6, '\0')) +             // text result ...
      Record(0x04BC, std::string(10, '\0')) +                // (a shared formula between)
      Record(0x0207, testing::Utf16Short("formula text")) +  // ... in the STRING record
      Record(0x0006, cell(1, 3) +
                         std::string{'\x01', '\0', '\x01', '\0', '\0', '\0', '\xFF', '\xFF'} +
                         std::string(6, '\0')) +  // boolean result
      Record(0x0006, cell(1, 4, 2) + LeDouble(2.5) + std::string(6, '\0')) +
      Record(0x0201, cell(2, 7)) +  // BLANK: no value, no width
      Record(0x0204, cell(3, 1) + testing::Utf16Short("label"));
  // The table stays five columns wide although a BLANK record sits in the eighth column, and the
  // empty third row is kept because the fourth has a value. The serial 2.5 under a time format
  // shows only its time of day.
  EXPECT_TRUE(testing::TablesEqual(Read(testing::BuildCompound(Book(cells, formats + sst)).bytes),
                                   (Grid{{"\xC3\xA4\xE2\x82\xAC", "1", "2024-01-15", "12", "7"},
                                         {"TRUE", "#REF!", "formula text", "TRUE", "12:00:00"},
                                         {"", "", "", "", ""},
                                         {"", "label", "", "", ""}})));
}

// A text given more characters than its record holds, with sound records after it, is read
// up to the record's end, and the sheet says so.
TEST(XlsRecords, TextRunningPastItsRecordIsCutThere) {
  using testing::Le16;
  using testing::Record;
  // A number in the next row shows that reading goes on with the record after the short one.
  const std::string after = testing::Number(1, 0, 7);
  const struct {
    const char* name;
    // The UTF-16 case declares three characters but holds five bytes, two whole characters and
    // half of a third, so "ab" remains. Its literal needs the length 5 because of the NUL bytes
    // inside.
    std::string stream;
    Grid expected;
  } cases[] = {
      {"BIFF8, one byte a character",
       Book(Record(0x0204, Le16(0) + Le16(0) + Le16(0) + Le16(9) + std::string(1, '\0') + "ab") +
            after),
       {{"ab"}, {"7"}}},
      {"BIFF8, UTF-16",
       Book(Record(0x0204, Le16(0) + Le16(0) + Le16(0) + Le16(3) + std::string(1, '\x01') +
                               std::string("a\0b\0c", 5)) +
            after),
       {{"ab"}, {"7"}}},
      {"BIFF5",
       testing::WorkbookStream(
           "", {{Record(0x0204, Le16(0) + Le16(0) + Le16(0) + Le16(9) + "ab") + after}}, 0x0500),
       {{"ab"}, {"7"}}},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    // Opened through the application instead of ReadGrid, because the sheet's notes are checked as
    // well as its cells.
    auto app = CreateApplication();
    app->Open(dir.Write("book.xls", testing::BuildCompound(c.stream).bytes));
    Worksheet& sheet = app->Worksheets(1);
    EXPECT_EQ(sheet.CellValue(1, 1), c.expected[0][0]) << c.name;
    EXPECT_EQ(sheet.CellValue(2, 1), c.expected[1][0]) << c.name;
    EXPECT_EQ(sheet.Notes(),
              std::vector<std::string>{"texts longer than their record cut at its end"})
        << c.name;
  }
}

// A CONTINUE record that splits the characters starts with a new flags byte, but one that splits
// the formatting runs does not. The single run here is the four bytes 01 00 00 00, cut in the
// middle, and the second CONTINUE record starts directly with its last two bytes. Taking the first
// of them for flags would shift the rest by one.
TEST(XlsRecords, SharedStringSwitchesWidthAtAContinueRecord) {
  using testing::Le16;
  using testing::Le32;
  using testing::Record;
  // "ab" one byte per character in the SST record, then "\u20ac!" as UTF-16 in the CONTINUE
  // record, behind its new flags byte; a rich-text run after the characters crosses over too.
  const std::string sst =
      Record(0x00FC, Le32(1) + Le32(1) + Le16(4) + std::string{'\x08'} + Le16(1) + "ab") +
      Record(0x003C, std::string{'\x01'} + "\xAC\x20!" + std::string(1, '\0') +
                         std::string("\x01\x00", 2)) +
      Record(0x003C, std::string("\x00\x00", 2));
  const std::string cell = Record(0x00FD, Le16(0) + Le16(0) + Le16(0) + Le32(0));
  EXPECT_TRUE(testing::TablesEqual(Read(testing::BuildCompound(Book(cell, sst)).bytes),
                                   Grid{{"ab\xE2\x82\xAC!"}}));
}

TEST(XlsRecords, Biff5TextInTheWorkbooksCodePage) {
  using testing::Le16;
  using testing::Record;
  const auto label = [](uint16_t column, const std::string& bytes) {
    return Record(0x0204, Le16(0) + Le16(column) + Le16(0) +
                              Le16(static_cast<uint32_t>(bytes.size())) + bytes);
  };
  // The six bytes are a Russian greeting in Windows-1251 and accented Latin letters in
  // Windows-1252. The single byte 80 also differs: U+0402 in the first, the euro sign in the
  // second.
  const std::string cells = label(0, "\xCF\xF0\xE8\xE2\xE5\xF2") + label(1, "\x80");
  EXPECT_EQ(Read(testing::BuildCompound(
                     testing::WorkbookStream(Record(0x0042, Le16(1251)), {{cells}}, 0x0500))
                     .bytes),
            (Grid{{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x82"}}));
  // Without a CODEPAGE record the text is Windows-1252, unless a font names another script.
  EXPECT_EQ(Read(testing::BuildCompound(testing::WorkbookStream("", {{cells}}, 0x0500)).bytes),
            (Grid{{"\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2", "\xE2\x82\xAC"}}));
  // Charset 204 stands for Russian and 0 for Western text.
  const auto font = [](uint8_t charset) {
    return Record(0x0031, Le16(200) + Le16(0) + Le16(0x7FFF) + Le16(400) + Le16(0) +
                              std::string{'\0', '\0', static_cast<char>(charset), '\0', '\x05'} +
                              "Arial");
  };
  // The first font is Western and the second Russian, so looking at the first font alone would
  // give the wrong code page.
  EXPECT_EQ(
      Read(testing::BuildCompound(testing::WorkbookStream(font(0) + font(204), {{cells}}, 0x0500))
               .bytes),
      (Grid{{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x82"}}));
  // A CODEPAGE record has the last word.
  EXPECT_EQ(
      Read(testing::BuildCompound(
               testing::WorkbookStream(Record(0x0042, Le16(1252)) + font(204), {{cells}}, 0x0500))
               .bytes),
      (Grid{{"\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2", "\xE2\x82\xAC"}}));
}

}  // namespace
}  // namespace acctsort::workbook
