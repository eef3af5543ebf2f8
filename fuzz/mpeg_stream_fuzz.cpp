// MPEG audio over arbitrary bytes: the probe, the decoder's set-up at every down-sampling and channel
// request, reading to the end and random seeks. Nothing may crash, hang, read out of bounds or
// deliver more than the estimate.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_decoder.h"
#include "media/sound/mpeg_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 128 * 1024) return 0;
  CMemoryInputStream stream;
  stream.SetMemory(data, static_cast<std::uint32_t>(size));
  IsMpegAudioStream(&stream);
  const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
  cInputStreamReader reader;
  reader.Open(&stream);
  auto decoder = std::make_unique<cMpegDecoder>();
  int rate = 0, stereo = 0;
  static const int kRequests[4] = {0, 1, 2, -2};
  if (decoder->Init(&reader, &rate, &stereo, (pick & 1) != 0, (pick >> 1) % 3, kRequests[(pick >> 3) & 3]) != 0) return 0;
  std::vector<std::uint8_t> buffer(7000);
  std::uint64_t total = 0;
  for (int i = 0; i < 400; ++i) {
    const std::int64_t got = decoder->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (got <= 0) break;
    total += static_cast<std::uint64_t>(got);
  }
  // Random seeks, each followed by a short read.
  std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761u + pick;
  for (int i = 0; i < 6 && decoder->Size() > 0; ++i) {
    state = state * 1103515245u + 12345u;
    decoder->Control(MPEG_CONTROL_SET_FAST_SEEK, nullptr, state & 1);
    decoder->Seek(state % (decoder->Size() + 5000));
    decoder->Read(buffer.data(), 3000);
  }
  // The source never goes past its estimate.
  cMpegSource source;
  if (source.Open(&stream) == 0) {
    std::uint32_t got = 0;
    std::uint64_t delivered = 0;
    for (int i = 0; i < 400; ++i) {
      source.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got);
      if (got == 0) break;
      delivered += got;
    }
    if (delivered > source.GetLength()) __builtin_trap();
  }
  (void)total;
  return 0;
}
