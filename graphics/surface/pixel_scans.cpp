// Whole-surface scans, moves within a surface, row swaps and remap tables.
#include <cstdint>
#include <cstring>

#include "graphics/surface/pixel_format.h"
#include "graphics/surface/pixel_ops.h"

// Works straight on the memory a BitmapDesc describes, without locking or clipping, so a caller
// must hold the pixels and pass areas that lie inside them. The two scans take size and depth from
// the descriptor and compare what they load with zero. MoveRect and SwapRows treat rows as plain
// bytes, while ApplyRemapTable uses each byte as a table index.
void MoveRect(const BitmapDesc* dst, int dx, int dy, int sx, int sy, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(dst->bytesPerPixel);
  // A move downwards copies the bottom row first, so with sy 0 and dy 1 row 0 is read before it is
  // overwritten. Overlap inside one row is left to memmove.
  if (sy < dy || (sy == dy && sx < dx)) {
    for (int row = h - 1; row >= 0; --row) std::memmove(dst->At(dx, dy + row), dst->At(sx, sy + row), bytes);
  } else {
    for (int row = 0; row < h; ++row) std::memmove(dst->At(dx, dy + row), dst->At(sx, sy + row), bytes);
  }
}

void SwapRows(const BitmapDesc* dst, int x, int y, int step, int, int h, int rowBytes) {
  std::uint8_t* top = dst->At(x, y);
  std::uint8_t* bottom = top + static_cast<std::ptrdiff_t>(h - 1) * step;
  std::uint8_t buffer[256];
  // An odd h leaves the middle row alone: 5 rows make 2 swaps.
  for (int i = 0; i < h / 2; ++i, top += step, bottom -= step) {
    for (int done = 0; done < rowBytes;) {
      // Rows longer than the buffer go in pieces: 600 bytes are swapped as 256, 256 and 88.
      const int n = rowBytes - done < 256 ? rowBytes - done : 256;
      std::memcpy(buffer, top + done, static_cast<std::size_t>(n));
      std::memcpy(top + done, bottom + done, static_cast<std::size_t>(n));
      std::memcpy(bottom + done, buffer, static_cast<std::size_t>(n));
      done += n;
    }
  }
}

int ScanEmpty(const BitmapDesc* dst) {
  // Rounds 15 bits up to 2 bytes per pixel and keeps 8, 16, 24 and 32 exact. Padding after the
  // pixels is not examined.
  const std::size_t bytes =
      static_cast<std::size_t>(dst->width) * static_cast<std::size_t>((dst->bpp + 1) / 8);
  for (int y = 0; y < dst->height; ++y) {
    const std::uint8_t* p = dst->Row(y);
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      // Copying into v avoids an unaligned 64-bit read.
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      if (v != 0) return 0;
    }
    for (; i < bytes; ++i) {
      if (p[i] != 0) return 0;
    }
  }
  return 1;
}

namespace {

template <class F>
void BoundingBoxRows(const BitmapDesc* dst, std::int32_t& left, std::int32_t& top, std::int32_t& right,
                     std::int32_t& bottom) {
  for (int y = 0; y < dst->height; ++y) {
    const std::uint8_t* row = dst->Row(y);
    int first = -1, last = -1;
    for (int x = 0; x < dst->width; ++x) {
      if (F::Load(row + static_cast<std::ptrdiff_t>(x) * F::kBytes) != 0) {
        first = x;
        break;
      }
    }
    if (first < 0) continue;
    // Stops at first, which is known to be non-zero, so last is set for every row that gets here.
    for (int x = dst->width - 1; x >= first; --x) {
      if (F::Load(row + static_cast<std::ptrdiff_t>(x) * F::kBytes) != 0) {
        last = x;
        break;
      }
    }
    if (first < left) left = first;
    if (last > right) right = last;
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
}

}  // namespace

int ScanBoundingBox(const BitmapDesc* dst, std::int32_t* left, std::int32_t* top, std::int32_t* right,
                    std::int32_t* bottom) {
  if (dst->width <= 0 || dst->height <= 0) return 0;
  // Each edge starts at the opposite side so that the first occupied row can move it. Right and
  // bottom are inclusive until 1 is added on output.
  std::int32_t l = dst->width - 1, t = dst->height - 1, r = 0, b = 0;
  switch (dst->bytesPerPixel) {
    case 1:
      BoundingBoxRows<pixfmt::Fmt8>(dst, l, t, r, b);
      break;
    case 2:
      BoundingBoxRows<pixfmt::Fmt16>(dst, l, t, r, b);
      break;
    case 3:
      BoundingBoxRows<pixfmt::Fmt24>(dst, l, t, r, b);
      break;
    case 4:
      BoundingBoxRows<pixfmt::Fmt32>(dst, l, t, r, b);
      break;
    default:
      return 0;
  }
  *left = l;
  *top = t;
  *right = r + 1;
  *bottom = b + 1;
  return 1;
}

void ApplyRemapTable(const BitmapDesc* dst, int step, int width, int height, const std::uint8_t* table) {
  if (!table) return;
  std::uint8_t* row = dst->topRow;
  for (int y = 0; y < height; ++y, row += step) {
    // The table needs an entry for every byte value that occurs, up to 256.
    for (int x = 0; x < width; ++x) row[x] = table[row[x]];
  }
}
