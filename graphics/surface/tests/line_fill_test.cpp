// One-pixel lines with clipping, and the flood fill.
#include <gtest/gtest.h>

#include <climits>

#include "surface_test_util.h"

namespace {

// Draws into a small surface through a cSurfaceHandle and reads the stored words back, so each
// check is about raw pixels rather than converted colours. The fixture makes a fresh zeroed 8 x 6
// surface per test, and Count relies on that: it counts non-zero words, so a test must clear
// between drawings it wants to count separately. The last test needs a larger 8-bit surface and
// builds its own.
class DrawTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, 32, 0, 0);
    handle.Create(8, 6, prototype);
    FillRaw(*handle.GetSurface(), 0);
  }
  int Count() {
    int n = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) n += GetRaw(*handle.GetSurface(), x, y) != 0;
    return n;
  }
  cSurfaceHandle handle;
};

TEST_F(DrawTest, LinePixelsAndClipping) {
  // Both end points are drawn: columns 0 to 3 give four pixels, with y at 0, 1/3, 2/3 and 1
  // rounding to 0, 0, 1, 1.
  ASSERT_EQ(handle.DrawLine(0, 0, 3, 1, 1, 0xFFFFFF), 1);
  EXPECT_EQ(Count(), 4);
  EXPECT_NE(GetRaw(*handle.GetSurface(), 1, 0), 0u);
  EXPECT_NE(GetRaw(*handle.GetSurface(), 2, 1), 0u);
  FillRaw(*handle.GetSurface(), 0);
  handle.DrawLine(5, 5, 5, 5, 1, 0xFFFFFF);
  EXPECT_EQ(Count(), 1);
  FillRaw(*handle.GetSurface(), 0);
  handle.DrawLine(20, 0, 30, 5, 1, 0xFFFFFF);
  EXPECT_EQ(Count(), 0) << "wholly outside";
  handle.DrawLine(-10, 2, 20, 2, 1, 0xFFFFFF);
  EXPECT_EQ(Count(), 8) << "only the clipped part";
  FillRaw(*handle.GetSurface(), 0);
  handle.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 0xFFFFFF);
  // This diagonal keeps x + y at -1 and so misses the surface; the pixels counted below come from
  // the line before. Both spans are 2^32 - 1, too large for an int.
  handle.DrawLine(INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1, 0xFFFFFF);
  EXPECT_GT(Count(), 0);
  EXPECT_EQ(handle.DrawLine(0, 0, 5, 5, 3, 0xFFFFFF), 0) << "wide pens need a device context";
  EXPECT_EQ(handle.GetLastError(), RESULT_BAD_BITMAP);
}

TEST_F(DrawTest, FloodFillFillsTheConnectedRegion) {
  cSurface* s = handle.GetSurface();
  for (int y = 0; y < 6; ++y) SetRaw(*s, 4, y, 0x00FF0000);  // a wall
  ASSERT_EQ(handle.FloodFill(1, 1, win::RGB(0, 0, 9), 0, 0, 1, DRAW_COPY, 0), 1);
  for (int y = 0; y < 6; ++y) {
    // The raw word has blue in its low byte, so win::RGB(0, 0, 9) reads back as 0x09.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetRaw(*s, x, y), 0x09u);
    for (int x = 5; x < 8; ++x) EXPECT_EQ(GetRaw(*s, x, y), 0u);
  }
  EXPECT_EQ(handle.FloodFill(1, 1, win::RGB(0, 0, 9), 0, 0, 1, DRAW_COPY, 0), 0) << "already that colour";
  EXPECT_EQ(handle.FloodFill(100, 1, win::RGB(0, 0, 9), 0, 0, 1, DRAW_COPY, 0), 0) << "seed outside";
  ASSERT_EQ(handle.FloodFill(5, 0, win::RGB(0, 0, 0xFF), 0, 255, 1, DRAW_COPY, 0), 1);
  EXPECT_EQ(GetRaw(*s, 0, 0), 0xFFu) << "tolerance 255 takes every pixel that is not already the colour";
}

// A comb of one-pixel teeth: many short spans at once. Every tooth must be filled.
TEST_F(GraphicsTest, FloodFillOfABranchyRegionLeavesNoHoles) {
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 8, 0, 0);
  cSurfaceHandle h;
  h.Create(601, 300, prototype);
  cSurface* s = h.GetSurface();
  FillRaw(*s, 0);
  // Odd columns are walls down to row 298. Row 299 stays open and is the only link between the 301
  // even columns.
  for (int x = 1; x < 601; x += 2)
    for (int y = 0; y < 299; ++y) SetRaw(*s, x, y, 1);
  ASSERT_EQ(h.FloodFill(0, 0, 0x01000000 | 5, 0, 0, 1, DRAW_COPY, 0), 1);
  int left = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 601; ++x) left += GetRaw(*s, x, y) == 0;
  EXPECT_EQ(left, 0);
}

}  // namespace
