// 8-bit FLI and FLC animations, read frame by frame onto the caller's buffer, which holds the
// previous frame: full-frame, run-length, byte-delta, word-delta and black chunks. Nothing is
// written.
#pragma once

#include "player/imagefiles/image_filter.h"

class CFliFlt : public CImageFlt {
 public:
  CFliFlt();

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  std::uint32_t WritableDepths() override { return 0x04; }
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsAnimationFormat() override { return 1; }
  int IsAnimation() override { return 1; }
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;
  void Rewind() override;
  void GetFrameRect(CRectangle& rect) override;

 private:
  int ReadFirstPalette(CInputStream& stream, std::int64_t frame_start);
  int ApplySubChunk(int type, const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, int pitch);
  // Writes n decoded indexes at (x, y), converted when needed; the part outside the image is dropped.
  void Put(std::uint8_t* pixels, int pitch, std::int64_t x, std::int64_t y, const std::uint8_t* source,
           std::int64_t n);
  void Fill(std::uint8_t* pixels, int pitch, std::int64_t x, std::int64_t y, std::uint8_t value, std::int64_t n);

  std::int64_t first_frame_ = -1;
  std::int64_t second_frame_ = -1;
  std::int64_t next_frame_ = -1;
};
