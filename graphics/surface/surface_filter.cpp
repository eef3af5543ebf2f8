// The filtered neighbourhood pass and the antialias averages behind antialiased blits.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "graphics/surface/blit_clip.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_format.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_limits.h"

namespace {

// The colour of a pixel inside the surface (8 bits: the red, green and blue of its palette entry).
win::COLORREF ColourAt(const BitmapDesc& d, int x, int y) {
  const win::COLORREF v = d.ops->GetPixel(&d, x, y);
  // At 8 bits GetPixel yields a palette index, which must become a colour before channels can be
  // averaged.
  return d.bpp == 8 ? pixfmt::PaletteColor(d.palette, v) : v;
}

// Smooths the steps of a drawn edge. The nine cells run row by row: 4 is the centre, 1 and 7 lie
// above and below, 3 and 5 left and right. A source value of 0 counts as not covered.
win::COLORREF Average(const win::COLORREF* dst, const win::COLORREF* src) {
  auto covered = [src](int i) { return src[i] != 0; };
  // The destination pixel stays as it is if the source covers it, or unless it has both a covered
  // vertical and a covered horizontal neighbour, that is, unless it sits in the inner corner of a
  // step.
  if (covered(4) || (!covered(1) && !covered(7)) || (!covered(3) && !covered(5))) return dst[4];
  // The weights add up to 24, the divisor below, so a uniform block keeps its colour.
  static constexpr int kWeights[9] = {1, 2, 1, 2, 12, 2, 1, 2, 1};
  win::COLORREF out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
      // Neighbours that the source does not cover count as the centre colour, so just the drawn
      // pixels pull on it. With centre 0 and cells 1 and 3 covered at 240, the sum is 2*240 +
      // 2*240 = 960, which gives 40.
      const win::COLORREF c = (i == 4 || covered(i)) ? dst[i] : dst[4];
      sum += kWeights[i] * static_cast<int>((c >> shift) & 0xFF);
    }
    out |= static_cast<win::COLORREF>(sum / 24) << shift;
  }
  return out;
}

}  // namespace

win::COLORREF AntialiasAverage(const win::COLORREF* dstBlock, const win::COLORREF* srcBlock, std::uintptr_t) {
  return Average(dstBlock, srcBlock);
}

// Destination pixels of value 0 are read as the colour in user before averaging. This includes the
// centre, so where Average leaves a pixel alone the result is that colour and not 0.
win::COLORREF AntialiasAverageKeyed(const win::COLORREF* dstBlock, const win::COLORREF* srcBlock,
                                    std::uintptr_t user) {
  win::COLORREF keyed[9];
  for (int i = 0; i < 9; ++i) keyed[i] = dstBlock[i] == 0 ? static_cast<win::COLORREF>(user) : dstBlock[i];
  return Average(keyed, srcBlock);
}

