// From subband samples to PCM: channel handling, matrix, gain and equaliser per block, synthesis and
// the 16-bit or float samples of the unit.
#include <cstring>

#include "media/sound/mpeg_decoder.h"
#include "media/sound/mpeg_synthesis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Truncated toward zero and clipped to 16 bits.
inline std::int16_t ToSample(float x) {
  // The negated comparisons also catch a NaN, which fails both plain ones and would be undefined
  // in the cast; it becomes -32768. In range, -1.7 becomes -1.
  if (!(x > -32768.0f)) return -32768;
  if (!(x < 32767.0f)) return 32767;
  return static_cast<std::int16_t>(static_cast<int>(x));
}

// The stride puts one channel into interleaved output: with stride 2, sample j lands at out[2 *
// j].
void Store16(const float* pcm, int count, std::int16_t* out, int stride) {
  for (int j = 0; j < count; ++j) out[j * stride] = ToSample(pcm[j]);
}

}  // namespace

// The ring holds the DCT vectors of the last 16 blocks, so without this the old sound would ring
// on into the next unit synthesised.
void cMpegDecoder::ClearSynthesis() {
  std::memset(m_ring, 0, sizeof m_ring);
  m_ring_position[0] = m_ring_position[1] = 0;
}

// Works in place on m_samples, so a second call for the same unit would apply matrix, gain and
// equaliser twice. The output must hold 36 * n frames: at shift 1, 16-bit stereo, that is 36 * 16
// * 4 = 2304 bytes.
void cMpegDecoder::Synthesise(std::uint8_t* output) {
  const int n = 32 >> m_down_shift;
  const int decoded = m_decoded_channels;
  const int out_channels = m_output_channels;
  const float* m = m_matrix;
  alignas(16) float pcm[2][32];
  for (int block = 0; block < 36; ++block) {
    float* l = m_samples[0][block];
    float* r = m_samples[1][block];
    if (m_mix_down) {
      if (m_matrix_on) {
        for (int k = 0; k < n; ++k) l[k] = m[7] * r[k] + m[6] * l[k];
      } else {
        for (int k = 0; k < n; ++k) l[k] = (l[k] + r[k]) * 0.5f;
      }
    } else if (m_matrix_on) {
      if (decoded == 2) {
        for (int k = 0; k < n; ++k) {
          // Both inputs are copied first because the next line overwrites l[k], which the right
          // output still needs.
          const float left = l[k], right = r[k];
          l[k] = m[1] * right + m[0] * left;
          r[k] = m[3] * left + m[4] * right;
        }
      } else if (!m_duplicate || m_stream_channels == 1) {
        for (int k = 0; k < n; ++k) l[k] *= m[8];
      }
    }
    if (m_gain != 1.0f) {
      for (int k = 0; k < n; ++k) l[k] *= m_gain;
      if (decoded == 2) {
        for (int k = 0; k < n; ++k) r[k] *= m_gain;
      }
    }
    if (m_equaliser_on) {
      for (int k = 0; k < n; ++k) l[k] *= m_equaliser[k];
      if (decoded == 2) {
        for (int k = 0; k < n; ++k) r[k] *= m_equaliser[k];
      }
    }
    for (int ch = 0; ch < decoded; ++ch) {
      mpeg::SynthesiseBlock(m_samples[ch][block], m_down_shift, m_ring[ch], &m_ring_position[ch], pcm[ch],
                            m_scalar_synthesis);
    }
    // The filters have already run, so a discarded unit still advances the ring and the next one
    // starts with the right history.
    if (output == nullptr) continue;
    if (decoded == 1 && out_channels == 2) {
      if (m_matrix_on) {
        for (int j = 0; j < n; ++j) {
          // The second channel is derived first, since pcm[0][j] is scaled in place right after.
          pcm[1][j] = pcm[0][j] * m[5];
          pcm[0][j] *= m[2];
        }
      } else {
        std::memcpy(pcm[1], pcm[0], sizeof(float) * static_cast<std::size_t>(n));
      }
    }
    const std::size_t frame = static_cast<std::size_t>(block) * static_cast<std::size_t>(n);
    if (m_bytes_per_sample == 2) {
      auto* out = reinterpret_cast<std::int16_t*>(output) + frame * static_cast<std::size_t>(out_channels);
#if defined(__SSE2__)
      if (out_channels == 2 && n % 4 == 0 && !m_scalar_synthesis) {
        // _mm_max_ps returns its second operand for a NaN, so a NaN ends at -32768 here too, and
        // the conversion truncates toward zero: the results match ToSample.
        const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
        for (int j = 0; j < n; j += 4) {
          const __m128i a = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(pcm[0] + j), lo), hi));
          const __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(pcm[1] + j), lo), hi));
          const __m128i packed_a = _mm_packs_epi32(a, a);
          const __m128i packed_b = _mm_packs_epi32(b, b);
          // Interleaves four frames as L R L R and so on; the store is unaligned because output
          // need not lie on a 16-byte boundary.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j), _mm_unpacklo_epi16(packed_a, packed_b));
        }
        continue;
      }
#endif
      for (int ch = 0; ch < out_channels; ++ch) Store16(pcm[ch], n, out + ch, out_channels);
    } else {
      float* out = reinterpret_cast<float*>(output) + frame * static_cast<std::size_t>(out_channels);
      for (int ch = 0; ch < out_channels; ++ch) {
        // Floats keep the scale of the 16-bit samples and are not clipped, so loud passages may
        // exceed 32767.
        for (int j = 0; j < n; ++j) out[j * out_channels + ch] = pcm[ch][j];
      }
    }
  }
}
