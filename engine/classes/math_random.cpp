#include "engine/classes/math_random.h"

#include <cmath>

namespace {

constexpr std::int32_t MODULUS1 = 2147483563;
constexpr std::int32_t MODULUS2 = 2147483399;
// The scale of the combined state, as the generator has always used it (slightly below
// 1 / (MODULUS1 - 1), so no answer reaches 1).
constexpr double SCALE = 4.656613e-10;

// multiplier * state mod modulus by Schrage's method (modulus = multiplier * quotient + remainder),
// which never leaves 32 bits.
std::int32_t Step(std::int32_t state, std::int32_t multiplier, std::int32_t quotient, std::int32_t remainder,
                  std::int32_t modulus) {
  const std::int32_t high = state / quotient;
  std::int32_t next = multiplier * (state % quotient) - remainder * high;
  if (next < 0) next += modulus;
  return next;
}

}  // namespace

void CMathRandom::Seed(std::int32_t seed) {
  const auto bits = static_cast<std::uint32_t>(seed);
  m_state1 = static_cast<std::int32_t>(bits & 0x55555555u);
  m_state2 = static_cast<std::int32_t>(bits & 0x2AAAAAAAu);
}

double CMathRandom::NextReal() {
  m_state1 = Step(m_state1, 40014, 53668, 12211, MODULUS1);
  m_state2 = Step(m_state2, 40692, 52774, 3791, MODULUS2);
  std::int32_t z = m_state1 - m_state2;
  if (z < 1) z += MODULUS1 - 1;
  return std::fabs(z * SCALE);
}

std::int32_t CMathRandom::NextInt(std::int32_t n) {
  const double d = NextReal();
  const auto scaled = static_cast<std::int32_t>(std::fabs(static_cast<double>(n)) * d);
  return n < 0 ? -scaled : scaled;
}
