/*
 * Copies, fills and gathers rows of pixels in blocks, with a pixel-by-pixel loop for what is left
 * over. Ordinary loads and stores accept any alignment. Only the streaming stores need an aligned
 * address, and CopyRowX888 steps up to one first. After streaming copies the caller has to run
 * StreamingDone before handing the pixels to another thread.
 */
#include "platform/gdi/row_kernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::gdi {
namespace {

typedef std::uint32_t Vec __attribute__((vector_size(16)));

Vec Load(const std::uint8_t* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store(std::uint8_t* p, Vec v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

void CopyRowX888(std::uint8_t* d, const std::uint8_t* s, std::size_t n, bool streaming) {
  // On a little-endian machine this keeps bytes 0 to 2 of each pixel and clears byte 3.
  const Vec mask = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  std::size_t i = 0;
#if defined(__SSE2__)
  if (streaming) {
    // Whole cache lines only: the partial lines at both ends take ordinary stores.
    for (; i < n && (reinterpret_cast<std::uintptr_t>(d + 4 * i) & 63) != 0; ++i) {
      std::uint32_t v;
      std::memcpy(&v, s + 4 * i, 4);
      v &= 0xFFFFFF;
      std::memcpy(d + 4 * i, &v, 4);
    }
    // Either d + 4 * i is now a multiple of 64 or i has reached n. A row starting 48 bytes into a
    // cache line copies 4 single pixels first. A d that is not a multiple of 4 never reaches a
    // boundary, so the loop above copies all of it and no streaming store gets an unaligned
    // address.
    const __m128i m = _mm_set1_epi32(0xFFFFFF);
    for (; i + 16 <= n; i += 16) {
      const std::uint8_t* from = s + 4 * i;
      __m128i* to = reinterpret_cast<__m128i*>(d + 4 * i);
      const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), m);
      const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)), m);
      const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32)), m);
      const __m128i e = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48)), m);
      _mm_stream_si128(to, a);
      _mm_stream_si128(to + 1, b);
      _mm_stream_si128(to + 2, c);
      _mm_stream_si128(to + 3, e);
    }
  }
#endif
  // After streaming fewer than 16 pixels remain, so this loop then does nothing.
  for (; i + 16 <= n; i += 16) {
    const std::size_t at = 4 * i;
    const Vec a = Load(s + at) & mask, b = Load(s + at + 16) & mask;
    const Vec c = Load(s + at + 32) & mask, e = Load(s + at + 48) & mask;
    Store(d + at, a);
    Store(d + at + 16, b);
    Store(d + at + 32, c);
    Store(d + at + 48, e);
  }
  for (; i < n; ++i) {
    std::uint32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    v &= 0xFFFFFF;
    std::memcpy(d + 4 * i, &v, 4);
  }
}

// Streaming stores are weakly ordered. The fence makes them visible before any later store, such
// as the one that releases a lock. Without SSE2 nothing streams and there is nothing to order.
void StreamingDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

void FillRow32(std::uint8_t* d, std::uint32_t v, std::size_t n) {
  const Vec all = {v, v, v, v};
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Store(d + 4 * i, all);
    Store(d + 4 * i + 16, all);
    Store(d + 4 * i + 32, all);
    Store(d + 4 * i + 48, all);
  }
  for (; i < n; ++i) std::memcpy(d + 4 * i, &v, 4);
}

void FillRow16(std::uint8_t* d, std::uint16_t v, std::size_t n) {
  // The value 0x1234 becomes 0x12341234, so one 16-byte store writes eight pixels.
  const std::uint32_t pair = v | (static_cast<std::uint32_t>(v) << 16);
  const Vec all = {pair, pair, pair, pair};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) Store(d + 2 * i, all);
  for (; i < n; ++i) std::memcpy(d + 2 * i, &v, 2);
}

// The column indices are not checked here, so each must name a readable pixel relative to s.
// Repeats are fine: columns 0, 0, 1, 1 double two pixels.
void GatherRowX888(std::uint8_t* d, const std::uint8_t* s, const std::int32_t* columns, std::size_t n) {
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    std::uint32_t v[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&v[k], s + 4 * static_cast<std::ptrdiff_t>(columns[j + k]), 4);
    for (int k = 0; k < 4; ++k) v[k] &= 0xFFFFFF;
    std::memcpy(d + 4 * j, v, 16);
  }
  for (; j < n; ++j) {
    std::uint32_t v;
    std::memcpy(&v, s + 4 * static_cast<std::ptrdiff_t>(columns[j]), 4);
    v &= 0xFFFFFF;
    std::memcpy(d + 4 * j, &v, 4);
  }
}

}  // namespace platform::gdi
