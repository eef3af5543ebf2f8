// Generic pixel kernels over the stored formats; each depth's table instantiates them.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "graphics/surface/pixel_effects.h"
#include "graphics/surface/pixel_format.h"
#include "graphics/surface/pixel_ops.h"

namespace pixfmt {

// Row kernels of the 32-bit table that use vector instructions where the processor has them.
void CopyTransparentRow32(std::uint8_t* d, const std::uint8_t* s, int n);
// The level is the weight of the destination and must already lie in 0..128, which EffectContext
// ensures for Effect.
void BlendRow32(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t level, bool transparent);
void KeyedRow32(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t level, std::uint32_t key,
                bool transparent);
void AddRow32(std::uint8_t* d, const std::uint8_t* s, int n, bool transparent);
void AndRow32(std::uint8_t* d, const std::uint8_t* s, int n, bool transparent);
void FillPixels32(std::uint8_t* d, std::uint32_t v, int n);

// Both surfaces must store format F. Each result is stored before the next pixel is loaded, top
// row first and left to right, so op sees earlier results wherever the areas overlap.
template <class F, bool kTransparent, class Op>
void ForEachPair(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h, Op op) {
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* sp = src->At(sx, sy + row);
    std::uint8_t* dp = dst->At(dx, dy + row);
    for (int i = 0; i < w; ++i, sp += F::kBytes, dp += F::kBytes) {
      const std::uint32_t s = F::Load(sp);
      // The test is on the stored value, not the colour: at 8 bits index 0 is skipped whatever its
      // palette entry shows.
      if (kTransparent && s == 0) continue;
      F::Store(dp, op(s, F::Load(dp)));
    }
  }
}

inline void CopyOpaque(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h) {
  const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(src->bytesPerPixel);
  // Whole rows of equally laid out surfaces form one block; memmove, as a surface may be blitted onto itself.
  if (static_cast<std::size_t>(src->signedPitch) == bytes && dst->signedPitch == src->signedPitch) {
    // With 100 pixels of 4 bytes and a pitch of 400 on both sides, h * 400 bytes move at once. A
    // negative pitch turns into a huge unsigned number in the test above and never matches, so
    // such surfaces go row by row.
    std::memmove(dst->At(dx, dy), src->At(sx, sy), bytes * static_cast<std::size_t>(h));
    return;
  }
  // Only the w pixels of each row are moved, so row padding and the columns beside the rectangle
  // keep their bytes.
  for (int row = 0; row < h; ++row) std::memmove(dst->At(dx, dy + row), src->At(sx, sy + row), bytes);
}

template <class F>
void CopyTransparent(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h) {
  if constexpr (F::kBpp == 32) {
    for (int row = 0; row < h; ++row) CopyTransparentRow32(dst->At(dx, dy + row), src->At(sx, sy + row), w);
  } else {
    // The operation can simply answer the source, as ForEachPair has already skipped the zero
    // pixels.
    ForEachPair<F, true>(dst, dx, dy, src, sx, sy, w, h, [](std::uint32_t s, std::uint32_t) { return s; });
  }
}

template <class F, bool kTransparent>
void Effect(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h, int type,
            std::uint32_t parameter) {
  using E = Effects<F>;
  // Decodes the parameter once for the whole rectangle; the per-pixel operations below only read
  // it.
  const EffectContext c(dst, type, parameter);
  // Invert and the bitwise types work on the indices themselves, so they run without the table.
  if constexpr (F::kBpp == 8) {
    // The colour types need the palette's inverse table, which the surface operations make first.
    if ((type == DRAW_BLEND || type == DRAW_BLEND_KEYED || type == DRAW_ADD) && !c.inverse) return;
  }
  if constexpr (F::kBpp == 32) {
    switch (type) {
      case DRAW_BLEND:
        for (int row = 0; row < h; ++row) BlendRow32(dst->At(dx, dy + row), src->At(sx, sy + row), w, c.level, kTransparent);
        return;
      case DRAW_BLEND_KEYED:
        for (int row = 0; row < h; ++row)
          KeyedRow32(dst->At(dx, dy + row), src->At(sx, sy + row), w, c.level, c.key, kTransparent);
        return;
      case DRAW_ADD:
        for (int row = 0; row < h; ++row) AddRow32(dst->At(dx, dy + row), src->At(sx, sy + row), w, kTransparent);
        return;
      case DRAW_AND:
        for (int row = 0; row < h; ++row) AndRow32(dst->At(dx, dy + row), src->At(sx, sy + row), w, kTransparent);
        return;
      default:
        // Invert, xor, or and mask-out have no 32-bit row kernel and go on to the generic loop
        // below.
        break;
    }
  }
  // Each lambda has its own type, so every case gets its own pixel loop and the type is not tested
  // again per pixel.
  auto run = [&](auto op) { ForEachPair<F, kTransparent>(dst, dx, dy, src, sx, sy, w, h, op); };
  switch (type) {
    case DRAW_BLEND:
      run([&c](std::uint32_t s, std::uint32_t d) { return E::Blend(s, d, c); });
      break;
    case DRAW_INVERT:
      // The result depends on the source alone; the destination is loaded but ignored.
      run([](std::uint32_t s, std::uint32_t) { return E::Invert(s); });
      break;
    case DRAW_XOR:
      run([](std::uint32_t s, std::uint32_t d) { return s ^ d; });
      break;
    case DRAW_AND:
      run([](std::uint32_t s, std::uint32_t d) { return s & d; });
      break;
    case DRAW_OR:
      run([](std::uint32_t s, std::uint32_t d) { return s | d; });
      break;
    case DRAW_BLEND_KEYED:
      run([&c](std::uint32_t s, std::uint32_t d) { return E::Keyed(s, d, c); });
      break;
    case DRAW_MASK_OUT:
      // Bits set in the source are cleared in the destination: 0xF0 with source 0x30 leaves 0xC0.
      run([](std::uint32_t s, std::uint32_t d) { return d & ~s; });
      break;
    case DRAW_ADD:
      run([&c](std::uint32_t s, std::uint32_t d) { return E::Add(s, d, c); });
      break;
    default:
      break;  // copy is not an effect, and the raster operation has no software form
  }
}

