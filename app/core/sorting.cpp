#include "sorting.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "parallel.h"

namespace acctsort::core {
namespace {

constexpr int32_t kFirstSortedRow = 3;
// Bytes of the row text's collation key kept per row; rows equal that far are compared in
// full, so memory stays bounded whatever the rows hold.
constexpr int32_t kRowKeyPrefix = 64;

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

Collator OpenCollator(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  Collator collator(ucol_open(locale.c_str(), &status));
  if (U_FAILURE(status) || !collator)
    throw std::runtime_error(std::string("collation: ") + u_errorName(status));
  ucol_setStrength(collator.get(), UCOL_SECONDARY);
  return collator;
}

// The full collation key of a UTF-8 text, ending in its 0 byte (which sorts before every
// other key byte, so a key that is a prefix of another sorts first).
void AppendCellKey(const UCollator* collator, std::string_view text, std::u16string& utf16,
                   std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  utf16.resize(text.size() + 1);
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                       &len16, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("collation: ") + u_errorName(status));
  const size_t start = out.size();
  out.resize(start + 64 + 4 * static_cast<size_t>(len16));
  for (;;) {
    const int32_t room = static_cast<int32_t>(out.size() - start);
    const int32_t need =
        ucol_getSortKey(collator, reinterpret_cast<const UChar*>(utf16.data()), len16,
                        reinterpret_cast<uint8_t*>(out.data() + start), room);
    // A key holds at least its 0 byte; none at all is ICU failing.
    if (need <= 0) throw std::runtime_error("collation: no sort key");
    if (need <= room) {
      out.resize(start + static_cast<size_t>(need));
      return;
    }
    out.resize(start + static_cast<size_t>(need));
  }
}

// The row text: every cell from column 0 on, each followed by CR LF.
void RowText(const CellRow& row, int32_t cols, std::string& out) {
  out.clear();
  for (int32_t c = 0; c < cols; ++c) {
    out.append(row.Cell(static_cast<uint32_t>(c)));
    out.append("\r\n");
  }
}

// The first kRowKeyPrefix bytes of the row text's key; `complete` when that is all of it.
struct RowKey {
  uint8_t bytes[kRowKeyPrefix];
  int32_t len;
  bool complete;
};

RowKey MakeRowKey(const UCollator* collator, const std::string& text) {
  RowKey key{};
  UCharIterator iter;
  uiter_setUTF8(&iter, text.data(), static_cast<int32_t>(text.size()));
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  key.len = ucol_nextSortKeyPart(collator, &iter, state, key.bytes, kRowKeyPrefix, &status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("collation: ") + u_errorName(status));
  key.complete = key.len < kRowKeyPrefix;
  return key;
}

struct Entry {
  uint64_t prefix;  // first eight key bytes, big-endian, for cheap comparisons
  const char* key;
  uint32_t len;
  int32_t row;
};

uint64_t Prefix(const char* key, size_t len) {
  uint64_t p = 0;
  for (size_t i = 0; i < 8; ++i) p = (p << 8) | (i < len ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

bool KeyLess(const Entry& a, const Entry& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  const int c = std::memcmp(a.key, b.key, std::min(a.len, b.len));
  return c != 0 ? c < 0 : a.len < b.len;
}

bool KeyEqual(const Entry& a, const Entry& b) {
  return a.prefix == b.prefix && a.len == b.len && std::memcmp(a.key, b.key, a.len) == 0;
}

// Stable sort of `items` on up to `threads` threads: slices sorted side by side, then merged
// pairwise into a second buffer and back, each merge cut into pieces at a left element and
// where it falls in the right slice (a merge keeps the left slice's element first on ties),
// so the last merges use every thread too.
template <typename T, typename Less>
void ParallelStableSort(std::vector<T>& items, unsigned threads, Less less) {
  const size_t n = items.size();
  const unsigned parts = std::min<unsigned>(threads, static_cast<unsigned>(n / 4096 + 1));
  if (parts <= 1) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<size_t> bounds(parts + 1);
  for (unsigned p = 0; p <= parts; ++p) bounds[p] = n * p / parts;
  ParallelFor(parts, parts, [&](size_t b, size_t e) {
    for (size_t p = b; p < e; ++p)
      std::stable_sort(items.begin() + static_cast<ptrdiff_t>(bounds[p]),
                       items.begin() + static_cast<ptrdiff_t>(bounds[p + 1]), less);
  });
  std::vector<T> spare(n);
  T* from = items.data();
  T* to = spare.data();
  struct Piece {
    size_t a, a_end, b, b_end, out;
  };
  while (bounds.size() > 2) {
    const size_t slices = bounds.size() - 1;
    const size_t pairs = slices / 2;
    const size_t cuts = std::max<size_t>(1, threads / pairs);
    std::vector<Piece> pieces;
    for (size_t p = 0; p < pairs; ++p) {
      const size_t lo = bounds[2 * p], mid = bounds[2 * p + 1], hi = bounds[2 * p + 2];
      size_t a = lo, b = mid;
      for (size_t q = 1; q <= cuts; ++q) {
        const size_t a_end = q == cuts ? mid : lo + (mid - lo) * q / cuts;
        const size_t b_end =
            q == cuts ? hi
                      : static_cast<size_t>(
                            std::lower_bound(from + b, from + hi, from[a_end], less) - from);
        pieces.push_back({a, a_end, b, b_end, lo + (a - lo) + (b - mid)});
        a = a_end;
        b = b_end;
      }
    }
    if (slices % 2 == 1)  // the odd slice out is copied over as it is
      pieces.push_back({bounds[slices - 1], bounds[slices], 0, 0, bounds[slices - 1]});
    ParallelFor(pieces.size(), threads, [&](size_t pb, size_t pe) {
      for (size_t i = pb; i < pe; ++i) {
        const Piece& k = pieces[i];
        std::merge(from + k.a, from + k.a_end, from + k.b, from + k.b_end, to + k.out, less);
      }
    });
    std::vector<size_t> next;
    for (size_t i = 0; i < bounds.size(); i += 2) next.push_back(bounds[i]);
    if (next.back() != bounds.back()) next.push_back(bounds.back());
    bounds = std::move(next);
    std::swap(from, to);
  }
  if (from != items.data()) items.swap(spare);
}

// Throws when ICU cannot compare: a sort on a failed comparison would pass as a success. The
// rows themselves are moved only after all comparisons, so the table stays as it was.
bool CollateLess(const UCollator* collator, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                       static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("collation: ") + u_errorName(status));
  return result == UCOL_LESS;
}

// A few rows with equal key cells: their texts compared directly, which stops at the first
// difference (usually within the first cells).
void SortSmallRun(std::span<Entry> run, const CellTable& table, const UCollator* collator) {
  const int32_t cols = table.ColCount();
  std::vector<std::pair<std::string, int32_t>> texts(run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    RowText(table.Row(run[i].row), cols, texts[i].first);
    texts[i].second = run[i].row;
  }
  std::stable_sort(texts.begin(), texts.end(), [&](const auto& a, const auto& b) {
    return CollateLess(collator, a.first, b.first);
  });
  for (size_t i = 0; i < run.size(); ++i) run[i].row = texts[i].second;
}

// Rows with equal key cells, ordered by their row text.
void SortRun(std::span<Entry> run, const CellTable& table, const UCollator* collator) {
  if (run.size() <= 8) {
    SortSmallRun(run, table, collator);
    return;
  }
  const int32_t cols = table.ColCount();
  std::vector<std::pair<RowKey, int32_t>> keyed;
  keyed.reserve(run.size());
  std::string text;
  for (const Entry& e : run) {
    RowText(table.Row(e.row), cols, text);
    keyed.emplace_back(MakeRowKey(collator, text), e.row);
  }
  std::string a_text, b_text;
  auto less = [&](const std::pair<RowKey, int32_t>& a, const std::pair<RowKey, int32_t>& b) {
    const RowKey& x = a.first;
    const RowKey& y = b.first;
    const int c = std::memcmp(x.bytes, y.bytes, static_cast<size_t>(std::min(x.len, y.len)));
    if (c != 0) return c < 0;
    if (x.len != y.len) return x.len < y.len;
    if (x.complete || y.complete) return false;
    // Equal as far as kept: compare the whole texts.
    RowText(table.Row(a.second), cols, a_text);
    RowText(table.Row(b.second), cols, b_text);
    return CollateLess(collator, a_text, b_text);
  };
  std::stable_sort(keyed.begin(), keyed.end(), less);
  for (size_t i = 0; i < run.size(); ++i) run[i].row = keyed[i].second;
}

}  // namespace

std::optional<int32_t> CheckSortField(std::string_view text, int32_t data_columns) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  size_t pos = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    pos = 1;
  }
  if (pos == text.size()) return std::nullopt;
  int32_t value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return std::nullopt;
    value = value * 10 + (text[pos] - '0');
  }
  if (negative) value = -value;
  if (value < 1 || value > data_columns) return std::nullopt;
  return value;
}

