// Regions as y-banded rectangle lists: rectangles sorted by band (top, then left), every rectangle
// of a band shares its top and bottom, the rectangles of a band neither overlap nor touch, bands do
// not overlap, and two touching bands never hold the same columns (they are merged). A rectangle
// covers the pixels left <= x < right, top <= y < bottom. Internal to platform/gdi.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/geometry.h"

namespace platform::gdi {

// CombineRgn modes and region kinds, with the Windows values.
enum class RegionOp { kAnd = 1, kOr = 2, kXor = 3, kDiff = 4, kCopy = 5 };

class Region {
 public:
  Region() = default;
  explicit Region(const win::RECT& rect);

  // The union of any rectangles (empty ones are skipped, none needs to be ordered).
  static Region FromRects(const win::RECT* rects, std::size_t count);
  static Region Combine(const Region& a, const Region& b, RegionOp op);

  bool Empty() const { return rects_.empty(); }
  const std::vector<win::RECT>& Rects() const { return rects_; }
  win::RECT Bounds() const;
  // NULLREGION (1), SIMPLEREGION (2) or COMPLEXREGION (3).
  int Kind() const;
  bool Contains(int x, int y) const;
  // False (nothing changes) when a coordinate would leave the 32-bit range.
  bool Offset(std::int64_t dx, std::int64_t dy);
  bool operator==(const Region& other) const;

  // The rectangles of the band that holds row y: [first, last) indices into Rects().
  void BandOf(int y, std::size_t* first, std::size_t* last) const;

 private:
  std::vector<win::RECT> rects_;
};

}  // namespace platform::gdi
