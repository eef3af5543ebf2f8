// Packed DIBs into and out of the surface of a handle.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/foundation/memory.h"
#include "graphics/surface/dib_view_surface.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface/surface_limits.h"

namespace {

// Moves packed DIBs in and out of the handle's surface by wrapping the caller's memory in a
// cDibViewSurface and letting the surfaces blit between themselves. Import checks the header,
// widens 1- and 4-bit images to 8 bits, settles the palette, then blits; an image of another size
// goes into a new surface that replaces the old one last. Export writes header and colour data
// first, because the view over the buffer is built from them. Both return 1 or 0, with the reason
// for a 0 in m_lastError.
constexpr int kWholeImage = 0x3FFFFFFF;

// Lets a unique_ptr give AllocMemory blocks back through FreeMemory. That call wants the address
// of a pointer, and the by-value parameter supplies one.
struct FreeBlock {
  void operator()(std::uint8_t* p) const { FreeMemory(&p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeBlock>;

// Expands a 1- or 4-bit image into an 8-bit packed DIB whose pixels are the old values + 10 and whose
// colour table holds the image's colours from entry 10 on; the rest of the table comes from the
// surface's palette or the built-in default palette.
ResultCode ExpandToEightBits(const win::BITMAPINFOHEADER& h, const std::uint8_t* header, std::size_t headerLength,
                             const std::uint8_t* bits, std::size_t bitsLength, const cSurface* surface, Block* out,
                             std::size_t* outLength) {
  const int depth = h.biBitCount;
  // INT32_MIN has no positive counterpart, so std::abs below would overflow on it.
  if (h.biHeight == INT32_MIN) return RESULT_BAD_BITMAP;
  const std::int32_t width = h.biWidth, height = std::abs(h.biHeight);
  std::int32_t pitch8 = 0;
  std::size_t bytes8 = 0;
  if (!SurfaceLayout(width, height, 8, &pitch8, &bytes8)) return RESULT_BAD_BITMAP;
  const std::size_t colours = std::size_t{1} << depth;
  // Header plus four bytes per colour: 104 for a 4-bit image, 48 for a 1-bit one.
  const std::size_t tableEnd = 40 + 4 * colours;
  if (headerLength < tableEnd) return RESULT_BAD_BITMAP;
  const std::size_t sourcePitch = GetDIBPitch(width, depth);
  const std::size_t sourceBytes = sourcePitch * static_cast<std::size_t>(height);
  // Without separate bits the pixels follow the colour table in the same block, and only what
  // remains after the table counts as their length.
  if (!bits) {
    bits = header + tableEnd;
    bitsLength = headerLength - tableEnd;
  }
  if (sourceBytes > bitsLength) return RESULT_BAD_BITMAP;

  const std::size_t total = ComputeDIBSize(width, height, 8);
  std::uint8_t* block = nullptr;
  if (!AllocMemory(total, &block)) return RESULT_NO_MEMORY;
  // Ownership passes to the caller's Block at once, so the memory is freed whatever happens next.
  out->reset(block);
  *outLength = total;
  // The copy keeps the sign of biHeight, so the rows can be copied in stored order and the image
  // stays the same way up.
  win::BITMAPINFOHEADER e = h;
  e.biBitCount = 8;
  e.biCompression = win::BI_RGB;
  e.biClrUsed = 0;  // the expanded table always has 256 entries
  e.biClrImportant = 0;
  e.biSizeImage = static_cast<win::DWORD>(bytes8);
  e.biSize = 40;
  std::memcpy(block, &e, 40);
  win::RGBQUAD* table = reinterpret_cast<win::RGBQUAD*>(block + 40);
  const cPalette* palette = surface->Bpp() == 8 ? surface->Palette() : nullptr;
  PaletteEntriesToRGBQuads(table, palette ? palette->Entries() : BuiltInDefaultPalette().palPalEntry, 256);
  // Overlays entries 10 to 25 for a 4-bit image, or 10 and 11 for a 1-bit one; it must come after
  // the full table is written.
  std::memcpy(table + 10, header + 40, 4 * colours);

  std::uint8_t* pixels = block + 40 + 1024;
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint8_t* in = bits + static_cast<std::size_t>(row) * sourcePitch;
    std::uint8_t* o = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(pitch8);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t byte = in[depth == 4 ? x / 2 : x / 8];
      // The leftmost pixel sits in the high bits: 4-bit byte 0xA3 gives 10 then 3, stored as 20
      // and 13, and 1-bit byte 0x80 gives 1 for its first pixel and 0 for the other seven.
      const int value = depth == 4 ? ((x & 1) ? byte & 0x0F : byte >> 4) : (byte >> (7 - (x & 7))) & 1;
      o[x] = static_cast<std::uint8_t>(10 + value);
    }
  }
  return RESULT_OK;
}

}  // namespace

std::size_t cSurfaceHandle::GetDIBSize() const {
  return ComputeDIBSize(m_surface->Width(), m_surface->Height(), m_surface->Bpp());
}

int cSurfaceHandle::ImportDIB(const win::BITMAPINFOHEADER* header, std::size_t headerLength, const void* bits,
                              std::size_t bitsLength, std::uint32_t flags) {
  if (m_surface->IsForeignDC()) {
    m_lastError = RESULT_NOT_SUPPORTED;
    return 0;
  }
  if (!header || headerLength < 40) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  win::BITMAPINFOHEADER h;
  // Working from a local copy leaves the caller's header untouched.
  std::memcpy(&h, header, 40);
  if (h.biCompression != win::BI_RGB && h.biCompression != win::BI_BITFIELDS) {
    m_lastError = RESULT_NOT_SUPPORTED;
    return 0;
  }
  const auto* image = reinterpret_cast<const std::uint8_t*>(header);
  std::size_t imageLength = headerLength;
  const std::uint8_t* imageBits = static_cast<const std::uint8_t*>(bits);
  std::size_t imageBitsLength = bitsLength;
  // Declared before the view, so it is destroyed after the view that points into it.
  Block expanded;
  if (h.biBitCount < 8) {
    if (h.biBitCount != 1 && h.biBitCount != 4) {
      m_lastError = RESULT_NOT_SUPPORTED;
      return 0;
    }
    std::size_t length = 0;
    const ResultCode r = ExpandToEightBits(h, image, headerLength, imageBits, bitsLength, m_surface, &expanded, &length);
    if (r != RESULT_OK) {
      m_lastError = r;
      return 0;
    }
    image = expanded.get();
    imageLength = length;
    // The expanded block carries its pixels behind its table, which null bits express.
    imageBits = nullptr;
    imageBitsLength = 0;
  }
  // The view only reads the image, which it takes as the source of one blit.
  cDibViewSurface view(reinterpret_cast<const win::BITMAPINFOHEADER*>(image), imageLength,
                       const_cast<std::uint8_t*>(imageBits), imageBitsLength, true);
  if (view.Bpp() == 0) {
    m_lastError = view.Failure();
    return 0;
  }
  if (!(flags & DIB_KEEP_PALETTE) && m_surface->Bpp() <= 8 && view.Bpp() <= 8) {
    if (flags & DIB_INSTALL_PALETTE) {
      m_surface->SetPalette(view.Palette(), 0);
    } else {
      // When the identity palette differs from the image's own, the flag set below makes the remap
      // after the blit run even though the caller did not ask for it.
      cPalette* identity = AcquireIdentityPalette(view.Palette(), nullptr);
      m_surface->SetPalette(identity, 0);
      if (identity != view.Palette()) flags |= DIB_KEEP_PALETTE;
      ReleasePalette(identity);
    }
  }
  cSurface* target = m_surface;
  if (view.Width() != m_surface->Width() || view.Height() != m_surface->Height()) {
    // The old surface stays in the handle until Attach at the end, so a failed allocation does not
    // lose it.
    target = m_surface->CreateCompatible(view.Width(), view.Height());
    if (!target) {
      m_lastError = RESULT_NO_MEMORY;
      return 0;
    }
  }
  view.BlitTo(target, 0, 0, 0, 0, kWholeImage, kWholeImage, 0, DRAW_COPY, 0, 0);
  // Must follow the blit, since it works on the pixels just copied.
  if (view.Bpp() <= 8 && target->Bpp() <= 8 && (flags & DIB_KEEP_PALETTE)) target->RemapToPalette(view.Palette());
  if (target != m_surface) Attach(target);
  return 1;
}

int cSurfaceHandle::ExportDIB(win::BITMAPINFOHEADER* header, std::size_t headerLength, void* bits,
                              std::size_t bitsLength, std::uint32_t flags) {
  if (!header) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  if (m_surface->IsForeignDC()) {
    m_lastError = RESULT_NOT_SUPPORTED;
    return 0;
  }
  const int bpp = m_surface->Bpp();
  if (bpp == 0) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  const int bitCount = bpp == 15 ? 16 : bpp;
  // A full colour table up to 8 bits (1024 bytes at 8), three masks at 16, nothing otherwise.
  // Depth 15 is written as 16-bit BI_RGB, which by the DIB format already means 5-5-5.
  const std::size_t tableBytes = bitCount <= 8 ? 4 * (std::size_t{1} << bitCount) : bpp == 16 ? 12 : 0;
  const std::size_t pixelBytes = GetDIBPitch(m_surface->Width(), bitCount) * static_cast<std::size_t>(m_surface->Height());
  std::size_t needed = 40 + tableBytes;
  if (!(flags & DIB_HEADER_ONLY) && !bits) needed += pixelBytes;
  // Checked before anything is written, so a short buffer is left as it was. A 10 by 10 surface at
  // 24 bits has 32-byte rows and needs 40 + 320 = 360 bytes when the pixels follow the header.
  if (headerLength < needed || (!(flags & DIB_HEADER_ONLY) && bits && bitsLength < pixelBytes)) {
    m_lastError = RESULT_BUFFER_FULL;
    return 0;
  }
  win::BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = m_surface->Width();
  h.biHeight = m_surface->Height();
  h.biPlanes = 1;
  h.biBitCount = static_cast<win::WORD>(bitCount);
  h.biCompression = bpp == 16 ? win::BI_BITFIELDS : win::BI_RGB;
  h.biSizeImage = static_cast<win::DWORD>(pixelBytes);
  std::memcpy(header, &h, 40);
  auto* after = reinterpret_cast<std::uint8_t*>(header) + 40;
  if (bpp == 16) {
    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(after, masks, 12);
  } else if (bitCount <= 8) {
    const int count = 1 << bitCount;
    // Zeroed so that entries the surface does not fill in come out black.
    win::PALETTEENTRY entries[256] = {};
    m_surface->GetPaletteEntries(entries, 0, count);
    win::RGBQUAD quads[256];
    PaletteEntriesToRGBQuads(quads, entries, count);
    std::memcpy(after, quads, 4 * static_cast<std::size_t>(count));
  }
  if (flags & DIB_HEADER_ONLY) return 1;
  cDibViewSurface view(header, headerLength, bits, bitsLength, false);
  m_surface->BlitTo(&view, 0, 0, 0, 0, kWholeImage, kWholeImage, 0, DRAW_COPY, 0, 0);
  return 1;
}
