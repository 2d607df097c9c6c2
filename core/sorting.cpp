#include "sorting.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "collation_keys.h"
#include "parallel.h"
#include "platform.h"

namespace acctsort::core {
namespace {

constexpr int32_t kFirstSortedRow = 3;
// Bytes of the row text's collation key kept per row; rows equal that far are compared in
// full, so memory stays bounded whatever the rows hold.
constexpr int32_t kRowKeyPrefix = 32;

// The row text: every cell from column 0 on, each followed by CR LF.
void RowText(const CellRow& row, int32_t cols, std::string& out) {
  out.clear();
  for (int32_t c = 0; c < cols; ++c) {
    out.append(row.Cell(static_cast<uint32_t>(c)));
    out.append("\r\n");
  }
}

// Keys hold a 0 byte only at their end, so the zeros after a short key end it.
struct Entry {
  uint64_t prefix;  // key bytes 0..7, big-endian, for cheap comparisons
  uint64_t next;    // key bytes 8..15
  uint64_t where;   // the key's offset in its arena << 31 | the row
  int32_t Row() const { return static_cast<int32_t>(where & 0x7FFFFFFF); }
  uint64_t Offset() const { return where >> 31; }
};
constexpr uint64_t kMaxArena = uint64_t{1} << 33;

// Arena t holds the keys of rows kFirstSortedRow + n * t / T and on, T arenas in all.
struct Arenas {
  std::vector<std::string> arenas;
  size_t n = 0;
  const char* Key(const Entry& e) const {
    const size_t i = static_cast<size_t>(e.Row() - kFirstSortedRow);
    const size_t threads = arenas.size();
    size_t t = i * threads / n;
    while (t + 1 < threads && n * (t + 1) / threads <= i) ++t;
    while (t > 0 && n * t / threads > i) --t;
    return arenas[t].data() + e.Offset();
  }
  // Past sixteen equal bytes: a key ending within them ends there in both.
  int CompareRest(const Entry& a, const Entry& b) const {
    if ((a.next & 0xFF) == 0) return 0;
    return std::strcmp(Key(a), Key(b));
  }
  bool Less(const Entry& a, const Entry& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.next != b.next) return a.next < b.next;
    return CompareRest(a, b) < 0;
  }
  bool Equal(const Entry& a, const Entry& b) const {
    return a.prefix == b.prefix && a.next == b.next && CompareRest(a, b) == 0;
  }
};

uint64_t Prefix(const char* key, size_t len, size_t from) {
  uint64_t p = 0;
  for (size_t i = from; i < from + 8; ++i)
    p = (p << 8) | (i < len ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

// Appends a run of k equal codes as one byte (more for long runs), by what follows the run:
// a run followed by a smaller code (or the key's end) sorts before any run followed by a
// greater one; among the first, a longer run sorts later, among the second earlier.
void AppendRun(size_t k, bool below, std::string& out) {
  constexpr size_t kShort = 120;
  if (k < kShort) {
    out.push_back(static_cast<char>(below ? 2 + k : 250 - k));
    return;
  }
  // Four digits of base 250 from 2 up, after a byte between the short ones.
  out.push_back(static_cast<char>(below ? 2 + kShort : 250 - kShort));
  constexpr uint64_t kDigits = 250ull * 250 * 250 * 250 - 1;  // more than any cell holds
  const uint64_t value = below ? k : kDigits - k;
  for (int d = 3; d >= 0; --d) {
    uint64_t digit = value;
    for (int i = 0; i < d; ++i) digit /= 250;
    out.push_back(static_cast<char>(2 + digit % 250));
  }
}

// A compact key, shorter and with what tells keys apart early: the leading zeros (the
// zero-fill's) as one run, and in the secondary weights every run of the common one, each run
// followed by the code after it. Folded keys compare as the keys do.
void Fold(std::string_view key, unsigned char zero, unsigned char common, std::string& out) {
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  size_t i = 0;
  while (k[i] == zero) ++i;
  AppendRun(i, k[i] < zero, out);
  const size_t separator = key.find('\1', i);
  out.append(key.substr(i, separator + 1 - i));
  for (i = separator + 1;;) {
    const size_t run = i;
    while (k[i] == common) ++i;
    AppendRun(i - run, k[i] < common, out);
    out.push_back(static_cast<char>(k[i]));
    if (k[i++] == 0) return;
  }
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
  threads::ParallelFor(parts, parts, [&](size_t b, size_t e) {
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
    threads::ParallelFor(pieces.size(), threads, [&](size_t pb, size_t pe) {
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

// One thread's stable sort: by the cached prefixes, one byte after another from the last
// (bytes all entries share are skipped), then entries with equal prefixes and longer keys by
// their whole keys.
void RadixSort(std::vector<Entry>& items, const Arenas& arenas) {
  std::vector<Entry> spare(items.size());
  // Every byte's counts in one pass.
  std::vector<std::array<size_t, 256>> counts(8);
  for (const Entry& e : items)
    for (int b = 0; b < 8; ++b) ++counts[b][(e.prefix >> (8 * b)) & 0xFF];
  for (int b = 0; b < 8; ++b) {
    std::array<size_t, 256>& count = counts[b];
    const int shift = 8 * b;
    if (count[(items.front().prefix >> shift) & 0xFF] == items.size()) continue;
    size_t at = 0;
    for (size_t& c : count) at += std::exchange(c, at);
    for (const Entry& e : items) spare[count[(e.prefix >> shift) & 0xFF]++] = e;
    items.swap(spare);
  }
  // The rows still in their order break the ties, so any sort will do.
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    // A key of up to eight bytes ends with a 0 byte within the prefix.
    bool longer = (items[i].prefix & 0xFF) != 0;
    while (j < items.size() && items[j].prefix == items[i].prefix)
      longer |= (items[j++].prefix & 0xFF) != 0;
    if (longer && j - i > 1)
      std::sort(items.begin() + static_cast<ptrdiff_t>(i),
                items.begin() + static_cast<ptrdiff_t>(j), [&](const Entry& a, const Entry& b) {
                  if (a.next != b.next) return a.next < b.next;
                  const int c = arenas.CompareRest(a, b);
                  return c != 0 ? c < 0 : a.Row() < b.Row();
                });
    i = j;
  }
}

// The first kRowKeyPrefix bytes of a row text's key; `complete` when that is all of it.
struct RowKey {
  uint8_t bytes[kRowKeyPrefix];
  int32_t len;
  bool complete;
  int32_t row;
};

// What one thread reuses from run to run.
struct RunScratch {
  std::string text, other_text, key, other;
  std::vector<std::string_view> pieces;
  std::vector<RowKey> keyed;
  std::vector<uint32_t> order;
};

// Rows with equal key cells, ordered by their row texts' keys; rows equal that far keep their
// order.
void SortRun(std::span<Entry> run, const CellTable& table, const CollationKeys& keys,
             RunScratch& scratch) {
  const int32_t cols = table.ColCount();
  std::vector<RowKey>& keyed = scratch.keyed;
  keyed.resize(run.size());
  // Compact keys when the table holds what the prefixes need of every row text in the run.
  auto make_keys = [&](bool compact) {
    for (size_t i = 0; i < run.size(); ++i) {
      RowKey& k = keyed[i];
      scratch.key.clear();
      if (!compact) {
        RowText(table.Row(run[i].Row()), cols, scratch.text);
        k.complete = keys.AppendPrefix(scratch.text, kRowKeyPrefix, scratch.key);
      } else {
        // The row text's pieces, no copy of it.
        const CellRow& row = table.Row(run[i].Row());
        scratch.pieces.clear();
        for (int32_t c = 0; c < cols; ++c) {
          scratch.pieces.push_back(row.Cell(static_cast<uint32_t>(c)));
          scratch.pieces.push_back("\r\n");
        }
        if (!keys.AppendCompactPrefix(scratch.pieces, kRowKeyPrefix, scratch.key, k.complete))
          return false;
      }
      k.len = static_cast<int32_t>(scratch.key.size());
      std::memcpy(k.bytes, scratch.key.data(), scratch.key.size());
      k.row = run[i].Row();
    }
    return true;
  };
  if (!make_keys(true)) make_keys(false);
  // Rows equal as far as kept compare by their whole keys: compact ones where the table holds
  // both texts (their prefixes order them as the full keys do).
  auto whole_keys_less = [&](int32_t a, int32_t b) {
    RowText(table.Row(a), cols, scratch.text);
    RowText(table.Row(b), cols, scratch.other_text);
    scratch.key.clear();
    scratch.other.clear();
    if (!keys.AppendCompact(scratch.text, scratch.key) ||
        !keys.AppendCompact(scratch.other_text, scratch.other)) {
      scratch.key.clear();
      scratch.other.clear();
      keys.Append(scratch.text, scratch.key);
      keys.Append(scratch.other_text, scratch.other);
    }
    return scratch.key < scratch.other;
  };
  // Indices move, not the keys.
  std::vector<uint32_t>& order = scratch.order;
  order.resize(run.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const RowKey& x = keyed[a];
    const RowKey& y = keyed[b];
    const int c = std::memcmp(x.bytes, y.bytes, static_cast<size_t>(std::min(x.len, y.len)));
    if (c != 0) return c < 0;
    if (x.len != y.len) return x.len < y.len;
    if (x.complete || y.complete) return x.complete && !y.complete;
    return whole_keys_less(x.row, y.row);
  });
  // The keys are read no more, only the rows.
  for (size_t i = 0; i < run.size(); ++i) run[i].where = static_cast<uint64_t>(keyed[order[i]].row);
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
  const unsigned parts = threads::ThreadsForRows(rows);
  std::vector<size_t> widest(parts, 0);
  threads::ParallelFor(parts, parts, [&](size_t pb, size_t pe) {
    for (size_t p = pb; p < pe; ++p) {
      for (size_t i = rows * p / parts; i < rows * (p + 1) / parts; ++i) {
        const int32_t y = kFirstSortedRow + static_cast<int32_t>(i);
        widest[p] = std::max(widest[p], table.Row(y).Cell(col).size());
      }
    }
  });
  const size_t maxlng = *std::max_element(widest.begin(), widest.end());
  // Each row is rebuilt on its own; rows are independent.
  threads::ParallelFor(rows, threads::ThreadsForRows(rows), [&](size_t begin, size_t end) {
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
  // Where no variable says: the user's locale as the system keeps it (Windows), else ICU's.
  if (name.empty()) name = platform::UserLocale();
  if (name.empty()) {
    name = uloc_getDefault();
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
  const std::shared_ptr<const CollationKeys> shared_keys = CollationKeys::For(locale);
  const CollationKeys& keys = *shared_keys;  // fails here, before any work, for a bad locale
  const size_t n = static_cast<size_t>(count_item - kFirstSortedRow);
  // Key building allocates little, so it may use every core.
  const unsigned threads =
      options.threads ? options.threads : threads::WorkerCount(0, std::max<size_t>(1, n / 8192));
  std::vector<Entry> entries(n);
  std::vector<int32_t> order;

  threads::RunPumping(
      [&] {
        // Key cells' collation keys, one arena per slice of rows: compact keys when the table
        // holds every key cell's text, else the full ones for all.
        Arenas arenas;
        arenas.arenas.resize(threads);
        arenas.n = n;
        std::string zero;  // the zero's primary code and the common secondary one
        std::atomic<bool> compact = keys.AppendCompact("0", zero) && zero.size() == 4;
        const auto zero_code = compact ? static_cast<unsigned char>(zero[0]) : 0;
        const auto common_code = compact ? static_cast<unsigned char>(zero[2]) : 0;
        auto build = [&](bool try_compact) {
          threads::ParallelFor(threads, threads, [&](size_t tb, size_t te) {
            for (size_t t = tb; t < te; ++t) {
              const size_t begin = n * t / threads, end = n * (t + 1) / threads;
              std::string& arena = arenas.arenas[t];
              arena.clear();
              arena.reserve((end - begin) * 8);
              std::string key, folded;
              for (size_t i = begin; i < end; ++i) {
                const auto y = kFirstSortedRow + static_cast<int32_t>(i);
                if (i + 16 < end) {  // the row's offsets and, past them, the key cell
                  const auto* block = static_cast<const char*>(table.Row(y + 16).Storage());
                  __builtin_prefetch(block);
                  __builtin_prefetch(block + 64);
                }
                const std::string_view text = table.Row(y).Cell(static_cast<uint32_t>(column));
                key.clear();
                if (!try_compact) {
                  keys.Append(text, key);
                } else {
                  if (!keys.AppendCompact(text, key)) {
                    compact = false;
                    break;
                  }
                  folded.clear();
                  Fold(key, zero_code, common_code, folded);
                  key.swap(folded);
                  if ((i & 1023) == 0 && !compact.load(std::memory_order_relaxed)) break;
                }
                // Bytes past the sixteen in the entry go to the arena.
                const size_t at = arena.size();
                if (key.size() > 16) arena.append(key, 16);
                if (arena.size() > kMaxArena) throw std::length_error("sort keys too long");
                entries[i] = {Prefix(key.data(), key.size(), 0), Prefix(key.data(), key.size(), 8),
                              static_cast<uint64_t>(at) << 31 | static_cast<uint64_t>(y)};
              }
            }
          });
        };
        if (compact) build(true);
        if (!compact) build(false);
        if (threads == 1)
          RadixSort(entries, arenas);
        else
          ParallelStableSort(entries, threads,
                             [&](const Entry& a, const Entry& b) { return arenas.Less(a, b); });

        // Runs of equal key cells are ordered by their row texts. Neighbours are compared side
        // by side first: past the cached prefix, each comparison is a miss in the cache.
        std::vector<char> same(n, 0);  // entry i has the key of entry i - 1
        threads::ParallelFor(n, threads, [&](size_t b, size_t e) {
          for (size_t i = std::max<size_t>(b, 1); i < e; ++i) {
            if (i + 16 < e) {  // the rest of a key that may be needed, asked for ahead
              const Entry& ahead = entries[i + 16];
              if ((ahead.next & 0xFF) != 0 && ahead.next == entries[i + 15].next)
                __builtin_prefetch(arenas.Key(ahead));
            }
            same[i] = arenas.Equal(entries[i - 1], entries[i]);
          }
        });
        std::vector<std::string>().swap(arenas.arenas);  // the keys are needed no more
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = 0; i < n;) {
          size_t j = i + 1;
          while (j < n && same[j]) ++j;
          if (j - i > 1) runs.emplace_back(i, j);
          i = j;
        }
        threads::ParallelFor(runs.size(), threads, [&](size_t rb, size_t re) {
          RunScratch scratch;
          for (size_t r = rb; r < re; ++r) {
            // The next run's rows are misses in the cache: asked for ahead.
            if (r + 1 < re) {
              for (size_t i = runs[r + 1].first; i < runs[r + 1].second; ++i) {
                const auto* block = static_cast<const char*>(table.Row(entries[i].Row()).Storage());
                for (int line = 0; line < 3; ++line) __builtin_prefetch(block + 64 * line);
              }
            }
            SortRun(
                std::span<Entry>(entries).subspan(runs[r].first, runs[r].second - runs[r].first),
                table, keys, scratch);
          }
        });
        order.resize(n);
        for (size_t k = 0; k < n; ++k) order[k] = entries[k].Row() - kFirstSortedRow;
        std::vector<Entry>().swap(entries);
      },
      options.pump);
  // Only the row pointers move; the rows' cells stay where they are.
  table.PermuteRows(kFirstSortedRow, order);
}

}  // namespace acctsort::core