// Colour of a stored pixel as the callback kernels and the filtered passes see it (8 bits: an entry of
// the given palette).
template <class F>
win::COLORREF StoredToColor(std::uint32_t v, const cPalette* palette) {
  if constexpr (F::kBpp == 8) {
    return PaletteColor(palette, v);
  } else {
    (void)palette;
    return F::ToColor(v);
  }
}

// Stored value of a colour for every writer but SetPixel (8 bits: the nearest entry; 32 bits: fourth byte 0).
template <class F>
std::uint32_t ColorToStored(win::COLORREF c, cPalette* palette) {
  if constexpr (F::kBpp == 8) {
    return static_cast<std::uint32_t>(PaletteNearestIndex(palette, c));
  } else {
    (void)palette;
    return F::Pack(c);
  }
}

template <class F, bool kTransparent>
void Callback(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h,
              PixelCallback callback, std::uintptr_t user) {
  // Source pixels are also looked up in the destination's palette, so at 8 bits both surfaces'
  // indices are read as entries of the same table.
  cPalette* palette = dst->palette;
  ForEachPair<F, kTransparent>(dst, dx, dy, src, sx, sy, w, h, [&](std::uint32_t s, std::uint32_t d) {
    // The callback takes the destination first, the reverse of the (source, destination) order of
    // the pair operations.
    const win::COLORREF result = callback(StoredToColor<F>(d, palette), StoredToColor<F>(s, palette), user);
    // The top byte of the answer is dropped before it is stored, so a callback cannot pass a
    // palette index the way SetPixel allows.
    return ColorToStored<F>(result & 0xFFFFFF, palette);
  });
}

template <class F>
void SetPixel(const BitmapDesc* dst, int x, int y, win::COLORREF colour) {
  std::uint8_t* p = dst->At(x, y);
  if constexpr (F::kBpp == 8) {
    // Bit 24 marks a palette index in the low byte: 0x01000005 stores index 5 directly. Other
    // values are matched to the nearest entry.
    const int index = (colour & 0x01000000) ? static_cast<int>(colour & 0xFF) : PaletteNearestIndex(dst->palette, colour);
    F::Store(p, static_cast<std::uint32_t>(index));
  } else if constexpr (F::kBpp == 32) {
    // A single pixel keeps its stored fourth byte, unlike FillRect, which writes it as 0.
    F::Store(p, (F::Load(p) & 0xFF000000u) | F::Pack(colour));
  } else {
    F::Store(p, F::Pack(colour));
  }
}

template <class F>
win::COLORREF GetPixel(const BitmapDesc* dst, int x, int y) {
  const std::uint32_t v = F::Load(dst->At(x, y));
  if constexpr (F::kBpp == 8) {
    // At 8 bits the answer is the raw index, not a colour; the caller needs the palette to
    // translate it.
    return v;
  } else {
    return F::ToColor(v);
  }
}

template <class F>
void FillRect(const BitmapDesc* dst, int x, int y, int step, int w, int h, win::COLORREF colour) {
  std::uint32_t value;
  if constexpr (F::kBpp == 8) {
    value = colour & 0xFF;
  } else {
    value = F::Pack(colour);
  }
  // Only the first row's address comes from the surface; step is the distance in bytes to each
  // following row.
  std::uint8_t* row = dst->At(x, y);
  for (int j = 0; j < h; ++j, row += step) {
    if constexpr (F::kBpp == 8) {
      std::memset(row, static_cast<int>(value), static_cast<std::size_t>(w));
    } else if constexpr (F::kBpp == 32) {
      FillPixels32(row, value, w);
    } else {
      std::uint8_t* p = row;
      for (int i = 0; i < w; ++i, p += F::kBytes) F::Store(p, value);
    }
  }
}

