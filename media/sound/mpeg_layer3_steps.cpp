/*
 * Turns the bits of one granule into subband samples in stages that the caller runs in order.
 * Scale factors become runs of requantisation factors, and the Huffman decoder multiplies by them
 * as it goes, so requantisation has no pass of its own. Short-block lines stay window after window
 * within a band through joint stereo; ReorderShort then interleaves the windows as the transform
 * expects. The count of lines that may be non-zero travels along and does not shrink, which lets
 * the transform skip empty subbands. Scale factors and overlap outlive a granule and belong to the
 * caller.
 */
#include <cstring>
#include <cstdlib>

#include "media/sound/mpeg_cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(MPEG_HAVE_AVX_LOOPS)
#include <immintrin.h>
#endif

#include "media/sound/mpeg_layer3_internal.h"

namespace mpeg {

namespace {

// Field widths in bits, indexed by scalefacCompress: the first row serves the lower bands, the
// second the upper ones. Index 11 gives 3 bits below and 1 bit above.
constexpr std::uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                       {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// Added to the long-band scale factors when preflag is set, before they are shifted into quarter
// steps.
constexpr std::uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Scale factor counts of the lower rates: [table][long, short, mixed][four parts].
constexpr std::uint8_t kLsfCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
constexpr float kInvSqrt2 = 0.70710678118654752f;

#if defined(MPEG_HAVE_AVX_LOOPS)
// The windowed 36-point IMDCT in eight lanes (the last four outputs in four): the products and sums of
// the SSE2 loop in the same order.
__attribute__((target("avx"))) void LongImdctAvx(const float* x, const float (*m)[36], float* z) {
  // Four registers of eight and one of four make up the 36 outputs. The caller must have checked
  // HaveAvx, as the function is built for AVX whatever the rest of the file targets.
  __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
  __m128 a4 = _mm_setzero_ps();
  for (int k = 0; k < 18; ++k) {
    const __m256 xk = _mm256_set1_ps(x[k]);
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(xk, _mm256_loadu_ps(m[k])));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(xk, _mm256_loadu_ps(m[k] + 8)));
    a2 = _mm256_add_ps(a2, _mm256_mul_ps(xk, _mm256_loadu_ps(m[k] + 16)));
    a3 = _mm256_add_ps(a3, _mm256_mul_ps(xk, _mm256_loadu_ps(m[k] + 24)));
    a4 = _mm_add_ps(a4, _mm_mul_ps(_mm256_castps256_ps128(xk), _mm_loadu_ps(m[k] + 32)));
  }
  _mm256_storeu_ps(z, a0);
  _mm256_storeu_ps(z + 8, a1);
  _mm256_storeu_ps(z + 16, a2);
  _mm256_storeu_ps(z + 24, a3);
  _mm_storeu_ps(z + 32, a4);
}
#endif

inline bool IsShort(const Granule3& g) { return g.windowSwitching != 0 && g.blockType == 2; }

// Mixed blocks: the long bands before the short ones are those with scale factors of their own; the
// transform treats the two lowest subbands as long.
inline int MixedLongBands(int rate) { return rate < 3 ? 8 : 6; }
constexpr int kMixedLongSubbands = 2;

// Looks up the first rootBits bits at once. An entry of length 0 is a link: its value is the
// offset of a further table and its bits the index width there. The bits already looked at are
// skipped before following it, so the length found in the further table counts just the rest of
// the code. Index widths must be at least 1, because a shift by 32 is undefined.
inline int DecodeValue(BitReader& b, const HuffmanDecodeTable& h) {
  int bits = h.rootBits;
  HuffmanEntry e = h.entries[b.Peek32() >> (32 - bits)];
  while (e.length == 0) {
    b.Skip(static_cast<std::uint32_t>(bits));
    bits = e.bits;
    e = h.entries[e.value + (b.Peek32() >> (32 - bits))];
  }
  b.Skip(e.length);
  return e.value;
}

// The run that holds line i, from the run at *run on (lines only go up).
inline float FactorAt(const LineFactorRuns& runs, int* run, int i) {
  while (*run < runs.count - 1 && i >= runs.end[*run]) ++*run;
  // The search stops at the last run, so lines beyond its end take its factor and the index stays
  // within the filled entries, provided there is at least one run.
  return runs.factor[*run];
}

// Decodes lines from 'from' up to 'to' two at a time. Both bounds must be even, or the last pair
// would write one line beyond 'to'. The run index is passed on to the next region, which continues
// upwards from there.
void DecodePairs(BitReader& b, const HuffmanDecodeTable& h, int from, int to, const float* pow43,
                 const LineFactorRuns& runs, int* run, float* lines) {
  // A table without entries stands for a region of zeros and takes no bits from the stream.
  if (h.entries == nullptr) {
    for (int i = from; i < to; ++i) lines[i] = 0.0f;
    return;
  }
  const int linbits = h.linbits;
  const int root = h.rootBits;
  // Runs end on even lines, so both lines of a pair share one factor.
  float factor = FactorAt(runs, run, from);
  int run_end = runs.end[*run];
  for (int i = from; i < to; i += 2) {
    if (i >= run_end) {
      factor = FactorAt(runs, run, i);
      run_end = runs.end[*run];
    }
    std::uint32_t window = b.Peek32();
    HuffmanEntry e = h.entries[window >> (32 - root)];
    // Nothing has been skipped yet, so a code longer than the root index, or a table with linbits,
    // can start over in the general path below.
    if (e.length != 0 && linbits == 0) {
      // The usual case: the code and both sign bits within one look at the stream.
      const int x = e.value >> 4, y = e.value & 15;
      std::uint32_t rest = window << e.length;
      int used = e.length;
      float fx = 0.0f, fy = 0.0f;
      if (x != 0) {
        fx = pow43[x] * factor;
        if ((rest & 0x80000000u) != 0) fx = -fx;
        // Moves y's sign bit to the top. When x is zero no sign was sent for it, and y's sign is
        // already there.
        rest <<= 1;
        ++used;
      }
      if (y != 0) {
        fy = pow43[y] * factor;
        if ((rest & 0x80000000u) != 0) fy = -fy;
        ++used;
      }
      b.Skip(static_cast<std::uint32_t>(used));
      lines[i] = fx;
      lines[i + 1] = fy;
      continue;
    }
    const int value = DecodeValue(b, h);
    int x = value >> 4, y = value & 15;
    float fx = 0.0f, fy = 0.0f;
    if (x != 0) {
      // 15 is the escape value: with 4 linbits reading 9, x becomes 24. The stream order is x's
      // extra bits, x's sign, y's extra bits, y's sign, so these reads can't be regrouped. pow43
      // has to reach 15 plus the largest value of the extra bits.
      if (linbits != 0 && x == 15) x += static_cast<int>(b.Get(linbits));
      fx = pow43[x] * factor;
      if (b.Bit() != 0) fx = -fx;
    }
    if (y != 0) {
      if (linbits != 0 && y == 15) y += static_cast<int>(b.Get(linbits));
      fy = pow43[y] * factor;
      if (b.Bit() != 0) fy = -fy;
    }
    lines[i] = fx;
    lines[i + 1] = fy;
  }
}

// Works in place, so both inputs are read before either is written. A mid of 1 with a side of 0
// gives 0.707 in both channels.
inline void MidSide(float* l, float* r, int from, int to) {
  for (int i = from; i < to; ++i) {
    const float m = l[i], s = r[i];
    l[i] = (m + s) * kInvSqrt2;
    r[i] = (m - s) * kInvSqrt2;
  }
}

// Intensity stereo of one band: the right channel from the left; false when the position is none.
bool Intensity(float* l, float* r, int from, int to, int position, int limit, bool lsf, int scale, const Tables& t) {
  float kl, kr;
  if (lsf) {
    // At the lower rates the largest value of the field means no position: 3 bits give a limit of
    // 7, so 7 is refused. A field of zero bits has limit 0, and its position 0 is then a real one.
    // Positions above 31 are refused as well.
    if ((limit > 0 && position >= limit) || position > 31) return false;
    kl = t.intensityLsf[scale][position][0];
    kr = t.intensityLsf[scale][position][1];
  } else {
    // Returning before the loop leaves both channels untouched, so the caller can still apply
    // mid/side to the band.
    if (position >= 7) return false;
    kl = t.intensity1[position][0];
    kr = t.intensity1[position][1];
  }
  for (int i = from; i < to; ++i) {
    const float v = l[i];
    l[i] = v * kl;
    r[i] = v * kr;
  }
  return true;
}

}  // namespace

