/*
 * Answers system-colour queries for indices 0 to 28 from one shared table, which the first such
 * query fills and, on a 15- or 16-bit screen, adjusts to what that format can hold. One mutex
 * covers both lookup and refill, so no caller sees a half-written table. A refresh before the
 * first fill does nothing, because the next lookup loads current colours anyway. Other indices go
 * straight to the system.
 */
#include <cstdint>
#include <mutex>

#include "graphics/surface/gdi_helpers.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/device_context.h"

namespace {

constexpr int kCached = 29;

struct Cache {
  std::mutex lock;
  bool filled = false;
  win::COLORREF colours[kCached] = {};
};

Cache& TheCache() {
  // Allocated once and not deleted, so lookups made while static objects are being destroyed still
  // find a live mutex.
  static Cache* cache = new Cache;
  return *cache;
}

// On a 15- or 16-bit screen the colours are drawn into a bitmap of the screen's format and read
// back, so that the cache holds what the display really shows.
void ReadBackThroughTheScreen(win::COLORREF* colours) {
  win::HDC screen = win::GetDC(nullptr);
  if (!screen) return;
  const int depth = win::GetDeviceCaps(screen, win::PLANES) * win::GetDeviceCaps(screen, win::BITSPIXEL);
  if (depth == 15 || depth == 16) {
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, 100, 8);
    win::HDC memory = win::CreateCompatibleDC(screen);
    win::HGDIOBJ old = bitmap && memory ? win::SelectObject(memory, bitmap) : nullptr;
    if (old) {
      for (int i = 0; i < kCached; ++i) win::SetPixel(memory, i, 0, colours[i]);
      struct {
        win::BITMAPINFOHEADER header;
        // A row is 100 pixels of 3 bytes; 300 is a multiple of 4, so the bitmap format adds no
        // padding.
        std::uint8_t rows[8][300];
      } dib{};
      dib.header.biSize = sizeof dib.header;
      dib.header.biWidth = 100;
      dib.header.biHeight = 8;
      dib.header.biPlanes = 1;
      dib.header.biBitCount = 24;
      dib.header.biCompression = win::BI_RGB;
      auto* info = reinterpret_cast<win::BITMAPINFO*>(&dib.header);
      if (win::GetDIBits(memory, bitmap, 0, 8, dib.rows, info, win::DIB_RGB_COLORS, sizeof dib.header,
                         sizeof dib.rows) == 8) {
        const std::uint8_t* top = dib.rows[7];  // bottom-up: the top row comes last
        // The bytes lie blue, green, red, so red comes from offset 3 * i + 2.
        for (int i = 0; i < kCached; ++i) colours[i] = win::RGB(top[3 * i + 2], top[3 * i + 1], top[3 * i]);
      }
      // GDI does not delete a bitmap that is still selected, so the old one goes back first.
      win::SelectObject(memory, old);
    }
    if (memory) win::DeleteDC(memory);
    if (bitmap) win::DeleteObject(bitmap);
  }
  win::ReleaseDC(nullptr, screen);
}

void FillLocked(Cache& c) {
  for (int i = 0; i < kCached; ++i) c.colours[i] = i == 25 ? 0 : win::GetSysColor(i);
  ReadBackThroughTheScreen(c.colours);
  c.filled = true;
}

}  // namespace

win::COLORREF GetCachedSysColor(int index) {
  if (index < 0 || index >= kCached) return win::GetSysColor(index);
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.filled) FillLocked(c);
  return c.colours[index];
}

void RefreshSysColorCache() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.filled) FillLocked(c);
}
