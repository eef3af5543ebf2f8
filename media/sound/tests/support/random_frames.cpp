#include "media/sound/tests/support/random_frames.h"

#include <algorithm>

namespace mpeg_test {

namespace {

// A 32-bit xorshift generator. The state must not be zero, because shifts and XORs of zero give
// zero again and the sequence would never leave it.
struct Random {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Yields 0..n-1. For n <= 0 it returns 0 without advancing the state, while Below(1) also
  // returns 0 but does use up a draw.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

constexpr int kRates[3] = {44100, 48000, 32000};
constexpr int kLayer1Bitrates[2] = {448, 256};  // kbit/s at index 14, MPEG-1 and the lower rates
constexpr int kLayer3Bitrates[2] = {320, 160};

int FrameBytes(int layer, int version, int rate_index, int padding) {
  const int rate = kRates[rate_index] >> version;
  if (layer == 1) return (12 * kLayer1Bitrates[version == 0 ? 0 : 1] * 1000 / rate + padding) * 4;
  return (version == 0 ? 144 : 72) * kLayer3Bitrates[version == 0 ? 0 : 1] * 1000 / rate + padding;
}

void PutHeader(BitWriter& w, int layer, int version, int rate_index, int padding, int mode, int extension) {
  static const int kVersionBits[3] = {3, 2, 0};
  w.Put(0x7FF, 11);
  w.Put(static_cast<std::uint32_t>(kVersionBits[version]), 2);
  w.Put(static_cast<std::uint32_t>(4 - layer), 2);
  w.Put(1, 1);  // no CRC
  // Index 14 is the highest bitrate, the one kLayer1Bitrates and kLayer3Bitrates hold, so the
  // three have to change together.
  w.Put(14, 4);
  w.Put(static_cast<std::uint32_t>(rate_index), 2);
  w.Put(static_cast<std::uint32_t>(padding), 1);
  w.Put(0, 1);
  w.Put(static_cast<std::uint32_t>(mode), 2);
  w.Put(static_cast<std::uint32_t>(extension), 2);
  w.Put(0, 4);
}

// Decides all allocations first, then writes allocations, scale factors and samples in that order,
// since a decoder needs the allocations to know which later fields exist and how wide they are.
void WriteLayer1(BitWriter& w, Random& r, int mode, int extension, std::size_t frame_bytes) {
  const int channels = mode == 3 ? 1 : 2;
  // From this subband on, joint stereo shares one allocation and one set of samples between the
  // channels. Extension 0..3 gives 4, 8, 12 or 16; the other modes share nothing.
  const int bound = mode == 1 ? (extension + 1) * 4 : 32;
  int allocation[2][32] = {};
  // Keep the payload inside the frame: the samples of all allocations must fit.
  const std::size_t budget = frame_bytes * 8 - 32 - 32 * 4 * static_cast<std::size_t>(channels);
  std::size_t used = 0;
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (sb >= bound && ch == 1) {
        allocation[1][sb] = allocation[0][sb];
        used += allocation[0][sb] != 0 ? 6 : 0;
        continue;
      }
      // About a quarter of the subbands stay silent. The rest get 1..14, which means samples of
      // 2..15 bits; 15 is not a valid allocation.
      int a = r.Below(4) == 0 ? 0 : 1 + r.Below(14);
      // One 6-bit scale factor plus twelve samples of a + 1 bits: allocation 14 costs 6 + 12 * 15
      // = 186 bits. In a 484-byte stereo frame the budget is 3872 - 32 - 256 = 3584 bits, so 64
      // such subbands could not fit and the later ones fall back to 0.
      const std::size_t cost = a != 0 ? 6 + 12 * static_cast<std::size_t>(a + 1) : 0;
      // A shared subband still carries a scale factor for the right channel, which has to be
      // reserved here because the right channel's turn can no longer refuse it.
      const std::size_t extra = sb >= bound && channels == 2 && a != 0 ? 6 : 0;
      if (used + cost + extra > budget) a = 0;
      allocation[ch][sb] = a;
      used += a != 0 ? cost + extra : 0;
    }
  }
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) w.Put(static_cast<std::uint32_t>(allocation[ch][sb]), 4);
  }
  // Scale factors are separate for both channels even above the bound, unlike allocations and
  // samples. Below(63) leaves out index 63, which the format does not define.
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (allocation[ch][sb] != 0) w.Put(static_cast<std::uint32_t>(r.Below(63)), 6);
    }
  }
  for (int s = 0; s < 12; ++s) {
    for (int sb = 0; sb < 32; ++sb) {
      for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
        const int a = allocation[ch][sb];
        if (a == 0) continue;
        const int bits = a + 1;
        // With a = 1 a sample has 2 bits and Below(3) gives 0..2.
        w.Put(static_cast<std::uint32_t>(r.Below((1 << bits) - 1)), bits);  // never all ones
      }
    }
  }
}

