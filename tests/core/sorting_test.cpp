/*
 * Checks the sort-field parser, the zero-fill, the row sort and the choice of collation locale.
 * The tests with fixed answers build a small table with Column, where rows 0 to 2 are not data,
 * change it in place and read the rest back with DataOf. The two random tests instead work out the
 * expected order themselves: they sort row numbers with std::stable_sort and ICU's collator, then
 * demand the same rows from SortRows for several thread counts. Where a test needs both steps, the
 * zero-fill runs before the sort, because it changes the texts being compared.
 */
#include "sorting.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform.h"
#include "tables.h"

namespace acctsort::core {
namespace {

TEST(SortField, Check) {
  struct Case {
    std::string_view text;
    // Upper bound for the field: "07" passes with 7 and fails with 6, and with -1 even "3" fails.
    int32_t spalten1;
    int32_t expected;  // 0: incorrect
  } cases[] = {
      {"0", 5, 0},  {"-1", 5, 0}, {"", 5, 0},   {"ab", 5, 0},   {"6", 5, 0},    {"5", 5, 5},
      {"1", 5, 1},  {"07", 7, 7}, {"07", 6, 0}, {"123", 50, 0}, {" 7", 9, 0},   {"7 ", 9, 0},
      {"+3", 5, 3}, {"+", 5, 0},  {"-", 5, 0},  {"1a", 50, 0},  {"50", 50, 50}, {"3", -1, 0},
  };
  // value_or(0) turns a missing result into 0, which cannot be mistaken for an accepted field
  // because the accepted ones here start at 1.
  for (const Case& c : cases)
    EXPECT_EQ(CheckSortField(c.text, c.spalten1).value_or(0), c.expected)
        << "'" << c.text << "' with " << c.spalten1;
}

// A grid of rows 0..2 as the import leaves them, then the given cells of column 1.
CellTable Column(const std::vector<std::string>& cells, int32_t cols = 2) {
  CellTable t;
  t.SetColCount(cols);
  t.SetRowCount(3 + static_cast<int32_t>(cells.size()));
  t.SetCell(1, 1, "1");
  t.SetCell(1, 2, "head");
  // Cell i lands in row 3 + i, so n cells fill rows 3 to n + 2 and the row count has to be n + 3.
  for (size_t i = 0; i < cells.size(); ++i) t.SetCell(1, 3 + static_cast<int32_t>(i), cells[i]);
  return t;
}

// The data cells of column `col` (from row 3).
std::vector<std::string> DataOf(const CellTable& t, int32_t col = 1) {
  return testing::ColumnOf(t, col, 3);
}

TEST(ZeroFill, ZeroFillLimits) {
  // The longest cell sets the target of 20 bytes. "12345" needs 15 zeros and gets them; "1234"
  // would need 16 and stays as it is, and so does "z". The 16-byte text gets four zeros, placed
  // before its minus sign. The empty cell stays empty.
  const std::string longest(20, 'x');
  CellTable t = Column({longest, "12345", "1234", "", "-5" + std::string(14, 'y'), "z"});
  ZeroFillColumn(t, 1);
  EXPECT_EQ(DataOf(t), (std::vector<std::string>{longest, std::string(15, '0') + "12345", "1234",
                                                 "", "0000-5" + std::string(14, 'y'), "z"}));
  EXPECT_EQ(t.Cell(1, 2), "head");

  // With a target of four bytes even the one-digit cell is filled, so a short text is not left
  // alone for its length but for the number of zeros it lacks.
  CellTable signs = Column({"1000", "-5", "", "7"});
  ZeroFillColumn(signs, 1);
  EXPECT_EQ(DataOf(signs), (std::vector<std::string>{"1000", "00-5", "", "0007"}));

  CellTable same = Column({"ab", "cd"});
  ZeroFillColumn(same, 1);
  EXPECT_EQ(DataOf(same), (std::vector<std::string>{"ab", "cd"}));
}

TEST(ZeroFill, LengthsAreBytes) {
  CellTable t = Column({"ä", "abc"});  // "ä" is two bytes
  ZeroFillColumn(t, 1);
  // The target is three bytes, so "ä" gets one zero. Counting characters would have given it two.
  EXPECT_EQ(DataOf(t), (std::vector<std::string>{"0ä", "abc"}));
}

SortOptions Root() {
  SortOptions o;
  o.locale = "";
  return o;
}

TEST(Sort, EmptyRowsFirstThenKeysCaseInsensitive) {
  CellTable t = Column({"b", "", "C", "a", "", "Ab"});
  SortRows(t, 1, Root());
  // Plain byte order would put "Ab" and "C" ahead of "a", so this list shows that case does not
  // count. The two empty cells come first although they stood in the middle.
  EXPECT_EQ(DataOf(t), (std::vector<std::string>{"", "", "a", "Ab", "b", "C"}));
  EXPECT_EQ(t.Cell(1, 1), "1");
  EXPECT_EQ(t.Cell(1, 2), "head");
}

TEST(Sort, ZeroFilledNumbersSortNumerically) {
  // The longest cell has three bytes, so all are filled to three. Without the fill, text order
  // would be 1, 10, 100, 9.
  CellTable t = Column({"10", "9", "100", "1"});
  ZeroFillColumn(t, 1);
  SortRows(t, 1, Root());
  EXPECT_EQ(DataOf(t), (std::vector<std::string>{"001", "009", "010", "100"}));
}

TEST(Sort, EqualKeysOrderedByRowTextAndEqualRowsKeepOrder) {
  CellTable t;
  t.SetColCount(3);
  t.SetRowCount(8);
  // All five keys are equal apart from case, so column 2 decides: "a" first, "z" last, and the
  // three rows with an m between them.
  const char* rows[][2] = {{"abc", "z"}, {"ABC", "a"}, {"abc", "M"}, {"ABC", "m"}, {"Abc", "m"}};
  for (int i = 0; i < 5; ++i) {
    t.SetCell(1, 3 + i, rows[i][0]);
    t.SetCell(2, 3 + i, rows[i][1]);
  }
  SortRows(t, 1, Root());
  // Rows 3, 4, 5 differ from each other only in case: they keep their order.
  std::vector<std::string> got;
  // Joining both cells shows which source row arrived where; the key column alone could not tell
  // two "ABC" rows apart.
  for (int32_t r = 3; r < 8; ++r)
    got.push_back(std::string(t.Cell(1, r)) + std::string(t.Cell(2, r)));
  EXPECT_EQ(got, (std::vector<std::string>{"ABCa", "abcM", "ABCm", "Abcm", "abcz"}));
}

TEST(Sort, RowsZeroToTwoFixedAndSmallGridsUnchanged) {
  CellTable t;
  t.SetColCount(2);
  // Three rows mean no data at all, so neither the sort nor the fill may touch anything.
  t.SetRowCount(3);
  t.SetCell(1, 0, "z");
  t.SetCell(1, 1, "y");
  t.SetCell(1, 2, "x");
  SortRows(t, 1, Root());
  ZeroFillColumn(t, 1);
  EXPECT_EQ(t.Cell(1, 0), "z");
  EXPECT_EQ(t.Cell(1, 2), "x");
  // Two data rows now make the sort act, and "z", "y", "x" above them must still stand in their
  // descending order.
  t.SetRowCount(5);
  t.SetCell(1, 3, "b");
  t.SetCell(1, 4, "a");
  SortRows(t, 1, Root());
  EXPECT_EQ(t.Cell(1, 0), "z");
  EXPECT_EQ(t.Cell(1, 1), "y");
  EXPECT_EQ(t.Cell(1, 2), "x");
  EXPECT_EQ(t.Cell(1, 3), "a");
  // The grid has two columns, so column 5 is refused with an exception rather than ignored.
  EXPECT_THROW(SortRows(t, 5, Root()), std::out_of_range);
}

TEST(Sort, SecondRunChangesNothing) {
  // The list mixes an empty cell, a pair that differs only in case, a 21-byte text and an accent.
  // The second pass is compared with the first result, not with a fixed list, so only a change
  // between the passes fails here.
  CellTable t = Column({"10", "9", "", "abc", "ABC", "x" + std::string(20, 'y'), "-5", "Äb"});
  ZeroFillColumn(t, 1);
  SortRows(t, 1, Root());
  const std::vector<std::string> once = DataOf(t);
  ZeroFillColumn(t, 1);
  SortRows(t, 1, Root());
  EXPECT_EQ(DataOf(t), once);
}

TEST(Sort, GermanCollationAndAccents) {
  CellTable t = Column({"Zebra", "Äpfel", "Apfel", "öl", "Ol", "resume", "résumé", "Resume"});
  SortOptions de;
  de.locale = "de_DE";
  SortRows(t, 1, de);
  // Accents count but weigh less than letters: "Äpfel" follows "Apfel" directly and does not go
  // behind "Zebra". Case does not count, so "resume" and "Resume" keep their input order, and both
  // precede "résumé" although that one came earlier.
  EXPECT_EQ(DataOf(t), (std::vector<std::string>{"Apfel", "Äpfel", "Ol", "öl", "resume", "Resume",
                                                 "résumé", "Zebra"}));
}

TEST(Sort, LocaleFromTheEnvironment) {
  // LC_ALL outranks LC_COLLATE, which outranks LANG, so each variable is cleared before the next
  // one is tried. The changes apply to the whole process; the test ends with LANG and LC_ALL set
  // to C.UTF-8, and tests that run later see those values.
  const auto set = platform::SetEnvironment;
  set("LC_ALL", "de_DE.UTF-8");
  // The encoding after the dot is cut off, as is the modifier after the @ in the next case.
  EXPECT_EQ(CollationLocale(), "de_DE");
  set("LC_ALL", nullptr);
  set("LC_COLLATE", "sv_SE@euro");
  EXPECT_EQ(CollationLocale(), "sv_SE");
  set("LC_COLLATE", nullptr);
  set("LANG", "C.UTF-8");
  EXPECT_EQ(CollationLocale(), "");
  // None set: the user's locale where the system keeps one apart (Windows: "de-DE" as de_DE).
  set("LANG", nullptr);
  if (const std::string user = platform::UserLocale(); !user.empty()) {
    EXPECT_EQ(CollationLocale(), user);
  }
  set("LANG", "C.UTF-8");
  set("LC_ALL", "C.UTF-8");
}

// Against a plain comparison sort: key cells by collation, then the row text, stable.
TEST(Sort, AgreesWithDirectCollationOnRandomTables) {
  // ICU functions return at once when the status passed in already holds an error, so it has to
  // start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("de", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Secondary strength tells accents apart but not case. At ICU's default strength "a" and "A"
  // would differ, and the expected order would no longer match the sort.
  ucol_setStrength(collator, UCOL_SECONDARY);
  // A fixed seed repeats the same sequence, so a failing row can be reproduced.
  std::mt19937 random(3);
  // Some words go past the table of simple code points: a contraction (l with a middle
  // dot), a combining accent, a CJK character, an invalid byte.
  const std::vector<std::string> words{
      "",  "a",   "A", "ä",  "b", "ab",        "aB",        "Äb",           "0",   "00", "-",
      " ", "x y", "ß", "ss", "z", "l\xC2\xB7", "e\xCC\x81", "\xE4\xB8\xAD", "\xFF"};
  for (int round = 0; round < 4; ++round) {
    const int32_t cols = 2 + round;
    const int32_t rows = round == 3 ? 30000 : 300;  // the last one runs on several threads
    CellTable t;
    t.SetColCount(cols);
    t.SetRowCount(rows + 3);
    for (int32_t r = 3; r < rows + 3; ++r) {
      for (int32_t c = 1; c < cols; ++c) {
        std::string text = words[random() % words.size()];
        if (round == 2) text += words[random() % words.size()];  // short runs of equal keys
        if (c == cols - 1 && random() % 2) text += std::string(40, 'q');  // long row texts
        // The key in round 1 is column 2, so this prefix goes to the row text: many rows then
        // agree over a long stretch before they differ.
        if (round == 1 && c == 1 && random() % 2) text = std::string(70, 'q') + text;
        t.SetCell(c, r, text);
      }
    }
    // Row numbers are sorted instead of rows. They start in ascending order, which is what lets
    // the stable sort keep equal rows in table order.
    std::vector<int32_t> expected(static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; ++i) expected[static_cast<size_t>(i)] = i + 3;
    auto text_of = [&](int32_t r) {
      std::string s = "\r\n";  // column 0 is empty
      for (int32_t c = 1; c < cols; ++c) s += std::string(t.Cell(c, r)) + "\r\n";
      return s;
    };
    auto coll = [&](std::string_view a, std::string_view b) {
      UErrorCode st = U_ZERO_ERROR;
      return ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                              static_cast<int32_t>(b.size()), &st);
    };
    // As cols is round + 2, this comes to round + 1, the last column, in each round: 1, 2, 3, 4.
    // The key cells are therefore the ones that may carry the 40-letter tail.
    const int32_t key = 1 + round % (cols - 1);
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
      const UCollationResult k = coll(t.Cell(key, a), t.Cell(key, b));
      if (k != UCOL_EQUAL) return k == UCOL_LESS;
      // Row texts are compared at the same strength, so rows that differ only in case count as
      // equal here and keep their order.
      return coll(text_of(a), text_of(b)) == UCOL_LESS;
    });
    // Thread counts that give odd slice counts and merges cut into several pieces.
    for (const unsigned threads : {0u, 1u, 3u, 7u}) {
      // Each thread count sorts a fresh copy, while t stays unsorted because expected holds row
      // numbers of t.
      CellTable copy = t;
      SortOptions de;
      de.locale = "de";
      de.threads = threads;
      SortRows(copy, key, de);
      for (int32_t i = 0; i < rows; ++i) {
        // If expected[0] is 17, row 3 of the sorted copy must equal row 17 of t in each filled
        // column, which also shows that rows move as a whole.
        const int32_t from = expected[static_cast<size_t>(i)];
        for (int32_t c = 1; c < cols; ++c)
          ASSERT_EQ(copy.Cell(c, 3 + i), t.Cell(c, from))
              << "round " << round << " threads " << threads << " row " << i;
      }
    }
  }
  ucol_close(collator);
}

