/*
 * Checks the colour and number texts used in VRML scenes against worked tables, from hue,
 * saturation and value to 0..255 channels, then from channels or thousandths to decimal text. The
 * two helpers return their result by value, so a table row is compared in one expression, and the
 * tests share no state. The buffer formatters are also tried with sizes too small for their text
 * and with arguments they refuse.
 */
#include "vrml/colour_format.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <sstream>

namespace {

using Rgb = std::array<int32_t, 3>;

Rgb rgb_of(int32_t hue, int32_t saturation, int32_t value) {
  Rgb rgb{};
  hue_to_rgb(hue, saturation, value, rgb[0], rgb[1], rgb[2]);
  return rgb;
}

std::string colour_text(int32_t hue, int32_t saturation, int32_t value) {
  std::ostringstream out;
  write_hsv_colour(out, hue, saturation, value);
  return out.str();
}

TEST(HueToRgb, TwelvePieceHues) {
  struct Case {
    int32_t hue;
    Rgb rgb;
    const char* text;
  };
  // The channels follow 6 * hue, with a new ramp at each multiple of 256: hue 63 gives 378 - 256 =
  // 122, so red has fallen to 255 - 122 = 133. The texts are cut, not rounded: 133 / 255 =
  // 0.5215... becomes 0.521.
  const Case cases[] = {
      {0, {255, 0, 0}, "1 0 0"},         {21, {255, 126, 0}, "1 0.494 0"},
      {42, {255, 252, 0}, "1 0.988 0"},  {63, {133, 255, 0}, "0.521 1 0"},
      {85, {1, 255, 0}, "0.003 1 0"},    {106, {0, 255, 124}, "0 1 0.486"},
      {127, {0, 255, 250}, "0 1 0.98"},  {148, {0, 135, 255}, "0 0.529 1"},
      {170, {0, 3, 255}, "0 0.011 1"},   {191, {122, 0, 255}, "0.478 0 1"},
      {212, {248, 0, 255}, "0.972 0 1"}, {233, {255, 0, 137}, "1 0 0.537"},
  };
  for (int32_t i = 0; i < 12; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.hue);
    // Ties the table to twelve evenly spread hues in integer division, such as 255 * 5 / 12 = 106.
    EXPECT_EQ(255 * i / 12, c.hue);
    EXPECT_EQ(rgb_of(c.hue, 255, 255), c.rgb);
    EXPECT_EQ(colour_text(c.hue, 255, 255), c.text);
  }
}

TEST(HueToRgb, OutOfRangeInputsAreBroughtIntoRange) {
  EXPECT_EQ(rgb_of(256, 255, 255), rgb_of(0, 255, 255));
  // Hue wraps modulo 256, so -1 counts as 255 and 300 as 44.
  EXPECT_EQ(rgb_of(-1, 255, 255), (Rgb{255, 0, 5}));
  EXPECT_EQ(rgb_of(-256, 255, 255), rgb_of(0, 255, 255));
  EXPECT_EQ(rgb_of(300, 255, 255), (Rgb{247, 255, 0}));
  // INT_MIN is a multiple of 256 and so wraps to 0.
  EXPECT_EQ(rgb_of(INT_MIN, 255, 255), rgb_of(0, 255, 255));
  EXPECT_EQ(rgb_of(42, 255, 255), (Rgb{255, 252, 0}));
  EXPECT_EQ(rgb_of(43, 255, 255), (Rgb{253, 255, 0}));
  EXPECT_EQ(rgb_of(77, 0, 90), (Rgb{90, 90, 90}));
  EXPECT_EQ(rgb_of(77, 200, 0), (Rgb{0, 0, 0}));
  // Saturation and value are clamped, not wrapped: -5 becomes 0 and 300 becomes 255, which is
  // white whatever the hue.
  EXPECT_EQ(rgb_of(100, -5, 300), (Rgb{255, 255, 255}));
  EXPECT_EQ(colour_text(100, -5, 300), "1 1 1");
  EXPECT_EQ(rgb_of(0, 128, 200), (Rgb{200, 99, 99}));
  EXPECT_EQ(colour_text(0, 128, 200), "0.784 0.388 0.388");
}

