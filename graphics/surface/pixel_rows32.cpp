// Row kernels of 32-bit copies and blends, four pixels at a time where SSE2 is available.
#include <cstdint>

#include "graphics/surface/pixel_effects.h"
#include "graphics/surface/pixel_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixfmt {

namespace {

std::uint32_t Load32(const std::uint8_t* p) { return Fmt32::Load(p); }
void Store32(std::uint8_t* p, std::uint32_t v) { Fmt32::Store(p, v); }

#if defined(__SSE2__)
// Unaligned access is needed because a row may start at any pixel, not just on a 16-byte boundary.
__m128i Load4(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store4(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Where the source pixel is zero the destination keeps its value.
__m128i KeepWhereZero(__m128i s, __m128i d, __m128i result) {
  // A lane becomes all ones only when all four bytes of the source pixel are zero, the same test
  // as the scalar loops make.
  const __m128i zero = _mm_cmpeq_epi32(s, _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(zero, d), _mm_andnot_si128(zero, result));
}

// Four-pixel form of BlendBytes. Every 16-bit lane of ws holds 128 - level and of wd holds level,
// so a sum is at most 255 * 128 = 32640 and cannot overflow. Source 200 over 100 at level 32 gives
// (200 * 96 + 100 * 32) >> 7 = 175.
__m128i Blend4(__m128i s, __m128i d, __m128i ws, __m128i wd, __m128i colourMask) {
  const __m128i z = _mm_setzero_si128();
  // Interleaving with zero widens the bytes to 16 bits: the first two pixels here, the other two
  // in hi.
  const __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), ws), _mm_mullo_epi16(_mm_unpacklo_epi8(d, z), wd)), 7);
  const __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), ws), _mm_mullo_epi16(_mm_unpackhi_epi8(d, z), wd)), 7);
  // The lanes are at most 255, so packing never has to saturate. The mask clears the fourth byte,
  // as BlendBytes does.
  return _mm_and_si128(_mm_packus_epi16(lo, hi), colourMask);
}
#endif

}  // namespace

void CopyTransparentRow32(std::uint8_t* d, const std::uint8_t* s, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load4(s + 4 * i);
    // Skipped pixels are written back with the value just read, so the store covers all four.
    Store4(d + 4 * i, KeepWhereZero(sv, Load4(d + 4 * i), sv));
  }
#endif
  // Takes the up to three pixels left over, or the whole row without SSE2, and must give the same
  // results as the vector loop.
  for (; i < n; ++i) {
    const std::uint32_t v = Load32(s + 4 * i);
    if (v != 0) Store32(d + 4 * i, v);
  }
}

void AndRow32(std::uint8_t* d, const std::uint8_t* s, int n, bool transparent) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load4(s + 4 * i), dv = Load4(d + 4 * i);
    // No colour mask here: the fourth bytes are combined too, as in the plain s & d of the other
    // depths.
    const __m128i result = _mm_and_si128(sv, dv);
    Store4(d + 4 * i, transparent ? KeepWhereZero(sv, dv, result) : result);
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t v = Load32(s + 4 * i);
    if (!transparent || v != 0) Store32(d + 4 * i, v & Load32(d + 4 * i));
  }
}

void FillPixels32(std::uint8_t* d, std::uint32_t v, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i all = _mm_set1_epi32(static_cast<int>(v));
  for (; i + 4 <= n; i += 4) Store4(d + 4 * i, all);
#endif
  for (; i < n; ++i) Store32(d + 4 * i, v);
}

void BlendRow32(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t level, bool transparent) {
  int i = 0;
#if defined(__SSE2__)
  // The weights rely on a level of at most 128; a larger one would wrap below zero.
  const __m128i ws = _mm_set1_epi16(static_cast<short>(128 - level));
  const __m128i wd = _mm_set1_epi16(static_cast<short>(level));
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  if (transparent) {
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = Load4(s + 4 * i), dv = Load4(d + 4 * i);
      Store4(d + 4 * i, KeepWhereZero(sv, dv, Blend4(sv, dv, ws, wd, mask)));
    }
  } else {
    for (; i + 4 <= n; i += 4) Store4(d + 4 * i, Blend4(Load4(s + 4 * i), Load4(d + 4 * i), ws, wd, mask));
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t sv = Load32(s + 4 * i);
    if (transparent && sv == 0) continue;
    Store32(d + 4 * i, BlendBytes(sv, Load32(d + 4 * i), level));
  }
}

void KeyedRow32(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t level, std::uint32_t key,
                bool transparent) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i ws = _mm_set1_epi16(static_cast<short>(128 - level));
  const __m128i wd = _mm_set1_epi16(static_cast<short>(level));
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i keyv = _mm_set1_epi32(static_cast<int>(key));
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load4(s + 4 * i), dv = Load4(d + 4 * i);
    // Only a destination with all four bytes zero takes the key; 0xFF000000 blends as it is.
    const __m128i dz = _mm_cmpeq_epi32(dv, _mm_setzero_si128());
    const __m128i dk = _mm_or_si128(_mm_and_si128(dz, keyv), _mm_andnot_si128(dz, dv));
    const __m128i r = Blend4(sv, dk, ws, wd, mask);
    // The kept value must be dv and not dk, otherwise a transparent source over a zero destination
    // would paint the key.
    Store4(d + 4 * i, transparent ? KeepWhereZero(sv, dv, r) : r);
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t sv = Load32(s + 4 * i);
    if (transparent && sv == 0) continue;
    const std::uint32_t dv = Load32(d + 4 * i);
    Store32(d + 4 * i, BlendBytes(sv, dv == 0 ? key : dv, level));
  }
}

void AddRow32(std::uint8_t* d, const std::uint8_t* s, int n, bool transparent) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load4(s + 4 * i), dv = Load4(d + 4 * i);
    // Each byte stops at 255 by itself, so 200 + 100 gives 255 with no carry into the next
    // channel. The mask then clears the fourth byte to agree with AddBytes.
    const __m128i r = _mm_and_si128(_mm_adds_epu8(sv, dv), mask);
    Store4(d + 4 * i, transparent ? KeepWhereZero(sv, dv, r) : r);
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t sv = Load32(s + 4 * i);
    if (transparent && sv == 0) continue;
    Store32(d + 4 * i, AddBytes(sv, Load32(d + 4 * i)));
  }
}

}  // namespace pixfmt