// The caller must pass the same ChannelScales for both granules of a channel, because bands that
// scfsi marks as shared are left as the first granule set them.
void ReadMpeg1Scales(BitReader& bits, const Granule3& g, int granule, const int scfsi[4], ChannelScales& scales) {
  const int slen1 = kSlen[0][g.scalefacCompress & 15], slen2 = kSlen[1][g.scalefacCompress & 15];
  scales.preflag = g.preflag;
  scales.intensityScale = 0;
  if (IsShort(g)) {
    int first_short = 0;
    if (g.mixed != 0) {
      for (int sfb = 0; sfb < 8; ++sfb) scales.longSf[sfb] = static_cast<std::uint8_t>(bits.Get(slen1));
      // Long bands 0 to 7 take the place of short bands 0 to 2, so a mixed block reads 17 fields
      // of slen1 (8 long and 3 * 3 short) and 18 of slen2.
      first_short = 3;
    }
    for (int sfb = first_short; sfb < 12; ++sfb) {
      const int len = sfb < 6 ? slen1 : slen2;
      for (int w = 0; w < 3; ++w) scales.shortSf[sfb][w] = static_cast<std::uint8_t>(bits.Get(len));
    }
    // The last short band has no scale factor in the stream; clearing it keeps an old value out of
    // LineFactors.
    for (int w = 0; w < 3; ++w) scales.shortSf[12][w] = 0;
    return;
  }
  static const int kBounds[5] = {0, 6, 11, 16, 21};
  for (int band = 0; band < 4; ++band) {
    // Shared bands take no bits, so skipping them also keeps the reader in step with the stream.
    if (granule == 1 && scfsi[band] != 0) continue;
    const int len = band < 2 ? slen1 : slen2;
    for (int sfb = kBounds[band]; sfb < kBounds[band + 1]; ++sfb) {
      scales.longSf[sfb] = static_cast<std::uint8_t>(bits.Get(len));
    }
  }
  scales.longSf[21] = 0;
}

