#include "media/sound/mpeg_synthesis.h"

#include "media/sound/mpeg_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "media/sound/mpeg_cpu.h"
#if defined(MPEG_HAVE_AVX_LOOPS)
#include <immintrin.h>
#endif

namespace mpeg {

namespace {

// DCT-II, out[n] = sum in[k] cos(n (2k + 1) pi / 2N), by halving: the factors of size N are the
// N / 2 values from offset N / 2 - 1.
template <int N>
inline void Dct(const float* in, float* out, const float* factors) {
  if constexpr (N == 1) {
    out[0] = in[0];
  } else {
    constexpr int H = N / 2;
    float even[H], odd[H];
    const float* f = factors + (H - 1);
    for (int k = 0; k < H; ++k) {
      even[k] = in[k] + in[N - 1 - k];
      odd[k] = (in[k] - in[N - 1 - k]) * f[k];
    }
    float e[H], o[H];
    Dct<H>(even, e, factors);
    Dct<H>(odd, o, factors);
    for (int n = 0; n < H - 1; ++n) {
      out[2 * n] = e[n];
      out[2 * n + 1] = o[n] + o[n + 1];
    }
    out[N - 2] = e[H - 1];
    out[N - 1] = o[H - 1];
  }
}

#if defined(MPEG_HAVE_AVX_LOOPS)
// The full-rate window with eight lanes where the processor has AVX; the same products and sums in
// the same order as the SSE2 loop, so the same bits.
__attribute__((target("avx"))) void WindowAvx(float ring[16][2][32], int p, const float (*taps)[32], float* pcm) {
  __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
  for (int tap = 0; tap < 16; ++tap) {
    const float* h = ring[(p + tap) & 15][tap & 1];
    const float* w = taps[tap];
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(h), _mm256_loadu_ps(w)));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(h + 8), _mm256_loadu_ps(w + 8)));
    a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(h + 16), _mm256_loadu_ps(w + 16)));
    a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(h + 24), _mm256_loadu_ps(w + 24)));
  }
  _mm256_storeu_ps(pcm, a0);
  _mm256_storeu_ps(pcm + 8, a1);
  _mm256_storeu_ps(pcm + 16, a2);
  _mm256_storeu_ps(pcm + 24, a3);
}
#endif

// out[n] = sum in[k] dct16[k][n]: sixteen outputs in four lanes of four, or the same sums one at a
// time in the same order.
inline void Dct16ByTable(const float* in, const float (*c)[16], float* out, bool scalar) {
#if defined(__SSE2__)
  if (!scalar) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < 16; ++k) {
      const __m128 x = _mm_set1_ps(in[k]);
      a0 = _mm_add_ps(a0, _mm_mul_ps(x, _mm_loadu_ps(c[k])));
      a1 = _mm_add_ps(a1, _mm_mul_ps(x, _mm_loadu_ps(c[k] + 4)));
      a2 = _mm_add_ps(a2, _mm_mul_ps(x, _mm_loadu_ps(c[k] + 8)));
      a3 = _mm_add_ps(a3, _mm_mul_ps(x, _mm_loadu_ps(c[k] + 12)));
    }
    _mm_storeu_ps(out, a0);
    _mm_storeu_ps(out + 4, a1);
    _mm_storeu_ps(out + 8, a2);
    _mm_storeu_ps(out + 12, a3);
    return;
  }
#endif
  float acc[16] = {};
  for (int k = 0; k < 16; ++k) {
    for (int n = 0; n < 16; ++n) acc[n] += in[k] * c[k][n];
  }
  for (int n = 0; n < 16; ++n) out[n] = acc[n];
}

// The full-rate DCT: the first halving step with its 16 factors, then two 16-point DCTs by table.
inline void Dct32(const float* in, float* out, const Tables& t, bool scalar) {
  float even[16], odd[16];
  const float* f = t.dctFactors + 15;
  for (int k = 0; k < 16; ++k) {
    even[k] = in[k] + in[31 - k];
    odd[k] = (in[k] - in[31 - k]) * f[k];
  }
  alignas(16) float e[16];
  alignas(16) float o[20];
  Dct16ByTable(even, t.dct16, e, scalar);
  Dct16ByTable(odd, t.dct16, o, scalar);
  o[16] = 0.0f;
#if defined(__SSE2__)
  if (!scalar) {
    for (int n = 0; n < 16; n += 4) {
      const __m128 ev = _mm_load_ps(e + n);
      const __m128 od = _mm_add_ps(_mm_load_ps(o + n), _mm_loadu_ps(o + n + 1));
      _mm_storeu_ps(out + 2 * n, _mm_unpacklo_ps(ev, od));
      _mm_storeu_ps(out + 2 * n + 4, _mm_unpackhi_ps(ev, od));
    }
    return;
  }
#endif
  for (int n = 0; n < 16; ++n) {
    out[2 * n] = e[n];
    out[2 * n + 1] = o[n] + o[n + 1];
  }
}

