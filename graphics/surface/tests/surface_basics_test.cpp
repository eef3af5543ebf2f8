// Clip rectangle, single pixels, fills and palette reads of the base surface.
#include <gtest/gtest.h>

#include <climits>

#include "surface_test_util.h"

namespace {

TEST_F(GraphicsTest, ClipRectangleStaysInsideTheSurface) {
  auto s = MakeSurface(32, 10, 10);
  int l, t, w, h;
  // The right and bottom edges are cut at 10, leaving 10 - 2 = 8 columns and 10 - 3 = 7 rows.
  s->SetClipRect(2, 3, 20, 20);
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 7);
  // A negative start shortens the rectangle instead of shifting it: -5 + 8 = 3 columns remain.
  s->SetClipRect(-5, -5, 8, 100);
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 10);
  // Left plus width exceeds the int range here, and the result still has to be an empty rectangle.
  s->SetClipRect(INT_MAX, INT_MIN, INT_MAX, INT_MAX);
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(w, 0);
  s->ResetClipRect();
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(w, 10);
}

TEST_F(GraphicsTest, FillsAndPixelsAreClipped) {
  auto s = MakeSurface(32, 4, 4);
  // The top byte marks pixels that nothing has written since, so later checks can tell a fill from
  // a kept value.
  FillRaw(*s, 0xAB000000);
  s->SetClipRect(1, 1, 2, 2);
  EXPECT_EQ(s->FillRect(3, 3, 5, 5, 0xFFFFFF), 0) << "entirely outside the clip rectangle";
  EXPECT_EQ(s->FillRect(-100, -100, 200, 200, win::RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetRaw(*s, 1, 1), 0x00010203u) << "fills write a fourth byte of 0";
  EXPECT_EQ(GetRaw(*s, 0, 0), 0xAB000000u);
  s->SetPixel(2, 2, win::RGB(4, 5, 6));
  EXPECT_EQ(GetRaw(*s, 2, 2), 0x00040506u);
  SetRaw(*s, 1, 2, 0xCD000000);
  s->SetPixel(1, 2, win::RGB(4, 5, 6));
  EXPECT_EQ(GetRaw(*s, 1, 2), 0xCD040506u) << "SetPixel keeps the fourth byte";
  // (0, 0) lies outside the clip rectangle, so this call must change nothing.
  s->SetPixel(0, 0, 0);
  EXPECT_EQ(GetRaw(*s, 0, 0), 0xAB000000u);
  win::COLORREF c = 77;
  EXPECT_EQ(s->GetPixel(3, 3, &c), 0);
  EXPECT_EQ(c, 77u) << "outside reads leave the value";
  EXPECT_EQ(s->FillRectRaw(1, 1, 1, 1, 5), 0) << "raw fills are for 8-bit surfaces";
}

TEST_F(GraphicsTest, EightBitPixelsThroughThePalette) {
  auto s = MakeSurface(8, 4, 4);
  s->SetPixel(0, 0, 0x01000000 | 200);
  EXPECT_EQ(GetRaw(*s, 0, 0), 200u) << "bit 24 names an index";
  s->SetPixel(1, 0, win::RGB(255, 0, 0));
  EXPECT_EQ(GetRaw(*s, 1, 0), 249u);
  win::COLORREF c = 0;
  ASSERT_EQ(s->GetPixel(2, 2, &c), 1);
  ASSERT_EQ(s->FillRect(0, 0, 4, 4, win::RGB(0, 0, 255)), 1);
  ASSERT_EQ(s->GetPixel(3, 3, &c), 1);
  EXPECT_EQ(c, win::RGB(0, 0, 255));
  EXPECT_EQ(s->GetBlackIndex(), s->Palette()->blackIndex);
  win::PALETTEENTRY buffer[16];
  // Starting at 250, buffer[5] is palette entry 255.
  EXPECT_EQ(s->GetPaletteEntries(buffer, 250, 10), 10);
  EXPECT_EQ(buffer[5].peBlue, 255);
  // Without a buffer the call answers the number of entries. A start index of 256 is past the last
  // entry and copies none.
  EXPECT_EQ(s->GetPaletteEntries(nullptr, 0, 0), 256);
  EXPECT_EQ(s->GetPaletteEntries(buffer, 256, 1), 0);
  EXPECT_EQ(s->GetPaletteColor(256), 0u);
  EXPECT_EQ(s->GetPaletteColor(252), win::RGB(0, 0, 255));
  ASSERT_EQ(s->FillRectRaw(0, 0, 2, 2, 7), 1);
  EXPECT_EQ(GetRaw(*s, 1, 1), 7u);
  // The new colour comes first and the old one second: pixels of index 7 become 249, the index of
  // pure red.
  EXPECT_EQ(s->ReplaceColor(win::RGB(255, 0, 0), s->GetPaletteColor(7)), 1);
  EXPECT_EQ(GetRaw(*s, 1, 1), 249u);
  win::LOGPALETTE log;
  ASSERT_EQ(s->GetLogPalette(&log), 256);
  EXPECT_EQ(log.palVersion, win::PALETTE_VERSION);
}

TEST_F(GraphicsTest, GetPixelOfEightBitsCarriesTheFlagsByte) {
  auto s = MakeSurface(8, 1, 1);
  win::LOGPALETTE log = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(1, 2, 3)});
  ASSERT_TRUE(s->SetPaletteFromEntries(&log, 0));
  SetRaw(*s, 0, 0, 1);
  s->Palette()->log.palPalEntry[1].peFlags = 0x04;
  win::COLORREF c = 0;
  ASSERT_EQ(s->GetPixel(0, 0, &c), 1);
  // From the top byte down this is flags 4, blue 3, green 2, red 1. Code that compares colours has
  // to mask off the top byte.
  EXPECT_EQ(c, 0x04030201u);
}

}  // namespace