// scalefacCompress packs up to four field widths into one number, and its range picks how to
// unpack them and how many factors use each width. Values are first read into a flat list in
// stream order, then dealt out to long or short bands.
void ReadLsfScales(BitReader& bits, const Granule3& g, bool intensity_right, ChannelScales& scales) {
  const int sfc = g.scalefacCompress & 511;
  int slen[4] = {0, 0, 0, 0};
  int table = 0;
  scales.preflag = 0;
  scales.intensityScale = 0;
  if (intensity_right) {
    int isc = sfc >> 1;
    scales.intensityScale = sfc & 1;
    if (isc < 180) {
      // Mixed-radix digits: 100 gives 100 / 36 = 2, then 28 / 6 = 4, then 100 % 6 = 4 bits.
      slen[0] = isc / 36;
      slen[1] = (isc % 36) / 6;
      slen[2] = isc % 6;
      table = 3;
    } else if (isc < 244) {
      isc -= 180;
      slen[0] = (isc & 63) >> 4;
      slen[1] = (isc & 15) >> 2;
      slen[2] = isc & 3;
      table = 4;
    } else {
      isc -= 244;
      slen[0] = isc / 3;
      slen[1] = isc % 3;
      table = 5;
    }
  } else if (sfc < 400) {
    // For 347, 347 >> 4 is 21, giving 4 and 1, and the low four bits are 11, giving 2 and 3.
    slen[0] = (sfc >> 4) / 5;
    slen[1] = (sfc >> 4) % 5;
    slen[2] = (sfc & 15) >> 2;
    slen[3] = sfc & 3;
    table = 0;
  } else if (sfc < 500) {
    const int s = sfc - 400;
    slen[0] = (s >> 2) / 5;
    slen[1] = (s >> 2) % 5;
    slen[2] = s & 3;
    table = 1;
  } else {
    const int s = sfc - 500;
    slen[0] = s / 3;
    slen[1] = s % 3;
    table = 2;
    // The lower rates have no preflag bit in the side information; this range of values implies
    // it.
    scales.preflag = 1;
  }
  const int block = IsShort(g) ? (g.mixed != 0 ? 2 : 1) : 0;
  // The counts add up to 21 for long blocks, 36 for short and 33 for mixed, so 48 entries are
  // enough.
  std::uint8_t flat[48] = {};
  std::uint8_t limit[48] = {};
  int n = 0;
  for (int part = 0; part < 4; ++part) {
    for (int k = 0; k < kLsfCounts[table][block][part] && n < 48; ++k) {
      flat[n] = static_cast<std::uint8_t>(bits.Get(slen[part]));
      // The all-ones value of the field, which Intensity takes as no position; a width of 0 gives
      // 0.
      limit[n] = static_cast<std::uint8_t>((1 << slen[part]) - 1);
      ++n;
    }
  }
  if (block == 0) {
    for (int sfb = 0; sfb < 21; ++sfb) {
      scales.longSf[sfb] = flat[sfb];
      scales.longLimit[sfb] = limit[sfb];
    }
    scales.longSf[21] = 0;
    scales.longLimit[21] = limit[20];
    return;
  }
  int index = 0;
  int first_short = 0;
  if (block == 2) {
    // Six long bands here, against eight in ReadMpeg1Scales; MixedLongBands must agree with both.
    for (int sfb = 0; sfb < 6; ++sfb, ++index) {
      scales.longSf[sfb] = flat[index];
      scales.longLimit[sfb] = limit[index];
    }
    first_short = 3;
  }
  for (int sfb = first_short; sfb < 12; ++sfb) {
    for (int w = 0; w < 3; ++w, ++index) {
      scales.shortSf[sfb][w] = flat[index];
      scales.shortLimit[sfb][w] = limit[index];
    }
  }
  for (int w = 0; w < 3; ++w) {
    scales.shortSf[12][w] = 0;
    scales.shortLimit[12][w] = scales.shortLimit[11][w];
  }
}