// Window choice of one granule, common to its channels. It decides how many scale factors are
// written and which form the side information takes.
struct GranuleChoice {
  int blockType = 0;  // 0 = no window switching
  int mixed = 0;
};

// Scale factor lengths in bits, indexed by the 4-bit compress value: the first row serves the
// lower bands, the second the upper ones.
constexpr std::uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                       {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// Number of scale factors per part, indexed by length table, then block shape (long, short,
// mixed), then part. The four parts add up to 21 for long, 36 for short and 33 for mixed blocks,
// which any edit has to preserve.
constexpr std::uint8_t kLsfCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Scale factors of one granule and channel into 'data'; the side fields they depend on are chosen here.
// With intensity stereo the right channel's values are positions, kept to 0..5 (6 and 7 are decoded
// differently by independent decoders).
void PutMpeg1Scales(BitWriter& data, Random& r, const GranuleChoice& c, int compress, int granule, const int scfsi[4],
                    bool intensity_right) {
  const int slen1 = kSlen[0][compress], slen2 = kSlen[1][compress];
  // Three bits would allow 0..7, so for intensity positions the range is cut to six values; two
  // bits give 0..3 and need no cut. A length of 0 writes nothing but still uses a draw.
  auto put = [&](int len) {
    const int values = intensity_right && (1 << len) > 6 ? 6 : 1 << len;
    data.Put(static_cast<std::uint32_t>(r.Below(values)), len);
  };
  if (c.blockType == 2) {
    // Eight long bands cover the low lines, so the short bands begin at 3. That makes 8 + 9 * 3 =
    // 35 values, against 12 * 3 = 36 for a purely short block.
    if (c.mixed != 0) {
      for (int sfb = 0; sfb < 8; ++sfb) put(slen1);
      for (int sfb = 3; sfb < 12; ++sfb) {
        for (int w = 0; w < 3; ++w) put(sfb < 6 ? slen1 : slen2);
      }
    } else {
      for (int sfb = 0; sfb < 12; ++sfb) {
        for (int w = 0; w < 3; ++w) put(sfb < 6 ? slen1 : slen2);
      }
    }
    return;
  }
  static const int kBounds[5] = {0, 6, 11, 16, 21};
  for (int band = 0; band < 4; ++band) {
    // The second granule leaves out a band group that is marked as shared, and a decoder reuses
    // the first granule's values. Short blocks returned earlier and do not consult scfsi.
    if (granule == 1 && scfsi[band] != 0) continue;
    for (int sfb = kBounds[band]; sfb < kBounds[band + 1]; ++sfb) put(band < 2 ? slen1 : slen2);
  }
}

// Splits the 9-bit compress value into four lengths and a count table. For example 300 is below
// 400: 300 >> 4 = 18 gives lengths 3 and 3, and the low four bits, 12, give 3 and 0.
void PutLsfScales(BitWriter& data, Random& r, const GranuleChoice& c, int compress, bool intensity_right) {
  int slen[4] = {0, 0, 0, 0};
  int table;
  const int sfc = compress;
  if (intensity_right) {
    // The lowest bit is not part of the lengths: it selects the intensity scale. The remaining
    // 0..255 fall into three ranges, so 255 becomes 11 in the last one and gives lengths 3 and 2.
    int isc = sfc >> 1;
    if (isc < 180) {
      slen[0] = isc / 36, slen[1] = (isc % 36) / 6, slen[2] = isc % 6, table = 3;
    } else if (isc < 244) {
      isc -= 180;
      slen[0] = (isc & 63) >> 4, slen[1] = (isc & 15) >> 2, slen[2] = isc & 3, table = 4;
    } else {
      isc -= 244;
      slen[0] = isc / 3, slen[1] = isc % 3, table = 5;
    }
  } else if (sfc < 400) {
    slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3, table = 0;
  } else if (sfc < 500) {
    const int s = sfc - 400;
    slen[0] = (s >> 2) / 5, slen[1] = (s >> 2) % 5, slen[2] = s & 3, table = 1;
  } else {
    const int s = sfc - 500;
    slen[0] = s / 3, slen[1] = s % 3, table = 2;
  }
  const int block = c.blockType == 2 ? (c.mixed != 0 ? 2 : 1) : 0;
  for (int part = 0; part < 4; ++part) {
    for (int k = 0; k < kLsfCounts[table][block][part]; ++k) {
      // Intensity positions stay below the band's largest value, which marks a band without one and
      // which independent decoders treat differently.
      const int values = intensity_right && slen[part] > 0 ? (1 << slen[part]) - 1 : 1 << slen[part];
      data.Put(static_cast<std::uint32_t>(r.Below(values)), slen[part]);
    }
  }
}

// Count-1 quadruples of table B over 'quads' x 4 lines (the code of index i is 15 - i in four bits).
void PutQuads(BitWriter& data, Random& r, int quads) {
  for (int q = 0; q < quads; ++q) {
    // Zero quadruples are favoured. Each set bit of the index is a line of value one and takes a
    // sign bit, so index 5 is written as 1010 plus two signs, six bits in all, and index 15 takes
    // eight.
    const int index = r.Below(3) == 0 ? 0 : r.Below(16);
    data.Put(static_cast<std::uint32_t>(15 - index), 4);
    for (int bit = 3; bit >= 0; --bit) {
      if ((index >> bit) & 1) data.Put(static_cast<std::uint32_t>(r.Below(2)), 1);
    }
  }
}

// Block types follow the standard's order: a start block before short blocks, a stop block after.
int NextBlockType(Random& r, int previous, bool short_blocks) {
  switch (previous) {
    case 1:
      return 2;
    case 2:
      return r.Below(3) == 0 ? 3 : 2;
    default:
      return short_blocks && r.Below(3) == 0 ? 1 : 0;
  }
}

// Collects the main data in a separate writer first, because the side information in front of it
// must state the length of each part. The block type is read and updated through block_type across
// granules and frames.
void WriteLayer3(BitWriter& w, Random& r, const RandomStreamOptions& options, int mode, int extension,
                 int* block_type) {
  const int version = options.version;
  const bool lsf = version != 0;
  const int channels = mode == 3 ? 1 : 2;
  const int granules = lsf ? 1 : 2;
  const std::size_t side_bytes = lsf ? (channels == 1 ? 9 : 17) : (channels == 1 ? 17 : 32);
  const bool intensity = mode == 1 && (extension & 1) != 0;
  BitWriter data;
  struct Side {
    int part23, globalGain, compress, preflag, scale;
    GranuleChoice choice;
    int subblockGain[3];
  } side[2][2];
  // Both channels of a granule switch blocks alike (as joint stereo needs).
  GranuleChoice choices[2];
  for (int gr = 0; gr < granules; ++gr) {
    GranuleChoice& c = choices[gr];
    c.blockType = NextBlockType(r, *block_type, options.shortBlocks);
    // A start or stop block without short blocks around it, when those are not wanted.
    if (!options.shortBlocks && r.Below(4) == 0) c.blockType = 1 + 2 * r.Below(2);
    c.mixed = c.blockType == 2 ? r.Below(2) : 0;
    *block_type = options.shortBlocks ? c.blockType : 0;
  }
  // Scale factors are shared between granules only when neither has short blocks.
  int scfsi[2][4] = {};
  if (!lsf && choices[0].blockType != 2 && choices[1].blockType != 2) {
    for (auto& ch : scfsi) {
      for (int& s : ch) s = r.Below(2);
    }
  }
  for (int gr = 0; gr < granules; ++gr) {
    const GranuleChoice& shared = choices[gr];
    // Up to 144 quadruples, which is all 576 lines of a granule, since no big values precede them.
    int left_quads = r.Below(145);
    for (int ch = 0; ch < channels; ++ch) {
      Side& s = side[gr][ch];
      s.choice = shared;
      s.globalGain = 160 + r.Below(30);
      s.preflag = lsf ? 0 : r.Below(2);
      s.scale = r.Below(2);
      for (int& g : s.subblockGain) g = r.Below(8);
      const bool intensity_right = lsf && intensity && ch == 1;
      s.compress = lsf ? r.Below(intensity_right ? 512 : 512) : r.Below(16);
      // The length field covers scale factors and quadruples together. Quadruples take at most 144
      // * 8 = 1152 bits and scale factors fewer than 200, so the sum fits into 12 bits.
      const std::size_t start = data.Bits();
      if (lsf) {
        PutLsfScales(data, r, s.choice, s.compress, intensity_right);
      } else {
        PutMpeg1Scales(data, r, s.choice, s.compress, gr, scfsi[ch], intensity && ch == 1);
      }
      // With intensity stereo the right channel stops lower, so that bands above are coded by position.
      const int quads = ch == 0 ? left_quads : (intensity ? r.Below(left_quads + 1) : r.Below(145));
      PutQuads(data, r, quads);
      s.part23 = static_cast<int>(data.Bits() - start);
    }
  }
  // Zero means the main data start right behind this frame's side information, so no frame borrows
  // space from an earlier one.
  w.Put(0, lsf ? 8 : 9);  // main data begin
  w.Put(0, lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));
  if (!lsf) {
    for (int ch = 0; ch < channels; ++ch) {
      for (int band = 0; band < 4; ++band) w.Put(static_cast<std::uint32_t>(scfsi[ch][band]), 1);
    }
  }
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      const Side& s = side[gr][ch];
      w.Put(static_cast<std::uint32_t>(s.part23), 12);
      w.Put(0, 9);  // big values
      w.Put(static_cast<std::uint32_t>(s.globalGain), 8);
      w.Put(static_cast<std::uint32_t>(s.compress), lsf ? 9 : 4);
      // Both branches write 22 bits after the switching flag, which keeps the side information at
      // its fixed size. Table selects and region counts have no effect while big values is 0.
      if (s.choice.blockType != 0) {
        w.Put(1, 1);
        w.Put(static_cast<std::uint32_t>(s.choice.blockType), 2);
        w.Put(static_cast<std::uint32_t>(s.choice.mixed), 1);
        w.Put(0, 10);  // table selects
        for (int g : s.subblockGain) w.Put(static_cast<std::uint32_t>(g), 3);
      } else {
        w.Put(0, 1);
        w.Put(0, 15);  // table selects
        w.Put(static_cast<std::uint32_t>(r.Below(16)), 4);
        w.Put(static_cast<std::uint32_t>(r.Below(8)), 3);
      }
      if (!lsf) w.Put(static_cast<std::uint32_t>(s.preflag), 1);
      w.Put(static_cast<std::uint32_t>(s.scale), 1);
      w.Put(1, 1);  // count-1 table B
    }
  }
  (void)side_bytes;
  // Main data, then zeros to the end of the frame.
  for (std::size_t i = 0; i < data.Bits(); i += 8) {
    // The last piece may be partial. Bits sit at the top of a byte, so with 21 bits of data the
    // final step takes n = 5 and shifts right by 3.
    const std::size_t n = std::min<std::size_t>(8, data.Bits() - i);
    w.Put(static_cast<std::uint32_t>(data.Bytes()[i / 8] >> (8 - n)), static_cast<int>(n));
  }
}

}  // namespace

