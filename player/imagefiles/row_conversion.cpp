// Converting decoded rows from the image's depth and palette into the output format.
#include <cstring>

#include "player/imagefiles/image_filter.h"

namespace {

// Built byte by byte, so the pixel is little-endian on any host and p needs no alignment.
inline std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void Store16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// The low bits are cut off, not rounded: red 255, green 128, blue 8 give 31 << 10 | 16 << 5 | 1 =
// 0x7E01.
inline unsigned To15(unsigned r, unsigned g, unsigned b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }
inline unsigned To16(unsigned r, unsigned g, unsigned b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }

// The three 8-bit components (blue, green, red) of a 15- or 16-bit pixel.
inline void Expand15(unsigned v, std::uint8_t* bgr) {
  // The three low bits of a component stay 0 instead of repeating the high ones, so white 0x7FFF
  // becomes 248, 248, 248. The masks also drop bit 15, which carries no colour.
  bgr[0] = static_cast<std::uint8_t>((v << 3) & 0xFF);
  bgr[1] = static_cast<std::uint8_t>((v >> 2) & 0xF8);
  bgr[2] = static_cast<std::uint8_t>((v >> 7) & 0xF8);
}
inline void Expand16(unsigned v, std::uint8_t* bgr) {
  bgr[0] = static_cast<std::uint8_t>((v << 3) & 0xFF);
  // Green has six bits here and so keeps a mask of 0xFC: white 0xFFFF becomes 248, 252, 248.
  bgr[1] = static_cast<std::uint8_t>((v >> 3) & 0xFC);
  bgr[2] = static_cast<std::uint8_t>((v >> 8) & 0xF8);
}

}  // namespace

// Fills the inverse table on demand: 0xFD marks a cell not yet searched, and the first colour that
// falls into a cell decides the index for later ones. If the nearest index is 0xFD itself, the
// cell still looks empty and the search is repeated with the colour at hand.
int CImageFlt::InverseLookup(int cell, int red, int green, int blue) {
  std::uint8_t index = inverse_[cell];
  if (index == 0xFD) {
    index = static_cast<std::uint8_t>(NearestPaletteIndex(output_palette_.get(), red, green, blue));
    inverse_[cell] = index;
  }
  return index;
}

void CImageFlt::ConvertToPalette(std::uint8_t* destination, const std::uint8_t* source, int pixel_count) {
  // Without the table or the output palette the destination row stays as it was.
  if (!inverse_ || !output_palette_) return;
  switch (depth_) {
    case 15:
      for (int i = 0; i < pixel_count; ++i) {
        unsigned v = Load16(source + 2 * i);
        // The table is laid out by 5-6-5 cells, so a 5-5-5 pixel is widened first, with green's
        // lowest bit 0: 0x7FFF becomes cell 0xFFDF, which is searched as 248, 248, 248.
        int cell = static_cast<int>((((v >> 10) & 0x1F) << 11) | (((v >> 5) & 0x1F) << 6) | (v & 0x1F));
        destination[i] = static_cast<std::uint8_t>(
            InverseLookup(cell, (cell >> 8) & 0xF8, (cell >> 3) & 0xFC, (cell & 0x1F) << 3));
      }
      break;
    case 16:
      for (int i = 0; i < pixel_count; ++i) {
        int cell = Load16(source + 2 * i);
        destination[i] = static_cast<std::uint8_t>(
            InverseLookup(cell, (cell >> 8) & 0xF8, (cell >> 3) & 0xFC, (cell & 0x1F) << 3));
      }
      break;
    case 24:
    case 32: {
      int step = depth_ == 24 ? 3 : 4;
      for (int i = 0; i < pixel_count; ++i, source += step) {
        int b = source[0], g = source[1], r = source[2];
        // The cell drops the low bits, but the search gets the full components, so up to 8 x 4 x 8
        // = 256 colours share the answer found for the first of them.
        int cell = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        destination[i] = static_cast<std::uint8_t>(InverseLookup(cell, r, g, b));
      }
      break;
    }
    default:
      break;
  }
}

