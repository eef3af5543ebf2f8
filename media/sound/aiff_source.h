// The AIFF and uncompressed AIFC sound source: big-endian samples turned into little-endian PCM
// (8-bit samples from signed to unsigned). Reads stay aligned to the sample size.
#pragma once

#include <cstdint>

#include "media/sound/sound_source.h"

// 1 for a FORM AIFF, or an AIFC whose compression is 0 or "NONE"; the stream is rewound.
int IsAiffStream(CInputStream* stream);
// 0; 7 a chunk walk that runs out before "COMM" and "SSND"; 9 a compressed AIFC; 8 a format that
// cannot be played (only 8 and 16 bits, 1-2 channels, a finite rate from 1,000 to 192,000 Hz).
int ParseAiff(CInputStream* stream, std::uint32_t* data_start, std::uint32_t* data_length, WaveFormat* native);

// The 80-bit extended float as a double (big-endian bytes); NaN for infinities and NaNs.
double ExtendedToDouble(const std::uint8_t* bytes);

class cAiffSource : public cSoundSource {
 public:
  ~cAiffSource() override { Close(); }
  int Rewind() override;
  int Seek(std::uint64_t bytes) override;
  ResultCode Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) override;
  std::uint64_t GetLength() override;
  std::uint64_t GetPosition() override;
  int Open(CInputStream* stream) override;
  void Close() override;

 protected:
  ResultCode ReadNative(void* buffer, std::uint32_t wanted, std::uint32_t* got) override;

 private:
  std::uint32_t m_data_start = 0;
  std::uint32_t m_data_length = 0;
  bool m_opened = false;
  CInputStream* m_stream = nullptr;
  std::uint64_t m_position = 0;
};
