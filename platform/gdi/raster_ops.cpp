/*
 * Turns the blit calls into one locked transfer. The device contexts are looked up and locked,
 * then the pixels of their bitmaps are locked, logical origins become bitmap positions, and
 * RunBlit does the drawing. BitBlt passes one extent for both sides, StretchBlt separate ones, and
 * PatBlt an empty source area. Context locks come before pixel locks, and both are held until the
 * drawing is done.
 */
#include "platform/gdi/raster_ops.h"

#include <mutex>

#include "platform/gdi/blit_engine.h"
#include "platform/gdi/rop_kernel.h"

namespace win {

using namespace platform::gdi;

namespace {

// Both DCs and both bitmaps locked (each once when they are the same), then the transfer.
BOOL Transfer(HDC destination, HDC source_handle, const BlitArea& to_logical, const BlitArea& from_logical, DWORD rop) {
  auto dc = Find<DeviceContext>(destination);
  if (!dc) return FALSE;
  // SRCCOPY has index 0xCC, where the result changes with the source bit, so a source is required.
  // PATCOPY (0xF0) gives the same result for either source bit, and source_handle is then not even
  // looked up.
  const bool uses_source = RopUsesSource(RopIndex(rop));
  std::shared_ptr<DeviceContext> source;
  if (uses_source) {
    source = Find<DeviceContext>(source_handle);
    if (!source) return FALSE;
  }
  std::unique_lock<std::mutex> dc_lock(dc->lock, std::defer_lock), source_lock;
  if (source && source != dc) {
    source_lock = std::unique_lock<std::mutex>(source->lock, std::defer_lock);
    // std::lock cannot deadlock with a thread that blits the opposite way. A context that blits to
    // itself takes the other branch, because locking one std::mutex twice is undefined.
    std::lock(dc_lock, source_lock);
  } else {
    dc_lock.lock();
  }
  if (!dc->HasPixels() || (source && !source->HasPixels())) return TRUE;
  const BlitArea to{dc->ToBitmapX(to_logical.x), dc->ToBitmapY(to_logical.y), to_logical.width, to_logical.height};
  BlitArea from{};
  const PixelImage* image = nullptr;
  std::unique_lock<std::mutex> pixels(dc->bitmap->pixels_lock, std::defer_lock), source_pixels;
  if (source) {
    from = {source->ToBitmapX(from_logical.x), source->ToBitmapY(from_logical.y), from_logical.width,
            from_logical.height};
    image = &source->bitmap->image;
    // The test is on the bitmaps, not the contexts: if both sides use the same bitmap, its single
    // lock must be taken once.
    if (source->bitmap != dc->bitmap) {
      source_pixels = std::unique_lock<std::mutex>(source->bitmap->pixels_lock, std::defer_lock);
      std::lock(pixels, source_pixels);
    } else {
      pixels.lock();
    }
  } else {
    pixels.lock();
  }
  RunBlit(*dc, to, image, from, rop);
  return TRUE;
}

}  // namespace

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop) {
  return Transfer(destination, source, {x, y, width, height}, {source_x, source_y, width, height}, rop);
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop) {
  return Transfer(destination, source, {x, y, width, height}, {source_x, source_y, source_width, source_height}, rop);
}

BOOL PatBlt(HDC destination, int x, int y, int width, int height, DWORD rop) {
  if (RopUsesSource(RopIndex(rop))) return FALSE;
  return Transfer(destination, nullptr, {x, y, width, height}, {0, 0, 0, 0}, rop);
}

}  // namespace win