int DecodeSpectrum(BitReader& bits, const Granule3& g, std::uint64_t end, const Tables& t, int rate,
                   const LineFactorRuns& factors, float* lines) {
  int run = 0;
  // Depends on bigValues being at most 288, which the side information reader enforces, since this
  // many lines are written.
  const int big = g.bigValues * 2;
  int r1, r2;
  if (g.windowSwitching != 0) {
    r1 = g.blockType == 2 && g.mixed == 0 ? 3 * t.shortBands[rate][3] : t.longBands[rate][8];
    // With window switching there are two regions; clipping this to the end of the big values
    // below leaves the third one empty.
    r2 = 576;
  } else {
    // The fields hold the number of bands less one: 7 and 5 put the edges at bands 8 and 14. The
    // largest fields would give 15 + 7 + 2 = 24, past the last edge at 22.
    const int i0 = g.region0 + 1 < 22 ? g.region0 + 1 : 22;
    const int i1 = g.region0 + g.region1 + 2 < 22 ? g.region0 + g.region1 + 2 : 22;
    r1 = t.longBands[rate][i0];
    r2 = t.longBands[rate][i1];
  }
  if (r1 > big) r1 = big;
  if (r2 > big) r2 = big;
  if (r2 < r1) r2 = r1;
  DecodePairs(bits, t.pairs[g.tableSelect[0]], 0, r1, t.pow43, factors, &run, lines);
  DecodePairs(bits, t.pairs[g.tableSelect[1]], r1, r2, t.pow43, factors, &run, lines);
  DecodePairs(bits, t.pairs[g.tableSelect[2]], r2, big, t.pow43, factors, &run, lines);
  const HuffmanDecodeTable& q = t.quads[g.count1Table];
  int i = big;
  // Quadruples fill whatever the big values left, until the bits run out or fewer than four lines
  // remain.
  while (i + 4 <= 576 && bits.position < end) {
    const int value = DecodeValue(bits, q);
    float quad[4];
    for (int k = 0; k < 4; ++k) {
      quad[k] = 0.0f;
      // The top bit belongs to the first line, so 1010 sets lines i and i + 2. The magnitude is 1,
      // which makes the factor itself the value.
      if ((value >> (3 - k)) & 1) {
        quad[k] = FactorAt(factors, &run, i + k);
        if (bits.Bit() != 0) quad[k] = -quad[k];
      }
    }
    if (bits.position > end) break;  // a quadruple that runs past the granule's data is dropped
    lines[i] = quad[0];
    lines[i + 1] = quad[1];
    lines[i + 2] = quad[2];
    lines[i + 3] = quad[3];
    i += 4;
  }
  // The array still holds an earlier granule's values, so the tail must be cleared. This also
  // covers a dropped quadruple, for which i did not advance.
  for (int k = i; k < 576; ++k) lines[k] = 0.0f;
  return i;
}

