// Clip regions, window origins and DCs over a DIB section with an origin and a region.
#include <gtest/gtest.h>

#include "platform/gdi/drawing.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using namespace win;
using gdi_test::Format;
using gdi_test::Section;

// The pixels a black PatBlt over the whole logical area reached, as a picture of '#' and '.'.
std::string Painted(const Section& s) {
  std::string out;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) out += s.Get(x, y) ? '.' : '#';
    out += '\n';
  }
  return out;
}

void Paint(HDC dc) { PatBlt(dc, -100, -100, 300, 300, BLACKNESS); }

TEST(Clipping, IntersectClipRectShrinksTheArea) {
  Section s(Format::k8, 6, 4);
  s.Fill(255);
  EXPECT_EQ(IntersectClipRect(s.dc, 1, 1, 5, 3), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(s.dc, 3, 0, 10, 10), SIMPLEREGION) << "it only shrinks";
  Paint(s.dc);
  EXPECT_EQ(Painted(s), "......\n...##.\n...##.\n......\n");
  RECT box{};
  EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(IntersectClipRect(s.dc, 0, 0, 1, 1), NULLREGION);
  EXPECT_EQ(GetClipBox(s.dc, &box), NULLREGION);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(SelectClipRgn(s.dc, nullptr), SIMPLEREGION) << "removing the clip region";
  EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 4);
}

TEST(Clipping, ATwoRectangleRegion) {
  Section s(Format::k8, 6, 4);
  s.Fill(255);
  HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(4, 2, 6, 4);
  CombineRgn(a, a, b, RGN_OR);
  EXPECT_EQ(SelectClipRgn(s.dc, a), COMPLEXREGION);
  DeleteObject(a);  // the DC keeps a copy
  Paint(s.dc);
  EXPECT_EQ(Painted(s), "##....\n##....\n....##\n....##\n");
  RECT box{};
  EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 4);
  EXPECT_EQ(GetPixel(s.dc, 3, 0), CLR_INVALID) << "outside the clip region";
  EXPECT_EQ(SetPixel(s.dc, 3, 0, 0), CLR_INVALID);
  EXPECT_EQ(s.Get(3, 0), 255u);
  DeleteObject(b);
}

TEST(Clipping, WindowOriginsMoveLogicalCoordinatesButNotTheClipRegion) {
  Section s(Format::k8, 6, 4);
  s.Fill(255);
  POINT previous{};
  ASSERT_TRUE(SetWindowOrgEx(s.dc, -2, -1, &previous));
  EXPECT_EQ(previous.x, 0);
  // Logical (0, 0) is device (2, 1).
  PatBlt(s.dc, 0, 0, 2, 1, BLACKNESS);
  EXPECT_EQ(s.Get(2, 1), 0u);
  EXPECT_EQ(s.Get(3, 1), 0u);
  EXPECT_EQ(s.Get(1, 1), 255u);
  // A clip rectangle in logical coordinates lands in device coordinates.
  IntersectClipRect(s.dc, -2, -1, 0, 1);  // device 0, 0 .. 2, 2
  s.Fill(255);
  Paint(s.dc);
  EXPECT_EQ(Painted(s), "##....\n##....\n......\n......\n");
  RECT box{};
  GetClipBox(s.dc, &box);
  EXPECT_EQ(box.left, -2);
  EXPECT_EQ(box.top, -1);
  EXPECT_EQ(box.right, 0);
  // Moving the origin again keeps the clip region where it is on the device.
  SetWindowOrgEx(s.dc, 3, 0, nullptr);
  s.Fill(255);
  Paint(s.dc);
  EXPECT_EQ(Painted(s), "##....\n##....\n......\n......\n");
  EXPECT_EQ(GetPixel(s.dc, 3, 0), 0u) << "logical 3, 0 is device 0, 0";
}

TEST(Clipping, ADcOverADibSectionDrawsOnlyInsideItsRegionAtItsOrigin) {
  Section store(Format::k32, 8, 6);
  store.Fill(0xFFFFFF);
  HRGN visible = CreateRectRgn(2, 1, 7, 5);
  HRGN cut = CreateRectRgn(4, 1, 5, 5);
  CombineRgn(visible, visible, cut, RGN_DIFF);
  HDC dc = platform::gdi::CreateDCOverBitmap(store.bitmap, 2, 1, visible);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(DeleteDC(dc)) << "its owner ends it";
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 4);
  Paint(dc);
  EXPECT_EQ(Painted(store), "........\n..##.##.\n..##.##.\n..##.##.\n..##.##.\n........\n");
  EXPECT_EQ(GetPixel(dc, 0, 0), 0u) << "device 0, 0 is the bitmap's 2, 1";
  // Its own clip region narrows the area further, in device coordinates.
  store.Fill(0xFFFFFF);
  IntersectClipRect(dc, 0, 2, 10, 10);
  Paint(dc);
  EXPECT_EQ(Painted(store), "........\n........\n........\n..##.##.\n..##.##.\n........\n");
  // Moved and given a new region.
  store.Fill(0xFFFFFF);
  SelectClipRgn(dc, nullptr);
  ASSERT_TRUE(platform::gdi::SetDCOverBitmapPlace(dc, 0, 0, cut));
  Paint(dc);
  EXPECT_EQ(Painted(store), "........\n....#...\n....#...\n....#...\n....#...\n........\n");
  EXPECT_TRUE(platform::gdi::DestroyLayerDC(dc));
  DeleteObject(visible);
  DeleteObject(cut);
}

}  // namespace
