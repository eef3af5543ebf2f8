// The 256 raster operations, the named ones on 8-, 16- and 32-bit sections, conversion before the
// operation, overlapping copies and the nearest-neighbour stretch.
#include <gtest/gtest.h>

#include "platform/gdi/drawing.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using namespace win;
using gdi_test::Format;
using gdi_test::Section;

// A brush of the stored value P, selected for the scope.
class BrushScope {
 public:
  // The members are initialised in the order of their declaration, so the brush exists before it
  // is selected. The DC must outlive the scope; the tests declare the section first, which makes
  // it end last.
  BrushScope(HDC dc, COLORREF colour) : dc_(dc), brush_(CreateSolidBrush(colour)), old_(SelectObject(dc, brush_)) {}
  ~BrushScope() {
    // The old brush goes back first, because deleting a brush that is still selected would only be
    // deferred.
    SelectObject(dc_, old_);
    DeleteObject(brush_);
  }

 private:
  HDC dc_;
  HBRUSH brush_;
  HGDIOBJ old_;
};

// With P = F0, S = CC and D = AA in every byte, each result byte is the operation's index.
TEST(RasterOps, EveryOperationFollowsThePerBitRule) {
  struct Case {
    Format format;
    COLORREF brush;
    // The expectation is computed on 32 bits; the mask cuts it to the width of the format, and at
    // 32 bits it also expects a zero fourth byte.
    std::uint32_t s, d, result_mask;
  } cases[] = {
      {Format::k8, PALETTEINDEX(0xF0), 0xCC, 0xAA, 0xFF},
      // RGB(240, 28, 128) packs to 0xF0F0 in 5-6-5.
      {Format::k565, RGB(240, 28, 128), 0xCCCC, 0xAAAA, 0xFFFF},
      {Format::k32, RGB(0xF0, 0xF0, 0xF0), 0x00CCCCCC, 0x00AAAAAA, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gdi_test::BitsOf(c.format));
    Section src(c.format, 3, 1), dst(c.format, 3, 1);
    BrushScope brush(dst.dc, c.brush);
    src.Fill(c.s);
    PatBlt(dst.dc, 0, 0, 3, 1, PATCOPY);
    // Checks the set-up before the loop: if the brush were stored as another value, all operations
    // that use P would fail with misleading results.
    ASSERT_EQ(dst.Get(0, 0), 0xF0F0F0F0u & c.result_mask) << "the brush as stored";
    for (int index = 0; index < 256; ++index) {
      // The operation before has overwritten D, so it is set again for each index.
      dst.Fill(c.d);
      // The operation is picked by bits 16 to 23 alone. The low word, which the named codes also
      // fill, stays zero here.
      const DWORD rop = static_cast<DWORD>(index) << 16;
      ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, rop));
      std::uint32_t expected = 0;
      for (int bit = 0; bit < 32; ++bit) {
        const int pb = (0xF0F0F0F0u >> bit) & 1, sb = (c.s >> bit) & 1, db = (c.d >> bit) & 1;
        // The bits of P, S and D form a number from 0 to 7 that picks a bit of the index. For
        // 0xCC, binary 11001100, P 1, S 0 and D 1 pick bit 5, which is 0 and equals S, as a plain
        // copy should.
        expected |= static_cast<std::uint32_t>((index >> ((pb << 2) | (sb << 1) | db)) & 1) << bit;
      }
      expected &= c.result_mask;
      for (int x = 0; x < 3; ++x) ASSERT_EQ(dst.Get(x, 0), expected) << "operation " << index << " at " << x;
    }
  }
}