// Converts one row of pixel_count pixels, not bytes, from depth_ to output_depth_. Palette output
// is settled first because it needs a remap or a search; the other outputs are plain arithmetic. A
// pair of depths that no case handles leaves the destination unwritten.
void CImageFlt::ConvertRow(std::uint8_t* destination, const std::uint8_t* source, int pixel_count) {
  if (pixel_count <= 0) return;
  const int out = output_depth_;
  if (out == 8) {
    if (depth_ == 8) {
      // remap_ translates the image's indices into the output palette's; without it the indices
      // are taken over unchanged.
      if (remap_) {
        for (int i = 0; i < pixel_count; ++i) destination[i] = remap_[source[i]];
      } else {
        std::memcpy(destination, source, static_cast<std::size_t>(pixel_count));
      }
    } else {
      ConvertToPalette(destination, source, pixel_count);
    }
    return;
  }

  switch (depth_) {
    case 8: {
      if (!palette_) return;
      const win::PALETTEENTRY* pal = palette_.entries();
      for (int i = 0; i < pixel_count; ++i) {
        const win::PALETTEENTRY& e = pal[source[i]];
        switch (out) {
          case 15: Store16(destination + 2 * i, To15(e.peRed, e.peGreen, e.peBlue)); break;
          case 16: Store16(destination + 2 * i, To16(e.peRed, e.peGreen, e.peBlue)); break;
          case 24:
            destination[3 * i] = e.peBlue;
            destination[3 * i + 1] = e.peGreen;
            destination[3 * i + 2] = e.peRed;
            break;
          case 32:
            destination[4 * i] = e.peBlue;
            destination[4 * i + 1] = e.peGreen;
            destination[4 * i + 2] = e.peRed;
            destination[4 * i + 3] = 0;
            break;
          default: return;
        }
      }
      return;
    }
    case 15:
    case 16: {
      const bool from15 = depth_ == 15;
      // Equal depths are copied whole, two bytes a pixel, so a 15-bit pixel's unused top bit is
      // carried along.
      if (out == depth_) {
        std::memcpy(destination, source, 2u * static_cast<std::size_t>(pixel_count));
        return;
      }
      for (int i = 0; i < pixel_count; ++i) {
        unsigned v = Load16(source + 2 * i);
        // One shift moves red and green together while blue stays put: pure red 0x7C00 goes to
        // 0xF800 and back.
        if (out == 15 || out == 16) {
          // 15 to 16 leaves green's lowest bit 0; 16 to 15 drops it.
          Store16(destination + 2 * i, from15 ? (((v >> 5) << 6) | (v & 0x1F)) : (((v >> 6) << 5) | (v & 0x1F)));
        } else if (out == 24) {
          from15 ? Expand15(v, destination + 3 * i) : Expand16(v, destination + 3 * i);
        } else if (out == 32) {
          from15 ? Expand15(v, destination + 4 * i) : Expand16(v, destination + 4 * i);
          destination[4 * i + 3] = 0;
        }
      }
      return;
    }
    case 24:
    case 32: {
      const int step = depth_ == 24 ? 3 : 4;
      if (out == depth_) {
        std::memcpy(destination, source, static_cast<std::size_t>(step) * static_cast<std::size_t>(pixel_count));
        return;
      }
      // A 32-bit source advances by four bytes and its fourth byte is never looked at; output gets
      // 0 there.
      for (int i = 0; i < pixel_count; ++i, source += step) {
        unsigned b = source[0], g = source[1], r = source[2];
        switch (out) {
          case 15: Store16(destination + 2 * i, To15(r, g, b)); break;
          case 16: Store16(destination + 2 * i, To16(r, g, b)); break;
          case 24:
            destination[3 * i] = static_cast<std::uint8_t>(b);
            destination[3 * i + 1] = static_cast<std::uint8_t>(g);
            destination[3 * i + 2] = static_cast<std::uint8_t>(r);
            break;
          case 32:
            destination[4 * i] = static_cast<std::uint8_t>(b);
            destination[4 * i + 1] = static_cast<std::uint8_t>(g);
            destination[4 * i + 2] = static_cast<std::uint8_t>(r);
            destination[4 * i + 3] = 0;
            break;
          default: return;
        }
      }
      return;
    }
    default:
      return;
  }
}
