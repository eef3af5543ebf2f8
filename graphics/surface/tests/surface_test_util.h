// Helpers of the surface tests: an attached graphics thread and raw pixel access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_format.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"

// Every test body runs between attach and detach. Surfaces held in local variables are destroyed
// when the body ends, before TearDown detaches the thread.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { AttachGraphicsThread(); }
  void TearDown() override { DetachGraphicsThread(); }
};

// The new surface takes its format from the prototype, and the caller owns it. The prototype is
// only borrowed and is not released here.
inline std::unique_ptr<cSurface> MakeSurface(int bpp, int w, int h) {
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, bpp, 0, 0);
  return std::unique_ptr<cSurface>(prototype->GetSurface()->CreateCompatible(w, h));
}

// Returns the stored value itself: an index at 8 bits, packed colour bits above that. Clip
// rectangle and palette play no part, and callers keep x and y inside the surface.
inline std::uint32_t GetRaw(const cSurface& s, int x, int y) {
  const BitmapDesc& d = s.Desc();
  switch (d.bytesPerPixel) {
    case 1:
      return pixfmt::Fmt8::Load(d.At(x, y));
    case 2:
      return pixfmt::Fmt16::Load(d.At(x, y));
    case 3:
      return pixfmt::Fmt24::Load(d.At(x, y));
    default:
      return pixfmt::Fmt32::Load(d.At(x, y));
  }
}

// Writes past the clip rectangle and sets all bytes of the pixel, including the fourth at 32 bits,
// so tests can prepare values that SetPixel would not produce.
inline void SetRaw(cSurface& s, int x, int y, std::uint32_t v) {
  const BitmapDesc& d = s.Desc();
  switch (d.bytesPerPixel) {
    case 1:
      pixfmt::Fmt8::Store(d.At(x, y), v);
      break;
    case 2:
      pixfmt::Fmt16::Store(d.At(x, y), v);
      break;
    case 3:
      pixfmt::Fmt24::Store(d.At(x, y), v);
      break;
    default:
      pixfmt::Fmt32::Store(d.At(x, y), v);
      break;
  }
}

inline void FillRaw(cSurface& s, std::uint32_t v) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) SetRaw(s, x, y, v);
}

// A 256-entry palette whose first entries are the given colours and whose other entries are far from them.
inline win::LOGPALETTE MakeLogPalette(std::initializer_list<win::COLORREF> colours) {
  win::LOGPALETTE log{};
  log.palVersion = win::PALETTE_VERSION;
  log.palNumEntries = 256;
  int i = 0;
  for (win::COLORREF c : colours) {
    log.palPalEntry[i++] = win::PALETTEENTRY{win::GetRValue(c), win::GetGValue(c), win::GetBValue(c), 0};
  }
  // The fillers are (255, 255, i), bright yellow to white, so a search for a dark colour does not
  // land on them.
  for (; i < 256; ++i) log.palPalEntry[i] = win::PALETTEENTRY{255, 255, static_cast<win::BYTE>(i), 0};
  return log;
}
