/*
 * Computes the decoder's constant tables from formulas and from compact code lists. GetTables
 * triggers Build on its first call, and Build fills one heap-allocated TableStore through
 * BuildLayer3, BuildSynthesis and BuildHuffman. The Huffman tables inside Tables point into
 * vectors of the same store, so the store has to stay alive and unmoved as long as the tables are
 * in use. After Build returns, the tables are handed out as const and need no locking.
 */
#include "media/sound/mpeg_tables.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "media/sound/mpeg_huffman_codes.h"

namespace mpeg {

// Both ends of a row are 0: index 0 is the standard's free format and index 15 is not allowed, so
// a caller must not divide by the value unchecked.
const std::int16_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each row has 23 boundaries for 22 bands; band b covers lines [b] up to but not including [b +
// 1], and the last boundary is the granule's 576 lines.
constexpr std::int16_t kLongBands[9][23] = {
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
};
// Boundaries within one of the three short windows, hence the end at 576 / 3 = 192.
constexpr std::int16_t kShortBands[9][14] = {
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192},
};

// A code word right-aligned in code, its length in bits, and the value it decodes to.
struct Code {
  std::uint32_t code;
  int length;
  std::uint16_t value;
};

// Fills table[start .. start + 2^bits) with the codes that continue after 'consumed' bits, making
// sub-tables (of at most 6 index bits) for the codes that are longer than the level.
void BuildLevel(std::vector<HuffmanEntry>& table, std::size_t start, int bits, const std::vector<Code>& codes,
                int consumed) {
  std::vector<std::vector<Code>> longer(std::size_t{1} << bits);
  for (const Code& c : codes) {
    const int rest = c.length - consumed;
    // Drops the bits that earlier levels used up; they are equal for all codes passed in, since
    // the caller grouped the codes by them.
    const std::uint32_t tail = c.code & ((1u << rest) - 1u);
    if (rest <= bits) {
      // A short code owns every index that begins with it. At 8 bits, the 3-bit code 101 fills
      // entries 160 to 191, so a lookup can peek 8 bits and then consume just 3.
      const std::uint32_t first = tail << (bits - rest);
      for (std::uint32_t i = 0; i < (1u << (bits - rest)); ++i) {
        table[start + first + i] = HuffmanEntry{c.value, static_cast<std::uint8_t>(rest), 0};
      }
    } else {
      // An 11-bit code at an 8-bit level is grouped under its top 8 bits and leaves 3 bits for the
      // sub-table.
      longer[tail >> (rest - bits)].push_back(c);
    }
  }
  for (std::size_t index = 0; index < longer.size(); ++index) {
    if (longer[index].empty()) continue;
    int deepest = 0;
    for (const Code& c : longer[index]) deepest = c.length > deepest ? c.length : deepest;
    // With 11 bits left below this level, the sub-table takes 6 and a further one below it takes
    // 5.
    const int sub_bits = deepest - consumed - bits < 6 ? deepest - consumed - bits : 6;
    const std::size_t sub_start = table.size();
    // The filler for bit patterns without a code has length 1, because length 0 marks an inner
    // entry. Growing the vector can move it, which is why this function works with indices and
    // keeps no pointers.
    table.resize(sub_start + (std::size_t{1} << sub_bits), HuffmanEntry{0, 1, 0});
    // The sub-table start is stored in 16 bits, so a whole table must stay below 65536 entries.
    table[start + index] = HuffmanEntry{static_cast<std::uint16_t>(sub_start), 0, static_cast<std::uint8_t>(sub_bits)};
    BuildLevel(table, sub_start, sub_bits, longer[index], consumed + bits);
  }
}

HuffmanDecodeTable BuildDecodeTable(std::vector<HuffmanEntry>& storage, const std::vector<Code>& codes, int root_bits) {
  storage.assign(std::size_t{1} << root_bits, HuffmanEntry{0, 1, 0});
  BuildLevel(storage, 0, root_bits, codes, 0);
  HuffmanDecodeTable table;
  // The pointer is taken after the last resize; storage must not grow afterwards or it would
  // dangle.
  table.entries = storage.data();
  table.rootBits = root_bits;
  return table;
}

// Keeps the tables together with the vectors their entries pointers refer to. A copy of this
// struct would still point into the original's vectors.
struct TableStore {
  Tables tables;
  std::vector<HuffmanEntry> pair_storage[32];
  std::vector<HuffmanEntry> quad_storage[2];
};

void BuildHuffman(TableStore& store) {
  Tables& t = store.tables;
  for (int n = 0; n < kPairTableCount; ++n) {
    const HuffmanCodeTable& source = kPairCodeTables[n];
    // The slot keeps its default null entries, which marks the table as absent.
    if (source.words == nullptr) continue;
    // Tables sharing their code words share one lookup table.
    int owner = n;
    for (int m = 0; m < n; ++m) {
      if (kPairCodeTables[m].words == source.words) {
        owner = m;
        break;
      }
    }
    if (owner != n) {
      // The owner has a lower index and is therefore already built. Its entries, root bits and
      // largest value are shared, and linbits is the one field that differs.
      t.pairs[n] = t.pairs[owner];
      t.pairs[n].linbits = source.linbits;
      continue;
    }
    std::vector<Code> codes;
    int longest = 0;
    for (int x = 0; x < source.size; ++x) {
      for (int y = 0; y < source.size; ++y) {
        // The top 8 bits of a word are the code length and the low 24 the code itself: 0x03000005
        // is the 3-bit code 101.
        const std::uint32_t word = source.words[x * source.size + y];
        const int length = static_cast<int>(word >> 24);
        codes.push_back(Code{word & 0xFFFFFFu, length, static_cast<std::uint16_t>(x << 4 | y)});
        longest = length > longest ? length : longest;
      }
    }
    t.pairs[n] = BuildDecodeTable(store.pair_storage[n], codes, longest < 8 ? longest : 8);
    t.pairs[n].linbits = source.linbits;
    t.pairs[n].maxValue = source.size - 1;
  }
  std::vector<Code> a, b;
  for (int i = 0; i < 16; ++i) {
    a.push_back(Code{kQuadCodesA[i] & 0xFFFFFFu, static_cast<int>(kQuadCodesA[i] >> 24), static_cast<std::uint16_t>(i)});
    // The second quadruple table is a fixed 4-bit code with inverted bits: value 0 is coded 1111
    // and value 15 is 0000. A 4-bit root therefore needs no sub-tables.
    b.push_back(Code{static_cast<std::uint32_t>(15 - i), 4, static_cast<std::uint16_t>(i)});
  }
  t.quads[0] = BuildDecodeTable(store.quad_storage[0], a, 6);
  t.quads[1] = BuildDecodeTable(store.quad_storage[1], b, 4);
}

void BuildSynthesis(Tables& t) {
  // The window as a cosine series around its centre; entry 32a + b holds phase a of tap b mod 16.
  const float c[8] = {0.5f,
                      static_cast<float>(-std::sqrt(0.9999277960573325)),
                      static_cast<float>(std::sqrt(0.9924951124314516)),
                      static_cast<float>(-std::sqrt(0.8832327678591261)),
                      static_cast<float>(std::sqrt(0.5)),
                      -0.3417122f,
                      0.086630754f,
                      -0.00849729f};
  for (int i = 0; i < 1024; ++i) {
    // For i = 32a + b this is 1024a + 32b + a, and the cosines repeat every 512, leaving 32b + a.
    // Entry 33 gives 1057, which is equivalent to 33: phase 1 of tap 1. Taps 16 to 31 repeat 0 to
    // 15 for the same reason.
    const double n = 32.0 * i + (i >> 5);
    double sum = 0;
    for (int j = 0; j < 8; ++j) sum += static_cast<double>(c[j]) * std::cos(n * j * kPi / 256.0);
    // The factor puts PCM on the 16-bit scale: the peak, tap 8 of phase 0, comes to about 37519,
    // or 1.145 * 32768.
    const double s = 8192.0 * sum;
    // Bit 1 of i flips the sign, so taps 2, 3, 6, 7 and so on are negated.
    t.synthesisWindow[i] = static_cast<float>((i & 2) != 0 ? -s : s);
  }
  for (int shift = 0; shift < 3; ++shift) {
    for (int tap = 0; tap < 16; ++tap) {
      for (int j = 0; j < 32; ++j) {
        // A reduced rate reads every second or fourth phase: at shift 1, output 3 uses phase 6,
        // entries 192 and up. Outputs beyond 32 >> shift are filled with 0.
        t.synthesisTaps[shift][tap][j] = (j << shift) < 32 ? t.synthesisWindow[32 * (j << shift) + tap] : 0.0f;
      }
    }
  }
  for (int k = 0; k < 16; ++k) {
    for (int n = 0; n < 16; ++n) t.dct16[k][n] = static_cast<float>(std::cos(n * (2 * k + 1) * kPi / 32.0));
  }
  int k = 0;
  for (int l = 0; l <= 4; ++l) {
    for (int m = 0; m < (1 << l); ++m) {
      // Sizes 2, 4, 8, 16 and 32 follow one another with 1, 2, 4, 8 and 16 factors, 31 in all. The
      // DCT finds the factors of size N at offset N / 2 - 1, so this order must stay.
      t.dctFactors[k++] = static_cast<float>(0.5 / std::cos((2 * m + 1) * kPi / (4.0 * (1 << l))));
    }
  }
}

void BuildLayer3(Tables& t) {
  t.pow43[0] = 0.0f;
  // The last index is the largest magnitude a stream can code: 15 plus 13 extra bits, 15 + 8191 =
  // 8206.
  for (int x = 1; x < 8207; ++x) t.pow43[x] = static_cast<float>(std::pow(static_cast<double>(x), 4.0 / 3.0));
  for (int g = 0; g < 256; ++g) {
    // Gain 210 is a factor of 1, and four steps double it: 214 gives 2.
    t.globalGain[g] = static_cast<float>(std::pow(2.0, (g - 210) / 4.0));
    t.negativeQuarterPower[g] = static_cast<float>(std::pow(2.0, -g / 4.0));
  }
  for (int p = 0; p < 7; ++p) {
    if (p == 6) {
      // Position 6 would need tan(pi / 2), which has no finite value, so the limits 1 and 0 are
      // written directly. Position 3 gives a ratio of 1 and thus 0.5 for both sides.
      t.intensity1[p][0] = 1.0f;
      t.intensity1[p][1] = 0.0f;
    } else {
      const double ratio = std::tan(p * kPi / 12.0);
      t.intensity1[p][0] = static_cast<float>(ratio / (1.0 + ratio));
      t.intensity1[p][1] = static_cast<float>(1.0 / (1.0 + ratio));
    }
  }
  for (int scale = 0; scale < 2; ++scale) {
    const double base = scale == 0 ? std::pow(2.0, -0.25) : std::pow(2.0, -0.5);
    for (int p = 0; p < 32; ++p) {
      double left = 1.0, right = 1.0;
      if (p != 0) {
        if ((p & 1) != 0) {
          // Odd positions attenuate the left side and even ones the right. At scale 0, position 3
          // gives left 2^-0.5, about 0.707, with right 1, and position 4 swaps the two.
          left = std::pow(base, (p + 1) / 2);
        } else {
          right = std::pow(base, p / 2);
        }
      }
      t.intensityLsf[scale][p][0] = static_cast<float>(left);
      t.intensityLsf[scale][p][1] = static_cast<float>(right);
    }
  }
  const double ci[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  for (int i = 0; i < 8; ++i) {
    const double d = std::sqrt(1.0 + ci[i] * ci[i]);
    // The squares of the two factors add up to 1, so each butterfly is a rotation that keeps the
    // energy; the first pair is about 0.857 and -0.514.
    t.aliasCs[i] = static_cast<float>(1.0 / d);
    t.aliasCa[i] = static_cast<float>(ci[i] / d);
  }
  for (int i = 0; i < 36; ++i) {
    const double normal = std::sin(kPi / 36.0 * (i + 0.5));
    t.imdctLong[0][i] = static_cast<float>(normal);
    // The start window rises as a long sine, stays at 1 for 18 to 23, falls as a short sine up to
    // 29 and ends in zeros. The stop window is its mirror image, stop[i] = start[35 - i], so that
    // neighbouring blocks overlap correctly.
    double start = i < 18 ? normal : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12.0 * (i - 18 + 0.5)) : 0.0;
    double stop = i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12.0 * (i - 6 + 0.5)) : i < 18 ? 1.0 : normal;
    t.imdctLong[1][i] = static_cast<float>(start);
    t.imdctLong[3][i] = static_cast<float>(stop);
    // Type 2 is the short block, which has its own window and cosines below. Its folded table is
    // all zeros as well, so a short block sent through it would turn silent.
    t.imdctLong[2][i] = 0.0f;
  }
  for (int type = 0; type < 4; ++type) {
    for (int k = 0; k < 18; ++k) {
      for (int i = 0; i < 36; ++i) {
        // With the window multiplied in, the long transform is a plain sum over k, and no separate
        // windowing pass is needed.
        t.imdctFolded[type][k][i] =
            static_cast<float>(t.imdctLong[type][i] * std::cos(kPi / 72.0 * (2 * i + 19) * (2 * k + 1)));
      }
    }
  }
  for (int i = 0; i < 12; ++i) {
    t.imdctShortWindow[i] = static_cast<float>(std::sin(kPi / 12.0 * (i + 0.5)));
    for (int k = 0; k < 6; ++k) {
      t.imdctShortCos[k][i] = static_cast<float>(std::cos(kPi / 24.0 * (2 * i + 7) * (2 * k + 1)));
    }
  }
  for (int r = 0; r < 9; ++r) {
    for (int b = 0; b < 23; ++b) t.longBands[r][b] = kLongBands[r][b];
    for (int b = 0; b < 14; ++b) t.shortBands[r][b] = kShortBands[r][b];
  }
}

const TableStore* Build() {
  auto* store = new TableStore();
  Tables& t = store->tables;
  // Index 0 gives 2, index 3 gives 1, and three further steps halve the value again.
  for (int i = 0; i < 63; ++i) t.scalefactor[i] = static_cast<float>(std::pow(2.0, (3 - i) / 3.0));
  t.scalefactor[63] = 0.0f;
  BuildLayer3(t);
  BuildSynthesis(t);
  BuildHuffman(*store);
  return store;
}

}  // namespace

const Tables& GetTables() {
  static const TableStore* store = Build();  // built once, thread-safe, kept for the process
  return store->tables;
}

}  // namespace mpeg