// The span covers bits 3 to 6 of the first byte, so that byte also holds three pixels before it
// and one after it that must survive the write.
TEST(RasterOps, PackedPixelsChangeOnlyInsideTheSpan) {
  // 1 bit per pixel: P 0 or 1, S 0011, D 0101 in four pixels starting at bit 3 of a byte.
  for (int p = 0; p < 2; ++p) {
    for (int index : {0x00, 0x66, 0xCC, 0xF0, 0x55, 0xB8, 0x1E, 0xFF}) {
      SCOPED_TRACE(::testing::Message() << "P " << p << " operation " << index);
      Section src(Format::k1, 16, 1), dst(Format::k1, 16, 1);
      BrushScope brush(dst.dc, p ? RGB(255, 255, 255) : RGB(0, 0, 0));
      for (int i = 0; i < 16; ++i) dst.Set(i, 0, (i & 1) ^ 1);  // outside: 1010...; D below
      // The four pairs cover each combination of S and D; with both values of P the whole table of
      // eight entries is tested.
      const int s_bits[4] = {0, 0, 1, 1}, d_bits[4] = {0, 1, 0, 1};
      for (int i = 0; i < 4; ++i) {
        src.Set(3 + i, 0, static_cast<std::uint32_t>(s_bits[i]));
        dst.Set(3 + i, 0, static_cast<std::uint32_t>(d_bits[i]));
      }
      ASSERT_TRUE(BitBlt(dst.dc, 3, 0, 4, 1, src.dc, 3, 0, static_cast<DWORD>(index) << 16));
      for (int i = 0; i < 16; ++i) {
        // Inside the span the rule of the index applies, outside it the alternating pattern set
        // before the copy must remain.
        const std::uint32_t expected =
            (i >= 3 && i < 7) ? static_cast<std::uint32_t>((index >> ((p << 2) | (s_bits[i - 3] << 1) | d_bits[i - 3])) & 1)
                              : static_cast<std::uint32_t>((i & 1) ^ 1);
        EXPECT_EQ(dst.Get(i, 0), expected) << "pixel " << i;
      }
    }
  }
}

TEST(RasterOps, NamedOperationsOnHandComputedPixels) {
  // The order matches the columns of the results below, so the two must be changed together.
  const DWORD codes[12] = {SRCCOPY,    SRCPAINT,   SRCAND,  SRCINVERT, SRCERASE,  NOTSRCCOPY,
                           MERGEPAINT, PATCOPY,    PATINVERT, DSTINVERT, BLACKNESS, WHITENESS};
  struct Case {
    Format format;
    COLORREF brush;
    std::uint32_t s, d;
    // For the 8-bit row, SRCERASE is S and not D: 0x5A & 0xC3 = 0x42. MERGEPAINT is not S or D:
    // 0xA5 | 0x3C = 0xBD.
    std::uint32_t results[12];
  } cases[] = {
      {Format::k8, PALETTEINDEX(0x0F), 0x5A, 0x3C,
       {0x5A, 0x7E, 0x18, 0x66, 0x42, 0xA5, 0xBD, 0x0F, 0x33, 0xC3, 0x00, 0xFF}},
      // RGB(8, 224, 120) packs to 0x0F0F in 5-6-5.
      {Format::k565, RGB(8, 224, 120), 0x5678, 0x1234,
       {0x5678, 0x567C, 0x1230, 0x444C, 0x4448, 0xA987, 0xBBB7, 0x0F0F, 0x1D3B, 0xEDCB, 0x0000, 0xFFFF}},
      {Format::k32, RGB(0x0F, 0x0F, 0x0F), 0x00789ABC, 0x00123456,
       {0x789ABC, 0x7ABEFE, 0x101014, 0x6AAEEA, 0x688AA8, 0x876543, 0x977557, 0x0F0F0F, 0x1D3B59, 0xEDCBA9, 0x000000,
        0xFFFFFF}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 12; ++k) {
      SCOPED_TRACE(::testing::Message() << gdi_test::BitsOf(c.format) << " bits, code " << std::hex << codes[k]);
      Section src(c.format, 2, 2), dst(c.format, 2, 2);
      BrushScope brush(dst.dc, c.brush);
      src.Fill(c.s);
      dst.Fill(c.d);
      ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, codes[k]));
      // The last pixel of the second row is read, so the operation must have reached the end of
      // the area.
      EXPECT_EQ(dst.Get(1, 1), c.results[k]);
    }
  }
}

