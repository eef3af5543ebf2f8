/*
 * Keeps pixels in a GDI DIB section and lends them to GDI through a memory DC. Init sets up a
 * prototype's depth and header, and CreateCompatible turns it into sized surfaces with a section
 * each. GetDC selects the section into a memory DC and ReleaseDC drops that DC again, unless the
 * surface keeps it for life. The drawing methods bracket their GDI calls with this pair, and leave
 * copies that need no GDI to the base class. The origin lives in two fields and is mirrored into
 * the DC, so GDI coordinates have to include it.
 */
#include "graphics/surface/dib_section_surface.h"

#include <cstring>
#include <memory>
#include <new>

#include "graphics/surface/gdi_surface_common.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface_limits.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/device_context.h"

namespace {

// A BITMAPINFO with room for 256 colours.
struct InfoWithTable {
  win::BITMAPINFOHEADER header;
  union {
    // The three views share the bytes right behind the header, where GDI expects them. Depth and
    // usage decide which one is read: colours or palette indices up to 8 bits, masks at 16.
    win::RGBQUAD colours[256];
    win::WORD indices[256];
    win::DWORD masks[3];
  };
};
// 40 bytes of header plus 256 entries of 4 bytes; padding between them would shift the table away
// from where GDI reads it.
static_assert(sizeof(InfoWithTable) == 1064);

}  // namespace

cDibSectionSurface::cDibSectionSurface() : cDibSectionSurface(false) {}
cDibSectionSurface::cDibSectionSurface(bool keepDC) : m_keepDC(keepDC) {}

cDibSectionSurface::~cDibSectionSurface() {
  // The DC has to go first, because GDI does not delete a bitmap that is still selected into one.
  DropMemoryDC();
  if (m_section) win::DeleteObject(m_section);
  // The pixels belonged to the section.
  m_desc.pixelBlock = nullptr;
  m_desc.topRow = nullptr;
}

void cDibSectionSurface::DropMemoryDC() {
  if (!m_memoryDC) return;
  // Putting the earlier object back frees the section from the DC, so that it can be selected or
  // deleted later.
  win::SelectObject(m_memoryDC, m_previous);
  win::DeleteDC(m_memoryDC);
  m_memoryDC = nullptr;
  m_previous = nullptr;
}

cDibSectionSurface* cDibSectionSurface::NewOfSameClass() const {
  if (m_keepDC) return new (std::nothrow) cDibSectionDCSurface;
  return new (std::nothrow) cDibSectionSurface;
}

int cDibSectionSurface::Init(int bpp) {
  cSurface::Init(bpp);
  m_desc.bottomUp = 1;
  m_header = {};
  m_header.biSize = sizeof m_header;
  m_header.biPlanes = 1;
  // The header has no 15-bit depth: such pixels occupy 16 bits, and the missing masks in
  // CreateCompatible tell the two layouts apart.
  m_header.biBitCount = static_cast<win::WORD>(bpp == 15 ? 16 : bpp);
  return 1;
}

int cDibSectionSurface::GetKind() { return m_keepDC ? SURFACE_KIND_DIB_SECTION_DC : SURFACE_KIND_DIB_SECTION; }

void cDibSectionSurface::LoadColourTable(win::HDC dc) {
  // The table is set on whatever section is selected into the DC, so selection must come first. A
  // depth of 4 loads 1 << 4 = 16 colours.
  if (m_desc.bpp > 8 || !m_desc.palette) return;
  win::RGBQUAD quads[256];
  const int count = 1 << m_desc.bpp;
  PaletteEntriesToRGBQuads(quads, m_desc.palette->Entries(), count);
  win::SetDIBColorTable(dc, 0, static_cast<win::UINT>(count), quads);
}