void ZeroFillColumn(CellTable& table, int32_t column) {
  const int32_t last = table.RowCount() - 1;
  if (last < kFirstSortedRow) return;
  if (column < 0 || column >= table.ColCount()) throw std::out_of_range("Index out of range");
  const uint32_t col = static_cast<uint32_t>(column);
  static constexpr std::string_view kZeros = "000000000000000";
  const size_t rows = static_cast<size_t>(last - kFirstSortedRow + 1);
  // The longest text first, in slices side by side: each row is a miss in the cache.
  const unsigned parts = ThreadsForRows(rows);
  std::vector<size_t> widest(parts, 0);
  ParallelFor(parts, parts, [&](size_t pb, size_t pe) {
    for (size_t p = pb; p < pe; ++p) {
      for (size_t i = rows * p / parts; i < rows * (p + 1) / parts; ++i) {
        const int32_t y = kFirstSortedRow + static_cast<int32_t>(i);
        widest[p] = std::max(widest[p], table.Row(y).Cell(col).size());
      }
    }
  });
  const size_t maxlng = *std::max_element(widest.begin(), widest.end());
  // Each row is rebuilt on its own; rows are independent.
  ParallelFor(rows, ThreadsForRows(rows), [&](size_t begin, size_t end) {
    std::string filled;
    for (size_t i = begin; i < end; ++i) {
      const int32_t y = kFirstSortedRow + static_cast<int32_t>(i);
      const std::string_view text = table.Row(y).Cell(col);
      if (text.empty()) continue;
      const size_t d = maxlng - text.size();
      if (d < 1 || d > kZeros.size()) continue;
      filled.assign(kZeros.substr(0, d));
      filled.append(text);
      table.SetCell(column, y, filled);
    }
  });
}

