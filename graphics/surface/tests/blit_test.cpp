// Blit clipping at every edge and at the integer limits, refusals, and callback blits.
#include <gtest/gtest.h>

#include <climits>

#include "surface_test_util.h"

namespace {

class BlitClipTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    source = MakeSurface(32, 4, 4);
    destination = MakeSurface(32, 8, 8);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) SetRaw(*source, x, y, static_cast<std::uint32_t>(0x100 * (y + 1) + x + 1));
    FillRaw(*destination, 0);
  }
  // The source pixel that landed at (x, y) of the destination, or 0.
  std::uint32_t At(int x, int y) { return GetRaw(*destination, x, y); }
  std::unique_ptr<cSurface> source, destination;
};

TEST_F(BlitClipTest, NegativeSourceMovesTheDestination) {
  ASSERT_EQ(source->BlitTo(destination.get(), 2, 2, -3, 0, 4, 4, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(At(5, 2), 0x101u) << "dx moved right by 3, w shortened by 3";
  EXPECT_EQ(At(4, 2), 0u);
  EXPECT_EQ(At(6, 2), 0u);
}

TEST_F(BlitClipTest, ClipsAtEachEdgeOfTheClipRectangle) {
  destination->SetClipRect(2, 2, 4, 4);
  ASSERT_EQ(source->BlitTo(destination.get(), 0, 0, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0), 1);  // left and top
  EXPECT_EQ(At(2, 2), 0x303u);
  EXPECT_EQ(At(1, 1), 0u);
  FillRaw(*destination, 0);
  ASSERT_EQ(source->BlitTo(destination.get(), 4, 4, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0), 1);  // right and bottom
  EXPECT_EQ(At(5, 5), 0x202u);
  EXPECT_EQ(At(6, 6), 0u);
  EXPECT_EQ(source->BlitTo(destination.get(), 6, 0, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0), 0) << "entirely outside";
  EXPECT_EQ(source->BlitTo(destination.get(), 0, 0, 4, 0, 4, 4, 0, DRAW_COPY, 0, 0), 0) << "source past its edge";
}

TEST_F(BlitClipTest, IntegerLimitsAreClippedWithoutOverflow) {
  const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
  for (int a : extremes)
    for (int b : extremes) {
      source->BlitTo(destination.get(), a, b, b, a, INT_MAX, INT_MAX, 0, DRAW_COPY, 0, 0);
      source->BlitTo(destination.get(), a, a, b, b, a, b, 1, DRAW_BLEND, 64, 0);
      source->StretchTo(destination.get(), a, b, 3, 5, 0, 0, 4, 4, 0, DRAW_COPY, 0, 1);
      source->StretchTo(destination.get(), 0, 0, a, b, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0);
      destination->FillRect(a, b, b, a, 0xFFFFFF);
      destination->SetClipRect(a, b, a, b);
      destination->ResetClipRect();
    }
  SUCCEED();
}

TEST_F(BlitClipTest, RefusesBadArguments) {
  EXPECT_EQ(source->BlitTo(destination.get(), 0, 0, 0, 0, 4, 4, 2, DRAW_COPY, 0, 0), 0);
  EXPECT_EQ(source->BlitTo(destination.get(), 0, 0, 0, 0, 4, 4, 0, 10, 0, 0), 0);
  EXPECT_EQ(source->BlitTo(destination.get(), 0, 0, 0, 0, 4, 4, 0, -1, 0, 0), 0);
  EXPECT_EQ(source->BlitTo(nullptr, 0, 0, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0), 0);
  EXPECT_EQ(source->BlitTo(GetNullSurface(), 0, 0, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0), 0);
  EXPECT_EQ(GetNullSurface()->BlitTo(destination.get(), 0, 0, 0, 0, 4, 4, 0, DRAW_COPY, 0, 0), 0);
}

TEST_F(BlitClipTest, BlitOntoItselfIsAMove) {
  ASSERT_EQ(source->BlitTo(source.get(), 1, 0, 0, 0, 3, 4, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*source, 1, 0), 0x101u);
  EXPECT_EQ(GetRaw(*source, 3, 3), 0x403u);
}

win::COLORREF SwapAndTag(win::COLORREF d, win::COLORREF s, std::uintptr_t user) {
  return (s & 0xFF) | (d & 0xFF00) | static_cast<win::COLORREF>(user);
}

TEST_F(BlitClipTest, CallbackBlitsSeeColoursAndSkipZeros) {
  FillRaw(*destination, 0x00AB00);  // stored: green 0xAB
  SetRaw(*source, 1, 0, 0);
  ASSERT_EQ(source->BlitWithCallback(destination.get(), 0, 0, 0, 0, 2, 1, 1, &SwapAndTag, 0x300000), 1);
  // Source (0, 0) is stored 0x000101: blue 1, green 1, red 0. The callback keeps that red byte,
  // takes the destination's green 0xAB and adds blue 0x30.
  EXPECT_EQ(GetRaw(*destination, 0, 0), 0x00AB30u);
  EXPECT_EQ(GetRaw(*destination, 1, 0), 0x00AB00u) << "zero source pixel skipped";
  auto other = MakeSurface(16, 4, 4);
  EXPECT_EQ(source->BlitWithCallback(other.get(), 0, 0, 0, 0, 2, 1, 1, &SwapAndTag, 0), 0) << "different depths";
}

TEST_F(BlitClipTest, AntialiasSoftensTheEdgeOnlyOutsideTheImage) {
  auto dot = MakeSurface(32, 3, 3);
  FillRaw(*dot, 0);
  SetRaw(*dot, 1, 0, 0xFFFFFF);
  SetRaw(*dot, 0, 1, 0xFFFFFF);
  SetRaw(*dot, 1, 1, 0xFFFFFF);
  FillRaw(*destination, 0);
  ASSERT_EQ(dot->BlitTo(destination.get(), 2, 2, 0, 0, 3, 3, 1, DRAW_COPY, 0, 1), 1);
  EXPECT_EQ(GetRaw(*destination, 3, 3), 0xFFFFFFu) << "covered pixels stay";
  // The corner (2, 2) has covered places below and to the right: 2 x 255 for each of those edges and 255 for
  // the covered corner; every uncovered place counts as the centre (0).
  EXPECT_EQ(GetRaw(*destination, 2, 2), 0x353535u);
  EXPECT_EQ(GetRaw(*destination, 4, 4), 0u) << "no covered place above or below";
}

}  // namespace
