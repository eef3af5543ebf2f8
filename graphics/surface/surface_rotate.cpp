// cSurface::RotateTo: every destination pixel is mapped back into the source, nearest or bilinear.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_format.h"
#include "graphics/surface/surface.h"

namespace {

// Reads the raw stored value without converting it to a colour; any size other than 1, 2 or 3 is
// read as four bytes.
std::uint32_t LoadStored(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return pixfmt::Fmt8::Load(p);
    case 2:
      return pixfmt::Fmt16::Load(p);
    case 3:
      return pixfmt::Fmt24::Load(p);
    default:
      return pixfmt::Fmt32::Load(p);
  }
}

void StoreStored(std::uint8_t* p, int bytes, std::uint32_t v) {
  switch (bytes) {
    case 1:
      pixfmt::Fmt8::Store(p, v);
      break;
    case 2:
      pixfmt::Fmt16::Store(p, v);
      break;
    case 3:
      pixfmt::Fmt24::Store(p, v);
      break;
    default:
      pixfmt::Fmt32::Store(p, v);
      break;
  }
}

// A colour packed as the destination stores it (15 and 16 bits truncate; 32 bits with a fourth byte of 0).
std::uint32_t PackColour(int bpp, win::COLORREF c) {
  switch (bpp) {
    case 15:
      return pixfmt::Fmt15::Pack(c);
    case 16:
      return pixfmt::Fmt16::Pack(c);
    default:
      return pixfmt::Fmt32::Pack(c);
  }
}

// Gives a real colour for blending: at 8 bits GetPixel yields an index, and mixing indices would
// be meaningless, so it is looked up in the palette first.
win::COLORREF ColourAt(const BitmapDesc& d, int x, int y) {
  const win::COLORREF v = d.ops->GetPixel(&d, x, y);
  return d.bpp == 8 ? pixfmt::PaletteColor(d.palette, v) : v;
}

}  // namespace

