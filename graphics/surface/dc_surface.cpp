/*
 * Presents a GDI device context as a surface, passing drawing on to GDI calls. When the target of
 * a copy is not itself a foreign context, the work is handed to that target, which pulls from this
 * context; otherwise GDI copies between the two contexts directly. Operations that would need
 * direct access to pixels or a palette do nothing and answer 0. The origin is kept in the object
 * as well as in the context, because the direct copies have to add it to their source coordinates.
 */
#include "graphics/surface/dc_surface.h"

#include <new>

#include "graphics/surface/gdi_surface_common.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/device_context.h"

// A null argument means the whole screen: its context is fetched here and m_release records that
// the destructor must give it back. A context passed in stays the caller's.
cDCSurface* cDCSurface::Create(win::HDC dc) {
  int release = 0;
  if (!dc) {
    dc = win::GetDC(nullptr);
    if (!dc) return nullptr;
    release = 1;
  }
  // The non-throwing form lets a failed allocation reach the branch that releases the screen
  // context.
  cDCSurface* surface = new (std::nothrow) cDCSurface;
  if (!surface) {
    if (release) win::ReleaseDC(nullptr, dc);
    return nullptr;
  }
  surface->m_dc = dc;
  surface->m_release = release;
  return surface;
}

cDCSurface::~cDCSurface() {
  if (m_release) win::ReleaseDC(m_releaseWindow, m_dc);
}

cSurface* cDCSurface::CreateCompatible(int, int) { return nullptr; }
int cDCSurface::Init(int) { return 1; }
int cDCSurface::GetKind() { return SURFACE_KIND_DC; }

void cDCSurface::SetOrigin(int x, int y) {
  m_originX = x;
  m_originY = y;
  win::SetWindowOrgEx(m_dc, x, y, nullptr);
}

std::uint32_t cDCSurface::GetOrigin() { return PackOrigin(m_originX, m_originY); }
int cDCSurface::HasDC() { return 1; }
int cDCSurface::IsForeignDC() { return 1; }
win::HDC cDCSurface::GetDC() { return m_dc; }

void cDCSurface::GetClipRect(int* left, int* top, int* width, int* height) {
  win::RECT box{};
  const int kind = win::GetClipBox(m_dc, &box);
  // Any other answer, an empty region or an error, is reported as a box of 32,767 by 32,767 at 0,
  // 0.
  if (kind == win::SIMPLEREGION || kind == win::COMPLEXREGION) {
    *left = box.left;
    *top = box.top;
    *width = box.right - box.left;
    *height = box.bottom - box.top;
  } else {
    *left = 0;
    *top = 0;
    *width = 0x7FFF;
    *height = 0x7FFF;
  }
}

// Intersecting can only narrow the region: 0..100 followed by 50..150 leaves 50..100.
// ResetClipRect does not widen it again.
void cDCSurface::SetClipRect(int left, int top, int width, int height) {
  win::IntersectClipRect(m_dc, left, top, left + width, top + height);
}

void cDCSurface::ResetClipRect() {}
// The raw value goes to GDI unchanged as a colour, with no palette lookup.
void cDCSurface::SetPixelIndex(int x, int y, std::uint32_t value) { win::SetPixel(m_dc, x, y, value); }
void cDCSurface::SetPixel(int x, int y, win::COLORREF colour) { win::SetPixel(m_dc, x, y, colour); }
// Answers 0 and leaves the output value untouched, as GetPixel does.
int cDCSurface::GetPixelRaw(int, int, std::uint32_t*) { return 0; }
int cDCSurface::GetPixel(int, int, win::COLORREF*) { return 0; }

// The transparent argument is ignored; only the type and its parameter select the raster
// operation.
int cDCSurface::BlitFromDC(int dx, int dy, win::HDC source, int sx, int sy, int w, int h, int, int type,
                           std::uint32_t parameter) {
  return win::BitBlt(m_dc, dx, dy, w, h, source, sx, sy, GdiRop(type, parameter)) ? 1 : 0;
}

int cDCSurface::BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
                       std::uint32_t parameter, int) {
  if (!destination) return 0;
  if (!destination->IsForeignDC()) {
    return destination->BlitFromDC(dx, dy, m_dc, sx, sy, w, h, transparent, type, parameter);
  }
  win::HDC target = destination->GetDC();
  if (!target) return 0;
  // Adding the origin cancels the window origin set by SetOrigin: with m_originX at 10, sx 0
  // becomes logical 10, which maps back to device column 0 under the default viewport.
  const int result = win::BitBlt(target, dx + DcOffsetX(destination), dy + DcOffsetY(destination), w, h, m_dc,
                                 sx + m_originX, sy + m_originY, GdiRop(type, parameter))
                         ? 1
                         : 0;
  destination->ReleaseDC(target);
  return result;
}

// The callback is never called.
int cDCSurface::BlitWithCallback(cSurface*, int, int, int, int, int, int, int, PixelCallback, std::uintptr_t) {
  return 0;
}

int cDCSurface::StretchFromDC(int dx, int dy, int dw, int dh, win::HDC source, int sx, int sy, int sw, int sh, int,
                              int type, std::uint32_t parameter) {
  return win::StretchBlt(m_dc, dx, dy, dw, dh, source, sx, sy, sw, sh, GdiRop(type, parameter)) ? 1 : 0;
}

// From here to GetLogPalette, the 0 tells the caller that nothing was changed or filled in.
int cDCSurface::MirrorX(int, int, int, int) { return 0; }
int cDCSurface::FlipY(int, int, int, int) { return 0; }
int cDCSurface::FillRectRaw(int, int, int, int, std::uint32_t) { return 0; }
int cDCSurface::FillRect(int, int, int, int, win::COLORREF) { return 0; }
int cDCSurface::ReplaceColor(win::COLORREF, win::COLORREF) { return 0; }
int cDCSurface::SetPaletteFromEntries(const win::LOGPALETTE*, int) { return 0; }
int cDCSurface::GetLogPalette(win::LOGPALETTE*) { return 0; }

// Chooses its route as BlitTo does, with separate source and destination sizes.
int cDCSurface::GdiStretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                             int transparent, int type, std::uint32_t parameter) {
  if (!destination) return 0;
  if (!destination->IsForeignDC()) {
    return destination->StretchFromDC(dx, dy, dw, dh, m_dc, sx, sy, sw, sh, transparent, type, parameter);
  }
  win::HDC target = destination->GetDC();
  if (!target) return 0;
  const int result = win::StretchBlt(target, dx + DcOffsetX(destination), dy + DcOffsetY(destination), dw, dh, m_dc,
                                     sx + m_originX, sy + m_originY, sw, sh, GdiRop(type, parameter))
                         ? 1
                         : 0;
  // The context obtained from the destination is handed back whether or not the stretch succeeded.
  destination->ReleaseDC(target);
  return result;
}
