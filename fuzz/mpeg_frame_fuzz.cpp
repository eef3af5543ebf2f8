// The frame decoder of each layer and version on a valid header with a fuzzed payload: the first
// input byte picks the header (layer, version, rate, mode and mode extension, CRC), the rest is the
// payload of every frame, repeated over a few frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 16384) return 0;
  const std::uint8_t pick = data[0];
  // Layer I, II or III of MPEG-1 and MPEG-2, or Layer III of MPEG 2.5.
  static const std::uint8_t kByte1[7] = {0xFF, 0xFD, 0xFB, 0xF7, 0xF5, 0xF3, 0xE3};
  std::uint8_t header[4] = {0xFF, kByte1[pick % 7], 0, 0};
  if ((pick & 0x80) != 0) header[1] &= 0xFE;  // with CRC
  const int bitrate_index = 1 + (data[1] % 14);
  header[2] = static_cast<std::uint8_t>(bitrate_index << 4 | ((pick >> 3) % 3) << 2);
  header[3] = static_cast<std::uint8_t>((data[1] & 0xF0) | 0x04);
  mpeg::FrameHeader h;
  if (!mpeg::ParseHeaderBytes(header, &h)) return 0;
  const int frame = mpeg::FrameBytes(h);
  if (frame < 8) return 0;
  std::vector<std::uint8_t> stream_bytes;
  const std::uint8_t* payload = data + 2;
  const std::size_t payload_size = size - 2;
  for (int f = 0; f < 6; ++f) {
    stream_bytes.insert(stream_bytes.end(), header, header + 4);
    for (int i = 4; i < frame; ++i) {
      stream_bytes.push_back(payload_size > 0 ? payload[(static_cast<std::size_t>(f) * 131 + i) % payload_size] : 0);
    }
  }
  CMemoryInputStream stream;
  stream.SetMemory(stream_bytes.data(), static_cast<std::uint32_t>(stream_bytes.size()));
  cInputStreamReader reader;
  reader.Open(&stream);
  auto decoder = std::make_unique<cMpegDecoder>();
  int rate = 0, stereo = 0;
  if (decoder->Init(&reader, &rate, &stereo, (pick & 0x40) != 0, 0, 0) != 0) return 0;
  std::vector<std::uint8_t> buffer(9216);
  for (int i = 0; i < 20; ++i) {
    if (decoder->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())) <= 0) break;
  }
  return 0;
}
