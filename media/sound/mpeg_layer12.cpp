// Layers I and II: bit allocation, scale factors and requantised subband samples.
#include <cstring>

#include "media/sound/mpeg_decoder.h"
#include "media/sound/mpeg_tables.h"

namespace {

// Quantisation classes of Layer II: steps, bits per sample or per group of three, grouped.
struct QuantClass {
  // Always odd in the tables below, so the middle step is exactly zero.
  int steps;
  int bits;
  bool grouped;
};

// Three samples share one code because that saves bits: 3 * 3 * 3 = 27 combinations fit in 5 bits,
// 125 in 7 and 729 in 10, where separate samples would take 6, 9 and 12.
constexpr QuantClass kClass3 = {3, 5, true}, kClass5 = {5, 7, true}, kClass9 = {9, 10, true};

// Other step counts have the form 2^n - 1, and the loop finds n: 15 steps take 4 bits, 65535 take
// 16.
QuantClass ClassOfSteps(int steps) {
  if (steps == 3) return kClass3;
  if (steps == 5) return kClass5;
  if (steps == 9) return kClass9;
  int bits = 0;
  while ((1 << bits) - 1 < steps) ++bits;
  return QuantClass{steps, bits, false};
}

// Allocation rows: the steps for every allocation value, 0 = no allocation. Each row has 2^bits entries,
// so no allocation read from the stream can pass its row's end.
struct AllocationRow {
  int bits;
  int steps[16];
};

constexpr AllocationRow kRows[8] = {
    {4, {0, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535}},
    {4, {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535}},
    {3, {0, 3, 5, 7, 9, 15, 31, 65535}},
    {2, {0, 3, 5, 65535}},
    {4, {0, 3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767}},
    {3, {0, 3, 5, 9, 15, 31, 63, 127}},
    {2, {0, 3, 5, 9}},
    {4, {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383}},
};

struct AllocationTable {
  int limit;            // subbands coded
  // Entries from limit on are zero-filled and not read, as the loops stop at limit.
  std::uint8_t row[32];  // row of each subband
};

// Tables A and B agree in their first 27 subbands, as C and D do in their first 8; each pair
// differs only in how many subbands are coded.
constexpr AllocationTable kTableA = {27, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3}};
constexpr AllocationTable kTableB = {30, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3}};
constexpr AllocationTable kTableC = {8, {4, 4, 5, 5, 5, 5, 5, 5}};
constexpr AllocationTable kTableD = {12, {4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}};
constexpr AllocationTable kTableLsf = {30, {7, 7, 7, 7, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}};

// The three digits of every grouped code (a last digit beyond the steps is taken as the largest).
struct Ungrouping {
  std::uint8_t three[32][3];
  std::uint8_t five[128][3];
  std::uint8_t nine[1024][3];
};

// Built on the first call and shared afterwards. Each table has an entry for every value its bit
// count can express, so a raw code from the stream can index it directly.
const Ungrouping& GetUngrouping() {
  static const Ungrouping table = [] {
    Ungrouping u{};
    // The first sample is the lowest digit: code 100 with 9 steps gives 1, 2, 1. Code 31 with 3
    // steps gives 1, 1, 3, and the last digit is cut to 2.
    auto fill = [](std::uint8_t (*digits)[3], int codes, int steps) {
      for (int code = 0; code < codes; ++code) {
        int c = code;
        digits[code][0] = static_cast<std::uint8_t>(c % steps);
        c /= steps;
        digits[code][1] = static_cast<std::uint8_t>(c % steps);
        c /= steps;
        digits[code][2] = static_cast<std::uint8_t>(c < steps ? c : steps - 1);
      }
    };
    fill(u.three, 32, 3);
    fill(u.five, 128, 5);
    fill(u.nine, 1024, 9);
    return u;
  }();
  return table;
}

// Maps the steps symmetrically around zero: with 15 steps, value 0 gives -14/15, 7 gives 0 and 14
// gives 14/15.
inline float Requantise(std::uint32_t value, int steps) {
  return static_cast<float>(2 * static_cast<int>(value) - steps + 1) / static_cast<float>(steps);
}

}  // namespace

