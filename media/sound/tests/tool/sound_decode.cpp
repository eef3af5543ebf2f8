// Reads a sound file through the source factory, as a voice does, and writes what the source
// delivers to the end as raw PCM. Prints "CHANNELS RATE BITS LENGTH" (LENGTH: the length the source
// reports) on standard output. The sound script tests compare captures with this output. With
// --wave, writes the sound's WAVE image instead (WriteWaveFile from the start).
//   sound_decode [--wave] FILE OUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/file_handles.h"
#include "engine/foundation/memory_output_stream.h"
#include "media/sound/sound_source_holder.h"
#include "platform/system/path_map.h"

int main(int argc, char** argv) {
  const bool wave = argc == 4 && std::strcmp(argv[1], "--wave") == 0;
  if (wave) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: sound_decode [--wave] FILE OUT\n");
    return 2;
  }
  const auto in = win::paths::HostToWindows(argv[1]);
  const auto out = win::paths::HostToWindows(argv[2]);
  if (!in || !out) return 2;
  CFileInputStream stream;
  if (stream.OpenFile(in->c_str()) != RESULT_OK) {
    std::fprintf(stderr, "sound_decode: cannot open %s\n", argv[1]);
    return 1;
  }
  cSoundSourceHolder holder;
  if (holder.Open(&stream) != 0) {
    std::fprintf(stderr, "sound_decode: no source takes %s\n", argv[1]);
    return 1;
  }
  const WaveFormat format = *holder.GetOutputFormat();
  std::vector<std::uint8_t> pcm;
  if (wave) {
    CMemoryOutputStream image;
    if (WriteWaveFile(&image, holder) != 1) return 1;
    pcm.assign(image.Data(), image.Data() + image.Size());
  }
  std::vector<std::uint8_t> chunk(65536);
  while (!wave) {
    std::uint32_t got = 0;
    const ResultCode r = holder.Read(chunk.data(), static_cast<std::uint32_t>(chunk.size()), &got);
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got);
    if (r != RESULT_OK || got == 0) break;
  }
  FileHandle file = CreateFileHandle(out->c_str());
  if (file == win::INVALID_HANDLE_VALUE) return 1;
  const bool ok = pcm.empty() || WriteFileBlock(file, pcm.data(), static_cast<std::uint32_t>(pcm.size())) == RESULT_OK;
  CloseFileHandle(file);
  std::printf("%u %u %u %llu\n", format.channels, format.samplesPerSecond, format.bitsPerSample,
              static_cast<unsigned long long>(holder.GetLength()));
  return ok ? 0 : 1;
}
