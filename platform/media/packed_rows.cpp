#include "platform/media/packed_rows.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MARQUEE_PACKED_ROWS_SSSE3 1
#endif

namespace platform::media {
namespace {

// A word at a time: each pixel's three bytes and the next one's first, whose byte becomes the
// alpha. The last pixel is moved byte by byte, so no read passes the row's end.
template <bool RedFirst>
void Words(const std::uint8_t* from, std::uint8_t* to, int first, int width) {
  int x = first;
  for (; x + 1 < width; ++x) {
    std::uint32_t v;
    std::memcpy(&v, from + 3 * x, 4);
    if constexpr (RedFirst) {
      v = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu) | 0xFF000000u;
    } else {
      v |= 0xFF000000u;
    }
    std::memcpy(to + 4 * x, &v, 4);
  }
  if (x < width) {
    to[4 * x] = from[3 * x + (RedFirst ? 2 : 0)];
    to[4 * x + 1] = from[3 * x + 1];
    to[4 * x + 2] = from[3 * x + (RedFirst ? 0 : 2)];
    to[4 * x + 3] = 0xFF;
  }
}

#if MARQUEE_PACKED_ROWS_SSSE3
// Four pixels a step from sixteen bytes read (twelve used): a byte shuffle and the alpha. Stops
// while sixteen bytes remain readable.
template <bool RedFirst>
__attribute__((target("ssse3"))) int Shuffled(const std::uint8_t* from, std::uint8_t* to, int width) {
  const __m128i order = RedFirst ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                                 : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 6 <= width; x += 4) {  // 3 * x + 16 <= 3 * width
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
  }
  return x;
}

// Eight pixels a register, each half of it from twelve bytes of its own (sixteen read): twice the
// shuffled path's pixels per instruction, four registers a step, then one at a time; up to eight
// pixels left end with the row's last eight (some written twice). What is still left (rows shorter
// than eight pixels, nine pixels left) goes to the caller, which goes on from where this stopped.
template <bool RedFirst>
__attribute__((target("avx2"))) int Shuffled256(const std::uint8_t* from, std::uint8_t* to, int width) {
  const __m256i order =
      RedFirst ? _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6,
                                  -1, 11, 10, 9, -1)
               : _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8,
                                  -1, 9, 10, 11, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
#define MARQUEE_EIGHT_PIXELS(k)                                                                               \
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * (k)),                                             \
                      _mm256_or_si256(_mm256_shuffle_epi8(                                                    \
                                          _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 24 * (k) + 12), \
                                                              reinterpret_cast<const __m128i*>(in + 24 * (k))), \
                                          order),                                                             \
                                      alpha))
  // Sixteen bytes read from 24 * k + 12 for the last register of a step: 3 * x + 100 bytes.
  const int steps = 3 * width >= 100 ? (3 * width - 100) / 96 + 1 : 0;
  const std::uint8_t* in = from;
  std::uint8_t* out = to;
  for (int i = 0; i < steps; ++i, in += 96, out += 128) {
    MARQUEE_EIGHT_PIXELS(0);
    MARQUEE_EIGHT_PIXELS(1);
    MARQUEE_EIGHT_PIXELS(2);
    MARQUEE_EIGHT_PIXELS(3);
  }
  int x = 32 * steps;
  for (; 3 * x + 28 <= 3 * width; x += 8, in += 24, out += 32) MARQUEE_EIGHT_PIXELS(0);
#undef MARQUEE_EIGHT_PIXELS
  if (x < width && width - x <= 8 && width >= 8) {
    // The last eight pixels again, up to the row's end: the upper half read from the row's last
    // sixteen bytes, its pixels four bytes into them.
    const __m256i last_order = _mm256_add_epi8(order, _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4,
                                                                       4, 0, 4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0));
    const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(from + 3 * width - 16),
                                          reinterpret_cast<const __m128i*>(from + 3 * width - 24));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * width - 32),
                        _mm256_or_si256(_mm256_shuffle_epi8(v, last_order), alpha));
    x = width;
  }
  return x;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void PackedRowTo32(const std::uint8_t* from, std::uint8_t* to, int width, bool red_first) {
  int done = 0;
#if MARQUEE_PACKED_ROWS_SSSE3
  if (HasAvx2()) {
    done = red_first ? Shuffled256<true>(from, to, width) : Shuffled256<false>(from, to, width);
  } else if (HasSsse3()) {
    done = red_first ? Shuffled<true>(from, to, width) : Shuffled<false>(from, to, width);
  }
#endif
  if (red_first) {
    Words<true>(from, to, done, width);
  } else {
    Words<false>(from, to, done, width);
  }
}

}  // namespace platform::media
