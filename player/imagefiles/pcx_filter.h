// PCX images: one plane of 8 or more bits (8-bit images with the 256-colour palette at the end of
// the file) or three planes of 8 bits, run-length encoded or raw. Nothing is written.
#pragma once

#include "player/imagefiles/image_filter.h"

class CPcxFlt : public CImageFlt {
 public:
  CPcxFlt();

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  std::uint32_t WritableDepths() override { return 0x24; }
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsStillFormat() override { return 1; }
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;

 private:
  int bytes_per_line_ = 0;
  int planes_ = 0;
  int bits_per_plane_ = 0;
  int encoding_ = 0;
  std::int64_t data_position_ = -1;
};
