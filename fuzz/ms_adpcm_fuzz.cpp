// The MS-ADPCM decoder with a fuzzed format record and blocks: the first two bytes give the record's
// length, the record follows, the rest are blocks. An accepted record decodes into an output buffer
// of a fuzzed size that the decoder may never pass.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/sound/ms_adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 64 * 1024) return 0;
  const std::uint32_t record_size = static_cast<std::uint32_t>(data[0] | (data[1] << 8)) % 1200;
  const std::uint32_t capacity = static_cast<std::uint32_t>(data[2] | (data[3] << 8)) * 8u;
  data += 4;
  size -= 4;
  if (record_size > size) return 0;
  // Copies of their exact sizes, so that a read past either is a report.
  auto record = std::make_unique<std::uint8_t[]>(record_size);
  for (std::uint32_t i = 0; i < record_size; ++i) record[i] = data[i];
  MsAdpcmFormat format;
  if (!ReadMsAdpcmFormat(record.get(), record_size, &format)) return 0;
  const std::uint32_t input_bytes = static_cast<std::uint32_t>(size - record_size);
  auto input = std::make_unique<std::uint8_t[]>(input_bytes);
  for (std::uint32_t i = 0; i < input_bytes; ++i) input[i] = data[record_size + i];
  auto output = std::make_unique<std::uint8_t[]>(capacity);
  for (const std::uint16_t bits : {std::uint16_t{16}, std::uint16_t{8}}) {
    WaveFormat native{1, format.channels, 22050, 0, static_cast<std::uint16_t>(format.channels * bits / 8), bits, 0};
    const std::uint32_t written = DecodeMsAdpcm(format, input.get(), native, output.get(), input_bytes, capacity);
    if (written > capacity) __builtin_trap();
  }
  return 0;
}
