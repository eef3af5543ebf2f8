// Blits between surfaces: clipping, draw types, depth conversion, per-pixel callbacks and moves within
// one surface.
#include <cstdint>

#include "graphics/surface/blit_clip.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface.h"

namespace {

// Names the draw types that mix colours. At 8 bits these need the destination palette's inverse
// table, which BlitTo prepares before it takes the locks.
bool IsColourType(int type) { return type == DRAW_BLEND || type == DRAW_BLEND_KEYED || type == DRAW_ADD; }

}  // namespace

// Clips first, then takes one of two routes: equal depths go straight to the pixel operations of
// the source, and different depths go through ConvertInto. A result of 0 covers refused arguments
// as well as a rectangle that ClipBlit rejects.
int cSurface::BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
                     std::uint32_t parameter, int antialias) {
  // The cast turns a negative transparent into a huge unsigned number, so one comparison leaves
  // just 0 and 1.
  if (static_cast<unsigned>(transparent) >= 2 || type < 0 || type >= DRAW_TYPE_COUNT) return 0;
  // The raster operation exists only as a device operation; software surfaces refuse it.
  if (type == DRAW_ROP) return 0;
  if (!destination || destination->IsForeignDC()) return 0;
  if (!m_desc.ops || !destination->m_desc.ops) return 0;
  const int requestedDx = dx, requestedDy = dy;
  BlitRect r{dx, dy, sx, sy, w, h};
  if (!ClipBlit(m_desc, destination->m_desc, r)) return 0;
  if (m_desc.bpp != destination->m_desc.bpp) {
    // ConvertInto can do no more than a plain opaque copy. For anything else the clipped part is
    // first converted into a temporary surface of the destination's format, and BlitTo then runs
    // again from its corner 0, 0. The depths are equal by then, so the recursion ends after one
    // step.
    if (transparent == 1 || type != DRAW_COPY || antialias) {
      cSurface* temp = destination->CreateCompatible(r.w, r.h);
      if (!temp) return 0;
      ConvertInto(temp, 0, 0, r.sx, r.sy, r.w, r.h);
      temp->BlitTo(destination, r.dx, r.dy, 0, 0, r.w, r.h, transparent, type, parameter, antialias);
      delete temp;
      return 1;
    }
    return ConvertInto(destination, r.dx, r.dy, r.sx, r.sy, r.w, r.h);
  }
  if (m_desc.bpp == 8 && IsColourType(type) && !EnsureInverseTable(destination->m_desc.palette)) return 0;
  cSurfaceLock sourceLock(this);
  if (!sourceLock) return 0;
  cSurfaceLock destinationLock(destination);
  if (!destinationLock) return 0;
  const PixelOps* ops = m_desc.ops;
  BitmapDesc* d = &destination->m_desc;
  if (transparent == 1) {
    if (type == DRAW_COPY) {
      ops->CopyTransparent(d, r.dx, r.dy, &m_desc, r.sx, r.sy, r.w, r.h);
    } else {
      ops->CopyTransparentEffect(d, r.dx, r.dy, &m_desc, r.sx, r.sy, r.w, r.h, type, parameter);
    }
  } else if (type == DRAW_COPY) {
    ops->CopyOpaque(d, r.dx, r.dy, &m_desc, r.sx, r.sy, r.w, r.h);
  } else {
    ops->CopyOpaqueEffect(d, r.dx, r.dy, &m_desc, r.sx, r.sy, r.w, r.h, type, parameter);
  }
  if (antialias) {
    // The keyed average is chosen when the low 24 bits of parameter hold a colour. With 0xFF00FF80
    // the filter receives 0x00FF80, while 0xFF000000 leaves 0 and takes the plain average.
    const bool keyed = type == DRAW_BLEND_KEYED && (parameter & 0xFFFFFF) != 0;
    FilteredBlit(destination, requestedDx, requestedDy, 0, 0, m_desc.width, m_desc.height, 3, 3, 1, 1, 1, 1,
                 keyed ? &AntialiasAverageKeyed : &AntialiasAverage, keyed ? (parameter & 0xFFFFFF) : 0);
  }
  return 1;
}

// Expects a rectangle that is already clipped, because it checks no coordinates itself. An inverse
// table is ensured for whichever side has 8 bits, before either surface is locked.
int cSurface::ConvertInto(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h) {
  if (m_desc.bpp == 8 && !EnsureInverseTable(m_desc.palette)) return 0;
  if (destination->m_desc.bpp == 8 && !EnsureInverseTable(destination->m_desc.palette)) return 0;
  cSurfaceLock sourceLock(this);
  if (!sourceLock) return 0;
  cSurfaceLock destinationLock(destination);
  if (!destinationLock) return 0;
  // The width is passed twice, first in destination bytes and later in pixels: 10 pixels at 3
  // bytes each give 30 and 10.
  m_desc.ops->ConvertFrom(&destination->m_desc, dx, dy, w * destination->m_desc.bytesPerPixel, &m_desc, sx, sy, w,
                          h);
  return 1;
}

// Unlike BlitTo, this does not convert, so surfaces of different depths are refused. A result of 1
// means that the arguments and the clipping passed; it is also returned when a lock cannot be had.
int cSurface::BlitWithCallback(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent,
                               PixelCallback callback, std::uintptr_t user) {
  if (!destination || destination->IsForeignDC() || !callback) return 0;
  if (!m_desc.ops || !destination->m_desc.ops || m_desc.bpp != destination->m_desc.bpp) return 0;
  if (destination->m_desc.bpp <= 8 && !EnsureInverseTable(destination->m_desc.palette)) return 0;
  BlitRect r{dx, dy, sx, sy, w, h};
  if (!ClipBlit(m_desc, destination->m_desc, r)) return 0;
  cSurfaceLock sourceLock(this);
  if (!sourceLock) return 1;
  cSurfaceLock destinationLock(destination);
  if (!destinationLock) return 1;
  if (transparent == 1) {
    m_desc.ops->CallbackTransparent(&destination->m_desc, r.dx, r.dy, &m_desc, r.sx, r.sy, r.w, r.h, callback, user);
  } else {
    m_desc.ops->CallbackOpaque(&destination->m_desc, r.dx, r.dy, &m_desc, r.sx, r.sy, r.w, r.h, callback, user);
  }
  return 1;
}

int cSurface::CopyRectWithin(int dx, int dy, int sx, int sy, int w, int h) {
  // The sums are made in 64 bits so that large arguments cannot wrap around. On a surface 100
  // wide, x 90 with width 10 reaches 100 and passes, while width 11 is refused.
  auto inside = [this](std::int64_t x, std::int64_t y, std::int64_t rw, std::int64_t rh) {
    return x >= 0 && x + rw <= m_desc.width && y >= 0 && y + rh <= m_desc.height;
  };
  // Both rectangles must fit the whole surface. Nothing is trimmed to fit, and the clip rectangle
  // plays no part in this test.
  if (!m_desc.ops || !inside(dx, dy, w, h) || !inside(sx, sy, w, h)) return 0;
  cSurfaceLock lock(this);
  if (lock) MoveRect(&m_desc, dx, dy, sx, sy, w, h);
  return 1;
}