std::string CollationLocale() {
  std::string name;
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (name.empty()) {
    name = uloc_getDefault();  // the system's choice where no variable says (Windows)
    if (name == "en_US_POSIX") return "";
  }
  name = name.substr(0, name.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return "";
  return name;
}

void SortRows(CellTable& table, int32_t column, const SortOptions& options) {
  const int32_t count_item = table.RowCount();
  if (count_item < kFirstSortedRow + 1) return;
  if (column < 0 || column >= table.ColCount()) throw std::out_of_range("Index out of range");
  const std::string locale = options.locale ? *options.locale : CollationLocale();
  Collator probe = OpenCollator(locale);  // fails here, before any work, for a bad locale
  const size_t n = static_cast<size_t>(count_item - kFirstSortedRow);
  // Key building allocates little, so it may use every core.
  const unsigned threads =
      options.threads ? options.threads : WorkerCount(0, std::max<size_t>(1, n / 8192));
  std::vector<Entry> entries(n);
  std::vector<int32_t> order(n);

  RunPumping(
      [&] {
        // Key cells' collation keys, one arena per slice of rows.
        std::vector<std::string> arenas(threads);
        std::vector<std::vector<size_t>> offsets(threads);
        ParallelFor(threads, threads, [&](size_t tb, size_t te) {
          for (size_t t = tb; t < te; ++t) {
            Collator collator = OpenCollator(locale);
            std::u16string utf16;
            const size_t begin = n * t / threads, end = n * (t + 1) / threads;
            offsets[t].reserve(end - begin + 1);
            for (size_t i = begin; i < end; ++i) {
              offsets[t].push_back(arenas[t].size());
              AppendCellKey(collator.get(),
                            table.Row(kFirstSortedRow + static_cast<int32_t>(i))
                                .Cell(static_cast<uint32_t>(column)),
                            utf16, arenas[t]);
            }
            offsets[t].push_back(arenas[t].size());
          }
        });
        for (unsigned t = 0; t < threads; ++t) {
          const size_t begin = n * t / threads;
          for (size_t j = 0; j + 1 < offsets[t].size(); ++j) {
            const char* key = arenas[t].data() + offsets[t][j];
            const size_t len = offsets[t][j + 1] - offsets[t][j];
            entries[begin + j] = {Prefix(key, len), key, static_cast<uint32_t>(len),
                                  kFirstSortedRow + static_cast<int32_t>(begin + j)};
          }
        }
        ParallelStableSort(entries, threads, KeyLess);

        // Runs of equal key cells are ordered by their row texts. Neighbours are compared side
        // by side first: past the cached prefix, each comparison is a miss in the cache.
        std::vector<char> same(n, 0);  // entry i has the key of entry i - 1
        ParallelFor(n, threads, [&](size_t b, size_t e) {
          for (size_t i = std::max<size_t>(b, 1); i < e; ++i)
            same[i] = KeyEqual(entries[i - 1], entries[i]);
        });
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = 0; i < n;) {
          size_t j = i + 1;
          while (j < n && same[j]) ++j;
          if (j - i > 1) runs.emplace_back(i, j);
          i = j;
        }
        ParallelFor(runs.size(), threads, [&](size_t rb, size_t re) {
          Collator collator = OpenCollator(locale);
          for (size_t r = rb; r < re; ++r)
            SortRun(
                std::span<Entry>(entries).subspan(runs[r].first, runs[r].second - runs[r].first),
                table, collator.get());
        });
        for (size_t k = 0; k < n; ++k) order[k] = entries[k].row - kFirstSortedRow;
      },
      options.pump);
  // The rows moved into place side by side: each one is a miss in the cache.
  std::vector<CellRow> moved(n);
  ParallelFor(n, threads, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) moved[k] = table.TakeRow(kFirstSortedRow + order[k]);
  });
  ParallelFor(n, threads, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k)
      table.SetRow(kFirstSortedRow + static_cast<int32_t>(k), std::move(moved[k]));
  });
}

}  // namespace acctsort::core
