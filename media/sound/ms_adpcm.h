// The Microsoft ADPCM block decoder (WAVE format tag 2).
#pragma once

#include <cstdint>

#include "media/sound/wave_format.h"

// The parts of an MS-ADPCM format record that decoding needs.
struct MsAdpcmFormat {
  std::uint16_t channels = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t samplesPerBlock = 0;
  std::uint16_t coefficientCount = 0;
  std::int16_t coefficients[256][2] = {};
};

// Reads and checks the record ("fmt " contents with its extra bytes): 1-2 channels, block align
// from 7 x channels to 16,384, at least 2 samples per block and no more than a block holds, the
// extra bytes holding every coefficient pair. 0 when the record is refused.
int ReadMsAdpcmFormat(const std::uint8_t* record, std::uint32_t size, MsAdpcmFormat* format);

// Decodes the blocks in input (one per block align; a last short block as far as it goes) into
// output, 16-bit or, when native says 8 bits, 8-bit samples, never more than capacity bytes.
// Answers the bytes written, 0 when a block names a predictor outside the record's table.
std::uint32_t DecodeMsAdpcm(const MsAdpcmFormat& format, const std::uint8_t* input, const WaveFormat& native,
                            std::uint8_t* output, std::uint32_t input_bytes, std::uint32_t capacity);
