// Emptiness and bounding-box scans, moves within a surface, mirroring and flipping.
#include <gtest/gtest.h>

#include <vector>

#include "surface_test_util.h"

namespace {

// Runs whole-surface scans and in-place pixel moves on small surfaces filled with known raw words,
// then compares the words or boxes with values worked out by hand. A non-zero word counts as
// content, and right and bottom edges are exclusive. The scans and ReplaceColor cover the whole
// surface whatever the clip rectangle, while mirroring and flipping stay inside it.
TEST_F(GraphicsTest, EmptyAndBoundingBoxOfEveryDepth) {
  for (int bpp : {8, 15, 16, 24, 32}) {
    auto s = MakeSurface(bpp, 10, 8);
    FillRaw(*s, 0);
    CRectangle box{};
    EXPECT_EQ(s->IsEmpty(), 1) << bpp;
    ASSERT_EQ(s->GetBoundingBox(&box), 1);
    // An empty surface still returns 1, with an inverted box: left and top at width - 1 and height
    // - 1, right and bottom at 1. Callers must check for left >= right or ask IsEmpty first.
    EXPECT_EQ(box.left, 9);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.bottom, 1);
    SetRaw(*s, 2, 5, 1);
    SetRaw(*s, 7, 3, 1);
    EXPECT_EQ(s->IsEmpty(), 0);
    ASSERT_EQ(s->GetBoundingBox(&box), 1);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 3);
    // The last used column is 7 and the last used row 5, so the exclusive edges are 8 and 6.
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 6);
  }
}

TEST_F(GraphicsTest, ScansIgnoreTheClipRectangleAndSeeTheFourthByte) {
  auto s = MakeSurface(32, 5, 5);
  FillRaw(*s, 0);
  s->SetClipRect(0, 0, 1, 1);
  SetRaw(*s, 4, 4, 0x01000000);
  EXPECT_EQ(s->IsEmpty(), 0);
  CRectangle box{};
  ASSERT_EQ(s->GetBoundingBox(&box), 1);
  EXPECT_EQ(box.right, 5);
  auto tiny = MakeSurface(32, 2, 2);
  EXPECT_EQ(tiny->GetBoundingBox(&box), 0) << "2 x 2 surfaces are not scanned";
}

// Moving a rectangle within a surface in every direction gives what a copy through a buffer gives.
TEST_F(GraphicsTest, CopyRectWithinHandlesOverlap) {
  const int offsets[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}, {3, -1}};
  for (const auto& o : offsets) {
    auto s = MakeSurface(24, 12, 12);
    // Every pixel gets its own non-zero value, so a pixel read after it was overwritten shows up
    // as a wrong number.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) SetRaw(*s, x, y, static_cast<std::uint32_t>(y * 256 + x + 1));
    std::vector<std::uint32_t> before(144);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) before[y * 12 + x] = GetRaw(*s, x, y);
    // No shift exceeds 3 and the block is 5 wide, so source and destination always overlap. The
    // destination spans 1 to 11 at most and fits the 12 x 12 surface.
    const int sx = 4, sy = 4, dx = sx + o[0], dy = sy + o[1];
    ASSERT_EQ(s->CopyRectWithin(dx, dy, sx, sy, 5, 5), 1);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        ASSERT_EQ(GetRaw(*s, dx + x, dy + y), before[(sy + y) * 12 + sx + x]) << o[0] << "," << o[1];
  }
  auto s = MakeSurface(8, 10, 10);
  // Columns 6 to 10 would be needed but the last is 9; the move is refused, not clipped.
  EXPECT_EQ(s->CopyRectWithin(6, 0, 0, 0, 5, 5), 0) << "a rectangle reaching past the surface";
  EXPECT_EQ(s->CopyRectWithin(0, 0, -1, 0, 5, 5), 0);
  EXPECT_EQ(s->CopyRectWithin(0, 0, 0, 0, INT32_MAX, 5), 0);
}

