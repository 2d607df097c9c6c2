// Value types shared by the whole toolkit: flag sets, colours, rectangles, the base exception.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

class QColor;
class QObject;

namespace acctsort::toolkit {

// The sender argument of every event.
using TObject = QObject;

// A set of up to 64 enumerators, used like a Pascal set: {goVertLine, goHorzLine},
// s.Contains(x), s + x, s - x, a | b, a & b.
template <typename E>
class TSet {
 public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> items) noexcept {
    for (E e : items) bits_ |= Bit(e);
  }
  constexpr bool Contains(E e) const noexcept { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const noexcept { return bits_ == 0; }
  constexpr TSet& Include(E e) noexcept {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) noexcept {
    bits_ &= ~Bit(e);
    return *this;
  }
  constexpr TSet operator+(E e) const noexcept { return TSet(*this).Include(e); }
  constexpr TSet operator-(E e) const noexcept { return TSet(*this).Exclude(e); }
  constexpr TSet operator|(TSet o) const noexcept { return FromBits(bits_ | o.bits_); }
  constexpr TSet operator&(TSet o) const noexcept { return FromBits(bits_ & o.bits_); }
  constexpr TSet operator-(TSet o) const noexcept { return FromBits(bits_ & ~o.bits_); }
  constexpr bool operator==(const TSet&) const noexcept = default;
  constexpr uint64_t Bits() const noexcept { return bits_; }
  static constexpr TSet FromBits(uint64_t bits) noexcept {
    TSet s;
    s.bits_ = bits;
    return s;
  }

 private:
  static constexpr uint64_t Bit(E e) noexcept { return uint64_t{1} << static_cast<unsigned>(e); }
  uint64_t bits_ = 0;
};

// ---- Colours: $00BBGGRR for plain colours; system colours have the top bit set and are
// resolved to the application palette when painted.
using TColor = uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

inline constexpr TColor kSystemColorBase = 0x80000000;
inline constexpr TColor clWindow = kSystemColorBase + 1;
inline constexpr TColor clWindowText = kSystemColorBase + 2;
inline constexpr TColor clBtnFace = kSystemColorBase + 3;
inline constexpr TColor clBtnText = kSystemColorBase + 4;
inline constexpr TColor clHighlight = kSystemColorBase + 5;
inline constexpr TColor clHighlightText = kSystemColorBase + 6;
inline constexpr TColor clGrayText = kSystemColorBase + 7;
inline constexpr TColor clGradientActiveCaption = kSystemColorBase + 8;
inline constexpr TColor clGradientInactiveCaption = kSystemColorBase + 9;
inline constexpr TColor clBtnShadow = kSystemColorBase + 10;
inline constexpr TColor clDefault = kSystemColorBase + 11;

constexpr TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
constexpr uint8_t Red(TColor c) noexcept {
  return c & 0xFF;
}
constexpr uint8_t Green(TColor c) noexcept {
  return (c >> 8) & 0xFF;
}
constexpr uint8_t Blue(TColor c) noexcept {
  return (c >> 16) & 0xFF;
}

// System colours come from the application palette.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// "clWhite", "$C0DCC0" (hex $00BBGGRR) or a decimal number; throws EConvertError otherwise.
TColor StringToColor(const std::string& text);
// The colour's name when it has one, else "$00BBGGRR".
std::string ColorToString(TColor color);

// ---- Geometry. TRect is inclusive: it covers the pixels Left..Right and Top..Bottom.
struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
  bool operator==(const TRect&) const = default;
};

// A cell address: X is the column, Y the row.
using TGridCoord = TPoint;

// An inclusive rectangle of cells: Left/Right are columns, Top/Bottom rows.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Contains(int col, int row) const {
    return col >= Left && col <= Right && row >= Top && row <= Bottom;
  }
  bool operator==(const TGridRect&) const = default;
};

// ---- Input.
enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

// ---- Components.
enum TComponentStateItem { csLoading, csDesigning, csDestroying };
using TComponentState = TSet<TComponentStateItem>;

// ---- Exceptions. Every toolkit and grid exception carries a message and derives from this.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace acctsort::toolkit
