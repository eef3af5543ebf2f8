// The decoder's constant tables, computed once per process on first use and shared by every
// decoder: requantisation factors, stereo ratios, the IMDCT and synthesis windows, the DCT factors,
// the scale factor band boundaries and the Huffman lookup tables.
#pragma once

#include <cstdint>

namespace mpeg {

// One Huffman lookup step: a leaf holds the decoded value(s) and the code length; an inner entry
// points to a sub-table indexed by the next bits.
struct HuffmanEntry {
  std::uint16_t value;   // leaf: x << 4 | y (pairs) or v w x y (quadruples); inner: sub-table start
  std::uint8_t length;   // leaf: bits used at this level; inner: 0
  std::uint8_t bits;     // inner: index bits of the sub-table; leaf: 0
};

struct HuffmanDecodeTable {
  const HuffmanEntry* entries = nullptr;  // null: the table does not exist
  int rootBits = 0;
  int linbits = 0;
  int maxValue = 0;  // largest x or y the table codes (15 for the escape tables)
};

struct Tables {
  // Layer I/II scale factor multipliers 2^((3 - i) / 3); entry 63, which no stream may name, is 0.
  float scalefactor[64];
  // Layer III: |x|^(4/3) for x = 0..8206, 2^((g - 210) / 4), and 2^(-k / 4) for the scale factor steps.
  float pow43[8207];
  float globalGain[256];
  float negativeQuarterPower[256];
  // Intensity stereo: MPEG-1 positions 0..6 (left, right factors); the lower rates by intensity scale.
  float intensity1[7][2];
  float intensityLsf[2][32][2];
  float aliasCs[8];
  float aliasCa[8];
  // Long block windows of types 0, 1 and 3, and the 36-point IMDCT with each window folded in
  // ([type][input k][output i]); the short window and its 12-point IMDCT.
  float imdctLong[4][36];
  float imdctFolded[4][18][36];
  float imdctShortWindow[12];
  float imdctShortCos[6][12];  // [k][i]
  // Scale factor band boundaries by rate index 0..8 (44.1, 48, 32, 22.05, 24, 16, 11.025, 12, 8 kHz).
  std::int16_t longBands[9][23];
  std::int16_t shortBands[9][14];
  // The synthesis window of the cosine series, 1024 entries (32 phases x 32 taps, taps 16..31
  // repeating 0..15), and for each down-sampling shift the window as the synthesis loop reads it:
  // [tap 0..15][output 0..(32 >> shift) - 1].
  float synthesisWindow[1024];
  float synthesisTaps[3][16][32];
  float dctFactors[31];
  // The 16-point DCT-II the full-rate DCT finishes with: cos(n (2k + 1) pi / 32) as [k][n].
  float dct16[16][16];
  HuffmanDecodeTable pairs[32];
  HuffmanDecodeTable quads[2];
};

// The tables, built on the first call (thread-safe).
const Tables& GetTables();

// Sample rates by version (0 MPEG-1, 1 MPEG-2, 2 MPEG 2.5) and rate index.
inline constexpr int kSampleRates[3] = {44100, 48000, 32000};
// Bitrates in kbit/s by [version class: 0 MPEG-1, 1 the lower rates][layer 0..2][index 0..15].
extern const std::int16_t kBitrates[2][3][16];

}  // namespace mpeg