int cSurface::RotateTo(cSurface* destination, int degrees, int filter, win::COLORREF background) {
  // A half turn equals mirroring both axes, so these two angles need no resampling, and filter and
  // background play no part in them.
  if (degrees == 0 || degrees == 180) {
    const int copied = BlitTo(destination, 0, 0, 0, 0, m_desc.width, m_desc.height, 0, DRAW_COPY, 0, 0);
    if (copied && degrees == 180) {
      destination->MirrorX(0, 0, m_desc.width, m_desc.height);
      destination->FlipY(0, 0, m_desc.width, m_desc.height);
    }
    return copied;
  }
  // The depths must match because the nearest path copies stored values unconverted.
  if (!destination || destination->IsForeignDC() || !m_desc.ops || destination->m_desc.bpp != m_desc.bpp) return 0;
  cSurfaceLock sourceLock(this);
  if (!sourceLock) return 0;
  cSurfaceLock destinationLock(destination);
  if (!destinationLock) return 0;

  float c, s;
  // The right angles get exact factors; a computed cosine of 90 degrees is a tiny non-zero number
  // that could tip coordinates across a rounding boundary.
  if (degrees == 90) {
    c = 0, s = 1;
  } else if (degrees == 270) {
    c = 0, s = -1;
  } else {
    c = static_cast<float>(std::cos(degrees * 0.01745329251993889));
    s = static_cast<float>(std::sin(degrees * 0.01745329251993889));
  }
  const BitmapDesc& src = m_desc;
  const BitmapDesc& dst = destination->m_desc;
  const float ws = static_cast<float>(src.width), hs = static_cast<float>(src.height);
  const float wd = static_cast<float>(dst.width), hd = static_cast<float>(dst.height);
  // The source point of the destination's top-left pixel, so that the centres coincide.
  const float x0 = ws / 2 - wd * c / 2 + hd * s / 2;
  const float y0 = hs / 2 - wd * s / 2 - hd * c / 2;

  const int bytes = dst.bytesPerPixel;
  // The background is packed once in stored form. Depth 24 has its own branch because PackColour
  // would treat it as 32 bits.
  std::uint32_t back;
  if (dst.bpp == 8) {
    back = static_cast<std::uint32_t>(GetNearestIndex(background));
  } else if (dst.bpp == 24) {
    back = pixfmt::Fmt24::Pack(background);
  } else {
    back = PackColour(dst.bpp, background);
  }

  for (int j = 0; j < dst.height; ++j) {
    // One row down moves the source point by (-s, c) and one column right by (c, s). At 90
    // degrees, a row step thus goes one source column left. Multiplying by the index avoids the
    // rounding drift of repeated addition.
    const float rowX = x0 - static_cast<float>(j) * s;
    const float rowY = y0 + static_cast<float>(j) * c;
    std::uint8_t* out = dst.Row(j);
    for (int i = 0; i < dst.width; ++i, out += bytes) {
      const float x = rowX + static_cast<float>(i) * c;
      const float y = rowY + static_cast<float>(i) * s;
      if (!filter) {
        // By default lrint rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        const long px = std::lrint(x), py = std::lrint(y);
        if (px >= 0 && px < src.width && py >= 0 && py < src.height) {
          StoreStored(out, bytes, LoadStored(src.At(static_cast<int>(px), static_cast<int>(py)), bytes));
        } else {
          StoreStored(out, bytes, back);
        }
        continue;
      }
      if (!(x > -1.0f && x < ws && y > -1.0f && y < hs)) {
        StoreStored(out, bytes, back);
        continue;
      }
      // The cast truncates towards zero, so x = -0.4 gives X = 0 and fx = -0.4, which makes the
      // horizontal weights 1.4 and -0.4.
      const int X = static_cast<int>(x), Y = static_cast<int>(y);
      if (X < 0 || X >= src.width || Y < 0 || Y >= src.height) {
        StoreStored(out, bytes, back);
        continue;
      }
      const float fx = x - static_cast<float>(X), fy = y - static_cast<float>(Y);
      const win::COLORREF p00 = ColourAt(src, X, Y);
      // Neighbours beyond the right or bottom edge are replaced by p00, so the background never
      // bleeds into the image's border.
      win::COLORREF p10 = X + 1 < src.width ? ColourAt(src, X + 1, Y) : p00;
      win::COLORREF p01 = Y + 1 < src.height ? ColourAt(src, X, Y + 1) : p00;
      win::COLORREF p11 = (X + 1 < src.width && Y + 1 < src.height) ? ColourAt(src, X + 1, Y + 1) : p00;
      // The weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
      const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
      win::COLORREF colour = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        // The added 0.5 turns the later truncation into rounding: a blend of 10.6 becomes 11.1 and
        // is stored as 11.
        const float v = 0.5f + w00 * static_cast<float>((p00 >> shift) & 0xFF) +
                        w10 * static_cast<float>((p10 >> shift) & 0xFF) +
                        w01 * static_cast<float>((p01 >> shift) & 0xFF) +
                        w11 * static_cast<float>((p11 >> shift) & 0xFF);
        // Samples just left of or above the image extrapolate; keep every channel inside its byte.
        const int channel = std::clamp(static_cast<int>(v), 0, 255);
        colour |= static_cast<win::COLORREF>(channel) << shift;
      }
      if (dst.bpp == 8) {
        // The blend may be a colour that the palette lacks, so the nearest entry of the source
        // palette stands in.
        StoreStored(out, 1, static_cast<std::uint32_t>(PaletteNearestIndex(src.palette, colour)));
      } else if (dst.bpp == 32) {
        // The fourth byte already in the destination is kept here, whereas the nearest path copies
        // the source's and background pixels store 0.
        StoreStored(out, 4, (LoadStored(out, 4) & 0xFF000000u) | PackColour(32, colour));
      } else if (dst.bpp == 24) {
        StoreStored(out, 3, pixfmt::Fmt24::Pack(colour));
      } else {
        StoreStored(out, 2, PackColour(dst.bpp, colour));
      }
    }
  }
  return 1;
}