// Appends the low bits of the value, highest first, and ignores those above. A new byte is added
// whenever the count is a multiple of 8, so back() is always the byte being filled; Put(5, 3) on
// an empty writer leaves 0xA0.
void BitWriter::Put(std::uint32_t value, int bits) {
  for (int b = bits - 1; b >= 0; --b) {
    if (m_bits % 8 == 0) m_bytes.push_back(0);
    if ((value >> b) & 1u) m_bytes.back() |= static_cast<std::uint8_t>(0x80u >> (m_bits % 8));
    ++m_bits;
  }
}

// Sets the length exactly, so anything beyond it would be cut off. The unused bits of a partial
// last byte are already zero.
void BitWriter::PadTo(std::size_t bytes) {
  m_bytes.resize(bytes, 0);
  m_bits = bytes * 8;
}

std::vector<std::uint8_t> WriteRandomStream(const RandomStreamOptions& options) {
  Random r{options.seed * 2654435761u + 12345u};
  const int mode = options.mode >= 0 ? options.mode : r.Below(4);
  std::vector<std::uint8_t> out;
  int block_type = 0;
  const int rate = kRates[options.rateIndex] >> options.version;
  const int per_frame = options.layer == 1 ? 12 * kLayer1Bitrates[options.version == 0 ? 0 : 1] * 1000
                                           : (options.version == 0 ? 144 : 72) * kLayer3Bitrates[options.version == 0 ? 0 : 1] * 1000;
  // Carries the fraction of a byte or slot that integer division drops, so the average bitrate
  // holds. For Layer III at 44100 Hz each frame adds 39600: the first is unpadded, the second
  // reaches 79200, is padded and leaves 35100. At 48000 Hz the division is exact and no frame is
  // padded.
  long remainder = 0;
  for (int f = 0; f < options.frames; ++f) {
    remainder += per_frame % rate;
    int padding = 0;
    if (remainder >= rate) {
      remainder -= rate;
      padding = 1;
    }
    const std::size_t bytes = static_cast<std::size_t>(FrameBytes(options.layer, options.version, options.rateIndex, padding));
    int extension = mode == 1 ? r.Below(4) : 0;
    if (!options.intensity) extension &= 2;
    BitWriter w;
    PutHeader(w, options.layer, options.version, options.rateIndex, padding, mode, extension);
    if (options.layer == 1) {
      WriteLayer1(w, r, mode, extension, bytes);
    } else {
      WriteLayer3(w, r, options, mode, extension, &block_type);
    }
    w.PadTo(bytes);
    out.insert(out.end(), w.Bytes().begin(), w.Bytes().end());
  }
  return out;
}

