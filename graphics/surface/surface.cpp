// Base behaviour of cSurface: format set-up, clip rectangle, single pixels and rectangle fills.
#include "graphics/surface/surface.h"

#include <algorithm>
#include <cstdint>

#include "graphics/surface/palette.h"
#include "graphics/surface/surface_factory.h"

// Keeps the format, clip rectangle and palette reference in m_desc and does pixel work through the
// operation table chosen for the depth. Init or InitFromPrototype sets the format, and pixel
// memory must be attached before Lock answers anything but null. Pixel and fill calls take a
// cSurfaceLock, stay within the clip rectangle and then hand over to the table or write the byte
// themselves. Device-related methods here are neutral defaults for derived kinds to override.
cSurface::cSurface() {
  if (IsMMXEnabled()) m_desc.flags |= DESC_FLAG_MMX;
}

cSurface::~cSurface() { DropPalette(); }

// Clears the pointer after the release, so a repeated call, such as the one from the destructor,
// does not release twice.
void cSurface::DropPalette() {
  if (m_desc.palette) {
    ReleasePalette(m_desc.palette);
    m_desc.palette = nullptr;
  }
}

// ResampleRect needs a work surface when both sizes change, so it fails for a kind that keeps this
// null answer.
cSurface* cSurface::CreateCompatible(int, int) { return nullptr; }
cSurface* cSurface::CreateBackBuffer() { return nullptr; }
int cSurface::IsBackBuffer() { return 0; }
int cSurface::EnumDisplayModes(DisplayModeCallback, std::uintptr_t) { return 0; }
int cSurface::SetDisplayMode(win::HWND, int, int, int) { return 0; }
int cSurface::RestoreDisplayMode(win::HWND) { return 0; }
void cSurface::CopyDisplayState(cSurface*) {}
int cSurface::WaitVerticalBlank() { return 0; }
int cSurface::Resize(int, int) { return 0; }

void cSurface::SetDepth(int bpp) {
  // An unsupported depth clears the whole format. With ops null, Lock answers null and the drawing
  // calls give up before using the table.
  if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) {
    m_desc.bpp = 0;
    m_desc.depthIndex = 0;
    m_desc.bytesPerPixel = 0;
    m_desc.ops = nullptr;
    return;
  }
  m_desc.bpp = bpp;
  m_desc.depthIndex = DepthIndexOf(bpp);
  // Rounds up, so 15 bits take (15 + 7) / 8 = 2 bytes, like 16.
  m_desc.bytesPerPixel = (bpp + 7) / 8;
  m_desc.ops = GetPixelOps(m_desc.depthIndex);
}

int cSurface::Init(int bpp) {
  SetDepth(bpp);
  m_desc.bottomUp = 0;
  if (m_desc.bpp == 0) return 0;
  if (bpp == 8) {
    // The old reference goes first, otherwise a second Init would lose it unreleased.
    DropPalette();
    m_desc.palette = AcquirePalette(&BuiltInDefaultPalette());
    if (!m_desc.palette) return 0;
  }
  return 1;
}

int cSurface::GetKind() { return SURFACE_KIND_MEMORY; }
void cSurface::SetOrigin(int, int) {}
std::uint32_t cSurface::GetOrigin() { return 0; }
int cSurface::HasDC() { return 0; }
int cSurface::QueryCapability(int index) { return index >= 0 && index <= 5 ? 1 : 0; }
// Requires ops as well as pixels, which lets callers use m_desc.ops without a test of their own
// once they hold a lock.
void* cSurface::Lock() { return m_desc.pixelBlock && m_desc.ops ? m_desc.topRow : nullptr; }
void cSurface::Unlock() {}
int cSurface::IsForeignDC() { return 0; }
win::HDC cSurface::GetDC() { return nullptr; }
void cSurface::ReleaseDC(win::HDC) {}
int cSurface::BlitFromDC(int, int, win::HDC, int, int, int, int, int, int, std::uint32_t) { return 0; }
int cSurface::StretchFromDC(int, int, int, int, win::HDC, int, int, int, int, int, int, std::uint32_t) { return 0; }
int cSurface::AttachWindow(win::HWND) { return 1; }
int cSurface::LoadBits(FileHandle) { return 0; }
int cSurface::SaveBits(FileHandle) { return 0; }
int cSurface::GdiStretchTo(cSurface*, int, int, int, int, int, int, int, int, int, int, std::uint32_t) { return 0; }

int cSurface::InitFromPrototype(const cSurface* prototype, int width, int height, int pitch) {
  const BitmapDesc& p = prototype->m_desc;
  m_desc.width = width;
  m_desc.height = height;
  m_desc.clipLeft = 0;
  m_desc.clipTop = 0;
  m_desc.clipRight = width;
  m_desc.clipBottom = height;
  m_desc.bpp = p.bpp;
  m_desc.depthIndex = p.depthIndex;
  m_desc.bytesPerPixel = p.bytesPerPixel;
  m_desc.bottomUp = p.bottomUp;
  m_desc.ops = p.ops;
  // Nothing is allocated here: Lock answers null until both pointers are filled in.
  m_desc.pixelBlock = nullptr;
  m_desc.topRow = nullptr;
  m_desc.pitch = pitch;
  // Takes a positive pitch. For a bottom-up format the step to the next row down is negative, so
  // code that starts at the top row works for both orders.
  m_desc.signedPitch = p.bottomUp ? -pitch : pitch;
  DropPalette();
  // The palette is shared with the prototype through a counted reference, which DropPalette later
  // gives back.
  m_desc.palette = AddRefPalette(p.palette);
  return 1;
}

