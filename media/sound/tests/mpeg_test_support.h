// Decoding helpers of the MPEG tests: streams in memory, whole decodes and ID3v2 tags.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_decoder.h"
#include "media/sound/tests/support/random_frames.h"

namespace mpeg_test {

// A decoder over its own copy of a byte block, with its stream and reader.
struct Decoding {
  std::vector<std::uint8_t> bytes;
  CMemoryInputStream stream;
  cInputStreamReader reader;
  std::unique_ptr<cMpegDecoder> decoder = std::make_unique<cMpegDecoder>();
  int rate = 0;
  int stereo = 0;
  int result = -1;

  explicit Decoding(const std::vector<std::uint8_t>& data, bool sixteen = true, int down = 0, int channels = 0)
      : bytes(data) {
    stream.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    reader.Open(&stream);
    result = decoder->Init(&reader, &rate, &stereo, sixteen, down, channels);
  }
  std::vector<std::uint8_t> ReadAll(std::uint32_t piece = 5000) {
    std::vector<std::uint8_t> out, buffer(piece);
    for (;;) {
      const std::int64_t got = decoder->Read(buffer.data(), piece);
      if (got <= 0) break;
      out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
  }
};

inline std::vector<float> AsFloats(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> f(bytes.size() / 4);
  for (std::size_t i = 0; i < f.size(); ++i) std::memcpy(&f[i], &bytes[4 * i], 4);
  return f;
}

// An ID3v2 tag of 'size' bytes of body (with the footer when asked) in front of the stream.
inline std::vector<std::uint8_t> WithTag(const std::vector<std::uint8_t>& stream, std::uint32_t size, bool footer) {
  std::vector<std::uint8_t> out = {'I', 'D', '3', 4, 0, static_cast<std::uint8_t>(footer ? 0x10 : 0),
                                   static_cast<std::uint8_t>((size >> 21) & 0x7F), static_cast<std::uint8_t>((size >> 14) & 0x7F),
                                   static_cast<std::uint8_t>((size >> 7) & 0x7F), static_cast<std::uint8_t>(size & 0x7F)};
  // Cover art bytes may hold sync patterns.
  for (std::uint32_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 0xFF : 0xF3));
  if (footer) {
    const std::uint8_t tail[10] = {'3', 'D', 'I', 4, 0, 0x10, out[6], out[7], out[8], out[9]};
    out.insert(out.end(), tail, tail + 10);
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace mpeg_test
