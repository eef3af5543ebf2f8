// The Math class's pseudo-random generator: two multiplicative congruential generators with the
// moduli 2147483563 and 2147483399 combined by difference, which gives a long period from two
// 32-bit states. The same seed always gives the same sequence, on every machine.
#pragma once

#include <cstdint>

class CMathRandom {
 public:
  // The states of a seed: the first gets its even bits 0 to 30, the second its odd bits 1 to 29;
  // bit 31 is dropped.
  void Seed(std::int32_t seed);
  // The next real in (0, 1).
  double NextReal();
  // The next real scaled by |n| and truncated, negated for a negative n: 0 to n - 1 for n > 0,
  // 0 to n + 1 for n < 0, always 0 for n of -1, 0 or 1.
  std::int32_t NextInt(std::int32_t n);

  std::int32_t State1() const { return m_state1; }
  std::int32_t State2() const { return m_state2; }

 private:
  std::int32_t m_state1 = 0;
  std::int32_t m_state2 = 0;
};
