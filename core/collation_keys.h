// Collation keys at secondary strength for the sort: byte strings that compare with memcmp
// (a key that is a prefix of another first) exactly as the texts collate, without asking ICU
// for a sort key per text where that can be avoided.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace acctsort::core {

// Immutable after construction; Append may run on several threads at once.
class CollationKeys {
 public:
  // The locale's collation at secondary strength; throws std::runtime_error when ICU fails.
  explicit CollationKeys(const std::string& locale);
  ~CollationKeys();
  // One per locale for the whole process: building the table takes some milliseconds.
  static std::shared_ptr<const CollationKeys> For(const std::string& locale);
  CollationKeys(const CollationKeys&) = delete;
  CollationKeys& operator=(const CollationKeys&) = delete;

  // Appends the key of a UTF-8 text (an invalid sequence counts as U+FFFD), ending in a 0 byte.
  // Two keys compare equal exactly when the texts collate equal. Throws std::runtime_error
  // when ICU fails.
  void Append(std::string_view text, std::string& out) const { AppendPrefix(text, SIZE_MAX, out); }
  // The key's first `limit` bytes, or all of it when shorter; returns whether that is all.
  bool AppendPrefix(std::string_view text, size_t limit, std::string& out) const;

  // A shorter key of a text all of whose code points the table holds, or false (and `out` as
  // it was) for any other: each weight is its rank among the table's weights, one byte for the
  // weights of Latin-1 and the euro sign, two for the rest. These keys order texts as Append's
  // do, but compare only with each other.
  bool AppendCompact(std::string_view text, std::string& out) const {
    bool complete = false;
    return AppendCompactPrefix(std::span(&text, 1), SIZE_MAX, out, complete);
  }
  // The compact key's first `limit` bytes, or all of it when shorter (`complete`), of the
  // pieces' texts back to back.
  bool AppendCompactPrefix(std::span<const std::string_view> pieces, size_t limit, std::string& out,
                           bool& complete) const;
  bool AppendCompactPrefix(std::string_view text, size_t limit, std::string& out,
                           bool& complete) const {
    return AppendCompactPrefix(std::span(&text, 1), limit, out, complete);
  }

  const UCollator* Collator() const { return collator_.get(); }

 private:
  struct Closer {
    void operator()(UCollator* c) const;
  };
  // Weight bytes of one code point that collates the same whatever stands around it.
  struct Weights {
    uint8_t primary[12];
    uint8_t secondary[6];
    uint8_t primary_len = 0, secondary_len = 0;
    bool simple = false;
    // The ranks of the same weights, as AppendCompact writes them.
    bool compact = false;
    uint8_t compact_primary_len = 0, compact_secondary_len = 0;
    uint8_t compact_primary[12];
    uint8_t compact_secondary[6];
  };

  void BuildTable();
  // Gives the simple entries their ranked weights, from each entry's weights in a row.
  void BuildCompact(const std::vector<std::vector<uint32_t>>& primaries,
                    const std::vector<std::vector<uint32_t>>& secondaries);
  // Appends a code point's primary and secondary weight bytes, as the sort key lays them out.
  static void Encode(uint32_t primary, uint32_t secondary, std::string& primaries,
                     std::string& secondaries);
  // Through ICU's collation elements of the whole text.
  void AppendSlow(std::string_view text, std::string& out) const;

  std::unique_ptr<UCollator, Closer> collator_;
  // Code points below kTableEnd; empty when the collator's settings leave no room for it.
  std::vector<Weights> table_;
};

}  // namespace acctsort::core