TEST(RasterOps, TheSourceIsConvertedToTheDestinationFirst) {
  Section src(Format::k32, 2, 1), dst(Format::k565, 2, 1);
  src.Set(0, 0, 0x00FFFFFF);
  src.Set(1, 0, 0xFF0000FF);  // the fourth byte is not a colour
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.Get(0, 0), 0xFFFFu);
  // Blue 0xFF becomes the five low bits; the fourth byte, also 0xFF, must not leak into red or
  // green.
  EXPECT_EQ(dst.Get(1, 0), 0x001Fu);
  // The operation runs on the stored bits: 0xFFFF XOR the converted 0x001F.
  dst.Fill(0xFFFF);
  ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, SRCINVERT));
  EXPECT_EQ(dst.Get(1, 0), 0xFFE0u);
  // Into 8 bits: the nearest index.
  Section grey(Format::k8, 2, 1);
  BitBlt(grey.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(grey.Get(0, 0), 255u);
  // The squared distance from blue to a grey v is 2 * v * v + (255 - v) * (255 - v), which is
  // smallest at v = 85. The ramp has one grey per index, so the index is 85 too.
  EXPECT_EQ(grey.Get(1, 0), 85u) << "pure blue is nearest to grey 85 of the ramp";
  // A 32-bit copy between sections clears the fourth byte.
  Section other(Format::k32, 2, 1);
  BitBlt(other.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(other.Get(1, 0), 0x000000FFu);
}

TEST(RasterOps, OverlappingCopiesWithinOneBitmap) {
  Section s(Format::k8, 6, 6);
  // Each pixel holds ten times its row plus its column, so a value tells where it was copied from.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) s.Set(x, y, static_cast<std::uint32_t>(10 * y + x));
  // Going forwards would overwrite pixels before they are read: 1,1 receives 0 first, and 2,2
  // would then receive that 0 and not 11.
  ASSERT_TRUE(BitBlt(s.dc, 1, 1, 4, 4, s.dc, 0, 0, SRCCOPY));  // down and right
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(s.Get(x, y), static_cast<std::uint32_t>(10 * (y - 1) + (x - 1)));
  Section t(Format::k8, 6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) t.Set(x, y, static_cast<std::uint32_t>(10 * y + x));
  // The opposite direction, where going backwards would do the same damage. A fresh section is
  // used because the first copy changed the other one.
  ASSERT_TRUE(BitBlt(t.dc, 0, 0, 4, 4, t.dc, 2, 2, SRCCOPY));  // up and left
  EXPECT_EQ(t.Get(0, 0), 22u);
  EXPECT_EQ(t.Get(3, 3), 55u);
}

// A destination column takes the source column under its centre. Shrinking 4 to 2 puts the centres
// at 1 and 3, which hold the values 2 and 4.
TEST(RasterOps, StretchIsNearestNeighbourAndMirrorsOnNegativeExtents) {
  Section src(Format::k8, 4, 1);
  for (int x = 0; x < 4; ++x) src.Set(x, 0, static_cast<std::uint32_t>(x + 1));
  struct Case {
    const char* what;
    int x, width, sx, swidth;
    // The 9s are the background and mark columns that must stay untouched. A width of -4 from 4
    // covers columns 0 to 3. A source of 4 columns from column 2 has only two inside the bitmap,
    // so only the first half of the destination is drawn.
    std::uint32_t row[8];
  } cases[] = {
      {"double", 0, 8, 0, 4, {1, 1, 2, 2, 3, 3, 4, 4}},
      {"shrink", 0, 2, 0, 4, {2, 4, 9, 9, 9, 9, 9, 9}},
      {"three of four", 0, 3, 0, 4, {1, 3, 4, 9, 9, 9, 9, 9}},  // columns 1/6, 3/6 and 5/6 of the way
      {"mirror by the destination", 4, -4, 0, 4, {4, 3, 2, 1, 9, 9, 9, 9}},
      {"mirror by the source", 0, 4, 4, -4, {4, 3, 2, 1, 9, 9, 9, 9}},
      {"both negative", 4, -4, 4, -4, {1, 2, 3, 4, 9, 9, 9, 9}},
      {"zero width", 0, 0, 0, 4, {9, 9, 9, 9, 9, 9, 9, 9}},
      {"zero source width", 0, 4, 0, 0, {9, 9, 9, 9, 9, 9, 9, 9}},
      {"source past the bitmap", 0, 8, 2, 4, {3, 3, 4, 4, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Section dst(Format::k8, 8, 2);
    dst.Fill(9);
    // Zero widths succeed as well and draw nothing.
    ASSERT_TRUE(StretchBlt(dst.dc, c.x, 0, c.width, 2, src.dc, c.sx, 0, c.swidth, 1, SRCCOPY));
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dst.Get(x, 0), c.row[x]) << "column " << x;
      EXPECT_EQ(dst.Get(x, 1), c.row[x]) << "column " << x << ", second row";
    }
  }
  // A vertical mirror, and a stretch with an operation and a conversion.
  Section column(Format::k8, 1, 3);
  for (int y = 0; y < 3; ++y) column.Set(0, y, static_cast<std::uint32_t>(y + 1));
  Section flipped(Format::k32, 1, 3);
  // A height of -3 from row 3 covers rows 2 to 0, so the bottom source row lands on top. Its index
  // 3 is the grey 0x030303, which inverts to 0xFCFCFC.
  ASSERT_TRUE(StretchBlt(flipped.dc, 0, 3, 1, -3, column.dc, 0, 0, 1, 3, NOTSRCCOPY));
  EXPECT_EQ(flipped.Get(0, 0), 0xFCFCFCu) << "the bottom source row, inverted";
  EXPECT_EQ(flipped.Get(0, 2), 0xFEFEFEu);
}

}  // namespace
