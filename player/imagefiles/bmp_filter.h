// Windows bitmaps: reads 8, 16, 24 and 32 bits per pixel, uncompressed or 8-bit run-length
// encoded, as files or as packed bitmaps that begin with the info header; writes uncompressed
// bitmap files of 8, 15, 16, 24 and 32 bits.
#pragma once

#include "player/imagefiles/image_filter.h"

class CBmpFlt : public CImageFlt {
 public:
  CBmpFlt();

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsStillFormat() override { return 1; }
  int CanWriteStill() override { return 1; }
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;
  int WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height, int depth,
                 int pitch, const win::LOGPALETTE* palette, int option) override;

 private:
  int OpenCoreHeader(CInputStream& stream);
  int OpenInfoHeader(CInputStream& stream);
  int ReadColourTable(CInputStream& stream, std::int64_t colours, int entry_size);
  int ReadRunLengthRows(CInputStream& stream, std::uint8_t* row, std::uint8_t* first_row, std::int64_t step);

  std::int64_t data_position_ = -1;  // absolute position of the first pixel row; -1 until Open succeeds
  std::uint32_t compression_ = 0;
  bool top_down_ = false;
};