void LineFactors(const Granule3& g, const ChannelScales& scales, const Tables& t, int rate, LineFactorRuns& runs) {
  const float gain = t.globalGain[g.globalGain & 255];
  // Factors are counted in quarter powers of two: a scale factor of 3 makes 3 << 1 = 6 steps, or
  // 2^-1.5, and with scalefacScale set 12 steps, or 2^-3.
  const int shift = 1 + g.scalefacScale;
  const std::int16_t* lb = t.longBands[rate];
  const std::int16_t* sb = t.shortBands[rate];
  runs.count = 0;
  auto add = [&](int to, float factor) {
    if (runs.count < 48) {
      runs.end[runs.count] = static_cast<std::int16_t>(to < 576 ? to : 576);
      runs.factor[runs.count] = factor;
      ++runs.count;
    }
  };
  // The field widths allow at most 8 * 7 + (15 << 2) = 116 steps for a short window, well within
  // the clamp.
  auto step = [&](int quarter_steps) { return gain * t.negativeQuarterPower[quarter_steps < 255 ? quarter_steps : 255]; };
  if (!IsShort(g)) {
    for (int sfb = 0; sfb < 22; ++sfb) {
      const int pre = scales.preflag != 0 ? kPretab[sfb] : 0;
      add(lb[sfb + 1], step((scales.longSf[sfb] + pre) << shift));
    }
    return;
  }
  int first_short = 0;
  if (g.mixed != 0) {
    for (int sfb = 0; sfb < MixedLongBands(rate); ++sfb) {
      const int pre = scales.preflag != 0 ? kPretab[sfb] : 0;
      add(lb[sfb + 1], step((scales.longSf[sfb] + pre) << shift));
    }
    first_short = 3;
    // Lines that neither part covers stay silent.
    if (lb[MixedLongBands(rate)] < 3 * sb[first_short]) add(3 * sb[first_short], 0.0f);
  }
  for (int sfb = first_short; sfb < 13; ++sfb) {
    const int width = sb[sfb + 1] - sb[sfb];
    const int base = 3 * sb[sfb];
    // The runs follow the order before ReorderShort, one whole window after another within a band.
    // One unit of subblock gain is 8 quarter steps, a factor of 1/4. Thirteen bands of three
    // windows make 39 runs, within the 48 available.
    for (int w = 0; w < 3; ++w) add(base + (w + 1) * width, step(8 * g.subblockGain[w] + (scales.shortSf[sfb][w] << shift)));
  }
}

