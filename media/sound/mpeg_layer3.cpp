// Layer III: side information, the bit reservoir, scale factors, Huffman decoding, requantisation,
// joint stereo, reordering, alias reduction and the IMDCT into subband samples.
#include <cmath>
#include <cstring>

#include "media/sound/mpeg_decoder.h"
#include "media/sound/mpeg_layer3_internal.h"
#include "media/sound/mpeg_tables.h"

using mpeg::Granule3;

namespace {

// Decodes a Layer III frame by reading the side information from m_bits, gathering the main data
// in m_reservoir and turning the bits of each granule into 18 blocks of subband samples. The
// reservoir is needed because main data may start in bytes that came with earlier frames. Within a
// granule both spectra are decoded before joint stereo, which works on the pair; the later steps
// run channel by channel into m_samples. m_reservoir and m_overlap carry over between calls, so
// frames must come in stream order. Layer3Tail gives out what the last granule left in m_overlap.
void ReadSideGranule(mpeg::BitReader& b, Granule3& g, bool lsf) {
  g.part23 = static_cast<int>(b.Get(12));
  g.bigValues = static_cast<int>(b.Get(9));
  if (g.bigValues > 288) g.bigValues = 288;
  g.globalGain = static_cast<int>(b.Get(8));
  g.scalefacCompress = static_cast<int>(b.Get(lsf ? 9 : 4));
  g.windowSwitching = static_cast<int>(b.Bit());
  if (g.windowSwitching != 0) {
    g.blockType = static_cast<int>(b.Get(2));
    g.mixed = static_cast<int>(b.Bit());
    g.tableSelect[0] = static_cast<int>(b.Get(5));
    g.tableSelect[1] = static_cast<int>(b.Get(5));
    g.tableSelect[2] = 0;
    for (int w = 0; w < 3; ++w) g.subblockGain[w] = static_cast<int>(b.Get(3));
    if (g.blockType != 2) g.mixed = 0;
    g.region0 = g.region1 = 0;
  } else {
    g.blockType = 0;
    g.mixed = 0;
    for (int r = 0; r < 3; ++r) g.tableSelect[r] = static_cast<int>(b.Get(5));
    g.region0 = static_cast<int>(b.Get(4));
    g.region1 = static_cast<int>(b.Get(3));
    g.subblockGain[0] = g.subblockGain[1] = g.subblockGain[2] = 0;
  }
  g.preflag = lsf ? 0 : static_cast<int>(b.Bit());
  g.scalefacScale = static_cast<int>(b.Bit());
  g.count1Table = static_cast<int>(b.Bit());
}

}  // namespace

// With main_data_only the frame just feeds the reservoir, so that a later frame can point back
// into it; no samples are produced.
void cMpegDecoder::DecodeLayer3Frame(int first_block, bool main_data_only) {
  const bool lsf = m_header.version != 0;
  const int channels = m_header.mode == 3 ? 1 : 2;
  const int granules = lsf ? 1 : 2;
  // The sizes are the sums of the fields: two channels at the higher rates take 9 + 3 + 8 + 4 * 59
  // = 256 bits, or 32 bytes, and one channel at the lower rates takes 8 + 1 + 63 = 72 bits, or 9
  // bytes.
  const int side_bytes = lsf ? (channels == 1 ? 9 : 17) : (channels == 1 ? 17 : 32);
  mpeg::Layer3Frame frame;
  frame.mainDataBegin = static_cast<int>(m_bits.Get(lsf ? 8 : 9));
  m_bits.Skip(lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));
  if (!lsf) {
    for (int ch = 0; ch < channels; ++ch) {
      for (int band = 0; band < 4; ++band) frame.scfsi[ch][band] = static_cast<int>(m_bits.Bit());
    }
  }
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) ReadSideGranule(m_bits, frame.granule[gr][ch], lsf);
  }
  // The frame's main data follow the side information.
  const std::uint64_t data_start = m_frame_start_bits + std::uint64_t(4 + (m_header.crc != 0 ? 2 : 0) + side_bytes) * 8;
  int main_bytes = mpeg::FrameBytes(m_header) - 4 - (m_header.crc != 0 ? 2 : 0) - side_bytes;
  if (main_bytes < 0) main_bytes = 0;
  if (main_data_only) {
    // 511 is the furthest the 9-bit field can point back, so older bytes can go.
    if (m_reservoir_fill > 511) {
      std::memmove(m_reservoir, m_reservoir + m_reservoir_fill - 511, 511);
      m_reservoir_fill = 511;
    }
  } else {
    // Main data begin further back than the reservoir holds: the bytes there are used as they stand.
    if (frame.mainDataBegin > m_reservoir_fill) m_reservoir_fill = frame.mainDataBegin;
    // Puts the start of the main data at index 0: with 700 bytes held and a distance of 200, bytes
    // 500 to 699 move to the front and the fill becomes 200.
    std::memmove(m_reservoir, m_reservoir + m_reservoir_fill - frame.mainDataBegin, frame.mainDataBegin);
    m_reservoir_fill = frame.mainDataBegin;
  }
  std::uint64_t from = data_start >> 3;
  int copy = main_bytes;
  if (copy > kReservoirCapacity - m_reservoir_fill) copy = kReservoirCapacity - m_reservoir_fill;
  // Clamped first, since the subtraction below needs 'from' to be no larger than the capacity.
  if (from > kInputCapacity) from = kInputCapacity;
  if (from + static_cast<std::uint64_t>(copy) > kInputCapacity) copy = static_cast<int>(kInputCapacity - from);
  std::memcpy(m_reservoir + m_reservoir_fill, m_buffer + from, static_cast<std::size_t>(copy));
  const int main_start = m_reservoir_fill - frame.mainDataBegin;
  m_reservoir_fill += copy;
  std::memset(m_reservoir + m_reservoir_fill, 0, sizeof m_reservoir - static_cast<std::size_t>(m_reservoir_fill));
  const std::uint64_t end = data_start + std::uint64_t(main_bytes) * 8;
  // The main data were copied rather than read through m_bits, so the position has to be moved to
  // the frame's end here.
  m_bits.position = end < m_bits.limit ? end : m_bits.limit;
  if (main_data_only) return;

  mpeg::BitReader bits;
  bits.data = m_reservoir;
  bits.limit = std::uint64_t(m_reservoir_fill) * 8;
  bits.position = std::uint64_t(main_start < 0 ? 0 : main_start) * 8;
  std::uint64_t part_start = bits.position;
  for (int gr = 0; gr < granules; ++gr) DecodeLayer3Granule(frame, gr, first_block + 18 * gr, bits, &part_start);
}