// Takes version, rate and bitrate from the header bytes, so these must name a Layer III header
// with valid version and rate codes and a bitrate index of 1..14. The defaults give 18432000 /
// 44100 = 417 bytes with 42300 left over, so the second frame is padded to 418.
std::vector<std::uint8_t> WriteSilentLayer3(int frames, std::uint8_t byte1, std::uint8_t byte2, std::uint8_t byte3) {
  std::vector<std::uint8_t> out;
  static const int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  static const int kVersions[4] = {2, -1, 1, 0};
  const int version = kVersions[(byte1 >> 3) & 3];
  const int rate = kRates[(byte2 >> 2) & 3] >> version;
  const int per_frame = (version == 0 ? 144 : 72) * kBitrates[version == 0 ? 0 : 1][byte2 >> 4] * 1000;
  long remainder = 0;
  for (int f = 0; f < frames; ++f) {
    remainder += per_frame % rate;
    int padding = 0;
    if (remainder >= rate) {
      remainder -= rate;
      padding = 1;
    }
    const std::size_t bytes = static_cast<std::size_t>(per_frame / rate + padding);
    const std::size_t at = out.size();
    out.resize(at + bytes, 0);
    out[at] = 0xFF;
    out[at + 1] = byte1;
    // The padding flag is bit 1 of this byte, so the caller's own setting is replaced frame by
    // frame.
    out[at + 2] = static_cast<std::uint8_t>((byte2 & ~2) | (padding << 1));
    out[at + 3] = byte3;
  }
  return out;
}

}  // namespace mpeg_test
