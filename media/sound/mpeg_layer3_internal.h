// The steps of Layer III decoding, shared between the decoder's frame code and its tests.
#pragma once

#include <cstdint>

#include "media/sound/mpeg_bits.h"
#include "media/sound/mpeg_tables.h"

namespace mpeg {

struct Granule3 {
  int part23 = 0;
  int bigValues = 0;
  int globalGain = 0;
  int scalefacCompress = 0;
  int windowSwitching = 0;
  int blockType = 0;
  int mixed = 0;
  int tableSelect[3] = {0, 0, 0};
  int subblockGain[3] = {0, 0, 0};
  int region0 = 0;
  int region1 = 0;
  int preflag = 0;
  int scalefacScale = 0;
  int count1Table = 0;
};

struct Layer3Frame {
  int mainDataBegin = 0;
  int scfsi[2][4] = {};
  Granule3 granule[2][2];  // [granule][channel]
};

// Scale factors of one channel; they carry over to the second granule where scfsi says so.
struct ChannelScales {
  std::uint8_t longSf[22] = {};
  std::uint8_t shortSf[13][3] = {};
  // Lower rates, right channel of intensity stereo: the value of each band that is not a position.
  std::uint8_t longLimit[22] = {};
  std::uint8_t shortLimit[13][3] = {};
  int preflag = 0;
  int intensityScale = 0;
};

// The requantisation factor of each run of lines (a scale factor band, or one window of one).
struct LineFactorRuns {
  int count = 0;
  std::int16_t end[48];
  float factor[48];
};

struct GranuleWork {
  LineFactorRuns factors;
  float lines[2][576];
  int nonzero[2] = {0, 0};  // lines from here on are zero
};

void ReadMpeg1Scales(BitReader& bits, const Granule3& g, int granule, const int scfsi[4], ChannelScales& scales);
void ReadLsfScales(BitReader& bits, const Granule3& g, bool intensity_right, ChannelScales& scales);
// The requantisation factor of every line from the global gain, the scale factors and the
// subblock gains.
void LineFactors(const Granule3& g, const ChannelScales& scales, const Tables& t, int rate, LineFactorRuns& runs);
// Huffman decoding of the big values and count-1 quadruples up to bit 'end', requantised with the
// factors; answers the line from which all values are zero.
int DecodeSpectrum(BitReader& bits, const Granule3& g, std::uint64_t end, const Tables& t, int rate,
                   const LineFactorRuns& factors, float* lines);
void JointStereo(const Granule3* granules, const ChannelScales& right, int mode_extension, bool lsf, const Tables& t,
                 int rate, GranuleWork& work);
void ReorderShort(const Granule3& g, const Tables& t, int rate, float* lines, int& nonzero);
void ReduceAliases(const Granule3& g, const Tables& t, float* lines, int& nonzero);
void Equalise576(const Granule3& g, const float* lines576, const float* groups192, float* lines, int subbands);
// IMDCT, overlap-add and frequency inversion of the first 'subbands' subbands into 18 blocks of
// subband samples; 'scalar' takes the portable loop instead of the SSE2 one (the same bits).
void InverseTransform(const Granule3& g, const Tables& t, const float* lines, int nonzero, float overlap[32][18],
                      int subbands, float (*blocks)[32], bool scalar);

}  // namespace mpeg
