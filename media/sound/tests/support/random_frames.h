// Valid MPEG audio frames with random contents, written without any Huffman table: Layer I frames
// (allocations, scale factors, samples) and Layer III frames whose spectra use only the count-1
// region with table B. The Layer III frames reach block switching, mixed blocks, scale factor
// selection, pre-emphasis, mid/side and intensity stereo of both standards.
#pragma once

#include <cstdint>
#include <vector>

namespace mpeg_test {

struct RandomStreamOptions {
  int layer = 3;           // 1 or 3
  int version = 0;         // 0 MPEG-1, 1 MPEG-2, 2 MPEG 2.5
  int rateIndex = 0;       // 0..2
  int mode = -1;           // 0..3, or -1 for a random mode per stream
  int frames = 20;
  bool shortBlocks = true;  // block types 2 (short and mixed) among the granules
  bool intensity = true;    // joint stereo frames may use intensity stereo
  std::uint32_t seed = 1;
};

// A stream of frames with one header layout (the bitrate index is the highest).
std::vector<std::uint8_t> WriteRandomStream(const RandomStreamOptions& options);

// A stream of 'frames' Layer III frames at 128 kbit/s 44.1 kHz stereo (or the given header bytes
// 1 to 3) whose main data are all zero: silence of exactly known length.
std::vector<std::uint8_t> WriteSilentLayer3(int frames, std::uint8_t byte1 = 0xFB, std::uint8_t byte2 = 0x90,
                                            std::uint8_t byte3 = 0x00);

class BitWriter {
 public:
  void Put(std::uint32_t value, int bits);
  void PadTo(std::size_t bytes);
  std::size_t Bits() const { return m_bits; }
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_bits = 0;
};

}  // namespace mpeg_test
