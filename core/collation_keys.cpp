#include "collation_keys.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace acctsort::core {
namespace {

// The table covers Latin letters (below U+0250) and general punctuation with the currency
// signs (U+2000..U+20CF), which is nearly all that account data holds.
constexpr uint32_t kLatinEnd = 0x250;
constexpr uint32_t kPunctuationBegin = 0x2000, kPunctuationEnd = 0x20D0;
constexpr size_t kTableSize = kLatinEnd + (kPunctuationEnd - kPunctuationBegin);
constexpr uint8_t kLevelSeparator = 0x01;

size_t TableIndex(uint32_t cp) {
  if (cp < kLatinEnd) return cp;
  if (cp >= kPunctuationBegin && cp < kPunctuationEnd) return kLatinEnd + cp - kPunctuationBegin;
  return kTableSize;
}

uint32_t CodePointAt(size_t index) {
  return index < kLatinEnd ? static_cast<uint32_t>(index)
                           : static_cast<uint32_t>(index - kLatinEnd + kPunctuationBegin);
}

void Check(UErrorCode status) {
  if (U_FAILURE(status)) throw std::runtime_error(std::string("collation: ") + u_errorName(status));
}

// Appends the bytes of a weight without its trailing zero bytes; the sort key does the same
// (weights never hold a zero byte inside and none is a prefix of another).
void AppendWeight(uint32_t weight, int bytes, std::string& out) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    const auto b = static_cast<char>((weight >> shift) & 0xFF);
    if (b == 0) return;
    out.push_back(b);
  }
}

void ToUtf16(std::string_view text, std::u16string& utf16) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  utf16.resize(text.size() + 1);
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                       &len16, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  Check(status);
  utf16.resize(static_cast<size_t>(len16));
}

// The collation elements of a UTF-16 text as (primary, secondary) pairs, joined from the
// iterator's two halves of a long element.
template <typename Visit>
void ForEachElement(const UCollator* collator, const std::u16string& utf16, Visit visit) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* it = ucol_openElements(collator, reinterpret_cast<const UChar*>(utf16.data()),
                                             static_cast<int32_t>(utf16.size()), &status);
  Check(status);
  struct Closer {
    UCollationElements* it;
    ~Closer() { ucol_closeElements(it); }
  } closer{it};
  auto continuation = [](uint32_t ce) { return (ce & 0xC0) == 0xC0; };
  int32_t ce = ucol_next(it, &status);
  while (ce != UCOL_NULLORDER) {
    Check(status);
    const auto first = static_cast<uint32_t>(ce);
    uint32_t second = 0;
    ce = ucol_next(it, &status);
    if (ce != UCOL_NULLORDER && continuation(static_cast<uint32_t>(ce))) {
      second = static_cast<uint32_t>(ce);
      ce = ucol_next(it, &status);
    }
    visit((first & 0xFFFF0000u) | (second >> 16), (first & 0xFF00u) | ((second >> 8) & 0xFFu));
  }
  Check(status);
}

}  // namespace

void CollationKeys::Closer::operator()(UCollator* c) const {
  ucol_close(c);
}

CollationKeys::CollationKeys(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  collator_.reset(ucol_open(locale.c_str(), &status));
  Check(status);
  if (!collator_) throw std::runtime_error("collation: no collator");
  ucol_setStrength(collator_.get(), UCOL_SECONDARY);
  BuildTable();
}

CollationKeys::~CollationKeys() = default;

std::shared_ptr<const CollationKeys> CollationKeys::For(const std::string& locale) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const CollationKeys>> made;
  std::lock_guard lock(mutex);
  std::shared_ptr<const CollationKeys>& keys = made[locale];
  if (!keys) keys = std::make_shared<const CollationKeys>(locale);
  return keys;
}

void CollationKeys::Encode(uint32_t primary, uint32_t secondary, std::string& primaries,
                           std::string& secondaries) {
  if (primary != 0) AppendWeight(primary, 4, primaries);
  if (secondary != 0) AppendWeight(secondary, 2, secondaries);
}

