// cSurfaceHandle: the device-context forwarders, wrapping a DC and making icons.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/surface/dc_surface.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/window/device_context.h"
#include "platform/window/system_metrics.h"

// Binds a handle to an existing device context, passes device and window calls on to the surface,
// and builds icons or cursors from the image. Wrapping a DC releases the old surface first, so a
// failure leaves the handle without it; the returned pointer is also kept in m_surface. Icon
// making composes the image on a 24-bit work surface, derives the mask from its pixels, exports it
// as a DIB and hands both bitmaps to the system.
cSurface* cSurfaceHandle::CreateFromDC(win::HDC dc) {
  Release();
  m_lastError = RESULT_OK;
  cDCSurface* surface = cDCSurface::Create(dc);
  if (!surface) {
    m_lastError = RESULT_NO_MEMORY;
    return nullptr;
  }
  m_surface = surface;
  return surface;
}

// These forwarders use m_surface unchecked, so the handle must hold a surface.
win::HDC cSurfaceHandle::GetDC() { return m_surface->GetDC(); }
void cSurfaceHandle::ReleaseDC(win::HDC dc) { m_surface->ReleaseDC(dc); }
int cSurfaceHandle::AttachWindow(win::HWND window) { return m_surface->AttachWindow(window); }
int cSurfaceHandle::RestoreDisplayMode(win::HWND window) { return m_surface->RestoreDisplayMode(window); }
int cSurfaceHandle::WaitVerticalBlank() { return m_surface->WaitVerticalBlank(); }

win::HICON cSurfaceHandle::MakeIcon(int width, int height, win::COLORREF transparent, const SurfacePoint* hotSpot) {
  if (!IsValid()) return nullptr;
  if (width == 0) width = win::GetSystemMetrics(win::SM_CXICON);
  if (height == 0) height = win::GetSystemMetrics(win::SM_CYICON);
  if (width < 1 || height < 1) return nullptr;
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 24, 0, 0);
  cSurfaceHandle work;
  if (!prototype || !work.Create(width, height, prototype)) return nullptr;
  cSurface* w = work.GetSurface();
  // Filled before the image is drawn, so the margin around a smaller image matches the transparent
  // colour and ends up masked.
  w->FillRect(0, 0, width, height, transparent);
  const int sw = m_surface->Width(), sh = m_surface->Height();
  if (sw <= width && sh <= height) {
    m_surface->BlitTo(w, (width - sw) / 2, (height - sh) / 2, 0, 0, sw, sh, 0, DRAW_COPY, 0, 0);
  } else {
    int rw, rh;
    // The tighter side decides the scale: 100 by 50 into 32 by 32 compares 800 with 400, so the
    // width becomes 32, the height 16 and the top margin 8.
    if (std::int64_t{sw} * 256 / width > std::int64_t{sh} * 256 / height) {
      rw = width;
      rh = static_cast<int>(std::int64_t{sh} * width / sw);
    } else {
      rh = height;
      rw = static_cast<int>(std::int64_t{sw} * height / sh);
    }
    // Very flat or narrow images would otherwise round down to nothing: 1000 by 1 into 32 gives a
    // height of 0.
    rw = std::max(rw, 1);
    rh = std::max(rh, 1);
    m_surface->StretchTo(w, (width - rw) / 2, (height - rh) / 2, rw, rh, 0, 0, sw, sh, 0, DRAW_COPY, 0, 0);
  }

  std::vector<std::uint8_t> dib;
  std::vector<std::uint8_t> mask;
  try {
    dib.resize(work.GetDIBSize());
    // CreateBitmap expects rows padded to 16 bits, so a width of 17 takes 4 bytes a row.
    mask.assign(static_cast<std::size_t>((width + 15) / 16) * 2 * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* header = reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data());
  if (!work.ExportDIB(header, dib.size(), nullptr, 0, 0)) return nullptr;
  // The AND mask, top row first: 1 where the pixel is the transparent colour.
  const std::size_t mask_pitch = static_cast<std::size_t>((width + 15) / 16) * 2;
  const BitmapDesc& d = w->Desc();
  // A COLORREF keeps red in the low byte while the pixels are stored blue first, so red 0x0000FF
  // becomes the key 0xFF0000.
  const std::uint32_t key = ((transparent & 0xFF) << 16) | (transparent & 0xFF00) | ((transparent >> 16) & 0xFF);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = d.Row(y);
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t v = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
      if (v == key) mask[y * mask_pitch + static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  win::HBITMAP mask_bitmap = win::CreateBitmap(width, height, 1, 1, mask.data());
  if (!mask_bitmap) return nullptr;
  win::HDC screen = win::GetDC(nullptr);
  win::HBITMAP colour = screen ? win::CreateCompatibleBitmap(screen, width, height) : nullptr;
  win::HICON icon = nullptr;
  if (colour) {
    const auto* info = reinterpret_cast<const win::BITMAPINFO*>(dib.data());
    // A 24-bit DIB has no colour table, so its pixels start right after the 40-byte header.
    win::SetDIBits(screen, colour, 0, static_cast<win::UINT>(height), dib.data() + 40, info, win::DIB_RGB_COLORS, 40,
                   dib.size() - 40);
    win::ICONINFO ii{};
    // A hot spot turns the result into a cursor.
    ii.fIcon = hotSpot ? win::FALSE : win::TRUE;
    if (hotSpot) {
      ii.xHotspot = static_cast<win::DWORD>(std::clamp(hotSpot->x, 0, width - 1));
      ii.yHotspot = static_cast<win::DWORD>(std::clamp(hotSpot->y, 0, height - 1));
    }
    ii.hbmMask = mask_bitmap;
    ii.hbmColor = colour;
    icon = win::CreateIconIndirect(&ii);
  }
  if (screen) win::ReleaseDC(nullptr, screen);
  // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
  if (colour) win::DeleteObject(colour);
  win::DeleteObject(mask_bitmap);
  return icon;
}
