// cSurfaceHandle: creation, ownership, copies and the simple forwarders.
#include "graphics/surface/surface_handle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "graphics/surface/surface_factory.h"

namespace {

// Coordinates minus an origin, kept inside the 32-bit range (such points are clipped away anyway).
int Offset(int value, int origin) {
  // The difference is taken in 64 bits and then limited: INT32_MIN minus an origin of 1 stays
  // INT32_MIN instead of wrapping to a large positive number.
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{value} - origin, INT32_MIN, INT32_MAX));
}

}  // namespace

// m_surface points at the null surface when there is nothing else, so the forwarders below call
// through it without a test.
cSurfaceHandle::cSurfaceHandle() : m_surface(GetNullSurface()) {}

cSurfaceHandle::~cSurfaceHandle() { Release(); }

cSurfaceHandle* NewSurfaceHandle() { return new (std::nothrow) cSurfaceHandle; }

// Deletes the owned surface but spares the shared null one, and can be called repeatedly. The
// origin and the last error are kept.
void cSurfaceHandle::Release() {
  cSurface* null = GetNullSurface();
  if (m_surface && m_surface != null) delete m_surface;
  m_surface = null;
}

// The old surface goes before the prototype is read, so a handle must not serve as its own
// prototype. A null prototype is reported as RESULT_NO_MEMORY, like a failed creation, and the
// handle is then empty. The handle keeps ownership of the surface it returns.
cSurface* cSurfaceHandle::Create(int width, int height, const cSurfaceHandle* prototype) {
  Release();
  cSurface* surface =
      prototype ? prototype->m_surface->CreateCompatible(std::max(width, 1), std::max(height, 1)) : nullptr;
  if (!surface) {
    m_lastError = RESULT_NO_MEMORY;
    return nullptr;
  }
  m_surface = surface;
  m_lastError = RESULT_OK;
  return surface;
}

// A width of -1 copies at the same size and ignores height; other widths stretch the whole source
// to width x height. A missing or empty source just empties this handle and leaves the last error
// as it was.
void cSurfaceHandle::CopyFrom(const cSurfaceHandle* other, int width, int height) {
  if (!other || !other->IsValid()) {
    Release();
    return;
  }
  cSurface* from = other->m_surface;
  cSurface* copy = nullptr;
  if (width == -1) {
    copy = from->CreateCompatible(from->Width(), from->Height());
    // The copy works on the surfaces themselves, so neither handle's origin shifts it, and this
    // handle's origin stays unchanged.
    if (copy) from->BlitTo(copy, 0, 0, 0, 0, from->Width(), from->Height(), 0, DRAW_COPY, 0, 0);
  } else {
    copy = from->CreateCompatible(width, height);
    if (copy) from->StretchTo(copy, 0, 0, width, height, 0, 0, from->Width(), from->Height(), 0, DRAW_COPY, 0, 0);
  }
  // The old surface goes only after the copy, so that a handle may copy itself.
  Release();
  if (!copy) {
    m_lastError = RESULT_NO_MEMORY;
    return;
  }
  m_surface = copy;
}

// Takes ownership. The surface must not be the one already held, because Release would delete it
// first. Null leaves the handle empty.
void cSurfaceHandle::Attach(cSurface* surface) {
  Release();
  if (surface) m_surface = surface;
}

cSurface* cSurfaceHandle::Detach() {
  cSurface* null = GetNullSurface();
  cSurface* surface = m_surface != null ? m_surface : nullptr;
  m_surface = null;
  return surface;
}

int cSurfaceHandle::IsValid() const { return m_surface && m_surface != GetNullSurface() ? 1 : 0; }

// Answers in the numbers that GetPrototypeSurface takes as kind. A DirectDraw surface gives 1 here
// and is told apart from a DIB section by GetCreationOption, which gives 2 for it.
int cSurfaceHandle::GetCreationKind() const {
  const int kind = m_surface->GetKind();
  if (kind == SURFACE_KIND_DIB_SECTION || kind == SURFACE_KIND_DIRECTDRAW) return 1;
  return kind == SURFACE_KIND_DIB_SECTION_DC ? 2 : 0;
}

