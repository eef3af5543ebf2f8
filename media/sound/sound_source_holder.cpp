/*
 * Picks the source class for a stream and turns an opened source back into a wave image. Open
 * drops the old source, probes the content, creates the match and starts it with output equal to
 * native, so no conversion runs until a caller sets another format. WriteWaveFile draws on the
 * same Read that playback uses, so its samples and its header both follow the output format in
 * force.
 */
#include "media/sound/sound_source_holder.h"

#include <cstring>
#include <new>

#include "media/sound/aiff_source.h"
#include "media/sound/mpeg_source.h"
#include "media/sound/wave_source.h"

int ProbeSoundStream(CInputStream* stream) {
  if (IsWaveStream(stream)) return 1;
  if (IsAiffStream(stream)) return 2;
  if (IsMpegAudioStream(stream)) return 3;
  return 0;
}

void cSoundSourceHolder::Close() {
  if (m_source) m_source->Close();
  m_source.reset();
}

int cSoundSourceHolder::Open(CInputStream* stream) {
  Close();
  switch (ProbeSoundStream(stream)) {
    case 1: m_source.reset(new (std::nothrow) cWavSource()); break;
    case 2: m_source.reset(new (std::nothrow) cAiffSource()); break;
    case 3: m_source.reset(new (std::nothrow) cMpegSource()); break;
    default: return -1;
  }
  if (!m_source) return -1;
  const int result = m_source->Open(stream);
  if (result == 0) {
    const WaveFormat native = *m_source->GetNativeFormat();
    m_source->SetOutputFormat(native);
  }
  return result;
}

ResultCode cSoundSourceHolder::Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) {
  *got = 0;
  if (!m_source) return static_cast<ResultCode>(-1);
  return m_source->Read(buffer, wanted, got);
}

// 44 is 12 bytes of RIFF/WAVE header, 24 of fmt chunk and 8 of data chunk header.
std::uint64_t GetWaveFileSize(cSoundSourceHolder& holder) { return holder.GetLength() + 44; }

namespace {
bool PutU32(COutputStream* out, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  return out->Write(b, 4) == RESULT_OK;
}
}  // namespace

int WriteWaveFile(COutputStream* out, cSoundSourceHolder& holder) {
  const WaveFormat* format = holder.GetOutputFormat();
  if (out == nullptr || format == nullptr) return 0;
  const std::uint32_t length = static_cast<std::uint32_t>(holder.GetLength());
  // The RIFF size leaves out its own first 8 bytes: 4 + 24 + 8 = 36, so 1000 bytes of sound give
  // 1036.
  if (out->Write("RIFF", 4) != RESULT_OK || !PutU32(out, length + 36) || out->Write("WAVE", 4) != RESULT_OK ||
      out->Write("fmt ", 4) != RESULT_OK || !PutU32(out, 16) || out->Write(format, 16) != RESULT_OK ||
      out->Write("data", 4) != RESULT_OK || !PutU32(out, length))
    return 0;
  constexpr std::uint32_t kChunk = 65536;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunk]);
  if (!buffer) return 0;
  for (;;) {
    std::uint32_t got = 0;
    if (holder.Read(buffer.get(), kChunk, &got) != RESULT_OK) break;
    if (got > 0 && out->Write(buffer.get(), got) != RESULT_OK) return 0;
    // A short chunk marks the end; a sound of exactly 65536 bytes takes a second read that gets 0.
    if (got < kChunk) break;
  }
  return 1;
}
