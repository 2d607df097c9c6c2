// Deterministic account lists as clerks receive them: mostly distinct names, places and
// booking texts with umlauts, sharp s, accents, quotes, euro signs and characters the cleaning
// drops; the place name (column 3) is the sort column, in mixed case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "account_data.h"

namespace acctsort::bench {

namespace clerk {

// Builds rows of clerk-like lists, again from row and column alone. ClerkValueAt hashes the cell,
// chooses a shape by column % 12 and hands the hash to Name, Place or Booking, which call Pick
// with differently shifted copies of it, so one 64-bit number decides several parts of a text. A
// second hash stands for the customer and feeds both the account number and the DE number, so
// these two belong together within a row. Changing a shift or the length of a list changes the
// generated data.
template <size_t N>
const char* Pick(const char* const (&list)[N], uint64_t h) {
  return list[h % N];
}

// Upper case of ASCII and of the Latin-1 letters (two bytes after 0xC3); sharp s stays.
inline std::string Upper(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The bytes of a multi-byte character are 0x80 or above, so this test can't hit the inside of
    // one.
    if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      // The small letters lie 32 above the capitals: ü is C3 BC and becomes C3 9C. B7 is the
      // division sign, not a letter. BF (ÿ) is left out because its capital lies outside this
      // block, and sharp s (9F) is below the range.
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 32);
      // Steps over the second byte, which was handled together with the first.
      ++i;
    }
  }
  return s;
}

// Mirror of Upper: Ü, C3 9C, becomes C3 BC. 97 is the multiplication sign and 9F is sharp s, which
// is a small letter already, so both stay. The length in bytes never changes.
inline std::string Lower(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 32);
      ++i;
    }
  }
  return s;
}

// Puts a name together from independent draws. A hash of 0 takes the first entry of each list and
// passes each of the tests below, which gives "Jürgen Müller-Müller GmbH & Co. KG" in quotes with
// a tab after it.
inline std::string Name(uint64_t h) {
  static const char* const kFirst[] = {
      "Jürgen", "Renée", "Björn",  "Hans-Peter", "Zoë",    "François",   "Anna",   "Günter",
      "María",  "Søren", "Dörte",  "José",       "Ingrid", "Łukasz",     "Hélène", "Kai",
      "Özlem",  "Sven",  "Birgit", "Çağla",      "Uwe",    "Friederike", "Noël",   "Heinz"};
  static const char* const kStem[] = {"Mü", "Schrö", "Wei", "Bä", "Krä", "Gö", "Hoff", "Sch",
                                      "Br", "Kl",    "Fr",  "St", "Ga",  "Du", "Le",   "Ro",
                                      "Ke", "Na",    "Ti",  "O'", "Ha",  "Wa", "Zi",   "Be"};
  static const char* const kEnd[] = {
      "ller", "der",  "ß",  "cker", "mer",   "tz", "mann", "lz",  "ndt",   "bert", "rich", "ke",
      "nger", "ßler", "th", "weg",  "hardt", "lé", "sch",  "ner", "busch", "el",   "ik",   "ow"};
  std::string s = Pick(kFirst, h);
  s += ' ';
  s += Pick(kStem, h >> 8);
  s += Pick(kEnd, h >> 16);
  // About one name in three gets a second part, drawn from the same two lists with other shifts.
  if ((h >> 24) % 3 == 0) {  // double names
    s += '-';
    s += Pick(kStem, h >> 28);
    s += Pick(kEnd, h >> 34);
  }
  if ((h >> 40) % 16 == 0) s += " GmbH & Co. KG";
  // The order matters: the quotes enclose the company form added before, while the tab added after
  // stays outside them.
  if ((h >> 44) % 32 == 0) s = "\"" + s + "\"";
  if ((h >> 49) % 64 == 0) s += "\t";  // pasted from elsewhere
  return s;
}