TEST_F(GraphicsTest, MirrorAndFlipWithinTheClipRectangle) {
  for (int bpp : {8, 16, 24, 32}) {
    auto s = MakeSurface(bpp, 5, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) SetRaw(*s, x, y, static_cast<std::uint32_t>(y * 10 + x + 1));
    ASSERT_EQ(s->MirrorX(0, 0, 5, 3), 1);
    EXPECT_EQ(GetRaw(*s, 0, 0), 5u);
    EXPECT_EQ(GetRaw(*s, 2, 0), 3u);
    EXPECT_EQ(GetRaw(*s, 4, 2), 21u);
    ASSERT_EQ(s->FlipY(0, 0, 5, 3), 1);
    EXPECT_EQ(GetRaw(*s, 0, 0), 25u);
    EXPECT_EQ(GetRaw(*s, 0, 1), 15u);
    s->SetClipRect(1, 0, 2, 3);
    // The request is cut to columns 1 and 2 before mirroring, so 24 and 23 swap about the middle
    // of the clipped part, not of the requested one.
    ASSERT_EQ(s->MirrorX(-10, 0, 100, 1), 1);
    EXPECT_EQ(GetRaw(*s, 1, 0), 23u);
    EXPECT_EQ(GetRaw(*s, 2, 0), 24u);
    EXPECT_EQ(GetRaw(*s, 0, 0), 25u) << "outside the clip rectangle";
    EXPECT_EQ(s->MirrorX(5, 0, 3, 3), 0);
    EXPECT_EQ(s->FlipY(0, INT32_MIN, 5, 2), 0);
  }
}

TEST_F(GraphicsTest, ReplaceColorOverTheWholeSurface) {
  auto s = MakeSurface(32, 3, 1);
  SetRaw(*s, 0, 0, 0xAA0000FF);  // red with a fourth byte
  SetRaw(*s, 1, 0, 0x000000FE);
  SetRaw(*s, 2, 0, 0x000000FF);
  s->SetClipRect(0, 0, 1, 1);
  // The new colour comes first, the old one second. Matching ignores the fourth byte, and the
  // replaced word is written with that byte 0.
  ASSERT_EQ(s->ReplaceColor(win::RGB(0, 255, 0), win::RGB(0, 0, 255)), 1);
  EXPECT_EQ(GetRaw(*s, 0, 0), 0x0000FF00u);
  EXPECT_EQ(GetRaw(*s, 1, 0), 0x000000FEu);
  EXPECT_EQ(GetRaw(*s, 2, 0), 0x0000FF00u);
}

TEST_F(GraphicsTest, CollideClipsToBothImages) {
  auto a = MakeSurface(32, 4, 4), b = MakeSurface(32, 4, 4);
  FillRaw(*a, 0);
  FillRaw(*b, 0);
  SetRaw(*a, 3, 3, 1);
  SetRaw(*b, 0, 0, 1);
  // The first pair of coordinates is in the other image, the second in this one: b's (0, 0) meets
  // a's (3, 3).
  EXPECT_EQ(a->Collide(b.get(), 0, 0, 3, 3, 1, 1), 1);
  EXPECT_EQ(a->Collide(b.get(), 0, 0, 0, 0, 4, 4), 0);
  EXPECT_EQ(a->Collide(b.get(), -3, -3, 0, 0, 100, 100), 1) << "offsets outside the other image are clipped";
  EXPECT_EQ(a->Collide(b.get(), INT32_MIN, 0, INT32_MAX, 0, INT32_MAX, 4), 0);
  auto c = MakeSurface(16, 4, 4);
  EXPECT_EQ(a->Collide(c.get(), 0, 0, 0, 0, 1, 1), 1) << "different pixel sizes are taken as a collision";
  EXPECT_EQ(a->Collide(GetNullSurface(), 0, 0, 0, 0, 1, 1), 0);
}

}  // namespace