void CollationKeys::BuildTable() {
  // Settings under which a text's weights are not simply its code points' weights in a row
  // (or that the secondary level would change) leave the table out.
  const UCollator* c = collator_.get();
  UErrorCode status = U_ZERO_ERROR;
  const bool plain = ucol_getAttribute(c, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
                     ucol_getAttribute(c, UCOL_FRENCH_COLLATION, &status) == UCOL_OFF &&
                     ucol_getAttribute(c, UCOL_CASE_LEVEL, &status) == UCOL_OFF &&
                     ucol_getAttribute(c, UCOL_NORMALIZATION_MODE, &status) == UCOL_OFF &&
                     ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF &&
                     ucol_getReorderCodes(c, nullptr, 0, &status) == 0;
  if (U_FAILURE(status) || !plain) return;  // no table: every key from ICU

  // A code point that can continue a contraction (or follow a prefix) depends on what stands
  // before it; it is left to ICU whenever the contraction could start in the table.
  std::vector<bool> context(kTableSize, false);
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(c, contractions, nullptr, true, &status);
  if (U_SUCCESS(status)) {
    std::u16string item;
    for (int32_t i = 0; i < uset_getItemCount(contractions); ++i) {
      UChar32 start = 0, end = 0;
      item.resize(64);
      UErrorCode item_status = U_ZERO_ERROR;
      int32_t len = uset_getItem(contractions, i, &start, &end,
                                 reinterpret_cast<UChar*>(item.data()), 64, &item_status);
      if (U_FAILURE(item_status)) {
        status = item_status;
        break;
      }
      if (len <= 0) continue;  // a range of single code points starts nothing
      item.resize(static_cast<size_t>(len));
      int32_t at = 0;
      UChar32 cp = 0;
      U16_NEXT(item.data(), at, len, cp);
      if (TableIndex(static_cast<uint32_t>(cp)) == kTableSize) continue;
      while (at < len) {
        U16_NEXT(item.data(), at, len, cp);
        const size_t index = TableIndex(static_cast<uint32_t>(cp));
        if (index < kTableSize) context[index] = true;
      }
    }
  }
  uset_close(contractions);
  if (U_FAILURE(status)) return;

  table_.resize(kTableSize);
  std::string primaries, secondaries;
  std::u16string one;
  std::vector<std::vector<uint32_t>> primary_weights(kTableSize), secondary_weights(kTableSize);
  for (size_t i = 0; i < kTableSize; ++i) {
    if (context[i]) continue;
    one.assign(1, static_cast<char16_t>(CodePointAt(i)));
    primaries.clear();
    secondaries.clear();
    ForEachElement(c, one, [&](uint32_t p, uint32_t s) {
      Encode(p, s, primaries, secondaries);
      if (p != 0) primary_weights[i].push_back(p);
      if (s != 0) secondary_weights[i].push_back(s);
    });
    Weights& w = table_[i];
    if (primaries.size() > sizeof w.primary || secondaries.size() > sizeof w.secondary) continue;
    std::memcpy(w.primary, primaries.data(), primaries.size());
    std::memcpy(w.secondary, secondaries.data(), secondaries.size());
    w.primary_len = static_cast<uint8_t>(primaries.size());
    w.secondary_len = static_cast<uint8_t>(secondaries.size());
    w.simple = true;
  }
  BuildCompact(primary_weights, secondary_weights);
}

void CollationKeys::BuildCompact(const std::vector<std::vector<uint32_t>>& primaries,
                                 const std::vector<std::vector<uint32_t>>& secondaries) {
  // Codes start at 2: 0 ends a key and 1 parts its levels.
  constexpr unsigned kFirstCode = 2, kCodes = 256 - kFirstCode;
  auto distinct = [&](const std::vector<std::vector<uint32_t>>& weights, uint32_t end) {
    std::vector<uint32_t> all;
    for (size_t i = 0; i < kTableSize; ++i)
      if (table_[i].simple && CodePointAt(i) < end)
        all.insert(all.end(), weights[i].begin(), weights[i].end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  };
  const std::vector<uint32_t> all_primaries = distinct(primaries, UINT32_MAX);
  const std::vector<uint32_t> all_secondaries = distinct(secondaries, UINT32_MAX);
  if (all_secondaries.size() > kCodes) return;
  // The weights of the first code points get a byte of their own; the weights between two of
  // them share a lead byte and follow it with their own byte, so codes keep the weights' order
  // and none is a prefix of another.
  std::map<uint32_t, std::string> codes;
  for (const uint32_t end : {0x2100u, 0x100u, 0x80u}) {
    std::vector<uint32_t> single = distinct(primaries, end);
    const uint32_t euro = 0x20AC;
    if (end < euro && table_[TableIndex(euro)].simple)
      single.insert(single.end(), primaries[TableIndex(euro)].begin(),
                    primaries[TableIndex(euro)].end());
    std::sort(single.begin(), single.end());
    codes.clear();
    unsigned next = kFirstCode, following = 0;
    bool fits = true;
    for (const uint32_t w : all_primaries) {
      if (std::binary_search(single.begin(), single.end(), w)) {
        following = 0;
        codes[w] = std::string(1, static_cast<char>(next++));
      } else {
        if (following == 0 || following == 256) {  // a new lead byte
          following = kFirstCode;
          ++next;
        }
        codes[w] = {static_cast<char>(next - 1), static_cast<char>(following++)};
      }
      if (next > 256) {
        fits = false;
        break;
      }
    }
    if (fits) break;
    codes.clear();
  }
  if (codes.empty()) return;
  for (size_t i = 0; i < kTableSize; ++i) {
    Weights& w = table_[i];
    if (!w.simple) continue;
    std::string p, s;
    for (const uint32_t weight : primaries[i]) p += codes[weight];
    for (const uint32_t weight : secondaries[i]) {
      const auto rank = std::lower_bound(all_secondaries.begin(), all_secondaries.end(), weight) -
                        all_secondaries.begin();
      s.push_back(static_cast<char>(kFirstCode + static_cast<unsigned>(rank)));
    }
    if (p.size() > sizeof w.compact_primary || s.size() > sizeof w.compact_secondary) continue;
    std::memcpy(w.compact_primary, p.data(), p.size());
    std::memcpy(w.compact_secondary, s.data(), s.size());
    w.compact_primary_len = static_cast<uint8_t>(p.size());
    w.compact_secondary_len = static_cast<uint8_t>(s.size());
    w.compact = true;
  }
}

void CollationKeys::AppendSlow(std::string_view text, std::string& out) const {
  thread_local std::u16string utf16;
  thread_local std::string secondaries;
  ToUtf16(text, utf16);
  secondaries.clear();
  ForEachElement(collator_.get(), utf16,
                 [&](uint32_t p, uint32_t s) { Encode(p, s, out, secondaries); });
  out.push_back(static_cast<char>(kLevelSeparator));
  out += secondaries;
  out.push_back('\0');
}

bool CollationKeys::AppendCompactPrefix(std::span<const std::string_view> pieces, size_t limit,
                                        std::string& out, bool& complete) const {
  if (table_.empty()) return false;
  // Primaries and secondaries in one pass, each into its own buffer.
  thread_local std::string buffer;
  size_t n = 0;
  for (const std::string_view piece : pieces) n += piece.size();
  // Code points past the limit add no primaries, but one more is looked at.
  const size_t counted = limit < n ? limit + 1 : n;
  const size_t primary_room = counted * sizeof(Weights::compact_primary) + 2;
  const size_t room = primary_room + n * sizeof(Weights::compact_secondary);
  if (buffer.size() < room) buffer.resize(room);
  auto* const first = reinterpret_cast<uint8_t*>(buffer.data());
  uint8_t* primary = first;
  uint8_t* const secondary_begin = first + primary_room;
  uint8_t* secondary = secondary_begin;
  // Past the limit only one more code point counts: the weights before it are final when it is
  // one the table holds (see AppendPrefix).
  bool over = false;
  for (const std::string_view piece : pieces) {
    const auto* s = reinterpret_cast<const unsigned char*>(piece.data());
    const size_t len = piece.size();
    for (size_t i = 0; i < len;) {
      uint32_t cp = s[i];
      size_t bytes = 1;
      if (cp >= 0x80) {
        if (cp >= 0xC2 && cp <= 0xDF && i + 1 < len && (s[i + 1] & 0xC0) == 0x80) {
          cp = ((cp & 0x1F) << 6) | (s[i + 1] & 0x3F);
          bytes = 2;
        } else if (cp == 0xE2 && i + 2 < len && (s[i + 1] & 0xC0) == 0x80 &&
                   (s[i + 2] & 0xC0) == 0x80) {
          cp = 0x2000 | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
          bytes = 3;
        } else {
          return false;
        }
      }
      const size_t index = TableIndex(cp);
      if (index == kTableSize || !table_[index].compact) return false;
      if (over) break;
      const Weights& w = table_[index];
      std::memcpy(primary, w.compact_primary, sizeof w.compact_primary);
      primary += w.compact_primary_len;
      std::memcpy(secondary, w.compact_secondary, sizeof w.compact_secondary);
      secondary += w.compact_secondary_len;
      i += bytes;
      over = static_cast<size_t>(primary - first) > limit;
    }
    if (over) break;
  }
  const size_t primaries = static_cast<size_t>(primary - first);
  const size_t secondaries = static_cast<size_t>(secondary - secondary_begin);
  const size_t total = primaries + 1 + secondaries + 1;
  complete = total <= limit;
  if (complete) {
    out.append(reinterpret_cast<const char*>(first), primaries);
    out.push_back(static_cast<char>(kLevelSeparator));
    out.append(reinterpret_cast<const char*>(secondary_begin), secondaries);
    out.push_back('\0');
    return true;
  }
  const size_t start = out.size();
  out.resize(start + limit);
  char* to = out.data() + start;
  std::memcpy(to, first, std::min(primaries, limit));
  if (limit > primaries) {
    to[primaries] = static_cast<char>(kLevelSeparator);
    std::memcpy(to + primaries + 1, secondary_begin, limit - primaries - 1);
  }
  return true;
}

bool CollationKeys::AppendPrefix(std::string_view text, size_t limit, std::string& out) const {
  const size_t start = out.size();
  auto cut = [&] {
    if (out.size() - start <= limit) return true;
    out.resize(start + limit);
    return false;
  };
  if (table_.empty()) {
    thread_local std::u16string utf16;
    ToUtf16(text, utf16);
    out.resize(start + 64 + 4 * utf16.size());
    for (;;) {
      const auto room = static_cast<int32_t>(out.size() - start);
      const int32_t need = ucol_getSortKey(
          collator_.get(), reinterpret_cast<const UChar*>(utf16.data()),
          static_cast<int32_t>(utf16.size()), reinterpret_cast<uint8_t*>(out.data() + start), room);
      // A key holds at least its 0 byte; none at all is ICU failing.
      if (need <= 0) throw std::runtime_error("collation: no sort key");
      out.resize(start + static_cast<size_t>(need));
      if (need <= room) return cut();
    }
  }
  // The primary weights of the text's code points through the table, then the secondary
  // ones, into a buffer with room for the longest weights; anything the table does not cover
  // sends the whole text to ICU. Primary weights beyond `limit` are not needed: a code point
  // changes the weights before it only as part of a contraction, and the table holds none of
  // those that could continue one, so one covered code point after them is enough.
  thread_local std::vector<uint16_t> entries;
  thread_local std::string buffer;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t room = n * (sizeof(Weights::primary) + sizeof(Weights::secondary)) + 2;
  if (entries.size() < n) entries.resize(n);
  if (buffer.size() < room) buffer.resize(room);
  uint16_t* const entries_begin = entries.data();
  uint16_t* entries_end = entries_begin;
  auto* const first = reinterpret_cast<uint8_t*>(buffer.data());
  uint8_t* at = first;
  bool cut_short = false;
  for (size_t i = 0; i < n;) {
    uint32_t cp = s[i];
    size_t len = 1;
    if (cp >= 0x80) {
      if (cp >= 0xC2 && cp <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
        cp = ((cp & 0x1F) << 6) | (s[i + 1] & 0x3F);
        len = 2;
      } else if (cp == 0xE2 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
                 (s[i + 2] & 0xC0) == 0x80) {
        cp = 0x2000 | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
        len = 3;
      } else {
        cp = UINT32_MAX;
      }
    }
    const size_t index = cp == UINT32_MAX ? kTableSize : TableIndex(cp);
    if (index == kTableSize || !table_[index].simple) {
      AppendSlow(text, out);
      return cut();
    }
    if (cut_short) {
      out.append(buffer.data(), limit);
      return false;
    }
    const Weights& w = table_[index];
    std::memcpy(at, w.primary, sizeof w.primary);
    at += w.primary_len;
    *entries_end++ = static_cast<uint16_t>(index);
    i += len;
    cut_short = static_cast<size_t>(at - first) > limit;
  }
  if (cut_short) {
    out.append(buffer.data(), limit);
    return false;
  }
  *at++ = kLevelSeparator;
  for (const uint16_t* e = entries_begin; e != entries_end; ++e) {
    const Weights& w = table_[*e];
    std::memcpy(at, w.secondary, sizeof w.secondary);
    at += w.secondary_len;
  }
  *at++ = 0;
  out.append(buffer.data(), static_cast<size_t>(at - first));
  return cut();
}

}  // namespace acctsort::core