TEST(WriteColourComponent, ThousandthsOfTheFullScale) {
  // 128 * 1000 / 255 = 501.96 is cut to 501, and 250 gives 980, whose last zero is dropped.
  // Components outside 0..255 count as the nearer end.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},   {1, "0.003"}, {127, "0.498"}, {128, "0.501"}, {250, "0.98"},  {254, "0.996"},
      {255, "1"}, {256, "1"},   {1000, "1"},    {-3, "0"},      {INT_MIN, "0"}, {INT_MAX, "1"},
  };
  for (const auto& [component, text] : cases) {
    SCOPED_TRACE(component);
    std::ostringstream out;
    write_colour_component(out, component);
    EXPECT_EQ(out.str(), text);
  }
}

TEST(FormatThousandths, WholeAndFractionalParts) {
  // INT_MIN is listed because its magnitude does not fit in int32_t, so negating it there would
  // overflow.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},
      {1, "0.001"},
      {50, "0.05"},
      {500, "0.5"},
      {999, "0.999"},
      {1000, "1"},
      {1500, "1.5"},
      {12345, "12.345"},
      {100000, "100"},
      {-500, "-0.5"},
      {-12345, "-12.345"},
      {2147483647, "2147483.647"},
      {-2147483647, "-2147483.647"},
      {INT_MIN, "-2147483.648"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    char buffer[64];
    EXPECT_EQ(format_thousandths(buffer, sizeof buffer, value), buffer);
    EXPECT_STREQ(buffer, text);
  }
}

TEST(FormatThousandths, CutsToTheBuffer) {
  // The size includes the terminator, so at most size - 1 characters remain. The finished text is
  // simply cut, which can leave a bare sign or a trailing point: 12345 in 4 bytes is "12.".
  const struct {
    int32_t size, value;
    const char* text;
  } cases[] = {
      {1, 12345, ""},    {1, -5, ""},        {2, -500, "-"}, {3, 12345, "12"},
      {4, 12345, "12."}, {5, 12345, "12.3"}, {2, 1500, "1"}, {3, 1500, "1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(format_thousandths(buffer, c.size, c.value), buffer);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(buffer[c.size], '#');  // nothing written past the end
  }
  // Size 0 has no room even for the terminator, so the answer is null and the buffer keeps its
  // text.
  char untouched[4] = "ab";
  EXPECT_EQ(format_thousandths(untouched, 0, 5), nullptr);
  EXPECT_EQ(format_thousandths(nullptr, 4, 5), nullptr);
  EXPECT_STREQ(untouched, "ab");
}

TEST(FormatFraction, PointAndUpToThreeDigits) {
  const std::pair<int32_t, const char*> cases[] = {
      {345, ".345"}, {655, ".655"}, {50, ".05"}, {100, ".1"}, {5, ".005"}, {0, ""}, {999, ".999"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    char buffer[64];
    EXPECT_EQ(format_fraction(buffer, sizeof buffer, value), buffer);
    EXPECT_STREQ(buffer, text);
  }
  // Only 0 to 999 is a fraction; other values return null before anything is written.
  for (const int32_t refused : {1000, -1}) {
    char buffer[8] = "keep";
    EXPECT_EQ(format_fraction(buffer, sizeof buffer, refused), nullptr);
    EXPECT_STREQ(buffer, "keep");
  }
  char one[1] = {'#'};
  EXPECT_EQ(format_fraction(one, 1, 345), one);
  EXPECT_EQ(one[0], '\0');
  char three[4];
  format_fraction(three, 3, 345);
  EXPECT_STREQ(three, ".3");
}

}  // namespace
