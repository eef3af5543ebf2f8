/*
 * Sine, cosine and tangent share one routine that brings the angle into a single turn. It answers
 * the quarter turns it recognises from constants and leaves the rest to the C library. The arc
 * sine, rounding and conversion functions stand alone, and nothing here keeps state.
 */
#include "engine/classes/math_functions.h"

#include <cmath>

#include "engine/values/value.h"

namespace {

enum class Trig { Sin, Cos, Tan };

// Added to a negative angle once it has been reduced: a little less than a whole turn, which is
// why Sin(-pi/2) comes out near -1 rather than exactly -1.
constexpr double NEGATIVE_ANGLE_OFFSET = 6.283185307178;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double THREE_HALVES_PI = 4.71238898038469;
constexpr double NEAR_ZERO = 0.000001;

double Evaluate(Trig kind, double angle) {
  if (angle >= -NEAR_ZERO && angle <= NEAR_ZERO) return kind == Trig::Cos ? 1.0 : 0.0;
  double r = angle;
  // fmod keeps the sign of the angle, so a negative one still needs the offset: -7 becomes about
  // -0.717, then about 5.566.
  if (angle > MATH_TWO_PI || angle < -MATH_TWO_PI) r = std::fmod(angle, MATH_TWO_PI);
  if (angle < 0) r += NEGATIVE_ANGLE_OFFSET;
  if (r == 0.0 || r == MATH_TWO_PI) return kind == Trig::Cos ? 1.0 : 0.0;
  if (r == MATH_PI) return kind == Trig::Cos ? -1.0 : 0.0;
  // Tangent has no finite value at these two angles, so it goes on to std::tan.
  if (kind != Trig::Tan) {
    if (r == HALF_PI) return kind == Trig::Cos ? 0.0 : 1.0;
    if (r == THREE_HALVES_PI) return kind == Trig::Cos ? 0.0 : -1.0;
  }
  switch (kind) {
    case Trig::Sin:
      return std::sin(r);
    case Trig::Cos:
      return std::cos(r);
    case Trig::Tan:
      break;
  }
  return std::tan(r);
}

}  // namespace

double MathSin(double angle) { return Evaluate(Trig::Sin, angle); }
double MathCos(double angle) { return Evaluate(Trig::Cos, angle); }
double MathTan(double angle) { return Evaluate(Trig::Tan, angle); }

double MathAsin(double x) {
  if (x >= 1.0 || std::isnan(x)) return std::asin(1.0);
  if (x <= -1.0) return std::asin(-1.0);
  return std::asin(x);
}

std::int32_t MathRound(double x) {
  const double whole = std::trunc(x);
  // This test must come before the cast, since converting a real outside the 32-bit range is
  // undefined.
  if (std::isnan(whole) || whole < -2147483648.0 || whole > 2147483647.0) return MISSING_INT;
  const auto integer = static_cast<std::int32_t>(whole);
  if (x - whole < 0.5) return integer;
  // 2147483647.5 rounds up past the range and wraps, as 32-bit arithmetic does.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(integer) + 1u);
}

double MathDegreesToRadians(double degrees) { return degrees * MATH_PI * 0.005555555555555556; }
double MathRadiansToDegrees(double radians) { return radians * 180.0 * 0.3183098861837907; }
