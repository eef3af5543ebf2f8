// The readers of the clipboard's picture and sound blocks: every size a block states (the DIB
// header, its colour table and rows; the RIFF chunks of a wave image) is checked against the
// bytes the block holds before anything is read past it. A block that claims more than it holds
// is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/gdi_types.h"

namespace platform::clipboard {

// A packed DIB as CF_DIB holds it: the header, its colour table (or the three masks of
// BI_BITFIELDS), then the rows.
struct DibLayout {
  win::BITMAPINFOHEADER header{};  // a copy of the block's
  std::size_t header_length = 0;   // the header and its table
  std::size_t bits_offset = 0;     // = header_length
  std::size_t bits_length = 0;     // the rows: row size (padded to 4 bytes) times the height
};

// Answers false for a block that is not a packed DIB of 1, 4, 8, 16, 24 or 32 bits a pixel
// (BI_RGB, or BI_BITFIELDS at 16 and 32), one plane, a width above 0 and a height other than 0,
// or whose table or rows do not fit in size bytes.
bool ReadPackedDib(const void* block, std::size_t size, DibLayout* layout);

// A RIFF/WAVE image as CF_WAVE holds it.
struct WaveLayout {
  std::size_t image_length = 0;  // 8 + the RIFF size
  std::size_t format_offset = 0, format_length = 0;
  std::size_t data_offset = 0, data_length = 0;
};

// Answers false unless the block starts with "RIFF" size "WAVE", the RIFF size fits in size
// bytes, every chunk inside it fits in the RIFF, and a "fmt " chunk of 16 bytes or more and a
// "data" chunk are among them.
bool ReadWaveImage(const void* block, std::size_t size, WaveLayout* layout);

}  // namespace platform::clipboard
