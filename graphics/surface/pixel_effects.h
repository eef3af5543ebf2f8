// How each draw type combines a source and a destination pixel, per stored format.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_format.h"
#include "graphics/surface/pixel_ops.h"

namespace pixfmt {

// Set up once per kernel call.
struct EffectContext {
  std::uint32_t level = 0;       // weight of the destination, 0..128
  std::uint32_t key = 0;         // keyed blend: stands in for a zero destination
  cPalette* palette = nullptr;   // 8 bits: the destination's palette
  std::uint8_t* inverse = nullptr;

  EffectContext(const BitmapDesc* dst, int type, std::uint32_t parameter) {
    if (type == DRAW_BLEND) {
      level = static_cast<std::uint32_t>(ClampBlendLevel(static_cast<std::int32_t>(parameter)));
    } else if (type == DRAW_BLEND_KEYED) {
      level = static_cast<std::uint32_t>(ClampBlendLevel(parameter >> 24));
      key = parameter & 0xFFFFFF;
    }
    palette = dst->palette;
    if (palette) inverse = palette->inverseTable.load(std::memory_order_acquire);
  }
};

inline std::uint32_t BlendChannel(std::uint32_t s, std::uint32_t d, std::uint32_t level) {
  return (s * (128 - level) + d * level) >> 7;
}

// Blend of the three low bytes; the fourth byte of the result is 0.
inline std::uint32_t BlendBytes(std::uint32_t s, std::uint32_t d, std::uint32_t level) {
  return BlendChannel(s & 0xFF, d & 0xFF, level) | (BlendChannel((s >> 8) & 0xFF, (d >> 8) & 0xFF, level) << 8) |
         (BlendChannel((s >> 16) & 0xFF, (d >> 16) & 0xFF, level) << 16);
}

inline std::uint32_t AddBytes(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t b = std::min<std::uint32_t>((s & 0xFF) + (d & 0xFF), 255);
  const std::uint32_t g = std::min<std::uint32_t>(((s >> 8) & 0xFF) + ((d >> 8) & 0xFF), 255);
  const std::uint32_t r = std::min<std::uint32_t>(((s >> 16) & 0xFF) + ((d >> 16) & 0xFF), 255);
  return b | (g << 8) | (r << 16);
}

// 24 and 32 bits compute on the stored bytes; the key is used in the pixel's own byte order.
template <class F>
struct ByteEffects {
  static constexpr std::uint32_t kColourMask = 0xFFFFFF;
  static std::uint32_t Blend(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    return BlendBytes(s, d, c.level);
  }
  static std::uint32_t Keyed(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    return BlendBytes(s, d == 0 ? c.key : d, c.level);
  }
  static std::uint32_t Add(std::uint32_t s, std::uint32_t d, const EffectContext&) { return AddBytes(s, d); }
  static std::uint32_t Invert(std::uint32_t s) { return s ^ 0xFFFFFF; }
};

template <class F>
struct Effects;

template <>
struct Effects<Fmt32> : ByteEffects<Fmt32> {};

template <>
struct Effects<Fmt24> : ByteEffects<Fmt24> {};

// 15 and 16 bits expand both pixels to channel bytes (fields at the top of each byte) for the blends and
// add the fields separately for the saturating add.
template <class F>
struct FieldEffects {
  static std::uint32_t BlendColours(win::COLORREF s, win::COLORREF d, std::uint32_t level) {
    const std::uint32_t r = BlendChannel(win::GetRValue(s), win::GetRValue(d), level);
    const std::uint32_t g = BlendChannel(win::GetGValue(s), win::GetGValue(d), level);
    const std::uint32_t b = BlendChannel(win::GetBValue(s), win::GetBValue(d), level);
    return F::Pack(win::RGB(static_cast<win::BYTE>(r), static_cast<win::BYTE>(g), static_cast<win::BYTE>(b)));
  }
  static std::uint32_t Blend(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    return BlendColours(F::ToColor(s), F::ToColor(d), c.level);
  }
  static std::uint32_t Keyed(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    return BlendColours(F::ToColor(s), d == 0 ? c.key : F::ToColor(d), c.level);
  }
  static std::uint32_t Add(std::uint32_t s, std::uint32_t d, const EffectContext&) {
    constexpr std::uint32_t kGreenMax = (1u << F::kGreenBits) - 1;
    return F::Fields(std::min<std::uint32_t>(F::Red(s) + F::Red(d), 31),
                     std::min<std::uint32_t>(F::Green(s) + F::Green(d), kGreenMax),
                     std::min<std::uint32_t>(F::Blue(s) + F::Blue(d), 31));
  }
  static std::uint32_t Invert(std::uint32_t s) { return s ^ 0xFFFF; }
};

template <>
struct Effects<Fmt15> : FieldEffects<Fmt15> {};

template <>
struct Effects<Fmt16> : FieldEffects<Fmt16> {};

// 8 bits compute on the destination palette's colours and find the index of the result through the
// palette's inverse table, filling it in as colours are met.
template <>
struct Effects<Fmt8> {
  static std::uint32_t IndexOf(win::COLORREF c, const EffectContext& ctx) {
    const int key = InverseKey(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c));
    std::atomic_ref<std::uint8_t> slot(ctx.inverse[key]);
    if (const std::uint8_t known = slot.load(std::memory_order_relaxed)) return known;
    const int index = FindNearestColor(ctx.palette->Entries(), 256, c);
    slot.store(static_cast<std::uint8_t>(index), std::memory_order_relaxed);
    return static_cast<std::uint32_t>(index);
  }
  static win::COLORREF Blend3(win::COLORREF s, win::COLORREF d, std::uint32_t level) {
    return win::RGB(static_cast<win::BYTE>(BlendChannel(win::GetRValue(s), win::GetRValue(d), level)),
                    static_cast<win::BYTE>(BlendChannel(win::GetGValue(s), win::GetGValue(d), level)),
                    static_cast<win::BYTE>(BlendChannel(win::GetBValue(s), win::GetBValue(d), level)));
  }
  static std::uint32_t Blend(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    return IndexOf(Blend3(PaletteColor(c.palette, s), PaletteColor(c.palette, d), c.level), c);
  }
  static std::uint32_t Keyed(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    const win::COLORREF dc = d == 0 ? c.key : PaletteColor(c.palette, d);
    return IndexOf(Blend3(PaletteColor(c.palette, s), dc, c.level), c);
  }
  static std::uint32_t Add(std::uint32_t s, std::uint32_t d, const EffectContext& c) {
    const std::uint32_t sum = AddBytes(PaletteColor(c.palette, s), PaletteColor(c.palette, d));
    return IndexOf(sum, c);
  }
  static std::uint32_t Invert(std::uint32_t s) { return 255 - s; }
};

}  // namespace pixfmt
