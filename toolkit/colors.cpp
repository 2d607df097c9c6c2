/*
 * Converts TColor values to Qt colours and to text, and back. A value with a bit of
 * kSystemColorBase set names a role and is looked up in the palette at each call, so it follows a
 * change of palette; other values carry their own red, green and blue. One table of names serves
 * both text directions. A value without a name is written as a dollar sign and hex digits, a form
 * StringToColor reads too.
 */
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <array>
#include <cstdio>
#include <utility>

#include "types.h"

namespace acctsort::toolkit {
namespace {

struct NamedColor {
  const char* name;
  TColor color;
};

// A colour is read or written by name only if it stands here. Both searches run from the top, so
// if two names shared a value, ColorToString would give the upper one.
constexpr std::array kNamedColors{
    NamedColor{"clBlack", clBlack},
    NamedColor{"clMaroon", clMaroon},
    NamedColor{"clGreen", clGreen},
    NamedColor{"clOlive", clOlive},
    NamedColor{"clNavy", clNavy},
    NamedColor{"clPurple", clPurple},
    NamedColor{"clTeal", clTeal},
    NamedColor{"clGray", clGray},
    NamedColor{"clSilver", clSilver},
    NamedColor{"clRed", clRed},
    NamedColor{"clLime", clLime},
    NamedColor{"clYellow", clYellow},
    NamedColor{"clBlue", clBlue},
    NamedColor{"clFuchsia", clFuchsia},
    NamedColor{"clAqua", clAqua},
    NamedColor{"clWhite", clWhite},
    NamedColor{"clMoneyGreen", clMoneyGreen},
    NamedColor{"clSkyBlue", clSkyBlue},
    NamedColor{"clCream", clCream},
    NamedColor{"clMedGray", clMedGray},
    NamedColor{"clWindow", clWindow},
    NamedColor{"clWindowText", clWindowText},
    NamedColor{"clBtnFace", clBtnFace},
    NamedColor{"clBtnText", clBtnText},
    NamedColor{"clHighlight", clHighlight},
    NamedColor{"clHighlightText", clHighlightText},
    NamedColor{"clGrayText", clGrayText},
    NamedColor{"clGradientActiveCaption", clGradientActiveCaption},
    NamedColor{"clGradientInactiveCaption", clGradientInactiveCaption},
    NamedColor{"clBtnShadow", clBtnShadow},
    NamedColor{"clDefault", clDefault},
};

QColor Mix(const QColor& a, const QColor& b, int percent_of_b) {
  // Whole-number arithmetic that rounds down: 200 and 100 at 60 percent give (200 * 40 + 100 * 60)
  // / 100 = 140. A percentage from 0 to 100 keeps the result between the two inputs.
  auto mix = [&](int x, int y) { return (x * (100 - percent_of_b) + y * percent_of_b) / 100; };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QPalette Palette() {
  // The cast gives null when there is no application object or it is not a QApplication; a default
  // palette is used then.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette()
                                                                   : QPalette();
}

}  // namespace

QColor ToQColor(TColor color) {
  // Plain colours return before the palette is fetched, so they do not depend on an application
  // object.
  if ((color & kSystemColorBase) == 0) return QColor(Red(color), Green(color), Blue(color));
  const QPalette pal = Palette();
  switch (color) {
    case clWindow:
    case clDefault:
      return pal.color(QPalette::Active, QPalette::Base);
    case clWindowText:
      return pal.color(QPalette::Active, QPalette::Text);
    case clBtnFace:
      return pal.color(QPalette::Active, QPalette::Button);
    case clBtnText:
      return pal.color(QPalette::Active, QPalette::ButtonText);
    case clHighlight:
      return pal.color(QPalette::Active, QPalette::Highlight);
    case clHighlightText:
      return pal.color(QPalette::Active, QPalette::HighlightedText);
    // The only role taken from the disabled group, where the palette keeps its greyed text.
    case clGrayText:
      return pal.color(QPalette::Disabled, QPalette::Text);
    case clGradientActiveCaption:
      // A light tint of the selection colour, like a caption gradient's far end.
      return Mix(pal.color(QPalette::Active, QPalette::Highlight),
                 pal.color(QPalette::Active, QPalette::Base), 60);
    // Only 40 percent goes to the base colour, so this stays nearer the button colour, while the
    // active caption above is mostly base.
    case clGradientInactiveCaption:
      return Mix(pal.color(QPalette::Active, QPalette::Button),
                 pal.color(QPalette::Active, QPalette::Base), 40);
    case clBtnShadow:
      return pal.color(QPalette::Active, QPalette::Mid);
    // A system value with no case above ends up black and raises no error.
    default:
      return QColor(Qt::black);
  }
}

// Transparency is lost, and so is a role: clWindow sent through ToQColor and back comes out as the
// plain colour the palette held at that moment.
TColor FromQColor(const QColor& color) {
  return RGBToColor(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue()));
}

TColor StringToColor(const std::string& text) {
  for (const NamedColor& named : kNamedColors) {
    // The match is exact, including case: "clred" is not found, fails as a number too and ends in
    // the error.
    if (text == named.name) return named.color;
  }
  const bool hex = !text.empty() && text[0] == '$';
  const std::string digits = hex ? text.substr(1) : text;
  if (!digits.empty()) {
    try {
      size_t used = 0;
      const unsigned long long value = std::stoull(digits, &used, hex ? 16 : 10);
      // stoull stops at the first character it cannot use: "12ab" gives 12 with 2 of 4 characters
      // used, and is refused. The upper limit keeps the cast from cutting off higher bits.
      if (used == digits.size() && value <= 0xFFFFFFFFull) return static_cast<TColor>(value);
    } catch (const std::exception&) {
      // falls through to the error below
    }
  }
  throw EConvertError("\"" + text + "\" is not a valid colour");
}

std::string ColorToString(TColor color) {
  for (const NamedColor& named : kNamedColors) {
    if (named.color == color) return named.name;
  }
  char buffer[16];
  // Padded to eight digits, so 255 becomes "$000000FF"; with the sign and the final null that is
  // 10 of the 16 bytes.
  std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(color));
  return buffer;
}

}  // namespace acctsort::toolkit
