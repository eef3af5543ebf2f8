// The shapes against golden images made by this layer (checked by eye and by the pixels below),
// at 8 and 32 bits, with 1-pixel, 3-pixel, inside-frame and null pens; rectangle fills; colours.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gdi/drawing.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using namespace win;
using gdi_test::Format;
using gdi_test::Info;
using gdi_test::MakeInfo;
using gdi_test::Section;

constexpr int kPanel = 40;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kPen = RGB(0, 0, 160);
constexpr COLORREF kBrush = RGB(255, 224, 0);

// Four panels side by side: pens of width 1, width 3, width 3 inside the frame, and none.
struct Canvas {
  explicit Canvas(int bits) {
    Info info = MakeInfo(bits == 8 ? Format::k8 : Format::k32, 4 * kPanel, kPanel);
    if (bits == 8) {
      info.header.biClrUsed = 4;
      info.colours[0] = {255, 255, 255, 0};
      info.colours[1] = {160, 0, 0, 0};
      info.colours[2] = {0, 224, 255, 0};
      info.colours[3] = {0, 0, 0, 0};
    }
    section.Make(info, DIB_RGB_COLORS);
    RECT all{0, 0, 4 * kPanel, kPanel};
    HBRUSH background = CreateSolidBrush(kBackground);
    FillRect(section.dc, &all, background);
    DeleteObject(background);
  }
  // Draws into each panel with its pen and the yellow brush.
  void Draw(const std::function<void(HDC)>& shape) {
    HBRUSH brush = CreateSolidBrush(kBrush);
    HGDIOBJ old_brush = SelectObject(section.dc, brush);
    HPEN pens[4] = {CreatePen(PS_SOLID, 1, kPen), CreatePen(PS_SOLID, 3, kPen), CreatePen(PS_INSIDEFRAME, 3, kPen),
                    static_cast<HPEN>(GetStockObject(NULL_PEN))};
    for (int k = 0; k < 4; ++k) {
      SetWindowOrgEx(section.dc, -k * kPanel, 0, nullptr);
      HGDIOBJ old_pen = SelectObject(section.dc, pens[k]);
      shape(section.dc);
      SelectObject(section.dc, old_pen);
    }
    SetWindowOrgEx(section.dc, 0, 0, nullptr);
    SelectObject(section.dc, old_brush);
    DeleteObject(brush);
    for (HPEN pen : pens) DeleteObject(pen);
  }
  COLORREF At(int panel, int x, int y) const { return GetPixel(section.dc, panel * kPanel + x, y); }
  ::testing::AssertionResult Matches(const std::string& name) const {
    return gdi_test::MatchesGolden(name, gdi_test::ReadRgb(section.dc, 4 * kPanel, kPanel), 4 * kPanel, kPanel);
  }
  Section section;
};

const POINT kStar[5] = {{20, 4}, {29, 33}, {5, 15}, {35, 15}, {11, 33}};

class Shapes : public ::testing::TestWithParam<int> {
 protected:
  std::string Name(const char* shape) const { return std::string(shape) + "-" + std::to_string(GetParam()); }
};

TEST_P(Shapes, Rectangle) {
  Canvas c(GetParam());
  c.Draw([](HDC dc) { Rectangle(dc, 5, 6, 33, 30); });
  // 1-pixel frame over 5 .. 32 by 6 .. 29, the brush inside it.
  EXPECT_EQ(c.At(0, 5, 6), kPen);
  EXPECT_EQ(c.At(0, 32, 29), kPen);
  EXPECT_EQ(c.At(0, 33, 29), kBackground);
  EXPECT_EQ(c.At(0, 6, 7), kBrush);
  EXPECT_EQ(c.At(0, 31, 28), kBrush);
  // 3 pixels centred on the frame: 4 .. 6 on the left.
  EXPECT_EQ(c.At(1, 4, 10), kPen);
  EXPECT_EQ(c.At(1, 6, 10), kPen);
  EXPECT_EQ(c.At(1, 7, 10), kBrush);
  EXPECT_EQ(c.At(1, 3, 10), kBackground);
  EXPECT_EQ(c.At(1, 33, 10), kPen);
  // Inside the frame: 5 .. 7 on the left, 30 .. 32 on the right.
  EXPECT_EQ(c.At(2, 4, 10), kBackground);
  EXPECT_EQ(c.At(2, 5, 10), kPen);
  EXPECT_EQ(c.At(2, 7, 10), kPen);
  EXPECT_EQ(c.At(2, 8, 10), kBrush);
  EXPECT_EQ(c.At(2, 32, 10), kPen);
  EXPECT_EQ(c.At(2, 33, 10), kBackground);
  // No pen: the brush covers 5 .. 31 by 6 .. 28.
  EXPECT_EQ(c.At(3, 5, 6), kBrush);
  EXPECT_EQ(c.At(3, 31, 28), kBrush);
  EXPECT_EQ(c.At(3, 32, 28), kBackground);
  EXPECT_EQ(c.At(3, 31, 29), kBackground);
  EXPECT_TRUE(c.Matches(Name("rectangle")));
}