int cSurfaceHandle::GetCreationOption() const { return m_surface->GetKind() == SURFACE_KIND_DIRECTDRAW ? 2 : 0; }

// The handle applies the origin itself in its forwarders. A surface with a device context is told
// as well.
void cSurfaceHandle::SetOrigin(int x, int y) {
  m_originX = x;
  m_originY = y;
  if (m_surface->HasDC()) m_surface->SetOrigin(x, y);
}

void cSurfaceHandle::GetOrigin(SurfacePoint* point) const {
  point->x = m_originX;
  point->y = m_originY;
}

int cSurfaceHandle::QueryCapability(int index) { return m_surface->QueryCapability(index); }
void* cSurfaceHandle::Lock() { return m_surface->Lock(); }
void cSurfaceHandle::Unlock() { m_surface->Unlock(); }

// Offset subtracts, so the negated origin adds it: a surface clip at 5 with origin 10 is reported
// as 15. SetClipRect turns 15 back into 5, so a rectangle read here can be set again unchanged.
void cSurfaceHandle::GetClipRect(int* left, int* top, int* width, int* height) {
  m_surface->GetClipRect(left, top, width, height);
  *left = Offset(*left, -m_originX);
  *top = Offset(*top, -m_originY);
}

void cSurfaceHandle::SetClipRect(int left, int top, int width, int height) {
  m_surface->SetClipRect(Offset(left, m_originX), Offset(top, m_originY), width, height);
}

int cSurfaceHandle::GetPixel(int x, int y, win::COLORREF* colour) {
  return m_surface->GetPixel(Offset(x, m_originX), Offset(y, m_originY), colour);
}

int cSurfaceHandle::GetPixelRaw(int x, int y, std::uint32_t* value) {
  return m_surface->GetPixelRaw(Offset(x, m_originX), Offset(y, m_originY), value);
}

// Destination coordinates are shifted by the destination's origin and source coordinates by this
// handle's. Sizes are not shifted. With a destination origin of 10, dx 30 lands in column 20 of
// its surface.
int cSurfaceHandle::BlitTo(cSurfaceHandle* destination, int dx, int dy, int sx, int sy, int w, int h,
                           int transparent, int type, std::uint32_t parameter, int antialias) {
  if (!destination) return 0;
  return m_surface->BlitTo(destination->m_surface, Offset(dx, destination->m_originX),
                           Offset(dy, destination->m_originY), Offset(sx, m_originX), Offset(sy, m_originY), w, h,
                           transparent, type, parameter, antialias);
}

// The source is the whole surface from its real corner, so just the destination's origin applies.
int cSurfaceHandle::BlitAllTo(cSurfaceHandle* destination, int dx, int dy, int transparent, int type,
                              std::uint32_t parameter, int antialias) {
  if (!destination) return 0;
  return m_surface->BlitTo(destination->m_surface, Offset(dx, destination->m_originX),
                           Offset(dy, destination->m_originY), 0, 0, m_surface->Width(), m_surface->Height(),
                           transparent, type, parameter, antialias);
}

// Ignores both origins: corner goes to corner, opaque and without scaling.
int cSurfaceHandle::CopyTo(cSurfaceHandle* destination) {
  if (!destination) return 0;
  return m_surface->BlitTo(destination->m_surface, 0, 0, 0, 0, m_surface->Width(), m_surface->Height(), 0, DRAW_COPY,
                           0, 0);
}

// No origin is applied here, so the coordinates count from the surface's corner, unlike those of
// BlitTo.
int cSurfaceHandle::CopyRectWithin(int dx, int dy, int sx, int sy, int w, int h) {
  return m_surface->CopyRectWithin(dx, dy, sx, sy, w, h);
}

