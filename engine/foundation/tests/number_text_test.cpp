/*
 * Checks the reading of numbers from text. One reader accepts 0x and 0b prefixes as well as
 * decimals, another reads decimals and reports where it stopped, and two more read bare
 * hexadecimal or binary digits. None of them rejects its input: they take the longest usable start
 * and give 0 if there is none.
 */
#include "engine/foundation/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(NumberText, ParseNumberText) {
  // Prefixed numbers are signed 32-bit values, so 0xFFFFFFFF is -1. At most eight hexadecimal
  // digits count, leading zeros aside: 0x123456789 stops at 0x12345678. The prefix must come
  // first; after a blank, " 0x10" is read as decimal and stops at the x with 0. The literal with
  // \xA0 is split because the 8 would otherwise become part of the escape.
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"0x1F", 31},        {"0X1f", 31},         {"0b101", 5},         {"0B11", 3},
      {"0x", 0},           {"0b", 0},            {"0xFFFFFFFF", -1},   {"0x80000000", -2147483648.0},
      {"0x123456789", 0x12345678},               {"0x00000000001", 1}, {"0x1G", 1},
      {"0b111111111111111111111111111111111", -1},  // the 33rd digit would not fit
      {" 2.5e2", 250},     {"1d2", 100},         {"1D-2", 0.01},       {"-1.5", -1.5},
      {"+.5", 0.5},        {"5.", 5},            {".", 0},             {"-", 0},
      {"1e", 1},           {"1e+", 1},           {"2E3x", 2000},       {"12abc", 12},
      {" 0x10", 0},        {"abc", 0},           {"", 0},              {"inf", 0},
      {"nan", 0},          {"infinity", 0},      {"0x1p3", 1},         {" \t\n7", 7},
      {"\xA0" "8", 8},     {"00012.50", 12.5},   {"1,5", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumberText(c.text), c.expected) << "'" << c.text << "'";
  EXPECT_EQ(ParseNumberText(nullptr), 0);
}

TEST(NumberText, ReadsExactlyAndReportsTheEnd) {
  // The last column counts the characters consumed, leading blanks included, so "  -3.25;" gives
  // 7. An exponent without digits is left unread: "1e+" uses 1. With no digits at all nothing is
  // consumed. There is no prefix here, so "0x10" ends after its zero.
  const struct {
    const char* text;
    double expected;
    int used;
  } cases[] = {
      {"12.5e3xyz", 12500, 6}, {"1e+", 1, 1},   {"abc", 0, 0},     {"  -3.25;", -3.25, 7},
      {".e1", 0, 0},           {"7.e1", 70, 4}, {"0x10", 0, 1},    {"1.5d+2 ", 150, 6},
  };
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(ReadNumberText(c.text, &end), c.expected) << c.text;
    EXPECT_EQ(end - c.text, c.used) << c.text;
  }
  EXPECT_EQ(ReadNumberText("0.1"), 0.1);
  EXPECT_EQ(ReadNumberText("123456789012345678901234567890"), 1.2345678901234568e29);
  // The smallest normal double, followed by the smallest subnormal one; both are easily lost when
  // scaling by powers of ten in steps.
  EXPECT_EQ(ReadNumberText("2.2250738585072014e-308"), 2.2250738585072014e-308);
  EXPECT_EQ(ReadNumberText("4.9e-324"), 4.9e-324);
  // The digit 1 stands 5001 places after the point and the exponent moves it back, so the value is
  // exactly 1. Limiting the exponent before the leading zeros are counted would give 0 or
  // infinity.
  std::string many = "0." + std::string(5000, '0') + "1e5001";
  EXPECT_EQ(ReadNumberText(many.c_str()), 1.0);
}

TEST(NumberText, OutOfRangeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ReadNumberText("1e400"), inf);
  EXPECT_EQ(ReadNumberText("-1e400"), -inf);
  // An exponent of twenty nines does not fit even 64 bits, so it must saturate while being read; a
  // wrapped value could land back in range.
  EXPECT_EQ(ReadNumberText("1e99999999999999999999"), inf);
  EXPECT_EQ(ReadNumberText("1e-400"), 0.0);
  EXPECT_EQ(ReadNumberText("1e-99999999999999999999"), 0.0);
  EXPECT_EQ(ReadNumberText("0e99999"), 0.0);
  // -0 equals 0 in a comparison, so the sign has to be tested by itself.
  EXPECT_TRUE(std::signbit(ReadNumberText("-0")));
}

TEST(NumberText, DigitReaders) {
  const char* end = nullptr;
  EXPECT_EQ(ParseHexDigits("fFz", &end), 0xFFu);
  EXPECT_EQ(*end, 'z');
  // Eight digits fill 32 bits; the ninth stays unread and the end points at it.
  EXPECT_EQ(ParseHexDigits("123456789", &end), 0x12345678u);
  EXPECT_EQ(*end, '9');
  EXPECT_EQ(ParseBinaryDigits("1012", &end), 5u);
  EXPECT_EQ(*end, '2');
  EXPECT_EQ(ParseHexDigits("", &end), 0u);
}

}  // namespace
