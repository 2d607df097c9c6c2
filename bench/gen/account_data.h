// Deterministic account-like cell values, the same for the workbook and the CSV writers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace acctsort::bench {

// Computes the content of a cell from its row and column alone. CellValueAt hashes the two with
// Mix, picks one of six column shapes by column % 6 and draws the content from the hash or
// straight from the row. No state is kept, so callers may ask for cells in whatever order or from
// several threads and get the same values. A date leaves its text empty, so whoever prints one has
// to format the serial in number.
enum class Kind { kText, kNumber, kDate };

struct Value {
  Kind kind;
  std::string text;   // kText; also the CSV text of the others
  double number = 0;  // kNumber, kDate (a serial)
};

// The splitmix64 step. The sums and products wrap modulo 2^64 on purpose, and neighbouring inputs
// give unrelated results.
inline uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

inline Value CellValueAt(uint64_t row, uint32_t column) {
  static const char* const kNames[] = {"M\xC3\xBCller",
                                       "Schr\xC3\xB6"
                                       "der",
                                       "Wei\xC3\x9F",
                                       "B\xC3\xA4"
                                       "cker",
                                       "Schmidt",
                                       "Kr\xC3\xA4mer",
                                       "G\xC3\xB6tz",
                                       "Hoffmann",
                                       "J\xC3\xBCrgens"};
  static const char* const kCities[] = {"K\xC3\xB6ln", "M\xC3\xBCnchen",  "D\xC3\xBCsseldorf",
                                        "Hamburg",     "N\xC3\xBCrnberg", "Berlin"};
  // Keys stay distinct up to 131 columns; column 131 of row 0 would share its hash with column 0
  // of row 1.
  const uint64_t h = Mix(row * 131 + column);
  char buf[64];
  switch (column % 6) {
    case 0:  // account number, leading zeros kept as text
      // 7919 shares no factor with 10,000,000, so numbers repeat only after that many rows. Row 3
      // gives 23757, written as 0000023757.
      std::snprintf(buf, sizeof buf, "%010llu",
                    static_cast<unsigned long long>(row * 7919 % 10000000));
      return {Kind::kText, buf};
    case 1:
      std::snprintf(buf, sizeof buf, "%s %s", kNames[h % 9], kNames[(h >> 8) % 9]);
      return {Kind::kText, buf};
    case 2: {
      // Whole cents up to 99999.99: 1234567 becomes 12345.67. The 15 digits of the text keep such
      // amounts exact and drop trailing zeros, so 1250 cents read 12.5.
      const double amount = static_cast<double>(h % 10000000) / 100.0;
      std::snprintf(buf, sizeof buf, "%.15g", amount);
      return {Kind::kNumber, buf, amount};
    }
    case 3: {
      const double serial = 40000 + static_cast<double>(h % 9000);
      return {Kind::kDate, "", serial};
    }
    case 4:
      return {Kind::kText, kCities[h % 6]};
    default:
      std::snprintf(buf, sizeof buf, "DE%02llu%08llu", static_cast<unsigned long long>(h % 100),
                    static_cast<unsigned long long>((h >> 16) % 100000000));
      return {Kind::kText, buf};
  }
}

}  // namespace acctsort::bench
