// The shapes of the surface handle in plain colours and with fill styles, and the fill styles
// themselves, read back pixel by pixel at 8, 16 and 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "graphics/surface/fill_style.h"
#include "surface_test_util.h"

namespace {

constexpr win::COLORREF kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

class ShapesTest : public GraphicsTest, public ::testing::WithParamInterface<int> {
 protected:
  void Make(int w, int h, int bpp) {
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, bpp, 2, 0);
    ASSERT_NE(prototype, nullptr);
    handle.Create(w, h, prototype);
    ASSERT_TRUE(handle.IsValid());
    handle.Clear(kWhite);
  }
  win::COLORREF At(int x, int y) {
    win::COLORREF c = 0;
    handle.GetPixel(x, y, &c);
    return c & 0xFFFFFF;
  }
  // The colour as the surface stores it (16 bits keep 5, 6 and 5 bits, 8 bits the nearest entry).
  win::COLORREF Stored(win::COLORREF colour) {
    cSurfaceHandle one;
    one.Create(1, 1, &handle);
    one.FillRect(0, 0, 1, 1, colour);
    win::COLORREF c = 0;
    one.GetPixel(0, 0, &c);
    return c & 0xFFFFFF;
  }
  bool Is(int x, int y, win::COLORREF colour) { return At(x, y) == Stored(colour); }
  // One character per pixel: '.' white, '#' the colour, '?' anything else.
  std::vector<std::string> Rows(win::COLORREF colour) {
    std::vector<std::string> rows;
    cSurface* s = handle.GetSurface();
    const win::COLORREF white = Stored(kWhite), wanted = Stored(colour);
    for (int y = 0; y < s->Height(); ++y) {
      std::string row;
      for (int x = 0; x < s->Width(); ++x) {
        const win::COLORREF c = At(x, y);
        row += c == white ? '.' : c == wanted ? '#' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
  cSurfaceHandle handle;
};

TEST_P(ShapesTest, RectanglesFramesAndFills) {
  Make(10, 8, GetParam());
  // A filled rectangle of pen size 0 covers x1..x2-1 by y1..y2-1, corners in any order.
  ASSERT_EQ(handle.DrawRectangle(7, 5, 1, 1, kRed, 0, 0, 1), 1);
  EXPECT_EQ(Rows(kRed), (std::vector<std::string>{"..........", ".######...", ".######...", ".######...",
                                                   ".######...", "..........", "..........", ".........."}));
  // A frame of pen size 3: the pen inset puts its outer edge on the rectangle (right and bottom
  // exclusive).
  handle.Clear(kWhite);
  ASSERT_EQ(handle.FrameRectangle(0, 0, 9, 7, 3, kBlue), 1);
  EXPECT_EQ(Rows(kBlue), (std::vector<std::string>{"#########.", "#########.", "#########.", "###...###.",
                                                    "#########.", "#########.", "#########.", ".........."}));
  handle.Clear(kWhite);
  ASSERT_EQ(handle.FrameRectangle(1, 1, 10, 8, 5, kBlue), 1);
  const auto rows = Rows(kBlue);
  EXPECT_EQ(rows[4], ".#########");
  EXPECT_EQ(rows[0], "..........");
  EXPECT_EQ(rows[7][5], '#');
  // Frames of pen size 0 draw nothing.
  handle.Clear(kWhite);
  EXPECT_EQ(handle.FrameRectangle(1, 1, 8, 7, 0, kBlue), 0);
  EXPECT_EQ(handle.FrameEllipse(1, 1, 8, 7, 0, kBlue), 0);
  SurfacePoint triangle[3] = {{0, 0}, {9, 0}, {0, 7}};
  EXPECT_EQ(handle.FramePolygon(triangle, 3, 0, kBlue), 0);
  EXPECT_EQ(Rows(kBlue)[3], "..........");
}

TEST_P(ShapesTest, EllipsesAndPolygonsStayInTheirBox) {
  Make(16, 12, GetParam());
  ASSERT_EQ(handle.DrawEllipse(2, 2, 14, 10, kRed, 0, 0, 1), 1);
  const auto rows = Rows(kRed);
  EXPECT_EQ(rows[6][8], '#');
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_NE(rows[y][x], '?') << "a filled ellipse of pen size 0 has no outline";
      if (x < 2 || x >= 14 || y < 2 || y >= 10) {
        EXPECT_EQ(rows[y][x], '.') << x << "," << y;
      }
    }
  handle.Clear(kWhite);
  SurfacePoint points[3] = {{1, 1}, {14, 1}, {1, 10}};
  ASSERT_EQ(handle.DrawPolygon(points, 3, kGreen, 1, kBlue, 1), 1);
  EXPECT_TRUE(Is(1, 1, kBlue)) << "the outline";
  EXPECT_TRUE(Is(4, 4, kGreen)) << "the inside";
  EXPECT_TRUE(Is(12, 9, kWhite)) << "outside";
}

TEST_P(ShapesTest, ThickLinesAndTheirClip) {
  Make(12, 12, GetParam());
  ASSERT_EQ(handle.DrawLine(2, 6, 9, 6, 3, kRed), 1);
  EXPECT_TRUE(Is(5, 5, kRed));
  EXPECT_TRUE(Is(5, 7, kRed));
  EXPECT_TRUE(Is(5, 9, kWhite));
  // The clip rectangle of the handle holds for the device context too, and is put back after.
  handle.SetClipRect(0, 0, 6, 12);
  handle.DrawLine(0, 2, 11, 2, 3, kBlue);
  handle.SetClipRect(0, 0, 12, 12);
  EXPECT_TRUE(Is(3, 2, kBlue));
  EXPECT_TRUE(Is(8, 2, kWhite));
  handle.DrawLine(0, 10, 11, 10, 3, kBlue);
  EXPECT_TRUE(Is(10, 10, kBlue));
  // Coordinates near the 32-bit limits stay defined.
  EXPECT_EQ(handle.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, kGreen), 1);
  EXPECT_EQ(handle.DrawLine(INT_MAX - 1, 0, INT_MIN + 1, 11, 5, kGreen), 1);
  EXPECT_EQ(handle.DrawEllipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kGreen, 7, kRed, 1), 1);
}