int cSurfaceHandle::StretchTo(cSurfaceHandle* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                              int sh, int transparent, int type, std::uint32_t parameter, int filter) {
  if (!destination) return 0;
  return m_surface->StretchTo(destination->m_surface, Offset(dx, destination->m_originX),
                              Offset(dy, destination->m_originY), dw, dh, Offset(sx, m_originX),
                              Offset(sy, m_originY), sw, sh, transparent, type, parameter, filter);
}

int cSurfaceHandle::StretchAllTo(cSurfaceHandle* destination, int dx, int dy, int dw, int dh, int transparent,
                                 int type, std::uint32_t parameter, int filter) {
  if (!destination) return 0;
  return m_surface->StretchTo(destination->m_surface, Offset(dx, destination->m_originX),
                              Offset(dy, destination->m_originY), dw, dh, 0, 0, m_surface->Width(),
                              m_surface->Height(), transparent, type, parameter, filter);
}

// Stretches the whole source over the whole destination surface, whatever the two origins are.
int cSurfaceHandle::StretchToFit(cSurfaceHandle* destination, int filter) {
  if (!destination) return 0;
  cSurface* d = destination->m_surface;
  return m_surface->StretchTo(d, 0, 0, d->Width(), d->Height(), 0, 0, m_surface->Width(), m_surface->Height(), 0,
                              DRAW_COPY, 0, filter);
}

int cSurfaceHandle::MirrorX(int x, int y, int w, int h) {
  return m_surface->MirrorX(Offset(x, m_originX), Offset(y, m_originY), w, h);
}

int cSurfaceHandle::FlipY(int x, int y, int w, int h) {
  return m_surface->FlipY(Offset(x, m_originX), Offset(y, m_originY), w, h);
}

// Covers the whole surface without the origin, which would move the rectangle partly off it.
int cSurfaceHandle::MirrorAllX() { return m_surface->MirrorX(0, 0, m_surface->Width(), m_surface->Height()); }
int cSurfaceHandle::FlipAllY() { return m_surface->FlipY(0, 0, m_surface->Width(), m_surface->Height()); }

int cSurfaceHandle::FillRect(int x, int y, int w, int h, win::COLORREF colour) {
  return m_surface->FillRect(Offset(x, m_originX), Offset(y, m_originY), w, h, colour);
}

// Starts at the surface's own corner, so a handle with an origin is still filled across its full
// width and height.
int cSurfaceHandle::Clear(win::COLORREF colour) {
  return m_surface->FillRect(0, 0, m_surface->Width(), m_surface->Height(), colour);
}

int NormalizeDegrees(int degrees) {
  // The remainder takes the sign of the dividend: -90 stays -90 and needs 360 added to become 270,
  // while 725 gives 5 directly.
  const int d = degrees % 360;
  return d < 0 ? d + 360 : d;
}

// Rotates the four corner pixels and measures the box around them. For 100 x 50 at 90 degrees, x
// runs from 0 to 49 and y from -99 to 0, so the result is 50 x 100.
void GetRotatedSize(int w, int h, int degrees, int* width, int* height) {
  float s, c;
  // Quarter turns use exact values, since the casts at the end cut off fractions and a small
  // rounding error could cost a pixel. The tests expect an angle already normalized: -90 would
  // miss the branch for 270.
  if (degrees == 90) {
    s = 1, c = 0;
  } else if (degrees == 270) {
    s = -1, c = 0;
  } else {
    s = static_cast<float>(std::sin(degrees * 0.01745329251993889));
    c = static_cast<float>(std::cos(degrees * 0.01745329251993889));
  }
  // Corners are pixel positions, so the last one is w - 1; the 1 added to the span at the end
  // turns it back into a count of pixels.
  const float xs[4] = {0, static_cast<float>(w - 1), 0, static_cast<float>(w - 1)};
  const float ys[4] = {0, 0, static_cast<float>(h - 1), static_cast<float>(h - 1)};
  // The box may start at 0 because the corner 0, 0 stays in place under the rotation.
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = xs[i] * c + ys[i] * s;
    const float y = ys[i] * c - xs[i] * s;
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  *width = static_cast<int>(maxX - minX) + 1;
  *height = static_cast<int>(maxY - minY) + 1;
}

