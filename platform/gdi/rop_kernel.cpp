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

RopRows::RopRows(std::uint8_t index, Layout layout, std::uint32_t pattern_value) : index_(index) {
  std::uint8_t pattern[kPeriod];
  FillPattern(layout, pattern_value, pattern, kPeriod);
  for (int sd = 0; sd < 4; ++sd) {
    const int s = sd >> 1, d = sd & 1;
    const std::uint8_t when_p = RopBit(index, 1, s, d) ? 0xFF : 0x00;
    const std::uint8_t when_not_p = RopBit(index, 0, s, d) ? 0xFF : 0x00;
    for (std::size_t i = 0; i < kPeriod; ++i) {
      masks_[sd][i] = static_cast<std::uint8_t>((pattern[i] & when_p) | (~pattern[i] & when_not_p));
      if (layout == Layout::kX888 && i % 4 == 3) masks_[sd][i] = 0;
    }
  }
}

void RopRows::Apply(std::uint8_t* d, const std::uint8_t* s, std::size_t n) const {
  static const std::uint8_t kZeros[kPeriod] = {};
  const bool source = RopUsesSource(index_) && s != nullptr;
  std::size_t i = 0;
  const Vec m0[3] = {LoadVec(masks_[0]), LoadVec(masks_[0] + 16), LoadVec(masks_[0] + 32)};
  const Vec m1[3] = {LoadVec(masks_[1]), LoadVec(masks_[1] + 16), LoadVec(masks_[1] + 32)};
  const Vec m2[3] = {LoadVec(masks_[2]), LoadVec(masks_[2] + 16), LoadVec(masks_[2] + 32)};
  const Vec m3[3] = {LoadVec(masks_[3]), LoadVec(masks_[3] + 16), LoadVec(masks_[3] + 32)};
  for (; i + kPeriod <= n; i += kPeriod) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = i + 16 * static_cast<std::size_t>(k);
      const Vec dv = LoadVec(d + at);
      const Vec sv = source ? LoadVec(s + at) : LoadVec(kZeros);
      const Vec r = (sv & dv & m3[k]) | (sv & ~dv & m2[k]) | (~sv & dv & m1[k]) | (~sv & ~dv & m0[k]);
      StoreVec(d + at, r);
    }
  }
  for (std::size_t j = 0; i < n; ++i, ++j) {
    const std::uint8_t dv = d[i], sv = source ? s[i] : 0;
    d[i] = static_cast<std::uint8_t>((sv & dv & masks_[3][j]) | (sv & ~dv & masks_[2][j]) |
                                     (~sv & dv & masks_[1][j]) | (~sv & ~dv & masks_[0][j]));
  }
}

}  // namespace platform::gdi
