// cSurface::StretchTo: nearest-neighbour or filtered resize of a rectangle into another surface.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "graphics/surface/resample.h"
#include "graphics/surface/surface.h"

int cSurface::StretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                        int transparent, int type, std::uint32_t parameter, int filter) {
  // Equal sizes need no scaling, so BlitTo takes over with its own argument checks and filter has
  // no effect.
  if (dw == sw && dh == sh) {
    return BlitTo(destination, dx, dy, sx, sy, sw, sh, transparent, type, parameter, 0);
  }
  if (!destination || destination->IsForeignDC() || !m_desc.ops) return 0;
  // The sum is widened to 64 bits so that an sx near INT_MAX cannot wrap past the check. A source
  // rectangle that leaves this surface is refused, not clipped.
  if (sx < 0 || sw < 1 || std::int64_t{sx} + sw > m_desc.width) return 0;
  if (sy < 0 || sh < 1 || std::int64_t{sy} + sh > m_desc.height) return 0;
  const BitmapDesc& d = destination->m_desc;
  const std::int64_t left = std::max<std::int64_t>(dx, d.clipLeft);
  const std::int64_t top = std::max<std::int64_t>(dy, d.clipTop);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{dx} + dw, d.clipRight);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{dy} + dh, d.clipBottom);
  if (right - left <= 0 || bottom - top <= 0) return 0;
  // True when clipping trimmed nothing. With dx = -2, dw = 5 and clipLeft = 0, left becomes 0 and
  // the stretch must avoid the direct path, which writes the full dw by dh rectangle.
  const bool inside = left == dx && top == dy && right == std::int64_t{dx} + dw && bottom == std::int64_t{dy} + dh;

  if (d.bpp == m_desc.bpp && transparent == 0 && type == DRAW_COPY && inside) {
    cSurfaceLock sourceLock(this);
    if (!sourceLock) return 0;
    cSurfaceLock destinationLock(destination);
    if (!destinationLock) return 0;
    if (!filter) {
      StretchNearest(&destination->m_desc, dx, dy, &m_desc, sx, sy, dw, dh, sw, sh);
      return 1;
    }
    std::unique_ptr<cSurface> work(CreateCompatible(dw, dh));
    if (!work) return 0;
    ResampleRect(this, sx, sy, sw, sh, work.get(), dw, dh);
    work->BlitTo(destination, dx, dy, 0, 0, dw, dh, 0, DRAW_COPY, parameter, 0);
    return 1;
  }

  // Clipped, transparent, effect and depth-changing stretches go through a work surface, nearest-neighbour.
  std::unique_ptr<cSurface> work(CreateCompatible(dw, dh));
  if (!work) return 0;
  work->FillRect(0, 0, dw, dh, 0);
  // This opaque, unfiltered copy repeats or drops whole source pixels, so zero pixels stay zero
  // and the final blit can skip them when transparent is set. Clipping, effects and depth changes
  // are left to that blit.
  StretchTo(work.get(), 0, 0, dw, dh, sx, sy, sw, sh, 0, DRAW_COPY, 0, 0);
  work->BlitTo(destination, dx, dy, 0, 0, dw, dh, transparent, type, parameter, 0);
  return 1;
}