void JointStereo(const Granule3* granules, const ChannelScales& right, int mode_extension, bool lsf, const Tables& t,
                 int rate, GranuleWork& work) {
  float* l = work.lines[0];
  float* r = work.lines[1];
  // Either channel's values can end up in both, so the two share the larger count from here on.
  const int n = work.nonzero[0] > work.nonzero[1] ? work.nonzero[0] : work.nonzero[1];
  work.nonzero[0] = work.nonzero[1] = n;
  const bool ms = (mode_extension & 2) != 0;
  if ((mode_extension & 1) == 0) {
    if (ms) MidSide(l, r, 0, n);
    return;
  }
  // The right channel's granule decides the block type, and its scale factors serve as the
  // intensity positions.
  const Granule3& g = granules[1];
  const float* rv = work.lines[1];
  const std::int16_t* lb = t.longBands[rate];
  const std::int16_t* sb = t.shortBands[rate];
  const int scale = right.intensityScale;
  // Long bands from the first one above the right channel's last value.
  auto long_part = [&](int band_end) {
    // Must be found before MidSide writes to the right channel. If the right channel is empty,
    // last stays -1 and intensity starts at band 0.
    int last = -1;
    for (int i = lb[band_end] - 1; i >= 0; --i) {
      if (rv[i] != 0) {
        last = i;
        break;
      }
    }
    int start = 0;
    while (start < band_end && lb[start] <= last) ++start;
    if (ms) MidSide(l, r, 0, lb[start]);
    for (int sfb = start; sfb < band_end; ++sfb) {
      // Band 21 has no scale factor of its own, so it borrows the position of band 20.
      const int own = sfb < 21 ? sfb : 20;
      const int position = right.longSf[own];
      const int limit = lsf ? right.longLimit[own] : 7;
      if (!Intensity(l, r, lb[sfb], lb[sfb + 1], position, limit, lsf, scale, t) && ms) {
        MidSide(l, r, lb[sfb], lb[sfb + 1]);
      }
    }
  };
  if (!IsShort(g)) {
    long_part(22);
    // Makes the later steps treat the whole spectrum as occupied.
    work.nonzero[0] = work.nonzero[1] = 576;
    return;
  }
  const int first_short = g.mixed != 0 ? 3 : 0;
  bool any_short_value = false;
  // Each window has its own start of intensity, found from its own lines. The windows don't
  // overlap, so changing one leaves the search in the next unaffected.
  for (int w = 0; w < 3; ++w) {
    int start = first_short;
    for (int sfb = 12; sfb >= first_short; --sfb) {
      const int width = sb[sfb + 1] - sb[sfb];
      const int base = 3 * sb[sfb] + w * width;
      bool found = false;
      for (int i = base; i < base + width && i < 576; ++i) found = found || rv[i] != 0;
      if (found) {
        start = sfb + 1;
        any_short_value = true;
        break;
      }
    }
    for (int sfb = first_short; sfb < 13; ++sfb) {
      const int width = sb[sfb + 1] - sb[sfb];
      const int from = 3 * sb[sfb] + w * width;
      const int to = from + width;
      bool done = false;
      if (sfb >= start) {
        const int own = sfb < 12 ? sfb : 11;
        int position = right.shortSf[own][w];
        const int limit = lsf ? right.shortLimit[own][w] : 7;
        if (sfb == 12 && getenv("V1")) position = 0;
        if (sfb == 12 && getenv("V2")) position = 7;
        done = Intensity(l, r, from, to, position, limit, lsf, scale, t);
      }
      // Covers bands below the start as well as those whose position means none.
      if (!done && ms) MidSide(l, r, from, to);
    }
  }
  if (g.mixed != 0) {
    const int band_end = MixedLongBands(rate);
    // A value in the short bands lies above the long ones, so none of the long bands can be
    // intensity coded. With the short part empty, long_part searches the long bands for their own
    // last value.
    if (any_short_value) {
      if (ms) MidSide(l, r, 0, lb[band_end]);
    } else {
      long_part(band_end);
    }
  }
  work.nonzero[0] = work.nonzero[1] = 576;
}