#if defined(__SSE2__)
inline __m128 Reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
#endif

// The two halves of the standard's 64-value vector from the 32 DCT values (y[32] is 0):
// a = y[16..31], -y[32..17]; b = -y[16..1], -y[0..15].
inline void Fold32(const float* y, float* a, float* b, bool scalar) {
#if defined(__SSE2__)
  if (!scalar) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int v = 0; v < 4; ++v) {
      _mm_storeu_ps(a + 4 * v, _mm_loadu_ps(y + 16 + 4 * v));
      _mm_storeu_ps(a + 16 + 4 * v, _mm_xor_ps(sign, Reversed(_mm_loadu_ps(y + 29 - 4 * v))));
      _mm_storeu_ps(b + 4 * v, _mm_xor_ps(sign, Reversed(_mm_loadu_ps(y + 13 - 4 * v))));
      _mm_storeu_ps(b + 16 + 4 * v, _mm_xor_ps(sign, _mm_loadu_ps(y + 4 * v)));
    }
    return;
  }
#endif
  for (int j = 0; j < 16; ++j) {
    a[j] = y[16 + j];
    a[16 + j] = -y[32 - j];
    b[j] = -y[16 - j];
    b[16 + j] = -y[j];
  }
}

// The same halves at half and quarter rate, from 16 or 8 DCT values.
template <int N>
inline void FoldSmaller(const float* y, float* a, float* b) {
  constexpr int H = N / 2;
  for (int j = 0; j < H; ++j) a[j] = y[H + j];
  a[H] = 0.0f;
  for (int j = H + 1; j < N; ++j) a[j] = -y[3 * H - j];
  for (int j = 0; j <= H; ++j) b[j] = -y[H - j];
  for (int j = H + 1; j < N; ++j) b[j] = -y[j - H];
}

template <int Shift>
void Block(const float* subbands, float ring[16][2][32], int* position, float* pcm, bool scalar) {
  constexpr int N = 32 >> Shift;
  constexpr int S = 1 << Shift;
  const Tables& t = GetTables();
  float y[N + 4];
  const int p = *position;
  float* a = ring[p][0];
  float* b = ring[p][1];
  if constexpr (N == 32) {
    Dct32(subbands, y, t, scalar);
    y[32] = 0.0f;
    Fold32(y, a, b, scalar);
  } else {
    Dct<N>(subbands, y, t.dctFactors);
    FoldSmaller<N>(y, a, b);
  }
  (void)S;
  const float (*taps)[32] = t.synthesisTaps[Shift];
#if defined(MPEG_HAVE_AVX_LOOPS)
  if (N == 32 && !scalar && HaveAvx()) {
    WindowAvx(ring, p, taps, pcm);
    *position = (p + 15) & 15;
    return;
  }
#endif
#if defined(__SSE2__)
  if (!scalar && N % 4 == 0) {
    // The accumulators stay in registers: the loop over them is unrolled.
    __m128 acc[N / 4];
#pragma GCC unroll 8
    for (int v = 0; v < N / 4; ++v) acc[v] = _mm_setzero_ps();
    for (int tap = 0; tap < 16; ++tap) {
      const float* h = ring[(p + tap) & 15][tap & 1];
      const float* w = taps[tap];
#pragma GCC unroll 8
      for (int v = 0; v < N / 4; ++v) {
        acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(_mm_loadu_ps(h + 4 * v), _mm_loadu_ps(w + 4 * v)));
      }
    }
#pragma GCC unroll 8
    for (int v = 0; v < N / 4; ++v) _mm_storeu_ps(pcm + 4 * v, acc[v]);
    *position = (p + 15) & 15;
    return;
  }
#endif
  (void)scalar;
  float acc[N] = {};
  for (int tap = 0; tap < 16; ++tap) {
    const float* h = ring[(p + tap) & 15][tap & 1];
    const float* w = taps[tap];
    for (int j = 0; j < N; ++j) acc[j] += h[j] * w[j];
  }
  for (int j = 0; j < N; ++j) pcm[j] = acc[j];
  *position = (p + 15) & 15;
}

}  // namespace

void SynthesiseBlock(const float* subbands, int shift, float ring[16][2][32], int* position, float* pcm, bool scalar) {
  switch (shift) {
    case 0:
      Block<0>(subbands, ring, position, pcm, scalar);
      break;
    case 1:
      Block<1>(subbands, ring, position, pcm, scalar);
      break;
    default:
      Block<2>(subbands, ring, position, pcm, scalar);
      break;
  }
}

}  // namespace mpeg
