// The RIFF/WAVE sound source (PCM and MS-ADPCM) with the probe and the chunk parser under it.
// Chunk walks use 64-bit offsets and stop at the end of the stream and at a chunk that would pass
// it; a data chunk longer than the file is cut to the bytes that are there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/ms_adpcm.h"
#include "media/sound/sound_source.h"

// The format tag of the first "fmt " chunk; 0 when the stream is not a RIFF/WAVE file with one.
int ReadWaveFormatTag(CInputStream* stream, std::uint16_t* tag);
// 1 for a RIFF/WAVE stream with format tag 1 (PCM) or 2 (MS-ADPCM); the stream is rewound.
int IsWaveStream(CInputStream* stream);
// 0; 1 no memory; 2 "fmt " or "data" missing; 4 a short read; 5 the extra size cannot be read.
int ParseWave(CInputStream* stream, std::uint32_t* data_start, std::uint32_t* data_length,
              std::vector<std::uint8_t>* format_record);

// The checks every sound format passes at Open: PCM with 1-2 channels, 8 or 16 bits, block align =
// channels x bits / 8 and a rate from 1,000 to 192,000 Hz. The average-bytes field is recomputed.
bool CheckPcmFormat(WaveFormat* format);

class cWavSource : public cSoundSource {
 public:
  static constexpr std::uint32_t kInputBytes = 16384;
  static constexpr std::uint32_t kOutputBytes = 65536;

  cWavSource() = default;
  ~cWavSource() override { Close(); }

  int Rewind() override;
  int Seek(std::uint64_t bytes) override;
  ResultCode Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) override;
  std::uint64_t GetLength() override;
  std::uint64_t GetPosition() override;
  // 0; 7 when the file is refused; 1 when memory runs out.
  int Open(CInputStream* stream) override;
  void Close() override;

 protected:
  ResultCode ReadNative(void* buffer, std::uint32_t wanted, std::uint32_t* got) override;

 private:
  std::uint64_t m_position = 0;
  std::uint32_t m_data_start = 0;
  std::uint32_t m_data_length = 0;
  bool m_adpcm = false;
  std::vector<std::uint8_t> m_format_record;
  bool m_opened = false;
  std::uint32_t m_consumed = 0;
  std::uint32_t m_available = 0;
  bool m_ended = false;   // a damaged block was met
  std::uint32_t m_skip = 0;  // decoded bytes still to drop after a seek into a block
  std::unique_ptr<std::uint8_t[]> m_input;
  std::unique_ptr<std::uint8_t[]> m_output;
  MsAdpcmFormat m_adpcm_format;
  CInputStream* m_stream = nullptr;
};