void ReorderShort(const Granule3& g, const Tables& t, int rate, float* lines, int& nonzero) {
  if (!IsShort(g)) return;
  const std::int16_t* sb = t.shortBands[rate];
  // The last value's frequency bounds where values can sit after reordering.
  int top = 0;
  while (top < 13 && 3 * sb[top] < nonzero) ++top;
  // Rounds the band edge up to whole subbands of six frequencies with three windows each: an edge
  // at 16 gives 18 * 3 = 54 lines.
  const int reordered = 18 * ((sb[top] + 5) / 6);
  if (reordered > nonzero) nonzero = reordered < 576 ? reordered : 576;
  // Sources and targets overlap, so the move reads from a copy.
  float copy[576];
  std::memcpy(copy, lines, sizeof copy);
  const int first_short = g.mixed != 0 ? 3 : 0;
  const int from_line = 3 * sb[first_short];
  for (int i = from_line; i < 576; ++i) lines[i] = 0.0f;
  for (int sfb = first_short; sfb < 13; ++sfb) {
    const int width = sb[sfb + 1] - sb[sfb];
    for (int w = 0; w < 3; ++w) {
      const float* src = copy + 3 * sb[sfb] + w * width;
      for (int i = 0; i < width; ++i) {
        const int q = sb[sfb] + i;
        // The three windows of one frequency end up side by side: frequency 13 of window 2 goes to
        // 18 * 2 + 3 * 1 + 2 = 41.
        lines[18 * (q / 6) + 3 * (q % 6) + w] = src[i];
      }
    }
  }
}

void ReduceAliases(const Granule3& g, const Tables& t, float* lines, int& nonzero) {
  int limit;
  if (IsShort(g)) {
    // Pure short blocks have no alias reduction; in mixed ones it is limited to the boundary
    // between the two long subbands.
    if (g.mixed == 0) return;
    limit = kMixedLongSubbands;
  } else {
    // One subband more than is occupied, because the butterflies spread values upwards: 40 lines
    // fill three subbands, so the limit is 4 and the count becomes 72.
    limit = (nonzero + 17) / 18 + 1;
    if (limit > 32) limit = 32;
  }
  for (int sb = 1; sb < limit; ++sb) {
    float* a = lines + 18 * sb - 1;
    float* b = lines + 18 * sb;
    for (int i = 0; i < 8; ++i) {
      // Lines mirrored about the boundary are combined; both are read first, since each result
      // needs both old values.
      const float lo = a[-i], hi = b[i];
      a[-i] = lo * t.aliasCs[i] - hi * t.aliasCa[i];
      b[i] = hi * t.aliasCs[i] + lo * t.aliasCa[i];
    }
  }
  if (limit * 18 > nonzero) nonzero = limit * 18 < 576 ? limit * 18 : 576;
}

void Equalise576(const Granule3& g, const float* lines576, const float* groups192, float* lines, int subbands) {
  const int long_subbands = IsShort(g) ? (g.mixed != 0 ? kMixedLongSubbands : 0) : 32;
  // Subbands from 'subbands' upwards are left alone, as InverseTransform doesn't read them.
  for (int sb = 0; sb < subbands; ++sb) {
    const bool long_block = sb < long_subbands;
    float* x = lines + 18 * sb;
    if (long_block) {
      for (int i = 0; i < 18; ++i) x[i] *= groups192[(18 * sb + i) / 3];
    } else {
      for (int i = 0; i < 18; ++i) x[i] *= lines576[18 * sb + i];
    }
  }
}

