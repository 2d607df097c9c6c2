/*
 * Checks how stored cell values turn into text: number formats are sorted into date kinds, then
 * numbers, ISO dates and date serials are written out under those kinds. Most tests walk a table
 * of inputs and expected results. The Append functions add to the caller's string, so some tests
 * start from a non-empty one to show that earlier text survives. IsNumberAsWritten is held against
 * AppendNumber, first with fixed texts and then with generated ones, since a text it accepts must
 * equal what AppendNumber writes. The last test reads whole .xls fixtures through the public
 * interface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cell_value.h"
#include "sheet_helpers.h"
#include "value_text.h"

namespace acctsort::workbook {
namespace {

TEST(DateKindOfCode, Table) {
  // Letters count only outside quotes, escapes and brackets, apart from elapsed-time sections. An
  // open quote swallows the rest of the code: "unterminated" holds an m and a d but gives no date,
  // while in the last row the d stands before the quote and counts.
  const struct {
    const char* code;
    DateKind kind;
  } cases[] = {
      {"General", DateKind::kNone},
      {"0.00", DateKind::kNone},
      {"#,##0.00 \"EUR\"", DateKind::kNone},
      {"0.00\"days\"", DateKind::kNone},           // quoted text ignored
      {"0\\d", DateKind::kNone},                   // escaped character ignored
      {"[Red]0.00;[Blue]-0.00", DateKind::kNone},  // [...] sections ignored
      {"[$-407]0.00", DateKind::kNone},
      {"[$EUR-407] #,##0", DateKind::kNone},
      {"yyyy-mm-dd", DateKind::kDate},
      {"DD.MM.YYYY", DateKind::kDate},  // any case
      {"[$-407]dd/mm/yyyy", DateKind::kDate},
      {"mmm", DateKind::kDate},  // m without h or s is a month
      {"d", DateKind::kDate},
      {"yy", DateKind::kDate},
      {"h:mm", DateKind::kTime},  // m with h is minutes
      {"mm:ss", DateKind::kTime},
      {"hh:mm:ss AM/PM", DateKind::kTime},
      {"[h]:mm:ss", DateKind::kTime},  // elapsed sections count
      {"[mm]:ss", DateKind::kTime},
      {"[m]", DateKind::kDate},  // elapsed m alone: m without h or s
      {"[ss]", DateKind::kTime},
      {"dd.mm.yyyy hh:mm", DateKind::kDateTime},
      {"yyyy-mm-dd\"T\"hh:mm:ss", DateKind::kDateTime},
      {"\"unterminated", DateKind::kNone},
      {"d\"", DateKind::kDate},
  };
  for (const auto& c : cases) EXPECT_EQ(DateKindOfCode(c.code), c.kind) << c.code;
}

TEST(DateKindOfBuiltin, ListedIdsOnly) {
  // The sweep also proves the negative: neighbours such as 13, 23, 44 and 48 must not count as
  // dates, or plain numbers would be shown as days.
  for (uint32_t id = 0; id < 200; ++id) {
    const bool listed = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
    EXPECT_EQ(DateKindOfBuiltin(id) != DateKind::kNone, listed) << id;
  }
  EXPECT_EQ(DateKindOfBuiltin(14), DateKind::kDate);
  EXPECT_EQ(DateKindOfBuiltin(20), DateKind::kTime);
  EXPECT_EQ(DateKindOfBuiltin(22), DateKind::kDateTime);
  EXPECT_EQ(DateKindOfBuiltin(46), DateKind::kTime);
}

TEST(AppendNumber, FifteenSignificantDigits) {
  // 0.1 + 0.2 is stored as slightly more than 0.3, and rounding to 15 digits hides that.
  // 999999999999999 has 15 digits and stays plain, while 1e15 needs 16 and takes an exponent. At
  // the small end the change comes between 0.0001 and 1e-5. Negative zero loses its sign.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {3, "3"},
      {12.5, "12.5"},
      {0.1 + 0.2, "0.3"},
      {1e20, "1e+20"},
      {-0.0, "0"},
      {-7, "-7"},
      {1e15, "1e+15"},
      {999999999999999, "999999999999999"},
      {1e-5, "1e-05"},
      {0.0001, "0.0001"},
      {1.0 / 3, "0.333333333333333"},
      {2.5e-300, "2.5e-300"},
      {123456.789, "123456.789"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendNumber(c.value, out);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

// Texts it accepts must come back unchanged from AppendNumber; the ones it refuses differ,
// or are left to the parse because they are close to a limit.
TEST(IsNumberAsWritten, OnlyWhatAppendNumberWritesAgain) {
  // At most 15 significant digits, with no needless zeros. Leading zeros do not count as
  // significant, so 0.000123456789012345 still fits.
  const char* const yes[] = {"0",
                             "7",
                             "-7",
                             "12.5",
                             "-0.5",
                             "0.0001",
                             "0.10203",
                             "999999999999999",
                             "99999999999999.9",
                             "0.000123456789012345",
                             "14723.6",
                             "100"};
  // Many of these are valid numbers that would come back in another form: "1.50" as 1.5, "0.00001"
  // as 1e-05, "1000000000000000" as 1e+15. "78450.85000000001" has 16 digits and would lose its
  // last one.
  const char* const no[] = {"",
                            "-",
                            "-0",
                            "00",
                            "007",
                            ".5",
                            "5.",
                            "0.",
                            "1.50",
                            "0.00001",
                            "1e5",
                            "+1",
                            " 1",
                            "1 ",
                            "1000000000000000",
                            "78450.85000000001",
                            "0.0001234567890123456",
                            "1..2",
                            "1.2.3",
                            "-0.0",
                            "inf",
                            "0x10"};
  // Being accepted is not enough: the text is also parsed and written again, which is the promise
  // that lets a caller skip that work.
  for (const char* text : yes) {
    EXPECT_TRUE(IsNumberAsWritten(text)) << text;
    std::string out;
    AppendNumber(std::stod(text), out);
    EXPECT_EQ(out, text);
  }
  for (const char* text : no) EXPECT_FALSE(IsNumberAsWritten(text)) << text;
  // Random decimals of every length and scale.
  uint64_t state = 12345;
  // A fixed seed makes every run draw the same texts, so a failure can be repeated. The unsigned
  // product wraps by design, and the shift drops the low bits, which are the least random in such
  // a generator.
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  for (int n = 0; n < 200000; ++n) {
    std::string text = next() % 4 == 0 ? "-" : "";
    // Up to 16 digits on either side and up to five extra zeros, so the texts fall on both sides
    // of the limits of 15 digits and of 0.0001.
    const size_t whole = next() % 17, zeros = next() % 6, fraction = next() % 17;
    for (size_t k = 0; k < whole; ++k) text += static_cast<char>('0' + next() % 10);
    if (whole == 0) text += '0';
    // With no fraction digits a point is still added half of the time, which yields forms such as
    // "12." and "0.".
    if (fraction > 0 || next() % 2) {
      text += '.';
      // The extra zeros follow only a whole part of "0", where they shift the scale without using
      // up significant digits.
      text.append(whole == 0 ? zeros : 0, '0');
      for (size_t k = 0; k < fraction; ++k) text += static_cast<char>('0' + next() % 10);
    }
    std::string out;
    AppendNumber(std::stod(text), out);
    // Checked in one direction only. A refused text may still have come back unchanged, which
    // costs a parse but is not wrong.
    if (IsNumberAsWritten(text)) {
      EXPECT_EQ(out, text);
    }
  }
}

// The forms that writers of t="d" cells produce, rounded to the second as serials are.
TEST(AppendIsoDate, EveryFormWritersUse) {
  using enum DateKind;
  // With kNone the value itself decides the form, and a midnight time is dropped; kDateTime always
  // writes both parts. Rounding comes first, so 2024-02-29T23:59:59.5 becomes midnight of the next
  // day and prints as 2024-03-01. Zone offsets are read but not applied. A duration drops its
  // whole days when only a time is written, so PT36H0M0S gives 12:00:00. A bare time under
  // kDateTime falls on day 0, written 1900-01-00.
  const struct {
    const char* value;
    DateKind kind;
    const char* expected;  // nullptr: not an ISO date
  } cases[] = {
      {"2024-03-01", kNone, "2024-03-01"},
      {"2024-03-01T00:00:00", kNone, "2024-03-01"},
      {"2024-03-01T13:05:07", kNone, "2024-03-01 13:05:07"},
      {"2024-03-01T13:05:07.600Z", kNone, "2024-03-01 13:05:08"},
      {"2024-03-01T13:05:07.499999", kNone, "2024-03-01 13:05:07"},
      {"2024-03-01T13:05:07,5", kNone, "2024-03-01 13:05:08"},
      {"2024-02-29T23:59:59.5", kNone, "2024-03-01"},
      {"2023-12-31T23:59:59.9Z", kDateTime, "2024-01-01 00:00:00"},
      {"2024-03-01 13:05:07", kNone, "2024-03-01 13:05:07"},
      {"2024-03-01T13:05", kNone, "2024-03-01 13:05:00"},
      {"2024-03-01T13:05:07+02:00", kNone, "2024-03-01 13:05:07"},
      {"2024-03-01T13:05:07-0500", kNone, "2024-03-01 13:05:07"},
      {"2024-03-01T13:05:07", kDate, "2024-03-01"},
      {"2024-03-01T13:05:07", kTime, "13:05:07"},
      {"1800-01-01", kNone, "1800-01-01"},
      {"13:05:07", kNone, "13:05:07"},
      {"13:05:07.600", kNone, "13:05:08"},
      {"9:05", kNone, "09:05:00"},
      {"10:10:10", kDateTime, "1900-01-00 10:10:10"},
      {"PT0H11M0.000S", kNone, "00:11:00"},
      {"PT11M", kNone, "00:11:00"},
      {"PT36H0M0S", kNone, "12:00:00"},
      {"P1DT1H", kDateTime, "1900-01-01 01:00:00"},
      {"", kNone, nullptr},
      {"2024-02-30", kNone, nullptr},
      {"2024-13-01", kNone, nullptr},
      {"2024-03-01T25:00:00", kNone, nullptr},
      {"2024-03-01T13", kNone, nullptr},
      {"2024-03-01x", kNone, nullptr},
      {"PT", kNone, nullptr},
      {"P1H", kNone, nullptr},
      {"March 1", kNone, nullptr},
  };
  for (const auto& c : cases) {
    // The marker shows that a value is added after existing text, and that a refused one leaves
    // the string untouched.
    std::string out = "|";
    const bool read = AppendIsoDate(c.value, c.kind, out);
    EXPECT_EQ(read, c.expected != nullptr) << c.value;
    EXPECT_EQ(out, std::string("|") + (c.expected ? c.expected : "")) << c.value;
  }
}

TEST(AppendDate, SerialsToIsoText) {
  // Serial 60 is a 29 February 1900 that never existed; keeping it makes 61 the 1 March. The time
  // is rounded to whole seconds: .99999 of a day is 86399.1 s, so 23:59:59, while .999999 is
  // 86399.9 s and carries into the next day, even when only the date is written. Day 43844 of the
  // 1904 system and 45306 of the 1900 system are the same date.
  const struct {
    double serial;
    bool date1904;
    DateKind kind;
    const char* text;
  } cases[] = {
      {1, false, DateKind::kDate, "1900-01-01"},
      {59, false, DateKind::kDate, "1900-02-28"},
      {60, false, DateKind::kDate, "1900-02-29"},
      {61, false, DateKind::kDate, "1900-03-01"},
      {45306, false, DateKind::kDate, "2024-01-15"},
      {45306.99999, false, DateKind::kDateTime, "2024-01-15 23:59:59"},
      {45306.999999, false, DateKind::kDateTime, "2024-01-16 00:00:00"},  // rounds up a day
      {45306.999999, false, DateKind::kDate, "2024-01-16"},
      {0.5, false, DateKind::kTime, "12:00:00"},
      {45306.25, false, DateKind::kTime, "06:00:00"},
      {0, true, DateKind::kDate, "1904-01-01"},
      {43844, true, DateKind::kDate, "2024-01-15"},
      {2958465, false, DateKind::kDate, "9999-12-31"},
      {2958466, false, DateKind::kDate, "2958466"},  // no such date: the number
      {-1, false, DateKind::kDate, "-1"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendDate(c.serial, c.date1904, c.kind, out);
    EXPECT_EQ(out, c.text) << c.serial;
  }
}

TEST(AppendCellText, EveryKindOfValue) {
  // Text keeps its leading zeros, since it never passes through a number. The third argument of
  // Number selects the 1904 system. A negative date falls back to the plain number, and the
  // unknown error code 0x99 reads as #N/A.
  const struct {
    CellValue value;
    const char* text;
  } cases[] = {
      {CellValue{}, ""},
      {CellValue::Text("0012345"), "0012345"},
      {CellValue::Number(1234.5), "1234.5"},
      {CellValue::Number(-0.0), "0"},
      {CellValue::Number(45306.5, DateKind::kDate), "2024-01-15"},
      {CellValue::Number(45306.5, DateKind::kDateTime), "2024-01-15 12:00:00"},
      {CellValue::Number(0.25, DateKind::kTime), "06:00:00"},
      {CellValue::Number(43844, DateKind::kDate, true), "2024-01-15"},
      {CellValue::Number(-3, DateKind::kDate), "-3"},
      {CellValue::Boolean(true), "TRUE"},
      {CellValue::Boolean(false), "FALSE"},
      {CellValue::Error("#REF!"), "#REF!"},
      {CellValue::ErrorCode(0x07), "#DIV/0!"},
      {CellValue::ErrorCode(0x2A), "#N/A"},
      {CellValue::ErrorCode(0x99), "#N/A"},
  };
  for (const auto& c : cases) {
    // Starting from "x" proves that the function appends, and that an empty cell adds nothing.
    std::string out = "x";
    AppendCellText(c.value, out);
    EXPECT_EQ(out, std::string("x") + c.text);
  }
}

TEST(NumberFormats, BuiltinDateIdsWinOverCustomCodes) {
  NumberFormats formats;
  // Custom formats take ids from 164 up. An id that was never added, such as 166 below, counts as
  // a plain number.
  formats.Add(164, "dd.mm.yyyy");
  formats.Add(165, "0.00");
  formats.Add(14, "0.00");  // a workbook cannot turn a built-in date id into a number
  EXPECT_EQ(formats.KindOf(164), DateKind::kDate);
  EXPECT_EQ(formats.KindOf(165), DateKind::kNone);
  EXPECT_EQ(formats.KindOf(14), DateKind::kDate);
  EXPECT_EQ(formats.KindOf(20), DateKind::kTime);
  EXPECT_EQ(formats.KindOf(166), DateKind::kNone);
}

TEST(XlsFixture, CellsDatesFormulasAndBooleans) {
  // The .xls copy of basic.xlsx, written by another program, reads the same.
  const testing::Grid& expected = testing::BasicFixtureCells();
  EXPECT_TRUE(testing::TablesEqual(testing::ReadGrid(testing::Fixture("basic.xls")), expected));
  // ReadGrid takes worksheet 1, so this shows that a hidden sheet keeps its place in the count and
  // is read like any other.
  EXPECT_TRUE(testing::TablesEqual(testing::ReadGrid(testing::Fixture("hidden_first.xls")),
                                   testing::Grid{{"from the hidden sheet"}}));
}

}  // namespace
}  // namespace acctsort::workbook
