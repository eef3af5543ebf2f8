/*
 * Copies a rectangle between two device contexts by way of a bitmap in memory. The source area is
 * first copied into a compatible bitmap, then read out as device-independent bits and finally
 * stretched onto the destination. For sources of up to 8 bits the colour table also becomes a
 * palette that is selected for the drawing. Once the memory context has been requested, success
 * and failure alike run through the clean-up at the end, and the answer is 1 only if the final
 * stretch succeeded.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/surface/gdi_helpers.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/raster_ops.h"
#include "platform/window/dispatch.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"

namespace {

// Passed to GDI as a BITMAPINFO, so the colour table must follow the header directly: 40 + 1,024 +
// 4 bytes.
struct InfoWithTable {
  win::BITMAPINFOHEADER header;
  win::RGBQUAD colours[256];
  win::DWORD spare;  // the record is 1,068 bytes
};
static_assert(sizeof(InfoWithTable) == 1068);

}  // namespace

int CopyDCThroughDIB(win::HDC source, win::HDC destination, int sx, int sy, int dx, int dy, int sw, int sh, int dw,
                     int dh, int pump, int fit) {
  // Handlers for waiting messages run inside this call, before any pixel is read.
  if (pump) {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
  }
  // The fit divides by the source size.
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return 0;
  // The smaller ratio keeps the proportions inside the target: 200 by 100 into 100 by 100 gives
  // 100 by 50, still placed at dx, dy.
  if (fit) {
    const double by_width = static_cast<double>(dw) / sw, by_height = static_cast<double>(dh) / sh;
    const double scale = by_width < by_height ? by_width : by_height;
    dw = static_cast<int>(sw * scale);
    dh = static_cast<int>(sh * scale);
  }
  win::HDC memory = win::CreateCompatibleDC(source);
  win::HBITMAP bitmap = memory ? win::CreateCompatibleBitmap(source, sw, sh) : nullptr;
  win::HGDIOBJ old_bitmap = bitmap ? win::SelectObject(memory, bitmap) : nullptr;
  int answer = 0;
  if (old_bitmap && win::BitBlt(memory, 0, 0, sw, sh, source, sx, sy, win::SRCCOPY)) {
    InfoWithTable info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = sw;
    info.header.biHeight = sh;
    info.header.biPlanes = static_cast<win::WORD>(win::GetDeviceCaps(source, win::PLANES));
    info.header.biBitCount = static_cast<win::WORD>(win::GetDeviceCaps(source, win::BITSPIXEL));
    info.header.biCompression = win::BI_RGB;
    auto* bmi = reinterpret_cast<win::BITMAPINFO*>(&info);
    std::vector<std::uint8_t> bits;
    // With no buffer, this call only fills in the header, including the image size that the buffer
    // needs.
    if (win::GetDIBits(memory, bitmap, 0, static_cast<win::UINT>(sh), nullptr, bmi, win::DIB_RGB_COLORS, sizeof info) &&
        info.header.biSizeImage > 0) {
      try {
        bits.resize(info.header.biSizeImage);
      } catch (const std::bad_alloc&) {
        bits.clear();
      }
    }
    if (!bits.empty() && win::GetDIBits(memory, bitmap, 0, static_cast<win::UINT>(sh), bits.data(), bmi,
                                        win::DIB_RGB_COLORS, sizeof info, bits.size())) {
      win::HPALETTE palette = nullptr, old_palette = nullptr;
      if (info.header.biBitCount <= 8) {
        win::LOGPALETTE log{};
        log.palVersion = win::PALETTE_VERSION;
        // The bit count sets the number of entries: 4 bits give 16 and 8 bits give 256.
        log.palNumEntries = static_cast<win::WORD>(1 << info.header.biBitCount);
        for (int i = 0; i < log.palNumEntries; ++i) {
          log.palPalEntry[i] = {info.colours[i].rgbRed, info.colours[i].rgbGreen, info.colours[i].rgbBlue, 0};
        }
        palette = win::CreatePalette(&log);
        if (palette) {
          old_palette = win::SelectPalette(destination, palette, win::TRUE);
          win::RealizePalette(destination);
        }
      }
      answer = win::StretchDIBits(destination, dx, dy, dw, dh, 0, 0, sw, sh, bits.data(), bmi, win::DIB_RGB_COLORS,
                                  win::SRCCOPY, sizeof info, bits.size()) != 0
                   ? 1
                   : 0;
      // The old palette goes back first, since a palette should not be deleted while a context
      // still has it selected.
      if (palette) {
        if (old_palette) win::SelectPalette(destination, old_palette, win::TRUE);
        win::DeleteObject(palette);
      }
    }
  }
  // The bitmap is likewise taken out of the memory context before it is deleted.
  if (old_bitmap) win::SelectObject(memory, old_bitmap);
  if (bitmap) win::DeleteObject(bitmap);
  if (memory) win::DeleteDC(memory);
  return answer;
}