TEST_P(ShapesTest, BrushShapesThroughTheMask) {
  Make(20, 12, GetParam());
  // A solid black brush paints red 8 rather than disappearing in the transparent copy.
  cSolidFill black(0);
  ASSERT_EQ(handle.FillRectangleBrush(2, 2, 6, 6, &black, 0, 0, 0, 0), 1);
  EXPECT_EQ(At(3, 3), Stored(0x000008));
  EXPECT_NE(At(3, 3), Stored(kWhite));
  EXPECT_TRUE(Is(6, 6, kWhite));
  // A brush ellipse and a brush polygon fill their inside only.
  cSolidFill green(kGreen), red(kRed);
  handle.Clear(kWhite);
  ASSERT_EQ(handle.DrawEllipseBrush(0, 0, 20, 12, &green, 2, &red, 0, 0, 0, 0, 1), 1);
  EXPECT_TRUE(Is(10, 6, kGreen));
  EXPECT_TRUE(Is(0, 0, kWhite));
  EXPECT_TRUE(Is(10, 0, kRed)) << "the outline, drawn with the pen brush";
  handle.Clear(kWhite);
  SurfacePoint points[4] = {{2, 2}, {17, 2}, {17, 9}, {2, 9}};
  ASSERT_EQ(handle.FillPolygonBrush(points, 4, &green, 0, 0, 0, 0), 1);
  EXPECT_TRUE(Is(8, 5, kGreen));
  EXPECT_TRUE(Is(1, 1, kWhite));
  EXPECT_TRUE(Is(18, 10, kWhite));
  // Brush frames of pen size 0 draw nothing.
  handle.Clear(kWhite);
  EXPECT_EQ(handle.FrameRectangleBrush(1, 1, 10, 10, 0, &red, 0, 0, 0, 0), 0);
  EXPECT_EQ(handle.FramePolygonBrush(points, 4, 0, &red, 0, 0, 0, 0), 0);
  EXPECT_TRUE(Is(1, 1, kWhite));
  // A thick brush line.
  ASSERT_EQ(handle.DrawLineBrush(2, 6, 17, 6, 3, &red, 0, 0, 0, 0), 1);
  EXPECT_TRUE(Is(9, 5, kRed));
  EXPECT_TRUE(Is(9, 9, kWhite));
}

