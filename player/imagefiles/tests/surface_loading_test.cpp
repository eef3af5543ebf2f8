// Decoding into surfaces.
#include <gtest/gtest.h>

#include "engine/foundation/memory.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "player/imagefiles/bmp_filter.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/surface_loading.h"
#include "player/imagefiles/tests/image_test_support.h"

namespace {

// Surfaces need the thread attached to graphics, so SetUp attaches it before a test makes one and
// TearDown detaches it last. Init fills the registry that Load hands to the loader.
class SurfaceLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    AttachGraphicsThread();
    registry.Init(nullptr);
  }
  void TearDown() override { DetachGraphicsThread(); }

  // A failed ASSERT_NE leaves only this helper; the calling test carries on with a handle that has
  // no surface.
  void MakeSurface(cSurfaceHandle& handle, int depth, int width = 2, int height = 2) {
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, 0, 0);
    ASSERT_NE(prototype, nullptr);
    handle.Create(width, height, prototype);
  }
  // Reads the file straight from the caller's bytes. The result is 1 for a loaded image and 0 for
  // a refused one; a null mask pointer means no mask is wanted.
  int Load(const Bytes& file, cSurfaceHandle& handle, int flags, std::uint8_t** mask = nullptr) {
    CMemoryInputStream stream;
    stream.SetMemory(file.data(), static_cast<std::uint32_t>(file.size()));
    return LoadImageIntoSurface(&registry, &handle, &stream, flags, mask);
  }
  CFltList registry;
};

Bytes TrueColourBmp() {
  Picture picture(3, 2, 24);
  picture.Row(0)[0] = 10;   // blue
  picture.Row(0)[1] = 200;  // green
  picture.Row(0)[2] = 30;   // red
  CBmpFlt filter;
  CMemoryOutputStream out;
  filter.WriteImage(out, picture.pixels.data(), 3, 2, 24, picture.pitch, nullptr, 0);
  return Written(out);
}

TEST_F(SurfaceLoading, TrueColourImageIntoAnEightBitSurface) {
  cSurfaceHandle handle;
  MakeSurface(handle, 8);
  // Without flags the surface follows the image: 8 bits become 24 and a width of 2 becomes 3.
  ASSERT_EQ(Load(TrueColourBmp(), handle, 0), 1);
  EXPECT_EQ(handle.GetSurface()->Bpp(), 24);
  EXPECT_EQ(handle.GetSurface()->Width(), 3);

  cSurfaceHandle keep_depth;
  MakeSurface(keep_depth, 8);
  // Keeping the depth alone gives the 24-bit colours no way into 8 bits, so the load is refused.
  EXPECT_EQ(Load(TrueColourBmp(), keep_depth, LOAD_KEEP_SURFACE_DEPTH), 0);

  cSurfaceHandle into_palette;
  MakeSurface(into_palette, 8);
  // With the palette kept as well, each colour can be matched to an existing entry, so the depth
  // stays 8 while the size still follows the image.
  ASSERT_EQ(Load(TrueColourBmp(), into_palette, LOAD_KEEP_SURFACE_DEPTH | LOAD_KEEP_SURFACE_PALETTE), 1);
  EXPECT_EQ(into_palette.GetSurface()->Bpp(), 8);
  EXPECT_EQ(into_palette.GetSurface()->Width(), 3);
  win::COLORREF colour = 0;
  into_palette.GetPixel(0, 0, &colour);
  ASSERT_NE(into_palette.GetPaletteObject(), nullptr);
  // (30, 200, 10) is nearest to entry 69 of the default palette, (0, 199, 0).
  EXPECT_EQ(colour, win::RGB(0, 199, 0));
}

TEST_F(SurfaceLoading, MaskOnlyForImagesThatCarryOne) {
  // An uncompressed 2 x 1 image of 32 bits. Descriptor 0x28 means top row first with 8 alpha bits,
  // and the alphas are the fourth byte of each pixel, 77 and 88.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28, 1, 2, 3, 77, 4, 5, 6, 88};
  cSurfaceHandle handle;
  MakeSurface(handle, 32);
  std::uint8_t* mask = nullptr;
  ASSERT_EQ(Load(tga, handle, 0, &mask), 1);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask[0], 77);
  EXPECT_EQ(mask[1], 88);
  // The mask belongs to the caller, who must free it before the variable is used for another load.
  FreeMemory(&mask);
  ASSERT_EQ(Load(TrueColourBmp(), handle, 0, &mask), 1);
  EXPECT_EQ(mask, nullptr);
  Bytes bad = TrueColourBmp();
  // The cut file fails as a whole: the result is 0 and no mask is left to free.
  bad.resize(60);
  EXPECT_EQ(Load(bad, handle, 0, &mask), 0);
  EXPECT_EQ(mask, nullptr);
}

}  // namespace
