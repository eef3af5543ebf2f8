// The classic 3-D frames, focus rectangles and button faces.
#include <gtest/gtest.h>

#include "platform/gdi/frames.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using namespace win;
using gdi_test::Format;
using gdi_test::Section;

TEST(Frames, EdgesInTheClassicColours) {
  Section s(Format::k32, 10, 10);
  s.Fill(0x123456);
  RECT r{0, 0, 10, 10};
  // A raised edge is two one-pixel rings, and BF_ADJUST moves each drawn side in by both, so 0 to
  // 10 becomes 2 to 8.
  ASSERT_TRUE(DrawEdge(s.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.bottom, 8);
  // Where a light side meets a dark one the dark colour has the corner: (9, 0) and (0, 9) in the
  // outer ring, (8, 1) in the inner.
  struct Pixel {
    int x, y;
    int colour;
  } pixels[] = {
      {0, 5, COLOR_3DLIGHT},   {5, 0, COLOR_3DLIGHT},      {9, 5, COLOR_3DDKSHADOW}, {5, 9, COLOR_3DDKSHADOW},
      {9, 0, COLOR_3DDKSHADOW}, {0, 9, COLOR_3DDKSHADOW},  {1, 5, COLOR_BTNHIGHLIGHT}, {8, 5, COLOR_BTNSHADOW},
      {8, 1, COLOR_BTNSHADOW},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(s.dc, p.x, p.y), GetSysColor(p.colour)) << p.x << ", " << p.y;
  EXPECT_EQ(s.Get(5, 5), 0x123456u) << "no BF_MIDDLE";
  RECT sunken{0, 0, 10, 10};
  // Drawn over the raised edge, so the old light pixels on the left must change. BF_MIDDLE now
  // fills the interior that the first call left alone.
  DrawEdge(s.dc, &sunken, EDGE_SUNKEN, BF_LEFT | BF_MIDDLE | BF_ADJUST);
  EXPECT_EQ(sunken.left, 2) << "only the left side";
  EXPECT_EQ(sunken.right, 10);
  EXPECT_EQ(GetPixel(s.dc, 0, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(s.dc, 1, 5), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(s.dc, 5, 5), GetSysColor(COLOR_BTNFACE));
}

// The inverted pixels are those on the frame whose x + y is even, such as (5, 1). (2, 2) is even
// too, so it shows that the interior is spared. Inverting twice restores the white.
TEST(Frames, FocusRectanglesInvertEveryOtherPixelAndTakeThemselvesAway) {
  Section s(Format::k32, 6, 5);
  s.Fill(0x00FFFFFF);
  const RECT r{0, 0, 6, 5};
  ASSERT_TRUE(DrawFocusRect(s.dc, &r));
  EXPECT_EQ(s.Get(0, 0), 0u);
  EXPECT_EQ(s.Get(1, 0), 0xFFFFFFu);
  EXPECT_EQ(s.Get(0, 2), 0u);
  EXPECT_EQ(s.Get(5, 1), 0u);
  EXPECT_EQ(s.Get(2, 2), 0xFFFFFFu) << "inside the frame";
  DrawFocusRect(s.dc, &r);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.Get(x, y), 0xFFFFFFu);
}

TEST(Frames, ButtonFacesAndTheirInteriors) {
  Section s(Format::k32, 200, 30);
  s.Fill(0x00FFFFFF);
  struct Face {
    UINT state;
    RECT interior;
  } faces[] = {
      {DFCS_BUTTONPUSH, {2, 2, 26, 26}},
      {DFCS_BUTTONPUSH | DFCS_PUSHED, {32, 2, 56, 26}},
      {DFCS_BUTTONCHECK, {62, 2, 86, 26}},
      {DFCS_BUTTONCHECK | DFCS_CHECKED, {92, 2, 116, 26}},
      {DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, {122, 2, 146, 26}},
      {DFCS_BUTTONRADIO, {152, 2, 166, 16}},
      {DFCS_BUTTONRADIO | DFCS_CHECKED, {172, 2, 186, 16}},
  };
  int left = 0;
  for (const Face& f : faces) {
    const bool radio = (f.state & DFCS_BUTTONRADIO) != 0;
    // A radio button gets a rectangle 28 wide but 18 high, and its expected interior is that of an
    // 18-pixel square at the left edge: 150 + 2 to 168 - 2.
    RECT r{left, 0, left + 28, radio ? 18 : 28};
    ASSERT_TRUE(DrawFrameControl(s.dc, &r, DFC_BUTTON, f.state | DFCS_ADJUSTRECT));
    EXPECT_EQ(r.left, f.interior.left) << f.state;
    EXPECT_EQ(r.top, f.interior.top);
    EXPECT_EQ(r.right, f.interior.right);
    EXPECT_EQ(r.bottom, f.interior.bottom);
    // Advances from left, since DFCS_ADJUSTRECT has overwritten r with the interior. The seventh
    // face starts at 170 and ends at 198, inside the 200-pixel section.
    left += radio ? 20 : 30;
  }
  EXPECT_EQ(GetPixel(s.dc, 0, 10), GetSysColor(COLOR_3DLIGHT)) << "a raised push face";
  // A pushed face has the darkest colour outside and the shadow inside, the reverse of EDGE_SUNKEN
  // in the edge test.
  EXPECT_EQ(GetPixel(s.dc, 30, 10), GetSysColor(COLOR_3DDKSHADOW)) << "a pushed one";
  EXPECT_EQ(GetPixel(s.dc, 31, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(s.dc, 70, 10), GetSysColor(COLOR_WINDOW)) << "an empty check box";
  EXPECT_EQ(GetPixel(s.dc, 130, 10), GetSysColor(COLOR_BTNFACE)) << "an inactive one";
  EXPECT_FALSE(DrawFrameControl(s.dc, nullptr, DFC_BUTTON, 0));
  RECT any{0, 0, 5, 5};
  EXPECT_FALSE(DrawFrameControl(s.dc, &any, 1, 0)) << "only button faces";
  EXPECT_TRUE(gdi_test::MatchesGolden("button-faces-32", gdi_test::ReadRgb(s.dc, 200, 30), 200, 30));
}

}  // namespace
