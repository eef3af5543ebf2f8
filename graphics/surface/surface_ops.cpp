// Mirroring, flipping, emptiness and bounding-box scans, colour replacement and the collision test.
#include <algorithm>
#include <cstdint>

#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_format.h"
#include "graphics/surface/surface.h"

namespace {

// Clips a rectangle that touches the surface to the clip rectangle; false when nothing is left.
bool ClipArea(const BitmapDesc& d, int& x, int& y, int& w, int& h) {
  // The sums are done in 64 bits so that x + w cannot overflow, and the caller's four values
  // change only when some area is left.
  std::int64_t x0 = x, y0 = y, w0 = w, h0 = h;
  if (x0 >= d.width || x0 + w0 <= 0 || y0 >= d.height || y0 + h0 <= 0) return false;
  // The size shrinks before the origin moves because the difference needs the old origin: with
  // clipLeft 0, x = -5 and w = 20 become x = 0 and w = 15.
  if (x0 < d.clipLeft) w0 -= d.clipLeft - x0, x0 = d.clipLeft;
  if (x0 + w0 > d.clipRight) w0 = d.clipRight - x0;
  if (y0 < d.clipTop) h0 -= d.clipTop - y0, y0 = d.clipTop;
  if (y0 + h0 > d.clipBottom) h0 = d.clipBottom - y0;
  if (w0 < 1 || h0 < 1) return false;
  x = static_cast<int>(x0);
  y = static_cast<int>(y0);
  w = static_cast<int>(w0);
  h = static_cast<int>(h0);
  return true;
}

// Walks both areas in step and stops at the first position where both stored values are non-zero,
// so a stored zero counts as empty (index 0 at 8 bits). Both surfaces must have F's pixel size,
// and the caller must already have cut the area to lie inside each of them.
template <class F>
bool RowsCollide(const BitmapDesc& a, int ax, int ay, const BitmapDesc& b, int bx, int by, int w, int h) {
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* pa = a.At(ax, ay + j);
    const std::uint8_t* pb = b.At(bx, by + j);
    for (int i = 0; i < w; ++i, pa += F::kBytes, pb += F::kBytes) {
      if (F::Load(pa) != 0 && F::Load(pb) != 0) return true;
    }
  }
  return false;
}

}  // namespace

// MirrorRows is given just the part that ClipArea leaves, not the requested rectangle. A single
// column is its own mirror image, so it succeeds without a lock.
int cSurface::MirrorX(int x, int y, int w, int h) {
  if (!m_desc.ops || !ClipArea(m_desc, x, y, w, h)) return 0;
  if (w == 1) return 1;
  cSurfaceLock lock(this);
  if (!lock) return 0;
  m_desc.ops->MirrorRows(&m_desc, x, y, m_desc.signedPitch, w, h);
  return 1;
}

int cSurface::FlipY(int x, int y, int w, int h) {
  if (!m_desc.ops || !ClipArea(m_desc, x, y, w, h)) return 0;
  if (h == 1) return 1;
  cSurfaceLock lock(this);
  if (!lock) return 0;
  // SwapRows takes the row length in bytes as well as the width in pixels.
  SwapRows(&m_desc, x, y, m_desc.signedPitch, w, h, w * m_desc.bytesPerPixel);
  return 1;
}

// A failed lock also answers 0, so 0 alone does not prove that the surface has content.
int cSurface::IsEmpty() {
  cSurfaceLock lock(this);
  if (!lock) return 0;
  return ScanEmpty(&m_desc);
}

int cSurface::GetBoundingBox(CRectangle* rect) {
  // A surface of at most 2 by 2 is refused without a scan; one of 2 by 3 is scanned.
  if (!rect || (m_desc.width <= 2 && m_desc.height <= 2)) return 0;
  cSurfaceLock lock(this);
  if (!lock) return 0;
  return ScanBoundingBox(&m_desc, &rect->left, &rect->top, &rect->right, &rect->bottom);
}

int cSurface::ReplaceColor(win::COLORREF newColour, win::COLORREF target) {
  cSurfaceLock lock(this);
  if (!lock) return 0;
  // Palette surfaces store indices, so both colours become their nearest entries. A target that is
  // not in the palette therefore selects the pixels of its closest match.
  if (m_desc.bpp <= 8) {
    newColour = static_cast<win::COLORREF>(PaletteNearestIndex(m_desc.palette, newColour));
    target = static_cast<win::COLORREF>(PaletteNearestIndex(m_desc.palette, target));
  }
  m_desc.ops->ReplaceColor(&m_desc, 0, 0, m_desc.width, m_desc.height, m_desc.width * m_desc.bytesPerPixel,
                           newColour, target);
  return 1;
}

int cSurface::Collide(cSurface* other, int ox, int oy, int x, int y, int w, int h) {
  if (!other) return 0;
  const BitmapDesc& a = m_desc;
  const BitmapDesc& b = other->m_desc;
  // A surface without pixels (the null surface) touches nothing.
  if (a.bytesPerPixel == 0 || b.bytesPerPixel == 0) return 0;
  // Surfaces of different pixel sizes cannot be compared: a collision is assumed.
  if (a.bytesPerPixel != b.bytesPerPixel) return 1;
  cSurfaceLock lock(this);
  if (!lock) return 1;
  cSurfaceLock otherLock(other);
  if (!otherLock) return 1;
  // (ox, oy) is the start in the other surface and (x, y) the start in this one.
  std::int64_t bx = ox, by = oy, ax = x, ay = y, cw = w, ch = h;
  // A negative start on one side moves the start on the other side equally, which keeps the pixels
  // paired: ox = -10, x = 0, w = 32 give bx = 0, ax = 10, cw = 22. The second step can only raise
  // bx, so it needs no further check.
  if (bx < 0) ax -= bx, cw += bx, bx = 0;
  if (ax < 0) bx -= ax, cw += ax, ax = 0;
  if (by < 0) ay -= by, ch += by, by = 0;
  if (ay < 0) by -= ay, ch += ay, ay = 0;
  cw = std::min({cw, std::int64_t{b.width} - bx, std::int64_t{a.width} - ax});
  ch = std::min({ch, std::int64_t{b.height} - by, std::int64_t{a.height} - ay});
  if (cw <= 0 || ch <= 0) return 0;
  const int iax = static_cast<int>(ax), iay = static_cast<int>(ay), ibx = static_cast<int>(bx),
            iby = static_cast<int>(by), iw = static_cast<int>(cw), ih = static_cast<int>(ch);
  // Depths 15 and 16 share a case because the test only asks whether a two-byte value is zero.
  switch (a.bpp) {
    case 8:
      return RowsCollide<pixfmt::Fmt8>(a, iax, iay, b, ibx, iby, iw, ih) ? 1 : 0;
    case 15:
    case 16:
      return RowsCollide<pixfmt::Fmt16>(a, iax, iay, b, ibx, iby, iw, ih) ? 1 : 0;
    case 24:
      return RowsCollide<pixfmt::Fmt24>(a, iax, iay, b, ibx, iby, iw, ih) ? 1 : 0;
    case 32:
      return RowsCollide<pixfmt::Fmt32>(a, iax, iay, b, ibx, iby, iw, ih) ? 1 : 0;
    default:
      return 0;
  }
}