// The sort column: place names with umlauts and sharp s, mostly distinct, in mixed case.
inline std::string Place(uint64_t h) {
  // Repeated empty entries set the odds: 4 of 15 places get no prefix.
  static const char* const kPrefix[] = {"",      "",      "",       "",      "Bad ",
                                        "Groß",  "Klein", "Alt",    "Neu",   "Ober",
                                        "Unter", "St. ",  "Nieder", "Hohen", "Ost"};
  static const char* const kStem[] = {
      "köln",  "münch", "düssel", "nürn",  "hamb", "berl",  "würz", "lüne", "görl", "fürth",
      "straß", "bruch", "esch",   "eich",  "buch", "lind",  "wald", "berg", "feld", "mühl",
      "rott",  "kirch", "lauf",   "zell",  "hof",  "weil",  "bühl", "mar",  "sulz", "gieß",
      "brück", "hamm",  "ahr",    "trier", "zwei", "schön", "grün", "roß",  "fall", "ötz"};
  static const char* const kSuffix[] = {"heim", "hausen", "dorf",   "büttel", "stadt", "ingen",
                                        "au",   "rode",   "burg",   "bach",   "felde", "hagen",
                                        "lar",  "stedt",  "weiler", "brunn",  "ach",   "reuth"};
  // Weighted in the same way, with 7 of 15 entries empty.
  static const char* const kTail[] = {
      "",        "",           "",     "",   "",           "",       " am Main", " a. d. Ruhr",
      " (Opf.)", " i. Allgäu", " Süd", " 2", " - Zentrum", " / Ost", ""};
  std::string s = Pick(kPrefix, h);
  // Two of 40 stems and one of 18 suffixes make 28,800 combinations before prefix and tail, which
  // keeps the places mostly distinct.
  std::string stem = Pick(kStem, h >> 8);
  stem += Pick(kStem, h >> 14);
  stem += Pick(kSuffix, h >> 20);
  // A prefix such as "Groß" is joined to the stem, which then stays in small letters. After no
  // prefix, or one that ends in a space, the stem begins a word and needs a capital.
  if (!s.empty() && s.back() != ' ') {
    s += stem;  // "Großköln..."
  } else {
    // Counts the bytes of the first letter, so that "ötz" passes both bytes of its ö to Upper.
    // Half a character would stay small. A stem that began with a three-byte character would be
    // cut apart here.
    const size_t first = static_cast<unsigned char>(stem[0]) < 0x80 ? 1 : 2;
    s += Upper(stem.substr(0, first)) + stem.substr(first);
  }
  s += Pick(kTail, h >> 26);
  // One place in ten is all capitals and one in ten all small letters, so a sort has to deal with
  // spellings that differ just in case.
  switch ((h >> 32) % 10) {
    case 0:
      return Upper(s);
    case 1:
      return Lower(s);
    default:
      return s;
  }
}

// Writes a line such as: Rechnung Nr. 111 "Wartung" Miete - € (netto). The number comes from the
// row, here row 3, and repeats after 100,000 rows. The inner quotes make the CSV writer quote the
// field and double them.
inline std::string Booking(uint64_t h, uint64_t row) {
  static const char* const kWhat[] = {"Rechnung",    "Gutschrift", "Lastschrift", "Überweisung",
                                      "Storno",      "Abschlag",   "Mahnung",     "Zahlung",
                                      "Rückbuchung", "Erstattung", "Vorkasse",    "Teilzahlung"};
  static const char* const kFor[] = {"Wartung",   "Miete",       "Strom & Gas", "Büromaterial",
                                     "Reparatur", "Fahrtkosten", "Beratung",    "Lizenz",
                                     "Porto",     "Bewirtung",   "Software",    "Schulung"};
  static const char* const kHow[] = {"netto",       "brutto",         "inkl. MwSt.", "zzgl. Porto",
                                     "lt. Vertrag", "bitte umgehend", "s. Anlage",   "2. Rate"};
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s Nr. %llu \"%s\" %s - € (%s)", Pick(kWhat, h),
                static_cast<unsigned long long>(row * 37 % 100000), Pick(kFor, h >> 16),
                Pick(kFor, h >> 24), Pick(kHow, h >> 40));
  return buf;
}

}  // namespace clerk