// The destination must already have its size; RotateInto is the variant that creates it. A null
// destination and a surface without capability 4 both set RESULT_NOT_SUPPORTED on this handle, not
// on the destination.
int cSurfaceHandle::RotateTo(cSurfaceHandle* destination, int degrees, int bilinear, win::COLORREF background) {
  if (!destination || !m_surface->QueryCapability(4)) {
    m_lastError = RESULT_NOT_SUPPORTED;
    return 0;
  }
  return m_surface->RotateTo(destination->m_surface, NormalizeDegrees(degrees), bilinear, background);
}

// Replaces the destination's surface with one of this surface's format that fits the rotated
// image. The destination must be a different handle, because Create releases its surface before
// the rotation reads from this one.
int cSurfaceHandle::RotateInto(cSurfaceHandle* destination, int degrees, int bilinear, win::COLORREF background) {
  if (!destination || !IsValid()) return 0;
  const int angle = NormalizeDegrees(degrees);
  int width = 0, height = 0;
  GetRotatedSize(m_surface->Width(), m_surface->Height(), angle, &width, &height);
  if (width <= 0 || height <= 0) return 0;
  if (!destination->Create(width, height, this)) return 0;
  // Filling comes before the rotation, so pixels that the rotated image does not reach hold the
  // background.
  destination->Clear(background);
  return RotateTo(destination, angle, bilinear, background) ? 1 : 0;
}

// Fractions of a degree are cut off towards zero: 7 radians are 401.07 degrees, then 401, and fmod
// leaves 41. Negative angles keep their sign here and are normalized in RotateInto.
int cSurfaceHandle::RotateRadians(cSurfaceHandle* destination, double angle, int bilinear, win::COLORREF background) {
  const double degrees = std::trunc(angle * 57.29577951309679);
  // Infinities and NaN must be stopped before the cast to int, which is undefined for them. Finite
  // values are brought into range by fmod.
  if (!std::isfinite(degrees)) return 0;
  return RotateInto(destination, static_cast<int>(std::fmod(degrees, 360.0)), bilinear, background);
}

int cSurfaceHandle::ReplaceColor(win::COLORREF newColour, win::COLORREF target) {
  return m_surface->ReplaceColor(newColour, target);
}

// The offsets and the rectangle go to the surface as given, without either handle's origin.
int cSurfaceHandle::Collides(const cSurfaceHandle* other, int ox, int oy, int x, int y, int w, int h) {
  if (!other) return 0;
  return m_surface->Collide(other->m_surface, ox, oy, x, y, w, h);
}

// A depth of 0 does not count as palettized, so the palette setters refuse such a surface.
int cSurfaceHandle::IsPalettized() const { return m_surface->Bpp() >= 1 && m_surface->Bpp() <= 8 ? 1 : 0; }

int cSurfaceHandle::SetPaletteEntries(const win::LOGPALETTE* entries, int mode) {
  // The depth is tested first, so a surface without a palette format is never asked. Both failures
  // leave the same error code, and success does not clear an earlier one.
  if (!IsPalettized() || !m_surface->SetPaletteFromEntries(entries, mode)) {
    m_lastError = RESULT_NOT_SUPPORTED;
    return 0;
  }
  return 1;
}

int cSurfaceHandle::SetPalette(cPalette* palette, int mode) {
  if (!IsPalettized() || !m_surface->SetPalette(palette, mode)) {
    m_lastError = RESULT_NOT_SUPPORTED;
    return 0;
  }
  return 1;
}

cPalette* cSurfaceHandle::GetPaletteObject() { return m_surface->GetPaletteObject(); }

int cSurfaceHandle::GetPaletteEntries(win::PALETTEENTRY* buffer, int first, int count) {
  return m_surface->GetPaletteEntries(buffer, first, count);
}

int cSurfaceHandle::GetNearestIndex(win::COLORREF colour) { return m_surface->GetNearestIndex(colour); }
win::COLORREF cSurfaceHandle::GetPaletteColor(int index) { return m_surface->GetPaletteColor(index); }
