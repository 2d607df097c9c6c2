/*
 * Checks the option set and the colour number, their text forms, and the EConvertError raised for
 * text that names no option or colour.
 */
#include <gtest/gtest.h>
#include <QColor>

#include "toolkit.h"

namespace acctsort::toolkit {
namespace {

TEST(TSetTest, BehavesLikeAPascalSet) {
  TGridOptions options{goVertLine, goHorzLine};
  EXPECT_TRUE(options.Contains(goVertLine));
  EXPECT_FALSE(options.Contains(goEditing));
  // The operators run left to right: adding goEditing gives three options, then taking out
  // goVertLine leaves two.
  options = options + goEditing - goVertLine;
  EXPECT_EQ(options, (TGridOptions{goHorzLine, goEditing}));
  EXPECT_EQ(options & TGridOptions({goEditing, goTabs}), TGridOptions{goEditing});
}

TEST(ColorTest, PlainColoursAreBgrWithRedLowest) {
  EXPECT_EQ(clMoneyGreen, RGBToColor(192, 220, 192));
  EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
  // 0x2A92B0 splits into blue 0x2A = 42, green 0x92 = 146 and red 0xB0 = 176, so reading it in
  // red-green-blue order would swap the two outer parts.
  EXPECT_EQ(ToQColor(0x2A92B0), QColor(176, 146, 42));
  EXPECT_EQ(FromQColor(QColor(176, 146, 42)), 0x2A92B0u);
}

TEST(ColorTest, TextFormsRoundTrip) {
  struct Case {
    const char* text;
    TColor color;
  };
  const Case cases[] = {{"clWhite", clWhite},
                        {"clMoneyGreen", clMoneyGreen},
                        {"clGradientActiveCaption", clGradientActiveCaption},
                        {"$002A92B0", 0x2A92B0},
                        {"16777215", clWhite}};
  for (const Case& c : cases) EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  EXPECT_EQ(ColorToString(clMoneyGreen), "clMoneyGreen");
  EXPECT_EQ(ColorToString(0x2A92B0), "$002A92B0");
  EXPECT_THROW(StringToColor("clNoSuch"), EConvertError);
  EXPECT_THROW(StringToColor("$12G"), EConvertError);
}

TEST(GridOptionsTest, ParseAndPrint) {
  EXPECT_EQ(StringToGridOptions(" goVertLine | goTabs,goEditing "),
            (TGridOptions{goVertLine, goTabs, goEditing}));
  // goRowHighlight is given first but printed second: the text does not follow the order in which
  // options were added.
  EXPECT_EQ(GridOptionsToString({goRowHighlight, goFixedVertLine}),
            "goFixedVertLine,goRowHighlight");
  EXPECT_EQ(StringToGridOptions(""), TGridOptions{});
  EXPECT_THROW(StringToGridOptions("goVertLine,goNope"), EConvertError);
}

}  // namespace
}  // namespace acctsort::toolkit