INSTANTIATE_TEST_SUITE_P(Depths, ShapesTest, ::testing::Values(8, 16, 32));

class FillStyleTest : public GraphicsTest {
 protected:
  void Make(int w, int h) {
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, 32, 2, 0);
    handle.Create(w, h, prototype);
    handle.Clear(0xFFFFFF);
  }
  win::COLORREF At(int x, int y) {
    win::COLORREF c = 0;
    handle.GetPixel(x, y, &c);
    return c & 0xFFFFFF;
  }
  cSurfaceHandle handle;
};

TEST_F(FillStyleTest, SolidColoursAndAvoidingBlack) {
  Make(4, 4);
  EXPECT_EQ(cSolidFill(0).colour(), 0x000008u);
  EXPECT_EQ(cSolidFill(0x123456).colour(), 0x123456u);
  cSolidFill plain(0x123456);
  ASSERT_EQ(plain.FillArea(&handle, 1, 1, 3, 3, 0), 1);
  EXPECT_EQ(At(2, 2), 0x123456u);
  EXPECT_EQ(At(3, 3), 0xFFFFFFu);
}

TEST_F(FillStyleTest, GradientBands) {
  // Blue 100 to 200 over 50 pixels: 100 bands of half a pixel, every other one empty, so the
  // visible colours step by 2.
  Make(50, 2);
  cGradientFill blue(100u << 16, 200u << 16, 0, 0, 0);
  ASSERT_EQ(blue.FillArea(&handle, 0, 0, 50, 2, 0), 1);
  for (int x = 0; x < 50; ++x) EXPECT_EQ(At(x, 1), static_cast<win::COLORREF>((101 + 2 * x) << 16)) << x;
  // Equal colours: one band over the whole area.
  cGradientFill flat(0x224466, 0x224466, 1, 0, 0);
  flat.FillArea(&handle, 0, 0, 50, 2, 0);
  EXPECT_EQ(At(0, 0), 0x224466u);
  EXPECT_EQ(At(49, 1), 0x224466u);
  // Avoid black: (3, 5, 2) is painted (3, 8, 2); (4, 4, 4) is painted (8, 4, 4).
  cGradientFill dark(0x020503, 0x020503, 0, 0, 0);
  dark.FillArea(&handle, 0, 0, 10, 2, 1);
  EXPECT_EQ(At(5, 0), 0x020803u);
  cGradientFill grey(0x040404, 0x040404, 0, 0, 0);
  grey.FillArea(&handle, 0, 0, 10, 2, 1);
  EXPECT_EQ(At(5, 0), 0x040408u);
}

TEST_F(FillStyleTest, GradientOfASurfaceFollowsItsOrigin) {
  // Red 1 to 255 over 254 pixels: 254 bands of one pixel each.
  Make(254, 4);
  cGradientFill red(0x000001, 0x0000FF, 0, 0, 0);
  ASSERT_EQ(red.FillSurface(&handle, 254, 4, 0), 1);
  cSurfaceHandle whole;
  whole.Create(254, 4, &handle);
  red.FillArea(&whole, 0, 0, 254, 4, 0);
  for (int x = 0; x < 254; x += 7) {
    win::COLORREF c = 0;
    whole.GetPixel(x, 2, &c);
    EXPECT_EQ(c & 0xFFFFFF, static_cast<win::COLORREF>(1 + x)) << x;
    EXPECT_EQ(At(x, 2), c & 0xFFFFFF) << x;
  }
  // With the origin at half the width the surface starts with the colour of the middle band.
  EXPECT_EQ(red.SetOrigin(127, 0), 0u);
  red.FillSurface(&handle, 254, 4, 0);
  EXPECT_EQ(At(0, 0), 128u);
  EXPECT_EQ(At(10, 3), 138u);
  EXPECT_EQ(red.SetOrigin(0, 0), 127u);
}

