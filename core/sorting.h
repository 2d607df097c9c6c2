// Check and sort without the window: the check of the typed column, the zero-fill of the
// sort column and the row sort by locale collation.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cell_table.h"

namespace acctsort::core {

// The column typed in, or nothing when the text is incorrect: empty, longer than two
// characters, not a whole number, below 1 or above `data_columns`. Accepted notation: decimal
// digits with an optional leading + or - and nothing else (no blanks, no other prefixes), so
// "07" is 7 and " 7" is incorrect.
std::optional<int32_t> CheckSortField(std::string_view text, int32_t data_columns);

// Zero-fill of `column` in rows 3..RowCount-1: every non-empty cell shorter than the
// longest (in bytes) by d gets d zeros in front when 1 <= d <= 15, whatever it holds
// ("-5" under a 4-byte cell becomes "00-5"). Throws std::out_of_range for a column outside
// the table.
void ZeroFillColumn(CellTable& table, int32_t column);

// The locale whose collation the sort uses: LC_ALL, else LC_COLLATE, else LANG, else the
// user's locale on Windows, as an ICU locale name ("de_DE.UTF-8" -> "de_DE"; "C", "POSIX" and
// unset -> the root collation "").
std::string CollationLocale();

struct SortOptions {
  // ICU locale name; empty = CollationLocale().
  std::optional<std::string> locale;
  unsigned threads = 0;        // 0 = one per core
  std::function<void()> pump;  // called now and then from the calling thread
};

// Stable sort of rows 3..RowCount-1 by `column`: rows compare by their key cell under
// the locale's collation at secondary strength (case-insensitive, accent-sensitive); when the
// keys collate equal, by the row text (every cell from column 0 on, each followed by CR LF)
// under the same collation; rows still equal keep their order. Rows 0..2 never move; a grid
// with fewer than 4 rows is left alone. Collation keys are built on worker threads; the rows
// are moved on the calling thread. Throws std::runtime_error when the collator cannot be
// opened or fails to compare (the table is then unchanged) and std::out_of_range for a column
// outside the table.
void SortRows(CellTable& table, int32_t column, const SortOptions& options = {});

}  // namespace acctsort::core
