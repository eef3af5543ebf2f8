/*
 * Pins down the results of the script math functions and of the seeded random generator. The
 * function tests compare with exact constants, or with the standard library applied to an argument
 * that was already reduced or clamped by hand. The generator tests seed their own CMathRandom and
 * read draws in a fixed order, because an expected value depends on the seed and on the number of
 * draws taken since.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "engine/classes/math_functions.h"
#include "engine/classes/math_random.h"

namespace {

// The nearest double, not pi itself: std::sin of it gives about 1.2e-16, so the exact zeros
// expected below need special handling.
constexpr double PI = 3.141592653589793;

TEST(MathTrigonometry, QuarterTurnsAreExact) {
  struct Case {
    double angle;
    double sin, cos;
  };
  // Angles within 0.0000005 of zero also count as zero, and 5 * PI is reduced to a half turn
  // before it is matched.
  const Case cases[] = {
      {0.0, 0.0, 1.0},        {2 * PI, 0.0, 1.0},          {4 * PI, 0.0, 1.0},
      {PI, 0.0, -1.0},        {PI / 2, 1.0, 0.0},          {3 * PI / 2, -1.0, 0.0},
      {0.0000005, 0.0, 1.0},  {-0.0000005, 0.0, 1.0},      {5 * PI, 0.0, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(MathSin(c.angle), c.sin);
    EXPECT_EQ(MathCos(c.angle), c.cos);
  }
  EXPECT_EQ(MathTan(PI), 0.0);
  EXPECT_EQ(MathTan(2 * PI), 0.0);
  EXPECT_EQ(MathTan(0.0000005), 0.0);
}

TEST(MathTrigonometry, OtherAnglesGoToTheProcessor) {
  // No exact answer for the tangent of a quarter turn: the real nearest pi/2 has a huge tangent.
  EXPECT_EQ(MathTan(PI / 2), std::tan(PI / 2));
  EXPECT_GT(MathTan(PI / 2), 1e15);
  // A negative angle is moved up by a little less than a whole turn, so -pi/2 misses 3pi/2.
  const double r = -PI / 2 + 6.283185307178;
  // The added constant is about 1.6e-12 short of 2 * PI. The sine is so flat near 3pi/2 that it
  // hardly notices, but the cosine comes out near -1.6e-12.
  EXPECT_EQ(MathSin(-PI / 2), std::sin(r));
  EXPECT_NEAR(MathSin(-PI / 2), -1.0, 1e-12);
  // The cosine shows the miss: not the exact 0 of 3pi/2.
  EXPECT_EQ(MathCos(-PI / 2), std::cos(r));
  EXPECT_NE(MathCos(-PI / 2), 0.0);
  EXPECT_EQ(MathCos(1.0), std::cos(1.0));
  // Beyond a whole turn the angle is reduced with its sign kept.
  EXPECT_EQ(MathSin(7.0), std::sin(std::fmod(7.0, 2 * PI)));
  // The remainder of -7 is about -0.717, which the added turn moves up to about 5.566.
  EXPECT_EQ(MathSin(-7.0), std::sin(std::fmod(-7.0, 2 * PI) + 6.283185307178));
  EXPECT_TRUE(std::isnan(MathSin(std::numeric_limits<double>::quiet_NaN())));
}

TEST(MathAsin, ClampsIntoTheDomain) {
  EXPECT_EQ(MathAsin(2.0), std::asin(1.0));
  EXPECT_EQ(MathAsin(-7.0), std::asin(-1.0));
  // NaN ends at the upper bound and so gives pi/2.
  EXPECT_EQ(MathAsin(std::numeric_limits<double>::quiet_NaN()), std::asin(1.0));
  EXPECT_EQ(MathAsin(0.5), std::asin(0.5));
}

TEST(MathRound, HalvesRoundUpOnlyForPositives) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  // Negatives are cut toward zero, so -2.7 gives -2. Values that do not fit 32 bits, and NaN, give
  // INT32_MIN.
  const Case cases[] = {
      {2.5, 3},   {2.49, 2},  {-2.5, -2}, {-2.7, -2}, {-0.5, 0}, {0.5, 1},
      {3.0, 3},   {-3.0, -3}, {0.0, 0},   {2147483646.5, 2147483647},
      {1e12, INT32_MIN},      {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(MathRound(c.x), c.expected);
  }
}

TEST(MathAngles, ConvertBetweenDegreesAndRadians) {
  EXPECT_DOUBLE_EQ(MathDegreesToRadians(180.0), PI);
  EXPECT_NEAR(MathRadiansToDegrees(PI), 180.0, 1e-12);
}

// Sequences worked out by hand from the generator's recurrences, independently of this code.
TEST(MathRandom, SeedsGiveTheirSequences) {
  CMathRandom random;
  random.Seed(1234);
  const double expected[] = {0.0181074706185048, 0.8821930869655501, 0.8326061338813517, 0.8121926870848272,
                             0.9177216844245542};
  for (double e : expected) EXPECT_DOUBLE_EQ(random.NextReal(), e);

  // Seeding again restarts the generator; the five draws above leave no trace.
  random.Seed(1);
  EXPECT_DOUBLE_EQ(random.NextReal(), 1.86329712582e-05);
  EXPECT_DOUBLE_EQ(random.NextReal(), 0.7455797119256148);
}

TEST(MathRandom, BitThirtyOneOfTheSeedIsDropped) {
  CMathRandom a;
  CMathRandom b;
  a.Seed(-1);
  // This is -1 without bit 31, hence the same sequence.
  b.Seed(0x7FFFFFFF);
  EXPECT_EQ(a.State1(), 0x55555555);
  EXPECT_EQ(a.State2(), 0x2AAAAAAA);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.NextReal(), b.NextReal());
  a.Seed(-1);
  EXPECT_DOUBLE_EQ(a.NextReal(), 0.9994895358117488);
}

TEST(MathRandom, SeedZeroStaysJustBelowOne) {
  CMathRandom random;
  random.Seed(0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(random.NextReal(), 0.9999999872095506);
}

TEST(MathRandom, IntegersAreScaledAndTruncated) {
  CMathRandom random;
  random.Seed(1234);
  // The same draws as in the seed 1234 test: 0.0181 * 10 is cut to 0, 0.8822 * 10 to 8, 0.9177 *
  // 10 to 9.
  const std::int32_t tens[] = {0, 8, 8, 8, 9, 9, 5, 8, 5, 8};
  for (std::int32_t e : tens) EXPECT_EQ(random.NextInt(10), e);
  random.Seed(99);
  const std::int32_t negative[] = {0, -2, -4, -6, -8, -2, -9, 0, -8, -1};
  for (std::int32_t e : negative) EXPECT_EQ(random.NextInt(-10), e);
  random.Seed(-5);
  const std::int32_t millions[] = {999415, 534720, 167349, 945603};
  for (std::int32_t e : millions) EXPECT_EQ(random.NextInt(1000000), e);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(random.NextInt(1), 0);
    EXPECT_EQ(random.NextInt(0), 0);
    EXPECT_EQ(random.NextInt(-1), 0);
  }
  // The smallest integer is scaled by its magnitude and stays within range.
  for (int i = 0; i < 100; ++i) EXPECT_LE(random.NextInt(INT32_MIN), 0);
}

TEST(MathRandom, RealsStayInsideTheOpenInterval) {
  CMathRandom random;
  random.Seed(77);
  for (int i = 0; i < 100000; ++i) {
    const double d = random.NextReal();
    ASSERT_GT(d, 0.0);
    // A draw of 1.0 would let NextInt(10) return 10.
    ASSERT_LT(d, 1.0);
  }
}

}  // namespace
