// The one-pointer holder of a voice's source. Its Open is the factory that recognises a stream by
// its content (WAV, then AIFF, then MPEG audio); every forwarder is safe without a source.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/output_stream.h"
#include "media/sound/sound_source.h"

class cSoundSourceHolder {
 public:
  cSoundSourceHolder() = default;
  ~cSoundSourceHolder() { Close(); }
  cSoundSourceHolder(const cSoundSourceHolder&) = delete;
  cSoundSourceHolder& operator=(const cSoundSourceHolder&) = delete;

  // -1 when no probe accepts the stream or memory runs out; else the source's Open result (and on
  // 0 the output format is set to the native format).
  int Open(CInputStream* stream);
  void Close();

  int Rewind() { return m_source ? m_source->Rewind() : 0; }
  int Seek(std::uint64_t bytes) { return m_source ? m_source->Seek(bytes) : 0; }
  ResultCode Read(void* buffer, std::uint32_t wanted, std::uint32_t* got);
  std::uint64_t GetLength() { return m_source ? m_source->GetLength() : 0; }
  std::uint64_t GetPosition() { return m_source ? m_source->GetPosition() : 0; }
  const WaveFormat* GetOutputFormat() { return m_source ? m_source->GetOutputFormat() : nullptr; }
  void SetOutputFormat(const WaveFormat& format) {
    if (m_source) m_source->SetOutputFormat(format);
  }
  cSoundSource* source() { return m_source.get(); }

 private:
  std::unique_ptr<cSoundSource> m_source;
};

// Which probe takes a stream: 1 WAV, 2 AIFF, 3 MPEG audio, 0 none (tests of the probe order).
int ProbeSoundStream(CInputStream* stream);

// The size of the wave image of the holder's sound: its length + 44.
std::uint64_t GetWaveFileSize(cSoundSourceHolder& holder);
// Writes the RIFF/WAVE image of the sound from the source's current position; 1, or 0 on a failed
// write or read buffer.
int WriteWaveFile(COutputStream* out, cSoundSourceHolder& holder);
