// TCharSet: a set of 8-bit characters with all 256 possible members, used like a Pascal
// `set of AnsiChar`: s.Contains(c), s + c, s - c, a | b (union), a & b (intersection).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace acctsort::grids {

// One bit per byte value, spread over four 64-bit words: the top two bits of the byte choose the
// word and the low six the bit. Being constexpr throughout, sets can be built at compile time.
class TCharSet {
 public:
  constexpr TCharSet() noexcept = default;
  // Every byte of `chars` is a member.
  constexpr explicit TCharSet(std::string_view chars) noexcept {
    for (char c : chars) Include(c);
  }
  // All 256 members.
  static constexpr TCharSet All() noexcept { return Range(0, 255); }
  // The members first..last, both included.
  static constexpr TCharSet Range(unsigned char first, unsigned char last) noexcept {
    TCharSet s;
    // The counter is wider than a byte, because an unsigned char would wrap from 255 to 0 and the
    // loop for All() would never end. With first above last the set stays empty.
    for (unsigned c = first; c <= last; ++c) s.Include(static_cast<unsigned char>(c));
    return s;
  }

  constexpr bool Contains(unsigned char c) const noexcept {
    // 'A' is 65, so this tests bit 1 of word 1.
    return (words_[c >> 6] >> (c & 63)) & 1;
  }
  // Plain char may be signed; the cast turns -23 into 233, keeping the word index within 0 to 3.
  constexpr bool Contains(char c) const noexcept { return Contains(static_cast<unsigned char>(c)); }
  constexpr TCharSet& Include(unsigned char c) noexcept {
    // The one must be 64 bits wide, as the shift goes up to 63.
    words_[c >> 6] |= uint64_t{1} << (c & 63);
    return *this;
  }
  constexpr TCharSet& Include(char c) noexcept { return Include(static_cast<unsigned char>(c)); }
  constexpr TCharSet& Exclude(unsigned char c) noexcept {
    words_[c >> 6] &= ~(uint64_t{1} << (c & 63));
    return *this;
  }
  constexpr TCharSet& Exclude(char c) noexcept { return Exclude(static_cast<unsigned char>(c)); }
  constexpr int Count() const noexcept {
    int n = 0;
    for (uint64_t w : words_) n += __builtin_popcountll(w);
    return n;
  }
  constexpr bool Empty() const noexcept { return Count() == 0; }

  // Changes a temporary copy and returns it by value, leaving the operand as it was.
  constexpr TCharSet operator+(char c) const noexcept { return TCharSet(*this).Include(c); }
  constexpr TCharSet operator-(char c) const noexcept { return TCharSet(*this).Exclude(c); }
  constexpr TCharSet operator|(const TCharSet& o) const noexcept {
    return Combine(o, [](uint64_t a, uint64_t b) { return a | b; });
  }
  constexpr TCharSet operator&(const TCharSet& o) const noexcept {
    return Combine(o, [](uint64_t a, uint64_t b) { return a & b; });
  }
  constexpr TCharSet operator-(const TCharSet& o) const noexcept {
    return Combine(o, [](uint64_t a, uint64_t b) { return a & ~b; });
  }
  constexpr bool operator==(const TCharSet&) const noexcept = default;

 private:
  // Applies `f` word by word, so it must be a purely bitwise function.
  template <typename F>
  constexpr TCharSet Combine(const TCharSet& o, F f) const noexcept {
    TCharSet s;
    for (int i = 0; i < 4; ++i) s.words_[i] = f(words_[i], o.words_[i]);
    return s;
  }
  // Zeroed here, which makes a default set empty.
  std::array<uint64_t, 4> words_{};
};

}  // namespace acctsort::grids
