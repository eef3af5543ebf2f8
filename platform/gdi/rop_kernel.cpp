/*
 * Runs any ternary raster operation over a row of bytes without branching on the operation for
 * each byte. The constructor folds operation and pattern into four masks, one per pair of source
 * and destination bits, and Apply selects between them bit by bit. Wide loops take whole blocks
 * and a byte loop the rest. The mask position must follow the byte position throughout, counted
 * from the start of the span.
 */
#include "platform/gdi/rop_kernel.h"

#include <cstring>

namespace platform::gdi {
namespace {

// 16 bytes at a time, portable vector code.
typedef std::uint64_t Vec __attribute__((vector_size(16)));

Vec LoadVec(const std::uint8_t* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreVec(std::uint8_t* p, Vec v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

RopRows::RopRows(std::uint8_t index, Layout layout, std::uint32_t pattern_value)
    : index_(index), period16_(layout != Layout::k888) {
  std::uint8_t pattern[kPeriod];
  FillPattern(layout, pattern_value, pattern, kPeriod);
  for (int sd = 0; sd < 4; ++sd) {
    const int s = sd >> 1, d = sd & 1;
    // Fixing s and d leaves a function of the pattern bit alone. For SRCCOPY (index 0xCC) masks 0
    // and 1 become all zeros and masks 2 and 3 all ones, whatever the pattern holds.
    const std::uint8_t when_p = RopBit(index, 1, s, d) ? 0xFF : 0x00;
    const std::uint8_t when_not_p = RopBit(index, 0, s, d) ? 0xFF : 0x00;
    for (std::size_t i = 0; i < kPeriod; ++i) {
      masks_[sd][i] = static_cast<std::uint8_t>((pattern[i] & when_p) | (~pattern[i] & when_not_p));
      // With this byte cleared in all four masks, the result byte is 0 for any source and
      // destination.
      if (layout == Layout::kX888 && i % 4 == 3) masks_[sd][i] = 0;
    }
  }
}

void RopRows::Apply(std::uint8_t* d, const std::uint8_t* s, std::size_t n) const {
  static const std::uint8_t kZeros[kPeriod] = {};
  // When the operation ignores the source, masks 0 and 2 are equal, as are 1 and 3, so reading
  // zeros instead changes nothing.
  if (!RopUsesSource(index_) || !s) s = nullptr;
  // r = t0 ^ (d & (t0 ^ t1)) with t0 = m0 ^ (s & (m0 ^ m2)) and t1 = m1 ^ (s & (m1 ^ m3)).
  auto one = [&](std::size_t at, std::size_t phase) {
    const Vec m0 = LoadVec(masks_[0] + phase), m1 = LoadVec(masks_[1] + phase);
    const Vec x02 = m0 ^ LoadVec(masks_[2] + phase), x13 = m1 ^ LoadVec(masks_[3] + phase);
    const Vec sv = s ? LoadVec(s + at) : LoadVec(kZeros);
    const Vec dv = LoadVec(d + at);
    const Vec t0 = m0 ^ (sv & x02), t1 = m1 ^ (sv & x13);
    StoreVec(d + at, t0 ^ (dv & (t0 ^ t1)));
  };
  std::size_t i = 0;
  if (period16_) {
    const Vec m0 = LoadVec(masks_[0]), m1 = LoadVec(masks_[1]);
    const Vec x02 = m0 ^ LoadVec(masks_[2]), x13 = m1 ^ LoadVec(masks_[3]);
    if (s) {
      for (; i + 32 <= n; i += 32) {
        const Vec s0 = LoadVec(s + i), s1 = LoadVec(s + i + 16);
        const Vec d0 = LoadVec(d + i), d1 = LoadVec(d + i + 16);
        const Vec a0 = m0 ^ (s0 & x02), b0 = m1 ^ (s0 & x13);
        const Vec a1 = m0 ^ (s1 & x02), b1 = m1 ^ (s1 & x13);
        StoreVec(d + i, a0 ^ (d0 & (a0 ^ b0)));
        StoreVec(d + i + 16, a1 ^ (d1 & (a1 ^ b1)));
      }
    } else {
      // With s = 0 the formula shrinks to m0 ^ (d & (m0 ^ m1)).
      const Vec flip = m0 ^ m1;
      for (; i + 32 <= n; i += 32) {
        StoreVec(d + i, m0 ^ (LoadVec(d + i) & flip));
        StoreVec(d + i + 16, m0 ^ (LoadVec(d + i + 16) & flip));
      }
    }
    for (; i + 16 <= n; i += 16) one(i, 0);
  } else {
    // Three-byte pixels line up with 16-byte vectors only every 48 bytes, hence three mask phases
    // per turn.
    for (; i + kPeriod <= n; i += kPeriod) {
      one(i, 0);
      one(i + 16, 16);
      one(i + 32, 32);
    }
  }
  // The masks resume where the wide loops stopped: for n = 40 with a 16-byte period, i and j both
  // start at 32.
  for (std::size_t j = i % kPeriod; i < n; ++i, ++j) {
    if (j == kPeriod) j = 0;
    const std::uint8_t dv = d[i], sv = s ? s[i] : 0;
    const std::uint8_t t0 = static_cast<std::uint8_t>(masks_[0][j] ^ (sv & (masks_[0][j] ^ masks_[2][j])));
    const std::uint8_t t1 = static_cast<std::uint8_t>(masks_[1][j] ^ (sv & (masks_[1][j] ^ masks_[3][j])));
    d[i] = static_cast<std::uint8_t>(t0 ^ (dv & (t0 ^ t1)));
  }
}

}  // namespace platform::gdi