// Clerks' texts in a sort column, against ICU's own comparison of the same texts: umlauts,
// sharp s, accents, case, punctuation, digits, runs of leading zeros of every length (as the
// zero-fill makes them, with what follows them below and above the zero), and texts beyond
// the fast keys (non-Latin, combining marks, invalid bytes) in some of the tables only.
TEST(Sort, SameOrderAsTheCollatorOnClerksTexts) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("de_DE", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  ucol_setStrength(collator, UCOL_SECONDARY);
  const std::vector<std::string> latin{
      "Müller",    "MÜLLER", "Mueller", "Muller",    "müller",    "Straße",  "STRASSE",
      "Strasse",   "ß",      "ss",      "Göttingen", "Gottingen", "Äpfel",   "Apfel",
      "äpfel",     "é",      "e",       "É",         "è",         "ê",       "Ångström",
      "ø",         "œ",      "Æ",       "Bad Tölz",  "Bad-Tölz",  "BadTölz", "St. Ingbert",
      "AB-123/45", "1",      "9",       "10",        "0",         " ",       "-",
      ".",         "/",      "€",       "§",         "$",         "%",       "@",
      "_",         "Zürich", "zz",      "Łódź",      "ı",         ""};
  // Drawn from only in round 1, for about one row in fifty, so the other two tables hold nothing
  // but the texts above.
  const std::vector<std::string> beyond{"Αθήνα",     "Москва", "北京",
                                        "e\xCC\x81", "\xFF",   "l\xC2\xB7l"};
  std::mt19937 random(17);
  for (int round = 0; round < 3; ++round) {
    const int32_t rows = round == 2 ? 40000 : 3000;
    CellTable t;
    t.SetColCount(3);
    t.SetRowCount(rows + 3);
    for (int32_t r = 3; r < rows + 3; ++r) {
      std::string key;
      // About a quarter of the keys go through the zero branch. Two thirds of those get 0 to 15
      // zeros, the rest 115 to 124.
      const int zeros = random() % 4 == 0
                            ? static_cast<int>(random() % 3 ? random() % 16 : 115 + random() % 10)
                            : 0;
      key.append(static_cast<size_t>(zeros), '0');
      // Adds zero to three words; with no zeros in front, a draw of none leaves the key empty.
      for (unsigned k = random() % 4; k > 0; --k) key += latin[random() % latin.size()];
      if (round == 1 && random() % 50 == 0) key += beyond[random() % beyond.size()];
      t.SetCell(1, r, key);
      t.SetCell(2, r,
                latin[random() % latin.size()] +
                    (round == 1 && random() % 50 == 0 ? beyond[random() % beyond.size()] : ""));
    }
    auto text_of = [&](int32_t r) {
      // Column 0 is empty, so the text starts with its line break and then has one after each
      // cell.
      return "\r\n" + std::string(t.Cell(1, r)) + "\r\n" + std::string(t.Cell(2, r)) + "\r\n";
    };
    auto coll = [&](std::string_view a, std::string_view b) {
      UErrorCode st = U_ZERO_ERROR;
      return ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                              static_cast<int32_t>(b.size()), &st);
    };
    std::vector<int32_t> expected(static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; ++i) expected[static_cast<size_t>(i)] = i + 3;
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
      const UCollationResult k = coll(t.Cell(1, a), t.Cell(1, b));
      if (k != UCOL_EQUAL) return k == UCOL_LESS;
      return coll(text_of(a), text_of(b)) == UCOL_LESS;
    });
    // One thread and four threads have to reproduce the same expected order, ties included.
    for (const unsigned threads : {1u, 4u}) {
      CellTable copy = t;
      SortOptions de;
      de.locale = "de_DE";
      de.threads = threads;
      SortRows(copy, 1, de);
      for (int32_t i = 0; i < rows; ++i) {
        const int32_t from = expected[static_cast<size_t>(i)];
        ASSERT_EQ(copy.Cell(1, 3 + i), t.Cell(1, from)) << "round " << round << " row " << i;
        ASSERT_EQ(copy.Cell(2, 3 + i), t.Cell(2, from)) << "round " << round << " row " << i;
      }
    }
  }
  ucol_close(collator);
}

}  // namespace
}  // namespace acctsort::core
