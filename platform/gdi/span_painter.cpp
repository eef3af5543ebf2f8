/*
 * Paints horizontal spans into a context's bitmap, clipped to its effective region. The
 * constructor stores the region's bounds once; each call rejects rows outside them, walks the
 * rectangles of the row's band, and fills or inverts each overlap. The painter holds a reference,
 * so the context must outlive it, and the effective region must not change in between.
 */
#include "platform/gdi/span_painter.h"

#include <algorithm>

namespace platform::gdi {

SpanPainter::SpanPainter(DeviceContext& dc, std::uint32_t value, Mode mode) : dc_(dc), value_(value), mode_(mode) {
  const win::RECT b = dc.effective.Bounds();
  bounds_ = {b.left, b.top, b.right, b.bottom};
}

void SpanPainter::operator()(std::int64_t y, std::int64_t x0, std::int64_t x1) const {
  // Testing the 64-bit y first makes its later casts to int lossless.
  if (y < bounds_.top || y >= bounds_.bottom || !dc_.HasPixels()) return;
  std::size_t first = 0, last = 0;
  dc_.effective.BandOf(static_cast<int>(y), &first, &last);
  const auto& rects = dc_.effective.Rects();
  const PixelImage& image = dc_.bitmap->image;
  for (std::size_t i = first; i < last; ++i) {
    // Both ends are half open: a span from 5 to 20 against a rectangle from 0 to 10 paints columns
    // 5 to 9.
    const std::int64_t a = std::max<std::int64_t>(x0, rects[i].left), b = std::min<std::int64_t>(x1, rects[i].right);
    if (a >= b) continue;
    dc_.bitmap->NoteTouched(a, y, b, y + 1);
    if (mode_ == Mode::kSet) {
      FillSpan(image, static_cast<int>(y), static_cast<int>(a), static_cast<int>(b - a), value_);
    } else {
      InvertSpan(image, static_cast<int>(y), static_cast<int>(a), static_cast<int>(b - a));
    }
  }
}

void InvertSpan(const PixelImage& image, int y, int x, int n) {
  const std::size_t first = SpanFirstByte(image.layout, x), bytes = SpanBytes(image.layout, x, n);
  std::uint8_t* d = image.Row(y) + first;
  if (image.Bits() >= 8) {
    for (std::size_t i = 0; i < bytes; ++i) d[i] = static_cast<std::uint8_t>(~d[i]);
    if (image.layout == Layout::kX888) {
      for (std::size_t i = 3; i < bytes; i += 4) d[i] = 0;
    }
    return;
  }
  // Below 8 bits pixels share bytes, so the end bytes flip only under their masks. A span inside
  // one byte needs both masks together, or its neighbours would flip too.
  const std::uint8_t m0 = SpanFirstMask(image.layout, x), m1 = SpanLastMask(image.layout, x, n);
  if (bytes == 1) {
    d[0] = static_cast<std::uint8_t>(d[0] ^ (m0 & m1));
    return;
  }
  d[0] = static_cast<std::uint8_t>(d[0] ^ m0);
  for (std::size_t i = 1; i + 1 < bytes; ++i) d[i] = static_cast<std::uint8_t>(~d[i]);
  d[bytes - 1] = static_cast<std::uint8_t>(d[bytes - 1] ^ m1);
}

}  // namespace platform::gdi
