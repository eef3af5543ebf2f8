// Helpers of the GDI tests: DIB sections of every format, raw pixel access and golden images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace gdi_test {

// A BITMAPINFO with room for 256 colours (or the masks).
struct Info {
  win::BITMAPINFOHEADER header{};
  union {
    win::RGBQUAD colours[256];
    std::uint32_t masks[3];
    std::uint16_t indices[256];
  };
  Info() { std::memset(colours, 0, sizeof colours); }
  const win::BITMAPINFO* get() const { return reinterpret_cast<const win::BITMAPINFO*>(this); }
  win::BITMAPINFO* get() { return reinterpret_cast<win::BITMAPINFO*>(this); }
};

enum class Format { k1, k4, k8, k555, k555Fields, k565, k24, k32, k32Fields };

inline int BitsOf(Format f) {
  switch (f) {
    case Format::k1: return 1;
    case Format::k4: return 4;
    case Format::k8: return 8;
    case Format::k24: return 24;
    case Format::k32:
    case Format::k32Fields: return 32;
    default: return 16;
  }
}

inline Info MakeInfo(Format f, int width, int height) {
  Info i;
  i.header.biSize = 40;
  i.header.biWidth = width;
  i.header.biHeight = height;
  i.header.biPlanes = 1;
  i.header.biBitCount = static_cast<win::WORD>(BitsOf(f));
  i.header.biCompression = win::BI_RGB;
  if (f == Format::k555Fields || f == Format::k565 || f == Format::k32Fields) {
    i.header.biCompression = win::BI_BITFIELDS;
    if (f == Format::k555Fields) i.masks[0] = 0x7C00, i.masks[1] = 0x03E0, i.masks[2] = 0x001F;
    if (f == Format::k565) i.masks[0] = 0xF800, i.masks[1] = 0x07E0, i.masks[2] = 0x001F;
    if (f == Format::k32Fields) i.masks[0] = 0xFF0000, i.masks[1] = 0x00FF00, i.masks[2] = 0x0000FF;
  }
  // Indexed formats: a grey ramp unless a test sets its own colours.
  const int bits = BitsOf(f);
  if (bits <= 8) {
    const int n = 1 << bits;
    for (int k = 0; k < n; ++k) {
      const auto v = static_cast<win::BYTE>(n == 1 ? 0 : k * 255 / (n - 1));
      i.colours[k] = {v, v, v, 0};
    }
  }
  return i;
}

// A DIB section with its bits, selected into a memory DC of its own.
struct Section {
  win::HDC dc = nullptr;
  win::HBITMAP bitmap = nullptr;
  win::HGDIOBJ old = nullptr;
  std::uint8_t* bits = nullptr;
  int width = 0, height = 0, bits_per_pixel = 0;
  std::int64_t pitch = 0;
  bool bottom_up = true;

  Section() = default;
  Section(const Info& info, win::UINT usage = win::DIB_RGB_COLORS) { Make(info, usage); }
  Section(Format f, int w, int h) { Make(MakeInfo(f, w, h), win::DIB_RGB_COLORS); }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  ~Section() {
    if (dc) {
      win::SelectObject(dc, old);
      win::DeleteDC(dc);
    }
    if (bitmap) win::DeleteObject(bitmap);
  }
  void Make(const Info& info, win::UINT usage) {
    dc = win::CreateCompatibleDC(nullptr);
    void* b = nullptr;
    bitmap = win::CreateDIBSection(dc, info.get(), usage, &b, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    bits = static_cast<std::uint8_t*>(b);
    old = win::SelectObject(dc, bitmap);
    width = info.header.biWidth;
    bottom_up = info.header.biHeight > 0;
    height = bottom_up ? info.header.biHeight : -info.header.biHeight;
    bits_per_pixel = info.header.biBitCount;
    pitch = ((std::int64_t{width} * bits_per_pixel + 31) & ~31) / 8;
  }
  std::uint8_t* Row(int y) const { return bits + (bottom_up ? height - 1 - y : y) * pitch; }
  // The stored value of a pixel (16 and 32 bits little-endian, 24 bits blue in the low byte).
  std::uint32_t Get(int x, int y) const {
    const std::uint8_t* r = Row(y);
    switch (bits_per_pixel) {
      case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
      case 4: return (x & 1) ? r[x >> 1] & 15 : r[x >> 1] >> 4;
      case 8: return r[x];
      case 16: return r[2 * x] | (r[2 * x + 1] << 8);
      case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
      default: {
        std::uint32_t v;
        std::memcpy(&v, r + 4 * x, 4);
        return v;
      }
    }
  }
  void Set(int x, int y, std::uint32_t v) const {
    std::uint8_t* r = Row(y);
    switch (bits_per_pixel) {
      case 1: {
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<std::uint8_t>((v & 1) ? r[x >> 3] | bit : r[x >> 3] & ~bit);
        break;
      }
      case 4:
        r[x >> 1] = static_cast<std::uint8_t>((x & 1) ? (r[x >> 1] & 0xF0) | (v & 15) : (r[x >> 1] & 15) | (v << 4));
        break;
      case 8: r[x] = static_cast<std::uint8_t>(v); break;
      case 16:
        r[2 * x] = static_cast<std::uint8_t>(v);
        r[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
      case 24:
        r[3 * x] = static_cast<std::uint8_t>(v);
        r[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        r[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
        break;
      default: std::memcpy(r + 4 * x, &v, 4); break;
    }
  }
  void Fill(std::uint32_t v) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, v);
  }
};

// The pixels of a DC's bitmap as 0x00RRGGBB values read through GetPixel, top row first.
std::vector<std::uint32_t> ReadRgb(win::HDC dc, int width, int height);

// Compares an image with golden/<name>.png; on a difference the image is written beside it as
// golden/<name>.actual.png. With MARQUEE_UPDATE_GOLDEN set the golden file is written instead.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<std::uint32_t>& rgb, int width,
                                         int height);

}  // namespace gdi_test