TEST_F(FillStyleTest, ABrushRectangleClippedOnTheLeftShowsItsOwnPart) {
  Make(40, 4);
  cGradientFill ramp(0x000001, 0x0000FF, 0, 0, 0);
  cSurfaceHandle whole;
  whole.Create(40, 4, &handle);
  whole.Clear(0xFFFFFF);
  ASSERT_EQ(whole.FillRectangleBrush(0, 0, 40, 4, &ramp, 0, 0, 0, 0), 1);
  handle.SetClipRect(20, 0, 20, 4);
  ASSERT_EQ(handle.FillRectangleBrush(0, 0, 40, 4, &ramp, 0, 0, 0, 0), 1);
  handle.SetClipRect(0, 0, 40, 4);
  EXPECT_EQ(At(10, 1), 0xFFFFFFu) << "clipped away";
  for (int x = 20; x < 40; ++x) {
    win::COLORREF c = 0;
    whole.GetPixel(x, 1, &c);
    EXPECT_EQ(At(x, 1), c & 0xFFFFFF) << x;
  }
  EXPECT_EQ(ramp.SetOrigin(0, 0), 0u) << "the origin is put back";
}

TEST_F(FillStyleTest, FloodFillIsFourConnectedWithinTheTolerance) {
  // a and b differ by 4 in each channel, c is far from both; f already holds the fill colour.
  const char* map[] = {"aacaaa", "acacbb", "cacfba", "acaaaa"};
  auto colourOf = [](char k) -> win::COLORREF {
    return k == 'a' ? 0x101010 : k == 'b' ? 0x141414 : k == 'f' ? 0x121212 : 0x303030;
  };
  struct Case {
    int x, y, tolerance;
    const char* filled[4];
  };
  const Case cases[] = {
      {0, 0, 0, {"FF....", "F.....", "......", "......"}},
      {3, 0, 4, {"...FFF", "....FF", "....FF", "..FFFF"}},
      {3, 0, 0, {"...FFF", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance);
    Make(6, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) handle.FillRect(x, y, 1, 1, colourOf(map[y][x]));
    ASSERT_EQ(handle.FloodFill(c.x, c.y, 0x121212, 0, c.tolerance, 1, 0, 0), 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const win::COLORREF want = c.filled[y][x] == 'F' ? 0x121212 : colourOf(map[y][x]);
        EXPECT_EQ(At(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(FillStyleTest, FloodFillMasksTheColourToTheDepth) {
  for (int bpp : {15, 16}) {
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, bpp, 0, 0);
    cSurfaceHandle h;
    h.Create(6, 6, prototype);
    h.Clear(0);
    h.FillRect(3, 0, 1, 6, 0xFFFFFF);
    ASSERT_EQ(h.FloodFill(0, 0, 0x0F0F0F, 0, 0, 1, 0, 0), 1) << bpp;
    win::COLORREF c = 0;
    h.GetPixel(1, 1, &c);
    EXPECT_EQ(c & 0xFFFFFF, bpp == 15 ? 0x080808u : 0x080C08u) << bpp;
    h.GetPixel(4, 1, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0u) << "the wall stops the fill";
    // Filling again with the same stored colour does nothing.
    EXPECT_EQ(h.FloodFill(0, 0, 0x0F0F0F, 0, 0, 1, 0, 0), 0);
  }
}

}  // namespace

// A 24-bit surface draws brush rectangles through the device context's inside-frame rectangle
// into a mask; a 32-bit one copies the brush over the frame ring and the interior directly where
// the ring is square (pens up to 3 pixels; wider pens round its outer corners). Both must give the
// same pixels for every pen width, clip, draw type and brush.
class BrushRectangles : public GraphicsTest {};

TEST_F(BrushRectangles, DirectPartsMatchTheMask) {
  cSurfaceHandle* wide = nullptr;
  cSurfaceHandle* deep = nullptr;
  GetPrototypeSurface(&wide, 24, 2, 0);
  GetPrototypeSurface(&deep, 32, 2, 0);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(deep, nullptr);
  cSolidFill solid(0x3366CC), frame(0xCC3300);
  cGradientFill across(0x102030, 0xF0E0D0, 0, 0, 0), down(0x0000FF, 0x00FF00, 1, 0, 0);
  struct Brushes {
    cFillStyle* fill;
    cFillStyle* pen;
  } brushes[] = {{&solid, &frame}, {&across, &down}, {&down, &solid}};
  const int types[][2] = {{DRAW_COPY, 0},      {DRAW_BLEND, 64}, {DRAW_ADD, 0},     {DRAW_XOR, 0},
                          {DRAW_INVERT, 0},    {DRAW_OR, 0},     {DRAW_AND, 0},     {DRAW_MASK_OUT, 0},
                          {DRAW_BLEND_KEYED, 0x3366CC}};
  std::uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  for (int round = 0; round < 400; ++round) {
    const int x1 = next(40) - 8, y1 = next(30) - 6, x2 = next(40) - 8, y2 = next(30) - 6;
    const int penWidth = next(4) == 0 ? 0 : 1 + next(9);  // 4 and up take the mask on both
    const int filled = next(5) != 0 ? 1 : 0;
    const Brushes& b = brushes[next(3)];
    const int* type = types[next(9)];
    const bool clip = next(3) == 0;
    SCOPED_TRACE(::testing::Message() << "round " << round << ": (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                      << ") pen " << penWidth << " filled " << filled << " type " << type[0]);
    cSurfaceHandle reference, direct;
    reference.Create(32, 24, wide);
    direct.Create(32, 24, deep);
    for (cSurfaceHandle* s : {&reference, &direct}) {
      for (int y = 0; y < 24; ++y) s->FillRect(0, y, 32, 1, 0x101010u * static_cast<win::COLORREF>(y % 9));
      if (clip) s->SetClipRect(3, 2, 20, 15);
    }
    EXPECT_EQ(direct.DrawRectangleBrush(x1, y1, x2, y2, b.fill, penWidth, b.pen, 0, 0, type[0],
                                        static_cast<std::uint32_t>(type[1]), filled),
              reference.DrawRectangleBrush(x1, y1, x2, y2, b.fill, penWidth, b.pen, 0, 0, type[0],
                                           static_cast<std::uint32_t>(type[1]), filled));
    int differing = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        win::COLORREF r = 0, d = 0;
        reference.GetPixel(x, y, &r);
        direct.GetPixel(x, y, &d);
        if ((r & 0xFFFFFF) != (d & 0xFFFFFF) && differing++ == 0) {
          ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << (r & 0xFFFFFF) << " "
                        << (d & 0xFFFFFF);
        }
      }
    }
    if (differing != 0) break;
  }
}


// Gradients across a surface are painted as one row stretched down; gradients down it band by
// band. The two directions are the same rule turned a quarter, so an across gradient on a w x h
// surface must be the down gradient of the h x w surface turned back, origin, clip and all.
TEST_F(FillStyleTest, AGradientAcrossIsTheGradientDownTurned) {
  struct Case {
    int w, h, originX, originY, clipLeft, clipTop, clipWidth, clipHeight, bpp;
  } cases[] = {{64, 9, 0, 0, 0, 0, 64, 9, 32},   {64, 9, 17, 3, 0, 0, 64, 9, 32}, {300, 5, -40, 0, 0, 0, 300, 5, 32},
               {50, 7, 0, 0, 10, 2, 25, 3, 32},  {40, 6, 5, 0, 0, 0, 40, 6, 24},  {33, 4, 0, 0, 30, 0, 20, 4, 24}};
  cGradientFill across(0x102030, 0xF0E0D0, 0, 0, 0), down(0x102030, 0xF0E0D0, 1, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " origin " << c.originX << " bpp " << c.bpp);
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, c.bpp, 2, 0);
    cSurfaceHandle wide, tall;
    wide.Create(c.w, c.h, prototype);
    tall.Create(c.h, c.w, prototype);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const win::COLORREF before = static_cast<win::COLORREF>(0x010203 * ((x * 7 + y * 3) % 50));
        wide.FillRect(x, y, 1, 1, before);
        tall.FillRect(y, x, 1, 1, before);
      }
    }
    wide.SetClipRect(c.clipLeft, c.clipTop, c.clipWidth, c.clipHeight);
    tall.SetClipRect(c.clipTop, c.clipLeft, c.clipHeight, c.clipWidth);
    across.SetOrigin(c.originX, c.originY);
    down.SetOrigin(c.originY, c.originX);
    ASSERT_EQ(across.FillSurface(&wide, c.w, c.h, 1), 1);
    ASSERT_EQ(down.FillSurface(&tall, c.h, c.w, 1), 1);
    int differing = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        win::COLORREF a = 0, b = 0;
        wide.GetPixel(x, y, &a);
        tall.GetPixel(y, x, &b);
        if ((a & 0xFFFFFF) != (b & 0xFFFFFF) && differing++ == 0)
          ADD_FAILURE() << "first difference at " << x << "," << y << std::hex << ": " << a << " " << b;
      }
    }
  }
}

