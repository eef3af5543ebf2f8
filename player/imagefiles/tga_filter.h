// Truevision TGA images: colour-mapped, true-colour and grey, raw or run-length encoded; the
// alpha channel of 32-bit images becomes the caller's transparency mask. Nothing is written.
#pragma once

#include "player/imagefiles/image_filter.h"

class CTgaFlt : public CImageFlt {
 public:
  CTgaFlt();

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsStillFormat() override { return 1; }
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;

 private:
  int ReadColourMap(CInputStream& stream);

  std::uint8_t header_[18] = {};
  std::int64_t data_position_ = -1;
  bool run_length_ = false;
  int stored_bytes_per_pixel_ = 0;
  // Run-length state that lives across rows.
  int packet_left_ = 0;
  bool packet_is_run_ = false;
  std::uint8_t run_value_[4] = {};
};