template <class F>
void MirrorRows(const BitmapDesc* dst, int x, int y, int step, int w, int h) {
  std::uint8_t* row = dst->At(x, y);
  for (int j = 0; j < h; ++j, row += step) {
    std::uint8_t* a = row;
    // Points at the first byte of the last pixel, so both pointers move in whole pixels.
    std::uint8_t* b = row + static_cast<std::ptrdiff_t>(w - 1) * F::kBytes;
    // The pairs close in from both ends. With w = 5, pixels 0 and 4 and then 1 and 3 change
    // places, and the middle one stays; widths 0 and 1 do nothing.
    for (int i = 0; i < w / 2; ++i, a += F::kBytes, b -= F::kBytes) {
      const std::uint32_t va = F::Load(a);
      F::Store(a, F::Load(b));
      F::Store(b, va);
    }
  }
}

template <class F>
void ReplaceColor(const BitmapDesc* dst, int x, int y, int w, int h, int, win::COLORREF newColour,
                  win::COLORREF target) {
  std::uint32_t from, to, mask = 0xFFFFFFFFu;
  if constexpr (F::kBpp == 8) {
    from = target & 0xFF;
    to = newColour & 0xFF;
  } else {
    // Packing makes the match as coarse as the format: at 15 and 16 bits, red 255 and red 248 both
    // give field 31 and find the same pixels.
    from = F::Pack(target);
    to = F::Pack(newColour);
    // The packed target has a zero fourth byte, so the stored one is left out of the comparison. A
    // pixel that matches gets 0 there.
    if constexpr (F::kBpp == 32) mask = 0xFFFFFF;
  }
  for (int j = 0; j < h; ++j) {
    std::uint8_t* p = dst->At(x, y + j);
    for (int i = 0; i < w; ++i, p += F::kBytes) {
      if ((F::Load(p) & mask) == from) F::Store(p, to);
    }
  }
}

// Converts pixels of format S into format D: non-black colours never become the zero pixel of 15 and 16
// bits, so that what was opaque stays opaque for transparent copies.
template <class S, class D>
void ConvertRows(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h) {
  const cPalette* srcPalette = src->palette;
  cPalette* dstPalette = dst->palette;
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* sp = src->At(sx, sy + j);
    std::uint8_t* dp = dst->At(dx, dy + j);
    for (int i = 0; i < w; ++i, sp += S::kBytes, dp += D::kBytes) {
      const std::uint32_t s = S::Load(sp);
      // Every conversion passes through a colour value, so one loop serves each pair of formats.
      const win::COLORREF colour = StoredToColor<S>(s, srcPalette);
      std::uint32_t out;
      if constexpr (D::kBpp == 8) {
        // A palette search runs for each pixel, even when neighbouring pixels repeat a colour.
        out = static_cast<std::uint32_t>(PaletteNearestIndex(dstPalette, colour));
      } else if constexpr (D::kBpp == 15 || D::kBpp == 16) {
        out = D::Pack(colour);
        // A 32-bit source counts as opaque when any of its four bytes is set, so black stored as
        // 0xFF000000 still becomes non-zero. The other formats are judged by their colour alone.
        const bool opaque = S::kBpp == 32 ? s != 0 : colour != 0;
        // The value 1 is the lowest step of blue, the smallest visible change from black: RGB(7,
        // 7, 7) packs to 0 and is stored as 1.
        if (out == 0 && opaque) out = 1;
      } else {
        out = D::Pack(colour);
      }
      D::Store(dp, out);
    }
  }
}

template <class S>
void ConvertFrom(const BitmapDesc* dst, int dx, int dy, int, const BitmapDesc* src, int sx, int sy, int w, int h) {
  // The table's format S is the source; the destination's depth selects D. Equal depths compile to
  // an empty case and copy nothing, as does an index outside 0..4, so same-depth copies have to go
  // through the copy kernels.
  switch (dst->depthIndex) {
    case 0:
      if constexpr (S::kBpp != 8) ConvertRows<S, Fmt8>(dst, dx, dy, src, sx, sy, w, h);
      break;
    case 1:
      if constexpr (S::kBpp != 15) ConvertRows<S, Fmt15>(dst, dx, dy, src, sx, sy, w, h);
      break;
    case 2:
      if constexpr (S::kBpp != 16) ConvertRows<S, Fmt16>(dst, dx, dy, src, sx, sy, w, h);
      break;
    case 3:
      if constexpr (S::kBpp != 24) ConvertRows<S, Fmt24>(dst, dx, dy, src, sx, sy, w, h);
      break;
    case 4:
      if constexpr (S::kBpp != 32) ConvertRows<S, Fmt32>(dst, dx, dy, src, sx, sy, w, h);
      break;
    default:
      break;
  }
}

template <class F>
constexpr PixelOps MakeOps() {
  // The entries are matched by position to the members of PixelOps. Some neighbours share a
  // signature, such as the two Callback forms, so a swapped pair would compile and only show in
  // the drawing.
  return PixelOps{
      &SetPixel<F>,
      &GetPixel<F>,
      &FillRect<F>,
      &CopyTransparent<F>,
      &Effect<F, true>,
      &CopyOpaque,
      &Effect<F, false>,
      &Callback<F, true>,
      &Callback<F, false>,
      &MirrorRows<F>,
      &ReplaceColor<F>,
      &ConvertFrom<F>,
  };
}

}  // namespace pixfmt
