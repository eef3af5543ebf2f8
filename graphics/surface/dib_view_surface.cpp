/*
 * Computes the layout of packed DIBs and presents a caller's DIB as a surface without copying its
 * pixels. The constructor checks header, masks, colour table and lengths in turn, and fills the
 * descriptor only after all of them have passed. An early return therefore leaves the descriptor
 * unset, with m_failure giving the reason. The view is tied to its image: creating compatible
 * surfaces, resizing and Init are refused.
 */
#include "graphics/surface/dib_view_surface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/surface/palette.h"
#include "graphics/surface/surface_limits.h"

// Up to 8 bits a full colour table is counted: 40 + 4 * 256 = 1064 bytes at 8. Depth 16 adds three
// 4-byte masks, while 15 needs none.
std::size_t GetDIBHeaderSize(int bpp) {
  if (bpp >= 1 && bpp <= 8) return 40 + 4 * (std::size_t{1} << bpp);
  return bpp == 16 ? 52 : 40;
}

std::size_t GetDIBPitch(std::int64_t width, int bpp) {
  if (width < 0) return 0;
  const std::uint64_t b = bpp == 15 ? 16 : static_cast<std::uint64_t>(bpp);
  // Rows are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which take 12
  // bytes.
  return static_cast<std::size_t>(((static_cast<std::uint64_t>(width) * b + 31) / 32) * 4);
}

std::size_t ComputeDIBSize(std::int64_t width, std::int64_t height, int bpp) {
  if (height < 0) height = -height;
  return GetDIBHeaderSize(bpp) + GetDIBPitch(width, bpp) * static_cast<std::size_t>(height);
}

namespace {

// The caller must have checked that 52 bytes are readable. Copying bytewise avoids relying on the
// header's alignment.
std::uint32_t ReadMask(const win::BITMAPINFOHEADER* header, int i) {
  std::uint32_t v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(header) + 40 + 4 * i, 4);
  return v;
}

}  // namespace

cDibViewSurface::cDibViewSurface(const win::BITMAPINFOHEADER* header, std::size_t headerLength, void* bits,
                                 std::size_t bitsLength, bool takePalette) {
  if (!header || headerLength < sizeof(win::BITMAPINFOHEADER)) return;
  win::BITMAPINFOHEADER h;
  std::memcpy(&h, header, sizeof h);
  if (h.biSize < 40 || h.biSize > headerLength) return;
  if (h.biCompression != win::BI_RGB && h.biCompression != win::BI_BITFIELDS) return;
  if (h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) return;
  int bpp = h.biBitCount;
  std::size_t bitsOffset = 40;
  if (h.biCompression == win::BI_BITFIELDS) {
    if (headerLength < 52) return;
    const std::uint32_t r = ReadMask(header, 0), g = ReadMask(header, 1), b = ReadMask(header, 2);
    if (bpp == 16) {
      if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) {
        bpp = 15;
      } else if (!(r == 0xF800 && g == 0x07E0 && b == 0x001F)) {
        return;
      }
    } else if (bpp == 32 && !(r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF)) {
      return;
    }
    bitsOffset = 52;
  } else if (bpp == 16) {
    // Without masks, 16-bit pixels are 5-5-5 by the format's definition, hence depth 15.
    bpp = 15;
  }
  // This height has no positive counterpart in 32 bits, so abs below would overflow.
  if (h.biHeight == INT32_MIN) return;
  const std::int32_t width = h.biWidth;
  const std::int32_t height = std::abs(h.biHeight);
  std::int32_t pitch = 0;
  std::size_t bytes = 0;
  if (!SurfaceLayout(width, height, bpp, &pitch, &bytes)) return;

  cPalette* palette = nullptr;
  if (bpp <= 8) {
    std::size_t n = 256;
    if (takePalette) {
      // More colours than the depth can index are never read.
      if (h.biClrUsed != 0 && h.biClrUsed < n) n = h.biClrUsed;
      // The table must be readable in full before it is converted; 16 used colours need 40 + 64 =
      // 104 bytes.
      if (headerLength < 40 + 4 * n) return;
      // Zero-initialised, so entries beyond the n colours read stay black.
      win::LOGPALETTE* log = new (std::nothrow) win::LOGPALETTE{};
      if (!log) {
        m_failure = RESULT_NO_MEMORY;
        return;
      }
      log->palVersion = win::PALETTE_VERSION;
      log->palNumEntries = 256;
      RGBQuadsToPaletteEntries(log->palPalEntry,
                               reinterpret_cast<const win::RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(header) + 40),
                               static_cast<int>(n));
      palette = AcquirePalette(log);
      delete log;
      if (!palette) {
        m_failure = RESULT_NO_MEMORY;
        return;
      }
    }
    bitsOffset = 40 + 4 * n;
  }
  std::uint8_t* pixels = static_cast<std::uint8_t*>(bits);
  std::size_t available = bitsLength;
  // Without separate bits the pixels follow the header and its masks or colours, and only the
  // remaining length counts as available.
  if (!pixels) {
    pixels = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(header)) + bitsOffset;
    available = headerLength >= bitsOffset ? headerLength - bitsOffset : 0;
  }
  if (bytes > available) {
    // The descriptor does not hold the palette yet, so it has to be given back here.
    ReleasePalette(palette);
    return;
  }
  SetDepth(bpp);
  m_desc.palette = palette;
  m_desc.width = width;
  m_desc.height = height;
  m_desc.pitch = pitch;
  m_desc.bottomUp = h.biHeight > 0 ? 1 : 0;
  // This is the step from a row to the one below it. In a bottom-up image of height 3 and pitch 8,
  // the top row is at byte 16 and the step is -8.
  m_desc.signedPitch = m_desc.bottomUp ? -pitch : pitch;
  m_desc.pixelBlock = pixels;
  m_desc.topRow = m_desc.bottomUp ? pixels + static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(pitch)
                                  : pixels;
  ResetClipRect();
  m_failure = RESULT_OK;
}

cDibViewSurface::~cDibViewSurface() {
  m_desc.pixelBlock = nullptr;
  m_desc.topRow = nullptr;
}

cSurface* cDibViewSurface::CreateCompatible(int, int) { return nullptr; }
int cDibViewSurface::Resize(int, int) { return 0; }
int cDibViewSurface::Init(int) { return 0; }
