// The arithmetic behind the Math class, as plain functions over reals. Sine, cosine and tangent
// give exact answers at the quarter turns, so that scripts that rotate by whole right angles land
// on whole coordinates; Round and Asin keep the player's long-standing answers for the cases
// scripts have come to depend on (halves, negatives, arguments outside the domain).
#pragma once

#include <cstdint>

inline constexpr double MATH_PI = 3.141592653589793;
inline constexpr double MATH_TWO_PI = 6.283185307179586;

double MathSin(double angle);
double MathCos(double angle);
double MathTan(double angle);

// Arc sine with the argument clamped into [-1, 1]; a NaN counts as 1.
double MathAsin(double x);

// The integer part of x (toward zero), plus 1 when the fraction is 0.5 or more. A negative x has
// a negative fraction, so Round(-2.7) is -2 and Round(-0.5) is 0. A NaN or an integer part beyond
// the 32-bit range gives 0x80000000.
std::int32_t MathRound(double x);

double MathDegreesToRadians(double degrees);
double MathRadiansToDegrees(double radians);