// Hands the callback two blocks for each pixel, one from the destination and one from the source,
// and writes its result to the destination. left and top say how far the block starts before the
// pixel; right and bottom widen the visited area on both sides.
int cSurface::FilteredBlit(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int kernelWidth,
                           int kernelHeight, int left, int top, int right, int bottom, BlockCallback callback,
                           std::uintptr_t user) {
  if (!destination || destination->IsForeignDC() || !callback) return 0;
  if (!m_desc.ops || !destination->m_desc.ops || m_desc.bpp != destination->m_desc.bpp) return 0;
  if (m_desc.bpp == 8 &&
      (!m_desc.palette || !destination->m_desc.palette || !EnsureInverseTable(destination->m_desc.palette))) {
    return 0;
  }
  BlitRect r{dx, dy, sx, sy, w, h};
  if (!ClipBlit(m_desc, destination->m_desc, r)) return 0;
  if (kernelWidth <= 0 || kernelHeight <= 0 || left < 0 || top < 0 || right < 0 || bottom < 0) return 0;
  // Computed in 64 bits and checked before the casts to int. A width of 10 with right 1 and a
  // kernel of 3 gives 15 columns, where the blocks touch 14.
  const std::int64_t workWidth = std::int64_t{r.w} + 2 * std::int64_t{right} + kernelWidth;
  const std::int64_t workHeight = std::int64_t{r.h} + 2 * std::int64_t{bottom} + kernelHeight;
  const std::int64_t blockSize = std::int64_t{kernelWidth} * kernelHeight;
  if (workWidth > SURFACE_MAX_SIDE || workHeight > SURFACE_MAX_SIDE || blockSize > SURFACE_MAX_PIXELS) return 0;
  // left and top do not enter the sizes above, so they need a bound of their own before they are
  // used in the origin.
  if (left > SURFACE_MAX_SIDE || top > SURFACE_MAX_SIDE) return 0;

  cSurfaceLock sourceLock(this);
  if (!sourceLock) return 0;
  // This lock is still held when BlitTo below locks the destination again, so surface locks must
  // nest.
  cSurfaceLock destinationLock(destination);
  if (!destinationLock) return 0;
  // The destination is read from this copy, because its own pixels change during the loop and
  // later blocks would otherwise average results already filtered. The returns below must delete
  // it.
  cSurface* work = destination->CreateCompatible(static_cast<int>(workWidth), static_cast<int>(workHeight));
  if (!work) return 0;
  std::vector<win::COLORREF> dstBlock, srcBlock;
  try {
    dstBlock.resize(static_cast<std::size_t>(blockSize));
    srcBlock.resize(static_cast<std::size_t>(blockSize));
  } catch (const std::bad_alloc&) {
    delete work;
    return 0;
  }
  // Parts of the work surface outside the destination stay 0, so that they read the same every time.
  work->FillRect(0, 0, work->Width(), work->Height(), 0);
  // The destination position of the copy's column 0 and row 0. With r.dx 20 and left and right 1
  // it is 18, which makes wx0 start at 0 for the first x, 19.
  const int originX = r.dx - left - right, originY = r.dy - top - bottom;
  // Passing antialias 0 keeps this copy from starting another filter pass.
  destination->BlitTo(work, 0, 0, originX, originY, work->Width(), work->Height(), 0, DRAW_COPY, 0, 0);

  {
    cSurfaceLock workLock(work);
    if (!workLock) {
      delete work;
      return 0;
    }
    const BitmapDesc& wd = work->m_desc;
    const BitmapDesc& sd = m_desc;
    for (int y = r.dy - bottom; y < r.dy + r.h + bottom; ++y) {
      for (int x = r.dx - right; x < r.dx + r.w + right; ++x) {
        const int wx0 = x - left - originX, wy0 = y - top - originY;
        const int sx0 = x - r.dx + r.sx - left, sy0 = y - r.dy + r.sy - top;
        for (int j = 0; j < kernelHeight; ++j) {
          // Cells beyond the edge repeat the nearest row or column of the copy.
          const int wy = std::clamp(wy0 + j, wd.clipTop, wd.clipBottom - 1);
          const int syy = sy0 + j;
          for (int i = 0; i < kernelWidth; ++i) {
            const int wx = std::clamp(wx0 + i, wd.clipLeft, wd.clipRight - 1);
            const std::size_t k = static_cast<std::size_t>(j) * kernelWidth + i;
            dstBlock[k] = ColourAt(wd, wx, wy);
            const int sxx = sx0 + i;
            // Source cells outside the clip rectangle read as 0, which the averages take as not
            // covered. The outline of an image that fills its surface is therefore smoothed too.
            const bool inside = sxx >= sd.clipLeft && sxx < sd.clipRight && syy >= sd.clipTop && syy < sd.clipBottom;
            srcBlock[k] = inside ? ColourAt(sd, sxx, syy) : 0;
          }
        }
        destination->SetPixel(x, y, callback(dstBlock.data(), srcBlock.data(), user));
      }
    }
  }
  delete work;
  return 1;
}