void cSurface::GetClipRect(int* left, int* top, int* width, int* height) {
  *left = m_desc.clipLeft;
  *top = m_desc.clipTop;
  *width = m_desc.clipRight - m_desc.clipLeft;
  *height = m_desc.clipBottom - m_desc.clipTop;
}

void cSurface::SetClipRect(int left, int top, int width, int height) {
  // The clip rectangle always stays inside the surface.
  const std::int64_t l = std::clamp<std::int64_t>(left, 0, m_desc.width);
  const std::int64_t t = std::clamp<std::int64_t>(top, 0, m_desc.height);
  // The sum is made in 64 bits so that large arguments cannot wrap. The lower bound l turns a
  // negative width into an empty rectangle, and left -10 with width 30 becomes 0..20.
  const std::int64_t r = std::clamp<std::int64_t>(std::int64_t{left} + width, l, m_desc.width);
  const std::int64_t b = std::clamp<std::int64_t>(std::int64_t{top} + height, t, m_desc.height);
  m_desc.clipLeft = static_cast<std::int32_t>(l);
  m_desc.clipTop = static_cast<std::int32_t>(t);
  m_desc.clipRight = static_cast<std::int32_t>(r);
  m_desc.clipBottom = static_cast<std::int32_t>(b);
}

void cSurface::ResetClipRect() { SetClipRect(0, 0, m_desc.width, m_desc.height); }

namespace {

// Right and bottom are exclusive, so an empty clip rectangle rejects every point.
bool InsideClip(const BitmapDesc& d, int x, int y) {
  return x >= d.clipLeft && x < d.clipRight && y >= d.clipTop && y < d.clipBottom;
}

}  // namespace

void cSurface::SetPixelIndex(int x, int y, std::uint32_t value) {
  if (!InsideClip(m_desc, x, y)) return;
  cSurfaceLock lock(this);
  // Only one-byte pixels can hold an index; at other depths the call does nothing.
  if (!lock || m_desc.bytesPerPixel != 1) return;
  *m_desc.At(x, y) = static_cast<std::uint8_t>(value);
}

void cSurface::SetPixel(int x, int y, win::COLORREF colour) {
  if (!InsideClip(m_desc, x, y)) return;
  cSurfaceLock lock(this);
  if (!lock) return;
  m_desc.ops->SetPixel(&m_desc, x, y, colour);
}

// Answers the stored value, which at 8 bits is the palette index where GetPixel gives the colour.
// On failure *value is left as it was.
int cSurface::GetPixelRaw(int x, int y, std::uint32_t* value) {
  if (!InsideClip(m_desc, x, y)) return 0;
  cSurfaceLock lock(this);
  if (!lock) return 0;
  *value = m_desc.ops->GetPixel(&m_desc, x, y);
  return 1;
}

int cSurface::GetPixel(int x, int y, win::COLORREF* colour) {
  if (!InsideClip(m_desc, x, y)) return 0;
  cSurfaceLock lock(this);
  if (!lock) return 0;
  const win::COLORREF v = m_desc.ops->GetPixel(&m_desc, x, y);
  if (m_desc.bpp == 8) {
    if (!m_desc.palette) {
      *colour = 0;
    } else {
      // The mask keeps the index within 256 entries. The entry's flags travel in the top byte of
      // the answer, above the colour.
      const win::PALETTEENTRY& e = m_desc.palette->log.palPalEntry[v & 0xFF];
      *colour = win::RGB(e.peRed, e.peGreen, e.peBlue) | (static_cast<win::COLORREF>(e.peFlags) << 24);
    }
  } else {
    *colour = v;
  }
  return 1;
}

namespace {

// Clips (x, y, w, h) to the clip rectangle; false when nothing is left.
bool ClipToClipRect(const BitmapDesc& d, int& x, int& y, int& w, int& h) {
  // 64-bit copies keep x + w from overflowing, and the caller's values stay unchanged when false
  // is answered.
  std::int64_t x0 = x, y0 = y, w0 = w, h0 = h;
  // The size must shrink before the start moves, as it needs the old x0: x -5 and w 20 against a
  // clip edge of 0 become 0 and 15.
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

}  // namespace

int cSurface::FillRect(int x, int y, int w, int h, win::COLORREF colour) {
  cSurfaceLock lock(this);
  if (!lock) return 0;
  // A rectangle wholly outside the clip area answers 0, the same as a failed lock.
  if (!ClipToClipRect(m_desc, x, y, w, h)) return 0;
  // The table stores raw values, so at 8 bits the colour is first turned into the nearest palette
  // index.
  if (m_desc.bpp == 8) colour = static_cast<win::COLORREF>(PaletteNearestIndex(m_desc.palette, colour));
  m_desc.ops->FillRect(&m_desc, x, y, m_desc.signedPitch, w, h, colour);
  return 1;
}

int cSurface::FillRectRaw(int x, int y, int w, int h, std::uint32_t value) {
  // Stored values are indices: an operation of 8-bit surfaces only.
  if (m_desc.bpp != 8) return 0;
  cSurfaceLock lock(this);
  if (!lock) return 0;
  if (!ClipToClipRect(m_desc, x, y, w, h)) return 0;
  // No palette search here: the low byte is stored as given, so 300 is written as 44.
  GetPixelOps(0)->FillRect(&m_desc, x, y, m_desc.signedPitch, w, h, value & 0xFF);
  return 1;
}

void cSurface::Present() {}
