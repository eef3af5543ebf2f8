// cMemorySurface: a surface whose pixels live in a heap block, always stored top-down.
#pragma once

#include "graphics/surface/surface.h"

class cMemorySurface : public cSurface {
 public:
  cMemorySurface() = default;
  ~cMemorySurface() override;

  cSurface* CreateCompatible(int width, int height) override;
  int Resize(int width, int height) override;
  // pitch x height bytes at the top row in one block.
  int LoadBits(FileHandle file) override;
  int SaveBits(FileHandle file) override;

  // Gives a surface of this format and size its own pixel block; false when the size is not allowed or
  // memory runs out (nothing changes then).
  bool AllocatePixels(int width, int height);
};

// A memory surface of the given depth and size without palette (work buffers); null when the size is
// not allowed or memory runs out.
cMemorySurface* NewMemorySurface(int width, int height, int bpp);
