#include "cleaning.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace acctsort::core {
namespace {

TEST(Cleaning, TableOfTexts) {
  struct Case {
    std::string_view input, expected;
  } cases[] = {
      {"Müller & Söhne (GmbH)", "Müller  Söhne GmbH"},
      {"12.345,67 €", "12.345,67 "},
      {"Straße 5", "Straße 5"},
      {"a|b\"c", "abc"},
      {"\t\r\n\t", ""},
      {"", ""},
      {"éñç", ""},
      {"ÖÜÄöüäß§", "ÖÜÄöüäß§"},
      {"$%/\\{}[]@ ?!,;.:-_<>+*#=", "$%/\\{}[]@ ?!,;.:-_<>+*#="},
      {"&'()^`|~\"", ""},
      // Invalid bytes are characters of their own and go; what follows them stays.
      {"a\xC3"
       "b\x96"
       "c\xE2\x82"
       "d\xFF",
       "abcd"},
      {"\xF0\xC3\x96", "Ö"},
      // A well-formed three-byte character that ends in the bytes of an umlaut goes whole.
      {"\xE2\xC3\x96x", "Öx"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanText(c.input), c.expected) << c.input;
}

// The reference: walk UTF-8 sequences and keep those found by the linear scan.
std::string Reference(std::string_view s) {
  std::string out;
  for (size_t pos = 0; pos < s.size();) {
    const size_t len = Utf8CharLength(s, pos);
    if (In(s.substr(pos, len), KeysAllowed)) out.append(s.substr(pos, len));
    pos += len;
  }
  return out;
}

TEST(Cleaning, LookupAgreesWithLinearScanOnRandomBytes) {
  std::mt19937 random(7);
  const std::string alphabet =
      "aZ09 |\"\xC2\xA7\xC3\x84\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xFF";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = static_cast<int>(random() % 12);
    for (int j = 0; j < n; ++j) {
      s.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                    : alphabet[random() % alphabet.size()]);
    }
    const std::string cleaned = CleanText(s);
    ASSERT_EQ(cleaned, Reference(s)) << testing::PrintToString(s);
    ASSERT_EQ(IsClean(s), cleaned == s);
  }
}

// Every byte and every two-byte character after 16 or more clean bytes, so that the steps of
// 16 decide: each must be kept or dropped exactly as the table says.
TEST(Cleaning, EveryCharacterInLongTexts) {
  const std::string pad = "Sch\xC3\xB6n J\xC3\xBCrgens \xC2\xA7 12.50;";
  std::vector<std::string> chars;
  for (int b = 0; b < 256; ++b) chars.emplace_back(1, static_cast<char>(b));
  for (int lead : {0xC2, 0xC3})
    for (int b = 0x80; b < 0xC0; ++b)
      chars.push_back({static_cast<char>(lead), static_cast<char>(b)});
  for (const std::string& c : chars) {
    for (size_t at : {0, 1, 14, 15, 16, 17, 30, 31}) {
      std::string text = pad.substr(0, at);
      if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0)
        text.pop_back();
      text += c + pad + pad;
      ASSERT_EQ(CleanText(text), Reference(text)) << testing::PrintToString(text);
      ASSERT_EQ(IsClean(text), In(c, KeysAllowed)) << testing::PrintToString(text);
    }
  }
}

TEST(Cleaning, LongTextsAgreeWithLinearScan) {
  std::mt19937 random(11);
  const std::vector<std::string> units = {
      "a",        "Z",        "0",        "9", " ",  ";",        "\xC2\xA7",
      "\xC3\x84", "\xC3\xB6", "\xC3\x9F", "|", "\"", "\xC3\xA9", "\xE2\x82\xAC",
      "\x80",     "\xC3"};
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = static_cast<int>(random() % 48);
    for (int j = 0; j < n; ++j) s += units[random() % (random() % 8 == 0 ? units.size() : 10)];
    const std::string cleaned = CleanText(s);
    ASSERT_EQ(cleaned, Reference(s)) << testing::PrintToString(s);
    ASSERT_EQ(IsClean(s), cleaned == s);
  }
}

// Looked at joined, cells must still count one by one: a character split across two cells
// goes from both.
TEST(Cleaning, CellsOfARow) {
  const std::string_view clean[] = {"",
                                    "M\xC3\xBCller Schr\xC3\xB6"
                                    "der",
                                    "", "12.50 \xC2\xA7"};
  EXPECT_TRUE(CellsClean(CellRow(clean), 1));
  const std::string_view split[] = {"", "ab\xC3", "\xBC"};
  EXPECT_FALSE(CellsClean(CellRow(split), 1));
  const std::string_view acrossEmpty[] = {"", "ab\xC3", "", "\xBC"};
  EXPECT_FALSE(CellsClean(CellRow(acrossEmpty), 1));
  const std::string_view late[] = {"", "a", "b", "c|"};
  EXPECT_FALSE(CellsClean(CellRow(late), 1));
  EXPECT_TRUE(CellsClean(CellRow(late), 4));
  EXPECT_TRUE(CellsClean(CellRow(), 1));
}

// In place, each cell from the first given on as CleanText has it, the cells before as they
// were; cells that end up empty at the end go, as a row built from the texts drops them.
TEST(Cleaning, RowInPlaceLikeEachCell) {
  std::mt19937 random(13);
  const std::vector<std::string> units = {"a",    "Z",        "0",        " ",
                                          ";",    "\xC2\xA7", "\xC3\xB6", "\xC3\x9F",
                                          "|",    "\"",       "\xC3\xA9", "\xE2\x82\xAC",
                                          "\x80", "\xC3",     "(",        "x"};
  for (int i = 0; i < 5000; ++i) {
    std::vector<std::string> texts(1 + random() % 6);
    for (std::string& text : texts) {
      const int n = static_cast<int>(random() % (random() % 4 == 0 ? 40 : 6));
      for (int j = 0; j < n; ++j) text += units[random() % units.size()];
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    CellRow row(views);
    const uint32_t first = static_cast<uint32_t>(random() % 3);
    CleanRow(row, first);
    std::vector<std::string> expected = texts;
    for (size_t c = first; c < expected.size(); ++c) expected[c] = CleanText(expected[c]);
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    ASSERT_EQ(row.Size(), expected.size()) << testing::PrintToString(texts);
    for (uint32_t c = 0; c < row.Size(); ++c)
      ASSERT_EQ(row.Cell(c), expected[c]) << testing::PrintToString(texts) << " cell " << c;
    const CellRow copy = row;  // the block still reads as a whole
    ASSERT_EQ(copy.Texts(0), row.Texts(0));
  }
}

TEST(Cleaning, Utf8SequenceLengths) {
  EXPECT_EQ(Utf8CharLength("\xC3\xA4", 0), 2u);
  EXPECT_EQ(Utf8CharLength("\xE2\x82\xAC", 0), 3u);
  EXPECT_EQ(Utf8CharLength("\xF0\x9F\x98\x80", 0), 4u);
  EXPECT_EQ(Utf8CharLength("\xC0\x80", 0), 1u);      // overlong
  EXPECT_EQ(Utf8CharLength("\xED\xA0\x80", 0), 1u);  // surrogate
  EXPECT_EQ(Utf8CharLength("\xF4\x90\x80\x80", 0), 1u);
  EXPECT_EQ(Utf8CharLength("\xE2\x82", 0), 1u);  // cut short
}

}  // namespace
}  // namespace acctsort::core