TEST_P(Shapes, Ellipse) {
  Canvas c(GetParam());
  c.Draw([](HDC dc) { Ellipse(dc, 4, 5, 35, 33); });
  // The ellipse of the pixel centres 4 .. 34 by 5 .. 32 touches the box at its axes.
  EXPECT_EQ(c.At(0, 4, 19), kPen);
  EXPECT_EQ(c.At(0, 34, 19), kPen);
  EXPECT_EQ(c.At(0, 19, 5), kPen);
  EXPECT_EQ(c.At(0, 19, 32), kPen);
  EXPECT_EQ(c.At(0, 4, 10), kBackground);
  EXPECT_EQ(c.At(0, 19, 19), kBrush);
  EXPECT_EQ(c.At(1, 3, 19), kPen) << "a 3-pixel pen reaches one pixel outside";
  EXPECT_EQ(c.At(2, 3, 19), kBackground) << "inside the frame it does not";
  EXPECT_EQ(c.At(2, 4, 19), kPen);
  EXPECT_EQ(c.At(3, 4, 18), kBrush) << "no pen: the ellipse of 4 .. 33 by 5 .. 31";
  EXPECT_EQ(c.At(3, 34, 18), kBackground);
  EXPECT_TRUE(c.Matches(Name("ellipse")));
}

TEST_P(Shapes, StarAlternate) {
  Canvas c(GetParam());
  c.Draw([](HDC dc) {
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, kStar, 5);
  });
  EXPECT_EQ(c.At(3, 20, 20), kBackground) << "the centre crosses the outline twice";
  EXPECT_EQ(c.At(3, 20, 10), kBrush);
  EXPECT_EQ(c.At(0, 20, 4), kPen);
  EXPECT_TRUE(c.Matches(Name("star-alternate")));
}

TEST_P(Shapes, StarWinding) {
  Canvas c(GetParam());
  c.Draw([](HDC dc) {
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, kStar, 5);
  });
  EXPECT_EQ(c.At(3, 20, 20), kBrush) << "the centre winds twice";
  EXPECT_EQ(c.At(3, 20, 10), kBrush);
  EXPECT_TRUE(c.Matches(Name("star-winding")));
}

TEST_P(Shapes, Lines) {
  Canvas c(GetParam());
  c.Draw([](HDC dc) {
    MoveToEx(dc, 3, 3, nullptr);
    LineTo(dc, 36, 10);
    MoveToEx(dc, 3, 36, nullptr);
    LineTo(dc, 20, 14);
    LineTo(dc, 36, 36);
    MoveToEx(dc, 5, 22, nullptr);
    LineTo(dc, 34, 22);
  });
  // Width 1 leaves the last point out; the path's corner is drawn once by the second segment.
  EXPECT_EQ(c.At(0, 3, 3), kPen);
  EXPECT_EQ(c.At(0, 36, 10), kBackground);
  EXPECT_EQ(c.At(0, 33, 22), kPen);
  EXPECT_EQ(c.At(0, 34, 22), kBackground);
  EXPECT_EQ(c.At(0, 20, 14), kPen);
  // Width 3: round caps reach past both ends.
  EXPECT_EQ(c.At(1, 35, 22), kPen);
  EXPECT_EQ(c.At(1, 4, 22), kPen);
  EXPECT_EQ(c.At(1, 36, 22), kBackground);
  EXPECT_EQ(c.At(1, 20, 21), kPen);
  EXPECT_EQ(c.At(1, 20, 24), kBackground);
  EXPECT_EQ(c.At(3, 20, 22), kBackground) << "the null pen draws no line";
  EXPECT_TRUE(c.Matches(Name("lines")));
}

