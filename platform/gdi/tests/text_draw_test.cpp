// ExtTextOutA against golden images made here and checked by eye: one-bit text exact on 8-, 16- and
// 32-bit DIBs in both background modes, every alignment, clipped and not, with underline and
// strike-out, through a window origin and a clip region; grey text within a stated tolerance.
#include <gtest/gtest.h>

#include <set>

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/gdi/tests/font_test_support.h"
#include "platform/gdi/tests/text_test_support.h"

namespace {

using namespace win;
using font_test::LogFont;

// Colours that 5-6-5 pixels hold exactly, and the 8-bit table that holds them.
constexpr std::uint32_t kBackground = 0xF8F8C8;  // 0x00RRGGBB
constexpr std::uint32_t kInk = 0x0000F8;
constexpr std::uint32_t kCell = 0xC8FCC8;
constexpr std::uint32_t kMarker = 0xF80000;
COLORREF Ref(std::uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::vector<std::uint32_t> Table() {
  std::vector<std::uint32_t> table = {0x000000, kBackground, kInk, kCell, kMarker};
  for (int i = 5; i < 256; ++i) table.push_back(static_cast<std::uint32_t>(i) * 0x010101);
  return table;
}

std::uint32_t StoredBackground(int bpp) {
  if (bpp == 8) return 1;
  if (bpp == 16) return (0xF8 >> 3) << 11 | (0xF8 >> 2) << 5 | (0xC8 >> 3);
  return kBackground;
}

constexpr int kCellWidth = 120;
constexpr int kRowHeight = 34;

class FontScope {
 public:
  FontScope(HDC dc, const LOGFONTA& log) : dc_(dc), font_(CreateFontIndirectA(&log)) { previous_ = SelectObject(dc, font_); }
  ~FontScope() {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

void Mark(HDC dc, int x, int y) { SetPixel(dc, x, y, Ref(kMarker)); }

// The one-bit picture: rows of cases, each anchored at a marked point.
void DrawOneBitCases(HDC dc) {
  SetTextColor(dc, Ref(kInk));
  SetBkColor(dc, Ref(kCell));
  const UINT horizontal[3] = {TA_LEFT, TA_CENTER, TA_RIGHT};
  const UINT vertical[3] = {TA_TOP, TA_BASELINE, TA_BOTTOM};
  int row = 0;
  {
    FontScope font(dc, LogFont("Arial", -16));
    for (int mode : {TRANSPARENT, OPAQUE}) {
      SetBkMode(dc, mode);
      for (UINT v : vertical) {
        for (int c = 0; c < 3; ++c) {
          const int x = c * kCellWidth + kCellWidth / 2;
          const int y = row * kRowHeight + kRowHeight / 2;
          SetTextAlign(dc, horizontal[c] | v);
          ExtTextOutA(dc, x, y, 0, nullptr, "Align Ag", 8, nullptr);
          Mark(dc, x, y);
        }
        ++row;
      }
    }
  }
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  {
    // Clipped to a rectangle, with and without filling it; a clip region and a window origin.
    FontScope font(dc, LogFont("Times New Roman", -20, 700));
    SetBkMode(dc, TRANSPARENT);
    const int y = row * kRowHeight + 4;
    RECT left = {4, y + 4, 60, y + 18};
    ExtTextOutA(dc, 4, y, ETO_CLIPPED, &left, "Clipped", 7, nullptr);
    RECT middle = {kCellWidth + 4, y, kCellWidth + 110, y + 26};
    ExtTextOutA(dc, kCellWidth + 10, y, ETO_OPAQUE | ETO_CLIPPED, &middle, "Opaque", 6, nullptr);
    SetBkMode(dc, OPAQUE);
    RECT unclipped = {2 * kCellWidth + 4, y, 2 * kCellWidth + 100, y + 6};
    ExtTextOutA(dc, 2 * kCellWidth + 10, y + 2, ETO_OPAQUE, &unclipped, "Filled", 6, nullptr);
    SetBkMode(dc, TRANSPARENT);
    ++row;
  }
  {
    FontScope font(dc, LogFont("Courier New", -18));
    const int y = row * kRowHeight + 4;
    POINT previous;
    SetWindowOrgEx(dc, -10, -y, &previous);
    IntersectClipRect(dc, 0, 0, 200, 12);  // the top rows only, in logical coordinates
    ExtTextOutA(dc, 0, 0, 0, nullptr, "Origin+clip", 11, nullptr);
    SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
    SelectClipRgn(dc, nullptr);
    ++row;
  }
  {
    LOGFONTA underline = LogFont("Arial", -16);
    underline.lfUnderline = 1;
    LOGFONTA strike = LogFont("Times New Roman", -16, 400, true);
    strike.lfStrikeOut = 1;
    LOGFONTA both = LogFont("Courier New", -24, 700);
    both.lfUnderline = 1;
    both.lfStrikeOut = 1;
    const LOGFONTA* fonts[3] = {&underline, &strike, &both};
    const char* texts[3] = {"Underline", "Strike out", "Both"};
    for (int c = 0; c < 3; ++c) {
      FontScope font(dc, *fonts[c]);
      ExtTextOutA(dc, c * kCellWidth + 4, row * kRowHeight + 4, 0, nullptr, texts[c],
                  static_cast<UINT>(std::strlen(texts[c])), nullptr);
    }
    ++row;
  }
  {
    // The characters above 0x7F are Windows-1252.
    FontScope font(dc, LogFont("Arial", -16));
    const char text[] = "\x80 \x85 \x99 \xC9\xE9\xFC\xDF \x81\x8D";
    ExtTextOutA(dc, 4, row * kRowHeight + 4, 0, nullptr, text, sizeof(text) - 1, nullptr);
  }
}

constexpr int kOneBitRows = 10;

TEST(TextDrawing, OneBitTextMatchesItsGoldenImages) {
  for (int bpp : {8, 16, 32}) {
    SCOPED_TRACE(bpp);
    text_test::Dib dib(3 * kCellWidth, kOneBitRows * kRowHeight, bpp, Table());
    ASSERT_TRUE(dib.ok());
    dib.Fill(StoredBackground(bpp));
    DrawOneBitCases(dib.dc());
    const std::vector<std::uint32_t> pixels = dib.Pixels();
    text_test::GoldenResult result = text_test::CompareGolden("text_one_bit_" + std::to_string(bpp), dib.width(),
                                                              dib.height(), pixels);
    EXPECT_TRUE(result.ok) << result.message;
    // One-bit text writes nothing but its own colours.
    std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_EQ(colours, (std::set<std::uint32_t>{kBackground, kInk, kCell, kMarker}));
  }
}

TEST(TextDrawing, GreyTextMatchesItsGoldenImagesWithinATolerance) {
  for (int bpp : {16, 32}) {
    SCOPED_TRACE(bpp);
    text_test::Dib dib(3 * kCellWidth, 2 * kRowHeight, bpp, Table());
    ASSERT_TRUE(dib.ok());
    dib.Fill(StoredBackground(bpp));
    HDC dc = dib.dc();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ref(kInk));
    {
      FontScope font(dc, LogFont("Arial", -16, 400, false, ANTIALIASED_QUALITY));
      ExtTextOutA(dc, 4, 4, 0, nullptr, "Antialiased text, quality 4", 27, nullptr);
    }
    {
      FontScope font(dc, LogFont("Times New Roman", -22, 400, true, CLEARTYPE_QUALITY));
      ExtTextOutA(dc, 4, kRowHeight + 4, 0, nullptr, "ClearType as grey", 17, nullptr);
    }
    // Up to 4 levels per channel, and one pixel in a hundred beyond that.
    text_test::GoldenResult result = text_test::CompareGolden("text_grey_" + std::to_string(bpp), dib.width(),
                                                              dib.height(), dib.Pixels(), 4, 0.01);
    EXPECT_TRUE(result.ok) << result.message;
  }
}

TEST(TextDrawing, GreyTextOnEightBitsWritesOnlyTableColours) {
  text_test::Dib dib(200, 30, 8, Table());
  dib.Fill(1);
  HDC dc = dib.dc();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Ref(kInk));
  FontScope font(dc, LogFont("Arial", -20, 700, false, ANTIALIASED_QUALITY));
  ExtTextOutA(dc, 2, 2, 0, nullptr, "Grey on 8 bits", 14, nullptr);
  std::set<std::uint32_t> indices;
  for (int y = 0; y < dib.height(); ++y)
    for (int x = 0; x < dib.width(); ++x) indices.insert(dib.Stored(x, y));
  // Blends land on table entries between the background and the ink, and full coverage on the ink.
  EXPECT_TRUE(indices.count(2));
  EXPECT_GT(indices.size(), 3u);
}

TEST(TextDrawing, OneBitInkIsExactlyTheTextColour) {
  text_test::Dib dib(200, 40, 32);
  dib.Fill(0x123456);
  HDC dc = dib.dc();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x9A, 0xBC, 0xDE));
  FontScope font(dc, LogFont("Arial", -24, 700, true));
  ExtTextOutA(dc, 2, 2, 0, nullptr, "Exact ink", 9, nullptr);
  int ink = 0;
  for (std::uint32_t pixel : dib.Pixels()) {
    if (pixel == 0x9ABCDE) ++ink;
    else EXPECT_EQ(pixel, 0x123456u);
  }
  EXPECT_GT(ink, 50);
  // The fourth byte of 32-bit pixels is written as 0.
  for (int y = 0; y < dib.height(); ++y)
    for (int x = 0; x < dib.width(); ++x) EXPECT_EQ(dib.Stored(x, y) >> 24, 0u);
}

}  // namespace
