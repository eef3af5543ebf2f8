// Clipping of a blit rectangle to the source surface and to the destination's clip rectangle.
#pragma once

#include <cstdint>

#include "graphics/surface/bitmap_desc.h"

struct BlitRect {
  int dx, dy, sx, sy, w, h;
};

// Clips in 64 bits so that coordinates near the integer limits cannot overflow; false when nothing is left.
inline bool ClipBlit(const BitmapDesc& src, const BitmapDesc& dst, BlitRect& r) {
  std::int64_t dx = r.dx, dy = r.dy, sx = r.sx, sy = r.sy, w = r.w, h = r.h;
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sx + w > src.width) w = src.width - sx;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  if (sy + h > src.height) h = src.height - sy;
  if (dx < dst.clipLeft) {
    const std::int64_t d = dst.clipLeft - dx;
    sx += d, w -= d, dx = dst.clipLeft;
  }
  if (dx + w > dst.clipRight) w = dst.clipRight - dx;
  if (dy < dst.clipTop) {
    const std::int64_t d = dst.clipTop - dy;
    sy += d, h -= d, dy = dst.clipTop;
  }
  if (dy + h > dst.clipBottom) h = dst.clipBottom - dy;
  if (w <= 0 || h <= 0) return false;
  r = BlitRect{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx),
               static_cast<int>(sy), static_cast<int>(w),  static_cast<int>(h)};
  return true;
}