void cMpegDecoder::DecodeLayer3Granule(const mpeg::Layer3Frame& frame, int gr_index, int first_block,
                                       mpeg::BitReader& bits, std::uint64_t* part_start) {
  const Granule3* granule = frame.granule[gr_index];
  const mpeg::Tables& t = mpeg::GetTables();
  const bool lsf = m_header.version != 0;
  const int channels = m_header.mode == 3 ? 1 : 2;
  const int rate = m_header.version * 3 + m_header.rateIndex;
  mpeg::GranuleWork& work = m_work;
  for (int ch = 0; ch < channels; ++ch) {
    const Granule3& g = granule[ch];
    // The start comes from the part lengths and not from where the last read stopped: if a part of
    // 1000 bits was used up to bit 990, the next still begins at 1000.
    bits.position = *part_start;
    std::uint64_t end = *part_start + static_cast<std::uint64_t>(g.part23);
    if (end > bits.limit) end = bits.limit;
    mpeg::ChannelScales& scales = m_scales[ch];
    if (lsf) {
      const bool intensity_right = m_header.mode == 1 && (m_header.modeExtension & 1) != 0 && ch == 1;
      mpeg::ReadLsfScales(bits, g, intensity_right, scales);
    } else {
      mpeg::ReadMpeg1Scales(bits, g, gr_index, frame.scfsi[ch], scales);
    }
    // work.factors is shared by the channels, so it must be used up before the next channel
    // overwrites it.
    mpeg::LineFactors(g, scales, t, rate, work.factors);
    work.nonzero[ch] = mpeg::DecodeSpectrum(bits, g, end, t, rate, work.factors, work.lines[ch]);
    *part_start = end;
  }
  if (channels == 2 && m_header.mode == 1 && m_header.modeExtension != 0) {
    mpeg::JointStereo(granule, m_scales[1], m_header.modeExtension, lsf, t, rate, work);
  }
  const int subbands = 32 >> m_down_shift;
  for (int ch = 0; ch < channels; ++ch) {
    const Granule3& g = granule[ch];
    float* xr = work.lines[ch];
    // Reordering comes before the other steps because they take the lines by subband, 18 at a
    // time.
    if (g.blockType == 2) mpeg::ReorderShort(g, t, rate, xr, work.nonzero[ch]);
    mpeg::ReduceAliases(g, t, xr, work.nonzero[ch]);
    if (m_equaliser576_on) mpeg::Equalise576(g, m_equaliser576, m_equaliser192, xr, subbands);
    mpeg::InverseTransform(g, t, xr, work.nonzero[ch], m_overlap[ch], subbands, &m_samples[ch][first_block],
                           m_scalar_synthesis);
  }
}

void cMpegDecoder::Layer3Tail(int first_block) {
  for (int ch = 0; ch < 2; ++ch) {
    for (int sb = 0; sb < 32; ++sb) {
      for (int i = 0; i < 18; ++i) {
        const float v = m_overlap[ch][sb][i];
        // The overlap is stored before frequency inversion, so odd samples of odd subbands get
        // here the sign change that InverseTransform applies to its own output.
        m_samples[ch][first_block + i][sb] = (sb & 1) != 0 && (i & 1) != 0 ? -v : v;
      }
    }
  }
  std::memset(m_overlap, 0, sizeof m_overlap);
}