// Columns repeat every 12; beyond the first 12 the values come from another hash.
inline Value ClerkValueAt(uint64_t row, uint32_t column) {
  // Distinct keys up to 1031 columns.
  const uint64_t h = Mix(row * 1031 + column);
  // The inner hash is cut to 150,000 values before it is hashed again, so customers recur across
  // rows as soon as a list is long enough. column / 12 gives each block of twelve columns in a row
  // its own draw.
  const uint64_t customer = Mix(Mix(row * 7 + column / 12) % 150000 + 1);
  char buf[64];
  switch (column % 12) {
    case 0:  // running number
      return {Kind::kNumber, std::to_string(row), static_cast<double>(row)};
    case 1:
      return {Kind::kText, clerk::Name(h)};
    case 2:
      return {Kind::kText, clerk::Place(h)};
    case 3:  // account number, leading zeros kept as text
      // At most eight digits padded to ten, so at least two zeros lead.
      std::snprintf(buf, sizeof buf, "%010llu",
                    static_cast<unsigned long long>(customer % 100000000));
      return {Kind::kText, buf};
    case 4:
      // Taken from customer rather than h: rows that share a customer repeat this number as well
      // as the account number.
      std::snprintf(buf, sizeof buf, "DE%02llu %04llu %04llu %04llu %04llu %02llu",
                    static_cast<unsigned long long>(customer % 100),
                    static_cast<unsigned long long>((customer >> 8) % 10000),
                    static_cast<unsigned long long>((customer >> 22) % 10000),
                    static_cast<unsigned long long>((customer >> 36) % 10000),
                    static_cast<unsigned long long>((customer >> 50) % 10000),
                    static_cast<unsigned long long>((customer >> 30) % 100));
      return {Kind::kText, buf};
    case 5: {
      // The cast to a signed type has to come before the subtraction, as an unsigned difference
      // would wrap to a huge number. Amounts run from -20000 to 179999.99, about a tenth of them
      // negative: a remainder of 500000 gives -15000.
      const double amount = static_cast<double>(static_cast<int64_t>(h % 20000000) - 2000000) / 100;
      std::snprintf(buf, sizeof buf, "%.15g", amount);
      return {Kind::kNumber, buf, amount};
    }
    case 6: {
      const double quantity = static_cast<double>(1 + h % 250);
      std::snprintf(buf, sizeof buf, "%.15g", quantity);
      return {Kind::kNumber, buf, quantity};
    }
    case 7:
      // The text stays empty, and the CSV writer forms it from the serial.
      return {Kind::kDate, "", 43000 + static_cast<double>(h % 2500)};
    case 8:
      return {Kind::kText, clerk::Booking(h, row)};
    case 9: {
      static const char* const kCategory[] = {"Miete",     "Material", "Löhne", "Reise",
                                              "Sonstiges", "Energie",  "Zölle", "Büro"};
      return {Kind::kText, clerk::Pick(kCategory, h)};
    }
    case 10:
      // Two letters, three digits and two digits: a hash of 27 gives BA-000/00, since 27 % 26 is 1
      // and 27 >> 5 is 0.
      std::snprintf(buf, sizeof buf, "%c%c-%03llu/%02llu", 'A' + static_cast<int>(h % 26),
                    'A' + static_cast<int>((h >> 5) % 26),
                    static_cast<unsigned long long>((h >> 10) % 1000),
                    static_cast<unsigned long long>((h >> 20) % 100));
      return {Kind::kText, buf};
    default: {  // a mostly empty remark
      static const char* const kRemark[] = {"bitte prüfen", "s. Anlage",  "Rückfrage | Hr. Öztürk",
                                            "erl.",         "Skonto 2 %", "„dringend“"};
      // Seven rows in eight stay blank.
      if (h % 8 != 0) return {Kind::kText, ""};
      // The shift drops the three bits just tested, which are zero here. Without it h would be a
      // multiple of 8, and h % 6 could reach just the entries 0, 2 and 4.
      return {Kind::kText, clerk::Pick(kRemark, h >> 3)};
    }
  }
}

}  // namespace acctsort::bench
