/*
 * Checks that the byte keys built by CollationKeys sort texts the way ICU does, by comparing every
 * pair of texts under both kinds of key. The full keys are held against ICU's own sort keys first;
 * the compact keys are then held against the full ones, so the second test leans on the first.
 * Both also cut keys at each possible length, to show that a prefix is exactly the start of the
 * whole key. The random seeds are fixed, so a failure can be repeated.
 */
#include "collation_keys.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace acctsort::core {
namespace {

// Only the sign of a memcmp result has a meaning, so results are reduced to -1, 0 or 1 before two
// of them are compared.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

// Compares bytes as unsigned values, and when one key is the start of the other the shorter comes
// first: "ab" against "abc" gives -1. The sizes are cast before subtracting because an unsigned
// difference would wrap.
int CompareKeys(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return Sign(c != 0 ? c : static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

// Random texts from pieces the table covers and pieces it leaves to ICU: contractions of
// several locales, combining marks, characters beyond the table, invalid UTF-8.
std::vector<std::string> RandomTexts(std::mt19937& random, size_t count) {
  // Pieces are joined at random, so sequences also form across their borders: "c" and "h" make
  // "ch", and "a" before the combining mark \xCC\x88 makes a decomposed "ä". The zero byte needs
  // the count constructor, since a string built from the literal "\0" would be empty.
  const std::vector<std::string> pieces{"a",
                                        "A",
                                        "b",
                                        "z",
                                        "0",
                                        "9",
                                        "00",
                                        " ",
                                        "\r\n",
                                        "-",
                                        ".",
                                        ",",
                                        "'",
                                        "\xC3\xA4",
                                        "\xC3\x84",
                                        "\xC3\xB6",
                                        "\xC3\x9F",
                                        "ss",
                                        "\xC3\xA9",
                                        "e",
                                        "ch",
                                        "c",
                                        "h",
                                        "l",
                                        "L",
                                        "ll",
                                        "\xC2\xB7",
                                        "\xCC\x88",
                                        "\xC3\xA5",
                                        "aa",
                                        "\xC5\x99",
                                        "\xC4\x8D",
                                        "\xC4\xB1",
                                        "i",
                                        "I",
                                        "\xE2\x82\xAC",
                                        "\xE2\x80\x93",
                                        "\xE4\xB8\xAD",
                                        "\xED\x95\x9C",
                                        "\xF0\x9F\x98\x80",
                                        "\xEF\xBF\xBD",
                                        "\xFF",
                                        "\xC3",
                                        "\xE2\x82",
                                        std::string(1, '\0'),
                                        "\xCE\xB1",
                                        "\xD0\xB9",
                                        "\xC3\xB1",
                                        "n",
                                        "~"};
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) {
    std::string t;
    // Zero to five pieces, so empty texts occur too. Taking the remainder of the raw generator
    // output gives the same texts with every standard library, which the standard distributions do
    // not promise.
    const size_t len = random() % 6;
    for (size_t k = 0; k < len; ++k) t += pieces[random() % pieces.size()];
    texts.push_back(t);
  }
  return texts;
}

// The keys order every pair of texts as ICU's own sort keys do, in locales with and without
// contractions, expansions and settings that keep the table out.
TEST(CollationKeys, OrderLikeIcuSortKeys) {
  std::mt19937 random(11);
  const std::vector<std::string> texts = RandomTexts(random, 600);
  // The empty name selects ICU's root collation.
  for (const char* locale : {"de_DE", "", "cs", "da", "es", "sv", "tr", "fr_CA", "ja", "vi"}) {
    const CollationKeys keys(locale);
    std::vector<std::string> mine(texts.size()), icu(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      keys.Append(texts[i], mine[i]);
      // UTF-16 never needs more units than UTF-8 has bytes, even with a replacement for each
      // invalid byte; the extra unit leaves room for the terminator.
      std::u16string utf16(texts[i].size() + 1, u'\0');
      int32_t len = 0;
      UErrorCode status = U_ZERO_ERROR;
      // Invalid UTF-8 becomes U+FFFD here, so the keys under test must rank broken bytes as that
      // character. Lengths are passed explicitly because a text may contain a zero byte.
      u_strFromUTF8WithSub(reinterpret_cast<UChar*>(utf16.data()),
                           static_cast<int32_t>(utf16.size()), &len, texts[i].data(),
                           static_cast<int32_t>(texts[i].size()), 0xFFFD, nullptr, &status);
      ASSERT_TRUE(U_SUCCESS(status));
      icu[i].resize(1024);
      // The reference uses the collator of the object under test, so both sides share locale and
      // settings and only the way the key is built differs.
      const int32_t n =
          ucol_getSortKey(keys.Collator(), reinterpret_cast<const UChar*>(utf16.data()), len,
                          reinterpret_cast<uint8_t*>(icu[i].data()), 1024);
      // ICU counts the terminating zero byte in n. Every reference key keeps it, so it does not
      // change their order.
      icu[i].resize(static_cast<size_t>(n));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      // A prefix is the key's beginning, and says whether it is all of the key.
      for (size_t limit = 0; limit <= mine[i].size(); ++limit) {
        // The leading "x" shows that the call appends and leaves earlier content alone; the limit
        // counts the key's bytes without it.
        std::string prefix = "x";
        // The result is true as soon as the whole key fits, which includes a limit equal to its
        // size.
        EXPECT_EQ(keys.AppendPrefix(texts[i], limit, prefix), mine[i].size() <= limit);
        ASSERT_EQ(prefix, "x" + mine[i].substr(0, limit)) << "'" << texts[i] << "' " << limit;
      }
      // Each pair is met in both orders and each text also meets itself, so equality and symmetry
      // are covered as well.
      for (size_t j = 0; j < texts.size(); ++j) {
        ASSERT_EQ(CompareKeys(mine[i], mine[j]), CompareKeys(icu[i], icu[j]))
            << "locale '" << locale << "': '" << texts[i] << "' vs '" << texts[j] << "'";
      }
    }
  }
}

// The compact keys of the texts the table holds order them as ICU does, with each other; a
// prefix is their beginning; texts beyond the table have none.
TEST(CollationKeys, CompactKeysOrderLikeIcu) {
  std::mt19937 random(5);
  std::vector<std::string> texts = RandomTexts(random, 600);
  // Account data after the cleaning, in full and in long texts.
  for (const char* t : {"Müller",      "MÜLLER",
                        "Mueller",     "Muller",
                        "Straße",      "STRASSE",
                        "strasse",     "Göttingen",
                        "Gottingen",   "Äpfel",
                        "Apfel",       "äpfel",
                        "St. Ingbert", "Bad Tölz",
                        "Bad-Tölz",    "AB-123/45",
                        "0042",        "42",
                        "4 2",         "€ 5",
                        "§ 3",         "Groß Köln am Main - Zentrum / Ost 2",
                        "GROSS KOLN",  "zz",
                        "Zürich"})
    texts.emplace_back(t);
  for (const char* locale : {"de_DE", "", "cs", "da", "sv", "fr_CA"}) {
    const CollationKeys keys(locale);
    std::vector<std::string> compact, icu;
    std::vector<std::string> covered;
    for (const std::string& text : texts) {
      std::string key = "x";
      // False means the text has no compact key, and then the output must be untouched: the "x"
      // has to stand alone.
      if (!keys.AppendCompact(text, key)) {
        EXPECT_EQ(key, "x");
        continue;
      }
      // The marker is stripped before storing. Refused texts never get this far, so compact,
      // covered and icu stay in step and share one index.
      compact.push_back(key.substr(1));
      covered.push_back(text);
      std::string full;
      // The full key takes the place of ICU's here, having been checked against it in the test
      // above.
      keys.Append(text, full);
      icu.push_back(full);
    }
    // The name is wrapped in a string_view because comparing two char pointers would compare
    // addresses.
    if (std::string_view(locale) == "de_DE") {
      // Without a lower bound, a table that refused nearly everything would pass the loops below
      // with almost nothing compared.
      EXPECT_GT(covered.size(), texts.size() / 3);
      for (const char* t : {"Groß Köln am Main - Zentrum / Ost 2", "Zürich", "€ 5", "§ 3"}) {
        std::string key;
        EXPECT_TRUE(keys.AppendCompact(t, key)) << t;
        // The bound is in UTF-8 bytes: "Zürich" has 7, so its key must stay below 16 bytes.
        EXPECT_LT(key.size(), std::string_view(t).size() * 2 + 2) << t;
      }
    }
    for (size_t i = 0; i < covered.size(); ++i) {
      // The limit runs one past the key's size, so a limit with room to spare is tried as well as
      // an exact fit.
      for (size_t limit = 0; limit <= compact[i].size() + 1; ++limit) {
        std::string prefix = "x";
        bool complete = false;
        // Unlike AppendPrefix, the return value says whether the text has a compact key at all,
        // and completeness comes back through the last argument.
        ASSERT_TRUE(keys.AppendCompactPrefix(covered[i], limit, prefix, complete));
        EXPECT_EQ(complete, compact[i].size() <= limit);
        ASSERT_EQ(prefix, "x" + compact[i].substr(0, limit)) << covered[i] << " " << limit;
      }
      // Compact keys are compared only with compact keys; nothing here gives them an order against
      // full ones.
      for (size_t j = 0; j < covered.size(); ++j)
        ASSERT_EQ(CompareKeys(compact[i], compact[j]), CompareKeys(icu[i], icu[j]))
            << "locale '" << locale << "': '" << covered[i] << "' vs '" << covered[j] << "'";
    }
  }
}

}  // namespace
}  // namespace acctsort::core
