// cDibViewSurface: a surface over a caller's packed DIB; it never owns the bits.
#pragma once

#include <cstddef>

#include "engine/foundation/result_code.h"
#include "graphics/surface/surface.h"
#include "platform/base/gdi_types.h"

class cDibViewSurface : public cSurface {
 public:
  // headerLength: bytes readable at the header (colour table, masks and, without separate bits, the
  // pixels included); bitsLength: bytes readable at bits when they are given. A header that does not
  // describe a valid image within these lengths leaves the view with bpp 0.
  cDibViewSurface(const win::BITMAPINFOHEADER* header, std::size_t headerLength, void* bits, std::size_t bitsLength,
                  bool takePalette);
  ~cDibViewSurface() override;

  cSurface* CreateCompatible(int width, int height) override;
  int Resize(int width, int height) override;
  int Init(int bpp) override;

  // Why the view was refused: RESULT_BAD_BITMAP, or RESULT_NO_MEMORY when its palette could not be had.
  ResultCode Failure() const { return m_failure; }

 private:
  ResultCode m_failure = RESULT_BAD_BITMAP;
};

// Layout of packed DIBs.
std::size_t GetDIBHeaderSize(int bpp);
std::size_t GetDIBPitch(std::int64_t width, int bpp);
std::size_t ComputeDIBSize(std::int64_t width, std::int64_t height, int bpp);
