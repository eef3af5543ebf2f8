/*
 * Checks how doubles are printed by the e, f and g conversions, against fixed expected strings.
 * Most cases are table rows that go through Real(), which formats one double into a fresh string,
 * so no row sees another's output; the last test calls FormatRealG with a caller's buffer instead.
 * The strings pin exponents of at least three digits, decimal ties that round up, and worded
 * infinities and NaNs, none of which a standard C printf promises.
 */
#include "engine/foundation/real_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/foundation/text_format.h"

namespace {

std::string Real(const char* format, double value) {
  std::string out;
  AppendFormat(out, format, value);
  return out;
}

const double kInf = std::numeric_limits<double>::infinity();
// The NaNs are built from bits because their spelling depends on sign, quiet bit and payload. The
// top mantissa bit marks a quiet NaN; kSignalingNaN has it clear and needs another mantissa bit
// set, or it would be an infinity.
const double kQuietNaN = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000});
const double kDefaultNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});  // what 0/0 gives
const double kOtherNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000000001});
const double kSignalingNaN = std::bit_cast<double>(std::uint64_t{0x7FF0000000000001});

struct RealCase {
  const char* format;
  double value;
  const char* expected;
};

// %g takes the exponent form once the decimal exponent reaches the precision, 6 by default: 100000
// (exponent 5) stays plain, 1000000 (exponent 6) becomes 1e+006. Rounding can carry into the
// exponent: 9.999 with %.2e becomes 10.00 and so 1.00e+001.
TEST(RealFormat, FiniteValuesWithThreeDigitExponents) {
  const RealCase cases[] = {
      {"%g", 1e8, "1e+008"},
      {"%g", 1e-5, "1e-005"},
      {"%g", 1e100, "1e+100"},
      {"%g", 1.5e-300, "1.5e-300"},
      {"%g", 123456789.0, "1.23457e+008"},
      {"%g", 100000.0, "100000"},
      {"%g", 1000000.0, "1e+006"},
      {"%g", 0.0001, "0.0001"},
      {"%g", 0.00001234, "1.234e-005"},
      {"%g", 1.5, "1.5"},
      {"%g", 0.1, "0.1"},
      {"%g", 0.0, "0"},
      {"%g", -0.0, "-0"},
      {"%g", -2.5, "-2.5"},
      {"%G", 1e-10, "1E-010"},
      {"%#g", 1.0, "1.00000"},
      {"%.3g", 3.14159, "3.14"},
      {"%.0g", 7.0, "7"},
      {"%.10g", 0.1, "0.1"},
      {"%.17g", 0.1, "0.10000000000000001"},
      {"%e", 1.0, "1.000000e+000"},
      {"%e", 0.0, "0.000000e+000"},
      {"%E", 12345.678, "1.234568E+004"},
      {"%.0e", 5.0, "5e+000"},
      {"%#.0e", 5.0, "5.e+000"},
      {"%.2e", 9.999, "1.00e+001"},
      {"%f", 3.14159, "3.141590"},
      {"%.0f", 2.5, "3"},
      {"%#.0f", 2.0, "2."},
      {"%.1f", 9.96, "10.0"},
      {"%.2f", 0.004, "0.00"},
      {"%.2f", 0.006, "0.01"},
      {"%.2f", 1e-10, "0.00"},
      {"%f", 1e20, "100000000000000000000.000000"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(Real(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(RealFormat, RoundsTheDecimalDigitsHalfUp) {
  // Ties in the decimal digits round up, and only 17 significant digits are exact.
  const RealCase cases[] = {
      {"%.2f", 0.125, "0.13"},
      {"%.1f", 2.25, "2.3"},
      {"%g", 1000005.0, "1.00001e+006"},
      {"%.2f", 2.675, "2.67"},  // 2.67499999... in binary
      {"%.20f", 0.1, "0.10000000000000001000"},
      {"%.0f", 1180591620717411303424.0, "1180591620717411300000"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(Real(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(RealFormat, InfinitiesAndNaNs) {
  const RealCase cases[] = {
      {"%g", kInf, "1.#INF"},
      {"%g", -kInf, "-1.#INF"},
      {"%g", kDefaultNaN, "-1.#IND"},
      {"%g", kQuietNaN, "1.#QNAN"},
      {"%g", kOtherNaN, "-1.#QNAN"},
      {"%g", kSignalingNaN, "1.#SNAN"},
      {"%G", kInf, "1.#INF"},
      {"%f", kInf, "1.#INF00"},
      {"%f", kDefaultNaN, "-1.#IND00"},
      {"%e", kInf, "1.#INF00e+000"},
      {"%.2f", kInf, "1.#J"},  // the spelling rounds like digits
      {"%.4f", kInf, "1.#INF"},
      {"%10g", kInf, "    1.#INF"},
      {"%-8g|", -kInf, "-1.#INF |"},
      {"%+g", kInf, "+1.#INF"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(Real(c.format, c.value), c.expected) << c.format;
}

TEST(RealFormat, WidthAndFlags) {
  const RealCase cases[] = {
      {"%10.3f", 3.14159, "     3.142"},
      {"%-10.3f|", 3.14159, "3.142     |"},
      {"%010.2f", -3.5, "-000003.50"},
      {"%010g", 1e8, "00001e+008"},
      {"%+g", 1.0, "+1"},
      {"% g", 1.0, " 1"},
      {"% g", -1.0, "-1"},
      {"%+.1e", 0.0, "+0.0e+000"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(Real(c.format, c.value), c.expected) << c.format;
  std::string star;
  // Each star takes an int before the value: width 8 and precision 2 for 1.005, then width 6 for
  // 0.5. The double nearest 1.005 lies just below it, so it is no tie and gives 1.00.
  AppendFormat(star, "%*.*f|%-*g|", 8, 2, 1.005, 6, 0.5);
  EXPECT_EQ(star, "    1.00|0.5   |");
}

TEST(RealFormat, FormatRealGCutsToTheBuffer) {
  char buffer[5];
  // The result is the length of the whole text, 12 for 1.23457e+008, even when it does not fit.
  // Five bytes hold four characters and the NUL.
  EXPECT_EQ(FormatRealG(123456789.0, buffer, sizeof buffer), 12u);
  EXPECT_STREQ(buffer, "1.23");
  char whole[48];
  EXPECT_EQ(FormatRealG(-kInf, whole, sizeof whole), 7u);
  EXPECT_STREQ(whole, "-1.#INF");
}

}  // namespace
