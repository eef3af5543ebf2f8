// Nearest-neighbour and filtered stretches, contributions, and rotation by 0, 45, 90 and 180 degrees.
#include <gtest/gtest.h>

#include "graphics/surface/resample.h"
#include "surface_test_util.h"

namespace {

// Each pixel's value names its position: (x, y) holds 16 * y + x + 1, so row 0 starts at 1, row 1
// at 17 and row 2 at 33. Counting from 1 keeps zero, the transparent value, out of the image
// unless a test puts it there.
std::unique_ptr<cSurface> Numbered(int bpp, int w, int h) {
  auto s = MakeSurface(bpp, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetRaw(*s, x, y, static_cast<std::uint32_t>(16 * y + x + 1));
  return s;
}

TEST_F(GraphicsTest, NearestStretchKeepsTheDocumentedPixels) {
  auto src = Numbered(32, 3, 3);
  auto dst = MakeSurface(32, 8, 8);
  // 2 rows into 1 keeps the second row; 2 pixels into 1 keep the first.
  ASSERT_EQ(src->StretchTo(dst.get(), 0, 0, 1, 1, 0, 0, 2, 2, 0, DRAW_COPY, 0, 0), 1);
  // 17 is 16 * 1 + 0 + 1, the source pixel (0, 1), so one value proves both the row and the column
  // choice.
  EXPECT_EQ(GetRaw(*dst, 0, 0), 17u);
  // 1 row into 3 repeats it; 3 rows into 2 give row 1 twice.
  ASSERT_EQ(src->StretchTo(dst.get(), 0, 0, 1, 3, 0, 0, 1, 1, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*dst, 0, 2), 1u);
  ASSERT_EQ(src->StretchTo(dst.get(), 0, 0, 1, 2, 0, 0, 1, 3, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*dst, 0, 0), 17u);
  EXPECT_EQ(GetRaw(*dst, 0, 1), 17u);
  // 3 pixels into 2 give the first and the last.
  ASSERT_EQ(src->StretchTo(dst.get(), 0, 0, 2, 1, 0, 0, 3, 1, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*dst, 0, 0), 1u);
  EXPECT_EQ(GetRaw(*dst, 1, 0), 3u);
  // 3 x 3 into 6 x 6 doubles every pixel.
  ASSERT_EQ(src->StretchTo(dst.get(), 1, 1, 6, 6, 0, 0, 3, 3, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*dst, 1, 1), 1u);
  EXPECT_EQ(GetRaw(*dst, 2, 2), 1u);
  EXPECT_EQ(GetRaw(*dst, 3, 2), 2u);
  // The last pixel of the rectangle that starts at (1, 1): (6 - 1) / 2 = 2 on both axes, and
  // source (2, 2) holds 16 * 2 + 2 + 1 = 35.
  EXPECT_EQ(GetRaw(*dst, 6, 6), 35u);
}

TEST_F(GraphicsTest, StretchOfEqualSizeIsABlitAndBadSourcesAreRefused) {
  auto src = Numbered(16, 3, 3);
  auto dst = MakeSurface(16, 4, 4);
  FillRaw(*dst, 0);
  // Source and destination are both 3 x 3, so nothing is scaled even though the last argument asks
  // for filtering. Destination column -1 is cut off, which moves source column 1, value 2, to the
  // left edge.
  ASSERT_EQ(src->StretchTo(dst.get(), -1, 0, 3, 3, 0, 0, 3, 3, 1, DRAW_COPY, 0, 1), 1);
  EXPECT_EQ(GetRaw(*dst, 0, 0), 2u) << "clipped like a blit";
  // The three refusals differ: a source rectangle starting at -1, one ending at 1 + 3 = 4 in an
  // image 3 wide, and a destination starting at 10 in a surface 4 wide.
  EXPECT_EQ(src->StretchTo(dst.get(), 0, 0, 2, 2, -1, 0, 3, 3, 0, DRAW_COPY, 0, 0), 0);
  EXPECT_EQ(src->StretchTo(dst.get(), 0, 0, 2, 2, 1, 0, 3, 3, 0, DRAW_COPY, 0, 0), 0);
  EXPECT_EQ(src->StretchTo(dst.get(), 10, 0, 2, 2, 0, 0, 3, 3, 0, DRAW_COPY, 0, 0), 0);
}

TEST_F(GraphicsTest, StretchThroughTheGeneralPath) {
  auto src = Numbered(32, 2, 2);
  // Replaces the 18 that Numbered put here, giving the image exactly one transparent pixel.
  SetRaw(*src, 1, 1, 0);
  auto dst = MakeSurface(16, 4, 4);
  FillRaw(*dst, 0x1111);
  // Transparent, depth-changing and clipped on the left: nearest through a work surface.
  ASSERT_EQ(src->StretchTo(dst.get(), -1, 0, 4, 4, 0, 0, 2, 2, 1, DRAW_COPY, 0, 1), 1);
  // Doubling and a shift of -1 put stretched column 1, hence source (0, 0) with blue 1, here.
  // Five-bit blue would cut 1 >> 3 to 0, the transparent value, so the depth change has to yield 1
  // instead.
  EXPECT_EQ(GetRaw(*dst, 0, 0), 1u) << "non-black pixels never become transparent";
  // Destination (2, 3) is stretched pixel (3, 3), which comes from source (1, 1), the zero pixel,
  // so the fill value shows through.
  EXPECT_EQ(GetRaw(*dst, 2, 3), 0x1111u) << "the zero pixel is skipped";
}

TEST(Contributions, EnlargingByTwo) {
  ContributionList list;
  // Four destination pixels are built from two source pixels at scale 2. Weights are fixed point
  // with 65536 as one whole. Destination 1 lies at 1 / 2 = 0.5, midway between sources 0 and 1,
  // and takes 32768 from each.
  ASSERT_TRUE(BuildContributions(4, 2, 2.0, &list));
  EXPECT_EQ(list.first[1], 0);
  EXPECT_EQ(list.last[1], 1);
  EXPECT_EQ(list.WeightsOf(1)[0], 32768);
  EXPECT_EQ(list.WeightsOf(1)[1], 32768);
  EXPECT_EQ(list.first[0], 0);
  EXPECT_EQ(list.last[0], 0) << "the zero weight at the last index is dropped";
  EXPECT_EQ(list.first[3], 1) << "the zero weight at the first index is dropped";
  // Destination 3 lies at 1.5, past the last source centre, so source 1 alone has to carry the
  // whole 65536 or the edge would darken.
  EXPECT_EQ(list.WeightsOf(3)[0], 65536);
}

TEST_F(GraphicsTest, FilteredStretchOfSmallImages) {
  for (int bpp : {32, 24, 16}) {
    auto src = MakeSurface(24, 2, 1);
    SetRaw(*src, 0, 0, 0x000000);
    SetRaw(*src, 1, 0, 0x0000C8);  // blue 200
    auto typed = MakeSurface(bpp, 2, 1);
    // The unfiltered blit only changes the depth, so the stretch below runs with equal source and
    // destination formats.
    ASSERT_EQ(src->BlitTo(typed.get(), 0, 0, 0, 0, 2, 1, 0, DRAW_COPY, 0, 0), 1);
    auto dst = MakeSurface(bpp, 4, 2);
    ASSERT_EQ(typed->StretchTo(dst.get(), 0, 0, 4, 2, 0, 0, 2, 1, 0, DRAW_COPY, 0, 1), 1);
    // Reading the result back through 24 bits lets one set of expected values serve every depth.
    auto check = MakeSurface(24, 4, 2);
    ASSERT_EQ(dst->BlitTo(check.get(), 0, 0, 0, 0, 4, 2, 0, DRAW_COPY, 0, 0), 1);
    const std::uint32_t blue200 = bpp == 16 ? 200 & 0xF8 : 200;
    // At 16 bits the halfway blue is (32768 + 32768 * 200) >> 16 = 100, and dropping the low three
    // bits leaves 96. 200 is already a multiple of 8 and survives unchanged.
    const std::uint32_t blue100 = bpp == 16 ? (((0x8000 + 32768 * blue200) >> 16) & 0xF8) : 100;
    for (int y = 0; y < 2; ++y) {
      // The columns follow the weights for enlarging by two: source 0 alone, half of each, then
      // source 1 alone twice. The single source row feeds both destination rows.
      EXPECT_EQ(GetRaw(*check, 0, y), 0u) << bpp;
      EXPECT_EQ(GetRaw(*check, 1, y), blue100) << bpp;
      EXPECT_EQ(GetRaw(*check, 2, y), blue200) << bpp;
      EXPECT_EQ(GetRaw(*check, 3, y), blue200) << bpp;
    }
  }
}

TEST_F(GraphicsTest, ReducingFilterAveragesNeighbours) {
  auto src = MakeSurface(32, 4, 4);
  FillRaw(*src, 0x00404040);
  auto dst = MakeSurface(32, 2, 2);
  // The weights behind each result must add up to one whole, otherwise 0x40 would come out lighter
  // or darker.
  ASSERT_EQ(src->StretchTo(dst.get(), 0, 0, 2, 2, 0, 0, 4, 4, 0, DRAW_COPY, 0, 1), 1);
  EXPECT_EQ(GetRaw(*dst, 1, 1), 0x00404040u) << "a flat image stays flat";
}

TEST_F(GraphicsTest, RotateByRightAnglesAndZero) {
  // Right angles land on whole source coordinates, so bilinear sampling has to give the same
  // values as nearest.
  for (int filter : {0, 1}) {
    auto src = Numbered(32, 4, 2);
    auto dst = MakeSurface(32, 2, 4);
    FillRaw(*dst, 0);  // bilinear samples keep the fourth byte of the destination
    ASSERT_EQ(src->RotateTo(dst.get(), 90, filter, win::RGB(0, 0, 0xEE)), 1);
    // Destination pixel (i, j) samples source x = 4 - j, y = i: the top row is background and source
    // column 0 does not appear.
    EXPECT_EQ(GetRaw(*dst, 0, 0), 0x000000EEu) << filter;
    EXPECT_EQ(GetRaw(*dst, 1, 0), 0x000000EEu);
    // j = 1 samples x = 3, so i = 0 reads source (3, 0) = 4 and i = 1 reads source (3, 1) = 20. In
    // the last row j = 3 gives x = 1, value 2.
    EXPECT_EQ(GetRaw(*dst, 0, 1), 4u);
    EXPECT_EQ(GetRaw(*dst, 1, 1), 20u);
    EXPECT_EQ(GetRaw(*dst, 0, 3), 2u);

    // The turned image covers only 4 x 2 of this surface. The 0x77 fill shows that pixels beyond
    // it are left alone and not painted with the background.
    auto big = MakeSurface(32, 6, 5);
    FillRaw(*big, 0x77);
    ASSERT_EQ(src->RotateTo(big.get(), 180, filter, 0), 1);
    // Source (3, 1), the opposite corner, holds 16 + 3 + 1 = 20, and source (0, 0) ends up at (3,
    // 1).
    EXPECT_EQ(GetRaw(*big, 0, 0), 20u) << "mirrored and flipped in the top-left corner";
    EXPECT_EQ(GetRaw(*big, 3, 1), 1u);
    EXPECT_EQ(GetRaw(*big, 4, 0), 0x77u);
    ASSERT_EQ(src->RotateTo(big.get(), 0, filter, 0), 1);
    EXPECT_EQ(GetRaw(*big, 0, 0), 1u);
  }
}

TEST_F(GraphicsTest, RotateBy45Degrees) {
  auto src = MakeSurface(32, 9, 9);
  FillRaw(*src, 0x00102030);
  SetRaw(*src, 4, 4, 0x00FFFFFF);
  // A 9 x 9 square turned by 45 degrees spans 9 * 1.4142 = 12.73 pixels, so 13 holds all of it.
  auto dst = MakeSurface(32, 13, 13);
  FillRaw(*dst, 0);
  ASSERT_EQ(src->RotateTo(dst.get(), 45, 0, win::RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetRaw(*dst, 6, 6), 0x00FFFFFFu) << "the centre stays the centre";
  EXPECT_EQ(GetRaw(*dst, 0, 0), 0x00010203u) << "corners outside the turned image get the background";
  // Five pixels above the centre is about 3.54 along each source axis, still inside the 4.5 from
  // centre to edge.
  EXPECT_EQ(GetRaw(*dst, 6, 1), 0x00102030u);
  ASSERT_EQ(src->RotateTo(dst.get(), 45, 1, win::RGB(1, 2, 3)), 1);
  // Four pixels above the centre is about 2.83 along each source axis, so none of the four samples
  // touches the white pixel.
  EXPECT_EQ(GetRaw(*dst, 6, 2), 0x00102030u) << "a flat area stays flat under bilinear sampling";
  EXPECT_EQ(GetRaw(*dst, 0, 0), 0x00010203u);
}

TEST_F(GraphicsTest, BilinearAtTheLastColumnReusesIt) {
  auto src = MakeSurface(24, 2, 1);
  SetRaw(*src, 0, 0, 0x000000);
  SetRaw(*src, 1, 0, 0x0000FF);
  auto dst = MakeSurface(24, 2, 2);
  ASSERT_EQ(src->RotateTo(dst.get(), 90, 1, 0), 1);
  // Destination (1, 1) samples source (1, 0.5) in the last column and row: its missing neighbours take
  // that pixel's colour instead of reading past the image.
  EXPECT_EQ(GetRaw(*dst, 1, 1), 0x0000FFu);
}

TEST_F(GraphicsTest, HandleRotationSizesAndAngles) {
  int w = 0, h = 0;
  GetRotatedSize(10, 20, 90, &w, &h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  GetRotatedSize(10, 20, 0, &w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 20);
  // The result lies in 0 to 359. The C++ remainder keeps the sign, so -90 needs a full turn added,
  // while -360 must give 0 and not 360.
  EXPECT_EQ(NormalizeDegrees(-90), 270);
  EXPECT_EQ(NormalizeDegrees(-360), 0);
  EXPECT_EQ(NormalizeDegrees(-1), 359);

  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, 0, 0);
  cSurfaceHandle a, b;
  ASSERT_NE(a.Create(10, 20, prototype), nullptr);
  // b has no surface yet: RotateInto gives it one of the rotated size, here 20 x 10 for -90, which
  // equals 270.
  ASSERT_EQ(a.RotateInto(&b, -90, 0, 0), 1);
  EXPECT_EQ(b.GetSurface()->Width(), 20);
  EXPECT_EQ(b.GetSurface()->Height(), 10);
  // 3.14159 * 180 / pi is about 179.9998, and the fraction is dropped instead of rounded.
  ASSERT_EQ(a.RotateRadians(&b, 3.14159, 0, 0), 1);
  int w179 = 0, h179 = 0;
  GetRotatedSize(10, 20, 179, &w179, &h179);
  EXPECT_EQ(b.GetSurface()->Width(), w179) << "3.14159 radians are 179 degrees";
  cSurfaceHandle empty;
  // The error is recorded on the handle that was asked to rotate, not on the destination.
  EXPECT_EQ(empty.RotateTo(&b, 90, 0, 0), 0);
  EXPECT_EQ(empty.GetLastError(), RESULT_NOT_SUPPORTED);
}

}  // namespace