// Fills 12 of the unit's 36 blocks, so first_block may be at most 24. Subbands without allocation
// are not written, so their samples must be zero beforehand.
void cMpegDecoder::DecodeLayer1Frame(int first_block) {
  const mpeg::Tables& t = mpeg::GetTables();
  const int channels = m_header.mode == 3 ? 1 : 2;
  // Joint stereo shares samples from subband 4, 8, 12 or 16 upwards. Below the bound each channel
  // has its own; in the other modes the bound of 32 switches sharing off.
  const int bound = m_header.mode == 1 ? (m_header.modeExtension + 1) * 4 : 32;
  std::uint8_t allocation[2][32] = {};
  std::uint8_t scale[2][32] = {};
  for (int sb = 0; sb < 32; ++sb) {
    if (sb < bound) {
      for (int ch = 0; ch < channels; ++ch) allocation[ch][sb] = static_cast<std::uint8_t>(m_bits.Get(4));
    } else {
      allocation[0][sb] = allocation[1][sb] = static_cast<std::uint8_t>(m_bits.Get(4));
    }
  }
  // Allocation 15 is forbidden: such a subband stays silent.
  for (int ch = 0; ch < 2; ++ch) {
    // This has to happen before the scale factors are read, because a subband with allocation 0
    // has none in the stream.
    for (int sb = 0; sb < 32; ++sb) {
      if (allocation[ch][sb] == 15) allocation[ch][sb] = 0;
    }
  }
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (allocation[ch][sb] != 0) scale[ch][sb] = static_cast<std::uint8_t>(m_bits.Get(6));
    }
  }
  for (int s = 0; s < 12; ++s) {
    float* out[2] = {m_samples[0][first_block + s], m_samples[1][first_block + s]};
    for (int sb = 0; sb < 32; ++sb) {
      if (sb < bound) {
        for (int ch = 0; ch < channels; ++ch) {
          const int a = allocation[ch][sb];
          if (a == 0) continue;
          // Allocation a stands for a + 1 bits and 2^(a + 1) - 1 steps: 3 means 4 bits and 15
          // steps.
          const std::uint32_t value = m_bits.Get(a + 1);
          out[ch][sb] = Requantise(value, (1 << (a + 1)) - 1) * t.scalefactor[scale[ch][sb]];
        }
      } else {
        const int a = allocation[0][sb];
        if (a == 0) continue;
        // The sample is read once for both channels; only the scale factors differ, which keeps
        // the channels' levels apart.
        const float v = Requantise(m_bits.Get(a + 1), (1 << (a + 1)) - 1);
        for (int ch = 0; ch < channels; ++ch) out[ch][sb] = v * t.scalefactor[scale[ch][sb]];
      }
    }
  }
  SkipToFrameEnd();
}

