// Sound files over arbitrary bytes in a memory stream, through the source factory: the WAV and AIFF
// probes, Open, reading to the end in reads of varying size, and seeks, each followed by a read.
// Nothing may crash, hang, read out of bounds or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "media/sound/sound_source_holder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  CMemoryInputStream stream;
  stream.SetMemory(data, static_cast<std::uint32_t>(size));
  ProbeSoundStream(&stream);
  cSoundSourceHolder holder;
  if (holder.Open(&stream) != 0) return 0;
  const std::uint64_t length = holder.GetLength();
  std::vector<std::uint8_t> buffer(70000);
  std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761u + (size > 0 ? data[size - 1] : 0);
  for (int i = 0; i < 2000; ++i) {
    state = state * 1103515245u + 12345u;
    std::uint32_t got = 0;
    if (holder.Read(buffer.data(), 1 + state % static_cast<std::uint32_t>(buffer.size()), &got) != RESULT_OK || got == 0) break;
  }
  for (int i = 0; i < 8; ++i) {
    state = state * 1103515245u + 12345u;
    holder.Seek(length > 0 ? state % (length + 4096) : state % 4096);
    std::uint32_t got = 0;
    holder.Read(buffer.data(), 1 + state % 20000, &got);
  }
  holder.Rewind();
  std::uint32_t got = 0;
  holder.Read(buffer.data(), 4096, &got);
  return 0;
}