// The flood fill of 32-bit memory surfaces reads and writes the stored words; other depths go
// pixel by pixel through the surface. A 24-bit surface holds the same colours, so both must fill
// the same pixels, clip rectangle and tolerance included.
TEST_F(FillStyleTest, FloodFillOnStoredWordsMatchesThePixelByPixelFill) {
  cSurfaceHandle* deep = nullptr;
  cSurfaceHandle* wide = nullptr;
  GetPrototypeSurface(&deep, 32, 2, 0);
  GetPrototypeSurface(&wide, 24, 2, 0);
  std::uint32_t seed = 99;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  for (int round = 0; round < 60; ++round) {
    cSurfaceHandle direct, reference;
    direct.Create(30, 20, deep);
    reference.Create(30, 20, wide);
    // Blobs of three close colours and walls of a far one.
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        const int k = next(10);
        const win::COLORREF c = k < 2 ? 0x808080 : k < 5 ? 0x202020 : k < 8 ? 0x222224 : 0x242022;
        direct.FillRect(x, y, 1, 1, c);
        reference.FillRect(x, y, 1, 1, c);
      }
    }
    const bool clip = next(2) == 0;
    if (clip) {
      direct.SetClipRect(4, 3, 18, 12);
      reference.SetClipRect(4, 3, 18, 12);
    }
    const int sx = next(30), sy = next(20), tolerance = next(3) * 3;
    SCOPED_TRACE(::testing::Message() << "round " << round << " seed " << sx << "," << sy << " tolerance "
                                      << tolerance << (clip ? " clipped" : ""));
    EXPECT_EQ(direct.FloodFill(sx, sy, 0x0000F0, 0, tolerance, 1, DRAW_COPY, 0),
              reference.FloodFill(sx, sy, 0x0000F0, 0, tolerance, 1, DRAW_COPY, 0));
    direct.SetClipRect(0, 0, 30, 20);
    reference.SetClipRect(0, 0, 30, 20);
    int differing = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        win::COLORREF a = 0, b = 0;
        direct.GetPixel(x, y, &a);
        reference.GetPixel(x, y, &b);
        if ((a & 0xFFFFFF) != (b & 0xFFFFFF) && differing++ == 0)
          ADD_FAILURE() << "first difference at " << x << "," << y << std::hex << ": " << a << " " << b;
      }
    }
    if (differing != 0) break;
  }
}
