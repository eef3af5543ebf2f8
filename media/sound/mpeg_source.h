// The sound source of MPEG audio streams: 16-bit PCM at the stream's own rate with its own channels.
#pragma once

#include <cstdint>

#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_decoder.h"
#include "media/sound/sound_source.h"

// The probe of the source factory: 1 when the stream is MPEG audio (the stream is rewound).
int IsMpegAudioStream(CInputStream* stream);

class cMpegSource : public cSoundSource {
 public:
  cMpegSource() = default;
  ~cMpegSource() override { Close(); }

  int Rewind() override;
  int Seek(std::uint64_t bytes) override;
  ResultCode Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) override;
  std::uint64_t GetLength() override;
  std::uint64_t GetPosition() override;
  // 0, or 7 when the stream is not MPEG audio.
  int Open(CInputStream* stream) override;
  void Close() override;

  cMpegDecoder& Decoder() { return m_decoder; }

 private:
  cInputStreamReader m_reader;
  cMpegDecoder m_decoder;
  bool m_opened = false;
  CInputStream* m_stream = nullptr;
};