INSTANTIATE_TEST_SUITE_P(Depths, Shapes, ::testing::Values(8, 32));

TEST(ShapeRules, FillRectLeavesTheRightAndBottomEdgesOut) {
  Section s(Format::k32, 6, 6);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  const RECT r{1, 2, 4, 5};
  EXPECT_EQ(FillRect(s.dc, &r, brush), 1);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
      EXPECT_EQ(s.Get(x, y), inside ? 0x0000FFu : 0u) << x << ", " << y;
    }
  }
  const RECT empty{4, 4, 4, 6};
  EXPECT_EQ(FillRect(s.dc, &empty, brush), 1);
  EXPECT_EQ(s.Get(4, 4), 0u);
  // A system colour index + 1 stands for its brush.
  const RECT one{0, 0, 1, 1};
  FillRect(s.dc, &one, reinterpret_cast<HBRUSH>(std::intptr_t{15 + 1}));  // button face
  EXPECT_EQ(s.Get(0, 0), 0xC0C0C0u);
  DeleteObject(brush);
}

TEST(ShapeRules, ShapesWithTheCornersInAnyOrderAndDegenerateOnes) {
  Section a(Format::k8, 8, 8), b(Format::k8, 8, 8);
  Rectangle(a.dc, 1, 1, 6, 5);
  Rectangle(b.dc, 6, 5, 1, 1);
  EXPECT_EQ(gdi_test::ReadRgb(a.dc, 8, 8), gdi_test::ReadRgb(b.dc, 8, 8));
  Section c(Format::k8, 8, 8);
  c.Fill(7);
  EXPECT_TRUE(Rectangle(c.dc, 3, 3, 3, 6));
  EXPECT_TRUE(Ellipse(c.dc, 3, 3, 6, 3));
  EXPECT_FALSE(Polygon(c.dc, kStar, 1));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.Get(x, y), 7u);
  // A one-pixel wide ellipse is a column.
  Ellipse(c.dc, 2, 1, 3, 7);
  for (int y = 1; y < 7; ++y) EXPECT_EQ(c.Get(2, y), 0u) << y;
  // Far-away coordinates are clipped, not walked.
  EXPECT_TRUE(Ellipse(c.dc, -2000000000, -2000000000, 2000000000, 2000000000));
  MoveToEx(c.dc, -2000000000, 4, nullptr);
  EXPECT_TRUE(LineTo(c.dc, 2000000000, 4));
  EXPECT_EQ(c.Get(5, 4), 0u);
}

TEST(ShapeColours, PaletteIndicesAndPaletteRelativeColoursOnAnEightBitSection) {
  // The 256 colours of the built-in default palette, where (8, 0, 0) first stands at index 168.
  Info info = MakeInfo(Format::k8, 2, 1);
  for (int i = 0; i < 256; ++i) info.colours[i] = {0, 0, static_cast<BYTE>(i == 168 || i == 185 ? 8 : 255), 0};
  info.colours[5] = {9, 9, 9, 0};
  Section s(info);
  EXPECT_EQ(PALETTERGB(8, 0, 0), 0x02000008u);
  SetPixel(s.dc, 0, 0, PALETTERGB(8, 0, 0));
  EXPECT_EQ(s.Get(0, 0), 168u) << "the nearest entry, the lowest of equal ones";
  SetPixel(s.dc, 1, 0, PALETTEINDEX(5));
  EXPECT_EQ(s.Get(1, 0), 5u);
  EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(9, 9, 9));
  SetPixel(s.dc, 1, 0, PALETTEINDEX(300));
  EXPECT_EQ(s.Get(1, 0), 0u) << "an index past the table";
  // On a 32-bit section a palette index takes its colour from the DC's palette.
  Section deep(Format::k32, 1, 1);
  SetPixel(deep.dc, 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(deep.Get(0, 0), 0x800000u) << "entry 1 of the default palette, dark red";
}

}  // namespace
