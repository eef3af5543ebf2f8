// JPEG images through libjpeg: reads baseline and progressive images, grey or colour, as 24-bit
// images, and writes 24-bit images. The player's byte streams stand behind a source and a
// destination manager of the filter's own; the library's fatal errors come back to the calling
// operation through its jump point.
#pragma once

#include <memory>

#include "player/imagefiles/image_filter.h"

struct JpegDecoder;

class CJpegFlt : public CImageFlt {
 public:
  CJpegFlt();
  ~CJpegFlt() override;

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  std::uint32_t WritableDepths() override { return 0x20; }
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsStillFormat() override { return 1; }
  int CanWriteStill() override { return 1; }
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;
  void Close(CInputStream& stream) override;
  int WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height, int depth, int pitch,
                 const win::LOGPALETTE* palette, int option) override;

 private:
  void DestroyDecoder();

  std::unique_ptr<JpegDecoder> decoder_;  // present while a decompressor exists
};