cSurface* cDibSectionSurface::CreateCompatible(int width, int height) {
  if (!m_desc.ops) return nullptr;
  std::int32_t pitch = 0;
  std::size_t bytes = 0;
  if (!SurfaceLayout(width, height, m_desc.bpp, &pitch, &bytes)) return nullptr;
  // Until the final release the new surface is owned here, so each early return also destroys it
  // with what it holds by then.
  std::unique_ptr<cDibSectionSurface> surface(NewOfSameClass());
  if (!surface) return nullptr;
  surface->InitFromPrototype(this, width, height, pitch);
  surface->m_header = m_header;
  surface->m_header.biWidth = width;
  surface->m_header.biHeight = height;
  surface->m_header.biSizeImage = static_cast<win::DWORD>(bytes);
  surface->m_window = m_window;

  // Without a window the memory DC is made compatible with the screen directly: getting the screen's
  // own DC would compose the whole desktop for nothing.
  win::HDC window_dc = m_window != nullptr ? win::GetDC(m_window) : nullptr;
  if (m_window != nullptr && !window_dc) return nullptr;
  win::HDC memory = win::CreateCompatibleDC(window_dc);
  InfoWithTable info{};
  info.header = surface->m_header;
  win::UINT usage = win::DIB_RGB_COLORS;
  // 16 bits means 5-6-5 and needs explicit masks. A 15-bit surface stays BI_RGB, which GDI reads
  // as 5-5-5 at 16 bits per pixel.
  if (m_desc.bpp == 16) {
    info.header.biCompression = win::BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
  } else if (m_desc.bpp <= 8) {
    const int count = 1 << m_desc.bpp;
    if (m_desc.palette) {
      PaletteEntriesToRGBQuads(info.colours, m_desc.palette->Entries(), count);
    } else {
      // With no palette of its own, the section maps each index to the same index of the DC's
      // logical palette.
      for (int i = 0; i < count; ++i) info.indices[i] = static_cast<win::WORD>(i);
      usage = win::DIB_PAL_COLORS;
    }
  }
  surface->m_header.biCompression = info.header.biCompression;
  void* bits = nullptr;
  win::HBITMAP section = memory ? win::CreateDIBSection(memory, reinterpret_cast<const win::BITMAPINFO*>(&info), usage,
                                                        &bits, nullptr, 0, sizeof info)
                                : nullptr;
  if (!section) {
    if (memory) win::DeleteDC(memory);
    if (window_dc) win::ReleaseDC(m_window, window_dc);
    return nullptr;
  }
  surface->m_section = section;
  surface->m_desc.pixelBlock = bits;
  // Rows are stored bottom-up, so the top row is the last in memory: height 3 and pitch 8 put it
  // 16 bytes in.
  surface->m_desc.topRow = static_cast<std::uint8_t*>(bits) + static_cast<std::ptrdiff_t>(height - 1) * pitch;
  if (m_keepDC) {
    surface->m_memoryDC = memory;
    surface->m_previous = win::SelectObject(memory, section);
    if (!surface->m_previous) {
      // The field is cleared because the DC is deleted right here; the destructor would otherwise
      // use it again.
      surface->m_memoryDC = nullptr;
      win::DeleteDC(memory);
      if (window_dc) win::ReleaseDC(m_window, window_dc);
      return nullptr;  // the surface goes with its section
    }
    surface->LoadColourTable(memory);
  } else {
    win::DeleteDC(memory);
  }
  if (window_dc) win::ReleaseDC(m_window, window_dc);
  return surface.release();
}

void cDibSectionSurface::SetOrigin(int x, int y) {
  m_originX = x;
  m_originY = y;
  // A kept DC learns the new origin at once; a temporary one receives it when GetDC makes it.
  if (m_keepDC && m_memoryDC) win::SetWindowOrgEx(m_memoryDC, x, y, nullptr);
}

std::uint32_t cDibSectionSurface::GetOrigin() { return PackOrigin(m_originX, m_originY); }
int cDibSectionSurface::HasDC() { return 1; }

win::HDC cDibSectionSurface::GetDC() {
  // A DC that already exists is handed out again without counting, so for the temporary kind the
  // first ReleaseDC ends it for every holder. A surface without a section answers null.
  if (m_memoryDC || m_keepDC || !m_section) return m_memoryDC;
  win::HDC window_dc = m_window != nullptr ? win::GetDC(m_window) : nullptr;
  if (m_window != nullptr && !window_dc) return nullptr;
  win::HDC memory = win::CreateCompatibleDC(window_dc);
  win::HGDIOBJ previous = memory ? win::SelectObject(memory, m_section) : nullptr;
  if (!previous) {
    if (memory) win::DeleteDC(memory);
    if (window_dc) win::ReleaseDC(m_window, window_dc);
    return nullptr;
  }
  m_memoryDC = memory;
  m_previous = previous;
  LoadColourTable(memory);
  if (window_dc) win::ReleaseDC(m_window, window_dc);
  win::SetWindowOrgEx(memory, m_originX, m_originY, nullptr);
  return memory;
}

