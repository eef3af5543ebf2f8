// Bytes through CreatePalette and SetDIBColorTable: counts and starts are clamped to the tables,
// and what is set reads back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"

// Builds a palette from the input, then a small DIB section whose colour table is written and read
// back. Each result is compared with a count or colour worked out here, and a mismatch aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Eight bytes cover the fixed reads up to data[5] and keep size - 3, a divisor below, at 5 or
  // more.
  if (size < 8) return 0;
  win::LOGPALETTE log{};
  std::memcpy(&log, data, std::min(size, sizeof log));
  win::HPALETTE palette = win::CreatePalette(&log);
  if (palette) {
    win::WORD count = 0;
    win::GetObjectA(palette, sizeof count, &count);
    // A palette that was created must hold between 1 and 256 entries: a palNumEntries of 300 has
    // to give 256, and 0 must have been refused.
    if (count == 0 || count > 256 || count != std::min<int>(log.palNumEntries, 256)) std::abort();
    for (int i = 0; i < 4; ++i) {
      const win::UINT index = win::GetNearestPaletteIndex(palette, win::RGB(data[i], data[i + 1], data[i + 2]));
      if (index >= count) std::abort();
    }
  }
  // A section of 1, 4 or 8 bits, selected with the palette.
  static const int kBits[3] = {1, 4, 8};
  const int bits = kBits[data[0] % 3];
  win::BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 4;
  h.biHeight = 4;
  h.biPlanes = 1;
  h.biBitCount = static_cast<win::WORD>(bits);
  struct {
    win::BITMAPINFOHEADER header;
    win::WORD indices[256];
  } info{h, {}};
  // Both bytes wrap around the input: with 8 bytes, entry 7 pairs data[7] with data[0].
  for (int i = 0; i < 256; ++i) info.indices[i] = static_cast<win::WORD>(data[i % size] | (data[(i + 1) % size] << 8));
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HPALETTE old_palette = palette ? win::SelectPalette(dc, palette, win::FALSE) : nullptr;
  void* pixels = nullptr;
  win::HBITMAP section = win::CreateDIBSection(dc, reinterpret_cast<const win::BITMAPINFO*>(&info),
                                               data[1] & 1 ? win::DIB_PAL_COLORS : win::DIB_RGB_COLORS, &pixels,
                                               nullptr, 0, sizeof info);
  if (section) {
    win::HGDIOBJ old = win::SelectObject(dc, section);
    const win::UINT start = data[2] | (data[3] << 8), count = data[4] | (data[5] << 8);
    win::RGBQUAD colours[256];
    // The offset is at most size - 4, so the four-byte copy stays inside the input. With 8 bytes
    // the offsets run 0, 4, 3, 2, 1 and repeat.
    for (int i = 0; i < 256; ++i) std::memcpy(&colours[i], data + (4 * i) % (size - 3), 4);
    const win::UINT limit = 1u << bits;
    const win::UINT set = win::SetDIBColorTable(dc, start, count, colours);
    // Testing start first keeps limit - start from wrapping. For 4 bits, start 10 and count 20
    // must set 6 entries.
    const win::UINT expected = start >= limit ? 0 : std::min(count, limit - start);
    if (set != expected) std::abort();
    win::RGBQUAD back[256];
    const win::UINT read = win::GetDIBColorTable(dc, start, count, back);
    if (read < set) std::abort();
    for (win::UINT i = 0; i < set; ++i) {
      // The reserved byte is left out of the comparison.
      if (back[i].rgbRed != colours[i].rgbRed || back[i].rgbGreen != colours[i].rgbGreen ||
          back[i].rgbBlue != colours[i].rgbBlue) {
        std::abort();
      }
    }
    win::SelectObject(dc, old);
    win::DeleteObject(section);
  }
  if (old_palette) win::SelectPalette(dc, old_palette, win::FALSE);
  win::DeleteDC(dc);
  if (palette) win::DeleteObject(palette);
  return 0;
}