void InverseTransform(const Granule3& g, const Tables& t, const float* lines, int nonzero, float overlap[32][18],
                      int subbands, float (*blocks)[32], bool scalar) {
  const int long_subbands = IsShort(g) ? (g.mixed != 0 ? kMixedLongSubbands : 0) : 32;
  // Rows are 20 long rather than 18 so that each starts on a 16-byte boundary, which the aligned
  // loads in the transpose require.
  alignas(16) float outs[32][20];  // [subband][time], turned into [time][subband] at the end
  for (int sb = 0; sb < subbands; ++sb) {
    const float* x = lines + 18 * sb;
    float* ov = overlap[sb];
    float* out = outs[sb];
    const bool long_block = sb < long_subbands;
    // Zero input would add nothing, so the output is the stored overlap, and the next granule
    // finds an empty one.
    if (18 * sb >= nonzero) {
      for (int i = 0; i < 18; ++i) {
        out[i] = ov[i];
        ov[i] = 0.0f;
      }
    } else if (long_block) {
      // The long subbands of a mixed block take the normal window, whatever the block type says.
      const int type = IsShort(g) ? 0 : (g.windowSwitching != 0 ? g.blockType : 0);
      // The table has the window multiplied in, so summing line k times m[k] gives the 36 windowed
      // outputs directly.
      const float (*m)[36] = t.imdctFolded[type == 2 ? 0 : type];
      alignas(16) float z[36];
#if defined(MPEG_HAVE_AVX_LOOPS)
      if (!scalar && HaveAvx()) {
        LongImdctAvx(x, m, z);
      } else
#endif
#if defined(__SSE2__)
      if (!scalar) {
        __m128 acc[9];
#pragma GCC unroll 9
        for (int v = 0; v < 9; ++v) acc[v] = _mm_setzero_ps();
        for (int k = 0; k < 18; ++k) {
          const __m128 xk = _mm_set1_ps(x[k]);
#pragma GCC unroll 9
          for (int v = 0; v < 9; ++v) acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(xk, _mm_loadu_ps(m[k] + 4 * v)));
        }
#pragma GCC unroll 9
        for (int v = 0; v < 9; ++v) _mm_store_ps(z + 4 * v, acc[v]);
      } else
#endif
      {
        for (float& v : z) v = 0.0f;
        for (int k = 0; k < 18; ++k) {
          const float xk = x[k];
          for (int i = 0; i < 36; ++i) z[i] += xk * m[k][i];
        }
      }
      // The first half completes what the previous granule left; the second half waits for the
      // next one.
      for (int i = 0; i < 18; ++i) {
        out[i] = z[i] + ov[i];
        ov[i] = z[18 + i];
      }
    } else {
      float z[36] = {};
      for (int w = 0; w < 3; ++w) {
        for (int i = 0; i < 12; ++i) {
          float s = 0.0f;
          for (int k = 0; k < 6; ++k) s += x[3 * k + w] * t.imdctShortCos[k][i];
          // Three windows of 12 samples start at 6, 12 and 18 and overlap by half. Samples 0 to 5
          // and 30 to 35 stay zero.
          z[6 + 6 * w + i] += s * t.imdctShortWindow[i];
        }
      }
      for (int i = 0; i < 18; ++i) {
        out[i] = z[i] + ov[i];
        ov[i] = z[18 + i];
      }
    }
    // Comes after the overlap is saved, so the stored half keeps its plain signs.
    if ((sb & 1) != 0) {
      for (int i = 1; i < 18; i += 2) out[i] = -out[i];
    }
  }
#if defined(__SSE2__)
  // Four subbands are transposed at a time, which needs a multiple of four; other counts go to the
  // plain loop below.
  if (!scalar && subbands % 4 == 0) {
    for (int sb = 0; sb < subbands; sb += 4) {
      for (int i = 0; i < 16; i += 4) {
        __m128 r0 = _mm_load_ps(outs[sb] + i), r1 = _mm_load_ps(outs[sb + 1] + i);
        __m128 r2 = _mm_load_ps(outs[sb + 2] + i), r3 = _mm_load_ps(outs[sb + 3] + i);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(blocks[i] + sb, r0);
        _mm_storeu_ps(blocks[i + 1] + sb, r1);
        _mm_storeu_ps(blocks[i + 2] + sb, r2);
        _mm_storeu_ps(blocks[i + 3] + sb, r3);
      }
      // 18 is not a multiple of four, so the last two time slots are copied singly.
      for (int i = 16; i < 18; ++i) {
        for (int k = 0; k < 4; ++k) blocks[i][sb + k] = outs[sb + k][i];
      }
    }
    return;
  }
#endif
  // Entries of a block from 'subbands' upwards are not written and keep what they held.
  for (int sb = 0; sb < subbands; ++sb) {
    for (int i = 0; i < 18; ++i) blocks[i][sb] = outs[sb][i];
  }
}

}  // namespace mpeg