void cDibSectionSurface::ReleaseDC(win::HDC) {
  // The argument is ignored, since a surface has at most one memory DC.
  if (!m_keepDC) DropMemoryDC();
}

int cDibSectionSurface::BlitFromDC(int dx, int dy, win::HDC source, int sx, int sy, int w, int h, int, int type,
                                   std::uint32_t parameter) {
  win::HDC dc = GetDC();
  if (!dc) return 0;
  // The DC's window origin is subtracted by GDI, so it is added beforehand: with origin 10, dx 5
  // becomes logical 15 and lands on pixel 5.
  const int result =
      win::BitBlt(dc, dx + m_originX, dy + m_originY, w, h, source, sx, sy, GdiRop(type, parameter)) ? 1 : 0;
  ReleaseDC(dc);
  return result;
}

int cDibSectionSurface::StretchFromDC(int dx, int dy, int dw, int dh, win::HDC source, int sx, int sy, int sw, int sh,
                                      int, int type, std::uint32_t parameter) {
  win::HDC dc = GetDC();
  if (!dc) return 0;
  const int result =
      win::StretchBlt(dc, dx + m_originX, dy + m_originY, dw, dh, source, sx, sy, sw, sh, GdiRop(type, parameter))
          ? 1
          : 0;
  ReleaseDC(dc);
  return result;
}

int cDibSectionSurface::BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent,
                               int type, std::uint32_t parameter, int antialias) {
  if (!destination) return 0;
  // Raster operations need GDI, and so does a foreign DC, which has no pixels to write to
  // directly. Everything else goes to the base class.
  if (type != DRAW_ROP && !destination->IsForeignDC()) {
    return cSurface::BlitTo(destination, dx, dy, sx, sy, w, h, transparent, type, parameter, antialias);
  }
  win::HDC own = GetDC();
  win::HDC target = destination->GetDC();
  int result = 0;
  if (own && target) {
    result = win::BitBlt(target, dx + DcOffsetX(destination), dy + DcOffsetY(destination), w, h, own, sx + m_originX,
                         sy + m_originY, GdiRop(type, parameter))
                 ? 1
                 : 0;
  }
  // When a surface is copied onto itself both handles are one DC; the second release then finds
  // nothing left to drop.
  if (target) destination->ReleaseDC(target);
  if (own) ReleaseDC(own);
  return result;
}

int cDibSectionSurface::GdiStretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                                     int sh, int transparent, int type, std::uint32_t parameter) {
  if (!destination) return 0;
  if (type != DRAW_ROP && !destination->IsForeignDC()) {
    return StretchTo(destination, dx, dy, dw, dh, sx, sy, sw, sh, transparent, type, parameter, 0);
  }
  // Both sides must shrink for this path: 100x100 to 50x200 goes straight to StretchBlt. The first
  // step is a plain copy, so transparency and drawing type are applied once, in the final copy at
  // equal size.
  if (dw < sw && dh < sh) {
    // Shrinking: nearest-neighbour in software first, then one copy.
    std::unique_ptr<cSurface> work(CreateCompatible(dw, dh));
    if (!work) return 0;
    StretchTo(work.get(), 0, 0, dw, dh, sx, sy, sw, sh, 0, DRAW_COPY, 0, 0);
    return work->BlitTo(destination, dx, dy, 0, 0, dw, dh, transparent, type, parameter, 0);
  }
  win::HDC own = GetDC();
  win::HDC target = destination->GetDC();
  int result = 0;
  if (own && target) {
    result = win::StretchBlt(target, dx + DcOffsetX(destination), dy + DcOffsetY(destination), dw, dh, own,
                             sx + m_originX, sy + m_originY, sw, sh, GdiRop(type, parameter))
                 ? 1
                 : 0;
  }
  if (target) destination->ReleaseDC(target);
  if (own) ReleaseDC(own);
  return result;
}

int cDibSectionSurface::SetPalette(cPalette* palette, int mode) {
  // A live DC gets the new colours immediately; without one, the next GetDC loads them.
  const int result = cSurface::SetPalette(palette, mode);
  // Without a palette the section keeps its colour table.
  if (result && palette && m_desc.bpp == 8 && m_memoryDC) LoadColourTable(m_memoryDC);
  return result;
}

int cDibSectionSurface::AttachWindow(win::HWND window) {
  const int result = cSurface::AttachWindow(window);
  // The window is recorded only on success and matters for DCs made from then on; an existing one
  // is not remade.
  if (result) m_window = window;
  return result;
}