// Reads allocations, scale factor selections, scale factors and samples in exactly this order,
// since each part's length depends on the ones before. It fills all 36 blocks of a unit but leaves
// subbands without allocation untouched, so these must be zero beforehand.
void cMpegDecoder::DecodeLayer2Frame() {
  const mpeg::Tables& t = mpeg::GetTables();
  const int channels = m_header.mode == 3 ? 1 : 2;
  const AllocationTable* table = &kTableLsf;
  if (m_header.version == 0) {
    // In kbit/s: 192 in stereo is 96 per channel, which picks table B, or table A at rate index 1,
    // where B is not used.
    const int per_channel = mpeg::kBitrates[0][1][m_header.bitrateIndex] / channels;
    if (m_header.rateIndex == 1) {
      table = per_channel <= 48 ? &kTableC : &kTableA;
    } else if (per_channel <= 48) {
      table = m_header.rateIndex == 2 ? &kTableD : &kTableC;
    } else {
      table = per_channel <= 80 ? &kTableA : &kTableB;
    }
  }
  const int limit = table->limit;
  int bound = m_header.mode == 1 ? (m_header.modeExtension + 1) * 4 : limit;
  // The joint stereo bound can exceed the table: extension 3 gives 16, but table C codes only 8
  // subbands.
  if (bound > limit) bound = limit;
  std::uint8_t allocation[2][32] = {};
  for (int sb = 0; sb < limit; ++sb) {
    const int bits = kRows[table->row[sb]].bits;
    if (sb < bound) {
      for (int ch = 0; ch < channels; ++ch) allocation[ch][sb] = static_cast<std::uint8_t>(m_bits.Get(bits));
    } else {
      allocation[0][sb] = allocation[1][sb] = static_cast<std::uint8_t>(m_bits.Get(bits));
    }
  }
  std::uint8_t selection[2][32] = {};
  for (int sb = 0; sb < limit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (allocation[ch][sb] != 0) selection[ch][sb] = static_cast<std::uint8_t>(m_bits.Get(2));
    }
  }
  std::uint8_t scale[2][32][3] = {};
  for (int sb = 0; sb < limit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (allocation[ch][sb] == 0) continue;
      std::uint8_t* s = scale[ch][sb];
      // The selection tells which thirds of the frame share a scale factor, so 18, 12, 6 or 12
      // bits are read. Reading a wrong number would shift everything after it.
      switch (selection[ch][sb]) {
        case 0:
          s[0] = static_cast<std::uint8_t>(m_bits.Get(6));
          s[1] = static_cast<std::uint8_t>(m_bits.Get(6));
          s[2] = static_cast<std::uint8_t>(m_bits.Get(6));
          break;
        case 1:
          s[0] = s[1] = static_cast<std::uint8_t>(m_bits.Get(6));
          s[2] = static_cast<std::uint8_t>(m_bits.Get(6));
          break;
        case 2:
          s[0] = s[1] = s[2] = static_cast<std::uint8_t>(m_bits.Get(6));
          break;
        default:
          s[0] = static_cast<std::uint8_t>(m_bits.Get(6));
          s[1] = s[2] = static_cast<std::uint8_t>(m_bits.Get(6));
          break;
      }
    }
  }
  // Per subband and channel: the class, and the factor of each third (scale factor / steps).
  QuantClass classes[2][32];
  float factor[2][32][3] = {};
  for (int sb = 0; sb < limit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      const int a = allocation[ch][sb];
      if (a == 0) continue;
      // Example: row 1 with allocation 2 means 5 steps, a grouped class of 7 bits per three
      // samples.
      classes[ch][sb] = ClassOfSteps(kRows[table->row[sb]].steps[a]);
      // Taking the division by the steps into the factor leaves one multiplication per sample in
      // the loop below.
      const float inverse = 1.0f / static_cast<float>(classes[ch][sb].steps);
      for (int part = 0; part < 3; ++part) factor[ch][sb][part] = t.scalefactor[scale[ch][sb][part]] * inverse;
    }
  }
  const Ungrouping& groups = GetUngrouping();
  for (int gr = 0; gr < 12; ++gr) {
    // Four groups of three blocks make up a third of the frame, so groups 0 to 3 use the first
    // scale factor.
    const int part = gr >> 2;
    for (int sb = 0; sb < limit; ++sb) {
      // From the bound on, the code is in the stream once, so only channel 0 reads it and the
      // result goes to both channels.
      const int shared_channels = sb < bound ? channels : 1;
      for (int ch = 0; ch < shared_channels; ++ch) {
        const int a = allocation[ch][sb];
        if (a == 0) continue;
        const QuantClass& q = classes[ch][sb];
        int v[3];
        if (q.grouped) {
          const std::uint32_t code = m_bits.Get(q.bits);
          const std::uint8_t* digits = q.steps == 3 ? groups.three[code] : q.steps == 5 ? groups.five[code] : groups.nine[code];
          v[0] = digits[0];
          v[1] = digits[1];
          v[2] = digits[2];
        } else {
          v[0] = static_cast<int>(m_bits.Get(q.bits));
          v[1] = static_cast<int>(m_bits.Get(q.bits));
          v[2] = static_cast<int>(m_bits.Get(q.bits));
        }
        // Same mapping as Requantise without the division: with 5 steps, value 4 gives 8 - 4 = 4,
        // and the factor makes it 4/5 of the scale factor.
        const int offset = 1 - q.steps;
        for (int i = 0; i < 3; ++i) {
          const float r = static_cast<float>(2 * v[i] + offset);
          if (sb < bound) {
            m_samples[ch][3 * gr + i][sb] = r * factor[ch][sb][part];
          } else {
            for (int c = 0; c < channels; ++c) m_samples[c][3 * gr + i][sb] = r * factor[c][sb][part];
          }
        }
      }
    }
  }
  // Passes over whatever the frame holds behind its samples, so the next header search starts at
  // the frame's end.
  SkipToFrameEnd();
}
