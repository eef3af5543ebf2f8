// DIB sections at every bit count and compression, their colour tables, the DIB transfers between
// formats and the refusal of bad headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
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

// Rows are padded to 32 bits: 33 pixels at 1 bit need two 4-byte units, so 8 bytes, and 3 pixels
// at 24 bits are 9 bytes, padded to 12. Each case runs bottom-up and top-down, which must change
// the row order but not the pitch or the size.
TEST(DibSections, PitchSizeAndTopRowOfEveryFormat) {
  struct Case {
    Format format;
    int width;
    int pitch;
  } cases[] = {{Format::k1, 3, 4},  {Format::k1, 33, 8},  {Format::k4, 9, 8},         {Format::k8, 3, 4},
               {Format::k8, 5, 8},  {Format::k555, 3, 8}, {Format::k555Fields, 1, 4}, {Format::k565, 5, 12},
               {Format::k24, 3, 12}, {Format::k24, 4, 12}, {Format::k32, 3, 12},      {Format::k32Fields, 1, 4}};
  for (const Case& c : cases) {
    for (int height : {2, -2}) {
      SCOPED_TRACE(::testing::Message() << gdi_test::BitsOf(c.format) << " bits, " << c.width << " x " << height);
      Info info = MakeInfo(c.format, c.width, height);
      Section s(info);
      DIBSECTION ds{};
      ASSERT_EQ(GetObjectA(s.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
      EXPECT_EQ(ds.dsBm.bmWidthBytes, c.pitch);
      EXPECT_EQ(ds.dsBm.bmBits, s.bits);
      EXPECT_EQ(ds.dsBm.bmBitsPixel, gdi_test::BitsOf(c.format));
      // Both heights have two rows, so the size must come from the height's magnitude and not its
      // sign.
      EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(2 * c.pitch));
      EXPECT_EQ(ds.dsBmih.biCompression, info.header.biCompression);
      // The top row of a bottom-up section is the last one in memory.
      EXPECT_NE(SetPixel(s.dc, 0, 0, RGB(255, 255, 255)), CLR_INVALID);
      const std::uint8_t* top_row = height > 0 ? s.bits + c.pitch : s.bits;
      const std::uint8_t* other_row = height > 0 ? s.bits : s.bits + c.pitch;
      // Pixel 0 starts in the first byte of its row in every format, so one byte is enough to tell
      // which row was drawn.
      EXPECT_NE(top_row[0], 0);
      EXPECT_EQ(other_row[0], 0);
    }
  }
}

// Pixel memory comes from the heap below 2 MiB and from fresh mappings above: a new section of
// any size reads as zero, also where an earlier one of the same size was drawn on and deleted.
TEST(DibSections, NewSectionsReadAsZeroAtEverySize) {
  const int heights[] = {1, 511, 512, 513, 2048, 4096};  // rows of 4 KiB: 2 MiB is 512 rows
  for (int height : heights) {
    SCOPED_TRACE(height);
    // The first round leaves its memory painted white when its section is destroyed. The second
    // asks for the same size again and would see that white if reused memory were not cleared.
    for (int round = 0; round < 2; ++round) {
      // The negative height makes the section top-down, so the first byte belongs to the top left
      // pixel and the last four to the bottom right one.
      Section s(Format::k32, 1024, -height);
      ASSERT_NE(s.bits, nullptr);
      const std::size_t bytes = std::size_t{4096} * height;
      std::vector<std::uint8_t> zero(bytes, 0);
      EXPECT_EQ(std::memcmp(s.bits, zero.data(), bytes), 0) << "round " << round;
      // The first and last pixels take drawing, and so do all the rows between.
      RECT all{0, 0, 1024, height};
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      EXPECT_NE(FillRect(s.dc, &all, white), 0);
      DeleteObject(white);
      EXPECT_EQ(s.bits[0], 0xFF);
      // The last pixel is stored as blue, green, red and a zero byte, so its red is at bytes - 2;
      // bytes - 1 would read zero even after drawing.
      EXPECT_EQ(s.bits[bytes - 2], 0xFF);
      EXPECT_EQ(GetPixel(s.dc, 1023, height - 1), RGB(255, 255, 255));
    }
  }
}

// The same section is looked at three ways: the masks GetObjectA reports, the stored pixel value,
// and the facts DescribeBitmap gives.
TEST(DibSections, MasksAndTheDescriptionOfTheLayer) {
  Info info = MakeInfo(Format::k565, 2, 2);
  Section s(info);
  DIBSECTION ds{};
  GetObjectA(s.bitmap, sizeof ds, &ds);
  EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
  EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
  EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
  // 5-6-5 white reads back as F8 FC F8.
  SetPixel(s.dc, 1, 1, RGB(255, 255, 255));
  EXPECT_EQ(s.Get(1, 1), 0xFFFFu);
  // Five bits of 31 become 31 << 3 = F8 and six bits of 63 become 63 << 2 = FC. The low bits stay
  // zero instead of repeating the high ones, so white doesn't read back as FF FF FF.
  EXPECT_EQ(GetPixel(s.dc, 1, 1), 0xF8FCF8u);
  platform::gdi::BitmapFacts facts;
  ASSERT_TRUE(platform::gdi::DescribeBitmap(s.bitmap, &facts));
  EXPECT_TRUE(facts.dib_section);
  // The positive height of 2 makes the section bottom-up.
  EXPECT_TRUE(facts.bottom_up);
  EXPECT_EQ(facts.bits_per_pixel, 16);
}

// A section's table can hold colours directly or be filled through a DC's palette. The three parts
// cover direct colours, the default palette, and a palette selected before the section is made.
TEST(DibSections, ColourTablesFromRgbEntriesAndFromPaletteIndices) {
  Info info = MakeInfo(Format::k8, 4, 1);
  info.header.biClrUsed = 3;
  // An RGBQUAD starts with blue, so this entry is blue 1, green 2, red 3 and reads back as RGB(3,
  // 2, 1).
  info.colours[0] = {1, 2, 3, 0};
  info.colours[1] = {10, 20, 30, 0};
  info.colours[2] = {0xFF, 0, 0x80, 0};
  Section rgb(info);
  RGBQUAD out[4] = {};
  EXPECT_EQ(GetDIBColorTable(rgb.dc, 0, 4, out), 3u) << "the table holds biClrUsed entries";
  EXPECT_EQ(out[2].rgbBlue, 0xFF);
  EXPECT_EQ(out[2].rgbRed, 0x80);
  // Nothing has been drawn yet; a new section is zero, so this pixel uses entry 0.
  EXPECT_EQ(GetPixel(rgb.dc, 0, 0), RGB(3, 2, 1));
  rgb.Set(1, 0, 2);
  EXPECT_EQ(GetPixel(rgb.dc, 1, 0), RGB(0x80, 0, 0xFF));
  rgb.Set(2, 0, 7);
  EXPECT_EQ(GetPixel(rgb.dc, 2, 0), 0u) << "an index past the table reads black";

  // With DIB_PAL_COLORS the 16-bit entries index the DC's palette: the default one has 20 entries.
  Info pal = MakeInfo(Format::k8, 4, 1);
  pal.header.biClrUsed = 4;
  // Of the four indices, 19 is the default palette's last entry and 20 the first one past its end.
  pal.indices[0] = 1;
  pal.indices[1] = 19;
  pal.indices[2] = 20;
  pal.indices[3] = 9;
  Section from_default(pal, DIB_PAL_COLORS);
  from_default.Set(0, 0, 0);
  from_default.Set(1, 0, 1);
  from_default.Set(2, 0, 2);
  // Two lookups lie behind each colour: pixel value 3 picks table entry 3, which holds palette
  // index 9, whose colour is 166, 202, 240.
  from_default.Set(3, 0, 3);
  EXPECT_EQ(GetPixel(from_default.dc, 0, 0), RGB(128, 0, 0));
  EXPECT_EQ(GetPixel(from_default.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(from_default.dc, 2, 0), 0u) << "past the palette's end";
  EXPECT_EQ(GetPixel(from_default.dc, 3, 0), RGB(166, 202, 240));
  platform::gdi::BitmapFacts facts;
  platform::gdi::DescribeBitmap(from_default.bitmap, &facts);
  EXPECT_TRUE(facts.from_palette_indices);

  // Through a palette selected into the DC given at creation.
  LOGPALETTE log{};
  log.palVersion = PALETTE_VERSION;
  log.palNumEntries = 2;
  // A PALETTEENTRY starts with red, unlike an RGBQUAD, so this is RGB(7, 8, 9). Entry 0 stays
  // black, which would show up if the index were ignored.
  log.palPalEntry[1] = {7, 8, 9, 0};
  HPALETTE palette = CreatePalette(&log);
  HDC dc = CreateCompatibleDC(nullptr);
  // The palette has to be selected before CreateDIBSection, because the indices are resolved
  // through the palette of the DC passed there.
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  Info one = MakeInfo(Format::k8, 1, 1);
  one.header.biClrUsed = 1;
  one.indices[0] = 1;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, one.get(), DIB_PAL_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  HGDIOBJ previous = SelectObject(dc, section);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(7, 8, 9));
  // Section and palette are both taken out of the DC before they are deleted, as deleting a
  // selected palette would only be deferred.
  SelectObject(dc, previous);
  SelectPalette(dc, old, FALSE);
  DeleteObject(section);
  DeleteObject(palette);
  DeleteDC(dc);
}

// The count is cut to what remains after the start: 16 entries from 14 leave 2, and 256 from 250
// leave 6. A start at the table's end, or a format without a table, sets none.
TEST(DibSections, SetDIBColorTableClampsToTheTable) {
  RGBQUAD colours[10];
  for (int i = 0; i < 10; ++i) colours[i] = {static_cast<BYTE>(i), 0, 0, 0};
  struct Case {
    Format format;
    UINT start, count, set;
  } cases[] = {{Format::k4, 14, 5, 2}, {Format::k4, 16, 1, 0}, {Format::k8, 250, 10, 6},
               {Format::k8, 0, 10, 10}, {Format::k1, 1, 10, 1}, {Format::k24, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Section s(c.format, 2, 2);
    EXPECT_EQ(SetDIBColorTable(s.dc, c.start, c.count, colours), c.set);
    if (c.set) {
      RGBQUAD back{};
      EXPECT_EQ(GetDIBColorTable(s.dc, c.start + c.set - 1, 1, &back), 1u);
      // Blue holds the position in the input array, so the last entry written must have blue set -
      // 1. For start 14 and 2 entries, entry 15 holds blue 1, which shows that input 0 went to the
      // start entry.
      EXPECT_EQ(back.rgbBlue, c.set - 1);
    }
  }
}

// Each block fixes one rule of conversion with exact values: widening, truncating, matching to a
// colour table, and the unused byte of 32-bit pixels.
TEST(DibTransfers, BetweenFormatsWithExactBytes) {
  // 5-6-5 to 8-8-8 expands with zero low bits.
  Section wide(Format::k565, 3, 1);
  wide.Set(0, 0, 0xFFFF);
  wide.Set(1, 0, 0x07E0);
  // 0x0841 is red 1, green 2 and blue 1; shifted by 3, 2 and 3 bits, each becomes 08.
  wide.Set(2, 0, 0x0841);
  Info out = MakeInfo(Format::k24, 3, 1);
  std::uint8_t bytes[12] = {};
  ASSERT_EQ(GetDIBits(wide.dc, wide.bitmap, 0, 1, bytes, out.get(), DIB_RGB_COLORS), 1);
  const std::uint8_t expected[9] = {0xF8, 0xFC, 0xF8, 0x00, 0xFC, 0x00, 0x08, 0x08, 0x08};
  // Three pixels fill 9 bytes; the other 3 of the 12-byte row are padding and are not compared.
  EXPECT_EQ(std::memcmp(bytes, expected, 9), 0);

  // 8-8-8 to 5-5-5 truncates: blue FF, green 80, red 07 becomes 0x021F.
  Section narrow(Format::k555, 2, 1);
  Info in = MakeInfo(Format::k24, 2, 1);
  const std::uint8_t source[8] = {0xFF, 0x80, 0x07, 0x07, 0x08, 0xFF, 0, 0};
  ASSERT_EQ(SetDIBits(narrow.dc, narrow.bitmap, 0, 1, source, in.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(narrow.Get(0, 0), 0x021Fu);
  // Red FF gives 31, green 08 gives 1 and blue 07 falls to 0, so the low three bits are dropped,
  // not rounded.
  EXPECT_EQ(narrow.Get(1, 0), (31u << 10) | (1u << 5) | 0u);

  // 32 bits into 8 bits: the nearest entry of the section's table, ties to the lowest index.
  Info eight = MakeInfo(Format::k8, 3, 1);
  eight.header.biClrUsed = 3;
  eight.colours[0] = {0, 0, 0, 0};
  eight.colours[1] = {0, 0, 200, 0};  // red 200
  eight.colours[2] = {0, 0, 200, 0};  // the same colour again
  Section indexed(eight);
  Info from32 = MakeInfo(Format::k32, 3, 1);
  // Red 200 matches entries 1 and 2 and takes 1. Red 16 is 16 away from black but 184 from red
  // 200, so it takes 0. White is equally far from both in green and blue but nearer in red to 200,
  // so it takes 1.
  const std::uint32_t pixels[3] = {0x00C80000, 0x00100000, 0x00FFFFFF};  // xRGB
  EXPECT_EQ(StretchDIBits(indexed.dc, 0, 0, 3, 1, 0, 0, 3, 1, pixels, from32.get(), DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(indexed.Get(0, 0), 1u);
  EXPECT_EQ(indexed.Get(1, 0), 0u);
  EXPECT_EQ(indexed.Get(2, 0), 1u);

  // 32-bit writes keep a zero fourth byte.
  Section x888(Format::k32, 1, 1);
  const std::uint32_t opaque = 0xFF123456;
  StretchDIBits(x888.dc, 0, 0, 1, 1, 0, 0, 1, 1, &opaque, from32.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(x888.Get(0, 0), 0x00123456u);
}

// Scan line numbers and source rectangles count upwards from the bottom row of a bottom-up DIB,
// while pixel coordinates on the section count down from the top.
TEST(DibTransfers, LinesCountFromTheBottomOfBottomUpDibs) {
  Section target(Format::k8, 2, 2);
  Info in = MakeInfo(Format::k8, 2, 2);
  const std::uint8_t line[4] = {255, 255, 0, 0};
  // DIB line 1 of a bottom-up image of two rows is its top row.
  ASSERT_EQ(SetDIBits(target.dc, target.bitmap, 1, 1, line, in.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(target.Get(0, 0), 255u);
  EXPECT_EQ(target.Get(0, 1), 0u);
  std::uint8_t back[8] = {};
  EXPECT_EQ(GetDIBits(target.dc, target.bitmap, 0, 5, back, in.get(), DIB_RGB_COLORS), 2) << "clamped to the rows";
  EXPECT_EQ(back[0], 0) << "line 0 is the bottom row";
  EXPECT_EQ(back[4], 255);
  // StretchDIBits takes the source rectangle from the bottom of a bottom-up DIB.
  const std::uint8_t image[8] = {10, 10, 0, 0, 20, 20, 0, 0};  // bottom row 10, top row 20
  Section wide(Format::k8, 2, 2);
  // Source y 0 with height 1 picks the first row in memory, value 10, and it lands on the
  // destination's top row.
  StretchDIBits(wide.dc, 0, 0, 2, 1, 0, 0, 2, 1, image, in.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(wide.Get(0, 0), 10u) << "the bottom row";
}

// Without a bits pointer GetDIBits moves no pixels and fills in the header instead.
TEST(DibTransfers, TheHeaderQueries) {
  Section s(Format::k565, 5, 3);
  Info query{};
  // The bit count is left at zero, which asks for the bitmap's own description in place of a
  // conversion.
  query.header.biSize = 40;
  ASSERT_EQ(GetDIBits(s.dc, s.bitmap, 0, 0, nullptr, query.get(), DIB_RGB_COLORS, sizeof query), 1);
  EXPECT_EQ(query.header.biWidth, 5);
  EXPECT_EQ(query.header.biHeight, 3);
  EXPECT_EQ(query.header.biBitCount, 16);
  EXPECT_EQ(query.header.biCompression, BI_BITFIELDS);
  EXPECT_EQ(query.masks[1], 0x07E0u);
  // Five 16-bit pixels are 10 bytes, padded to 12, over three rows.
  EXPECT_EQ(query.header.biSizeImage, 36u);
  Info sized = MakeInfo(Format::k24, 5, 3);
  EXPECT_NE(GetDIBits(s.dc, s.bitmap, 0, 3, nullptr, sized.get(), DIB_RGB_COLORS), 0);
  // Here the size is for the requested format: 15 bytes padded to 16, over three rows.
  EXPECT_EQ(sized.header.biSizeImage, 48u);
  Info four = MakeInfo(Format::k4, 5, 3);
  // The filler makes sure that the colours checked below were written by the call.
  std::memset(four.colours, 0xEE, sizeof four.colours);
  GetDIBits(s.dc, s.bitmap, 0, 3, nullptr, four.get(), DIB_RGB_COLORS);
  EXPECT_EQ(four.colours[1].rgbRed, 128) << "the 16 VGA colours";
  EXPECT_EQ(four.colours[15].rgbBlue, 255);
}

// Each case spoils one thing in a valid 4 x 4, 8-bit description, or shortens the length given for
// it. Section creation and the three transfers must all refuse it.
TEST(DibTransfers, BadHeadersAreRefused) {
  struct Case {
    const char* what;
    void (*change)(Info&);
    std::size_t info_length;
  } cases[] = {
      {"short header", [](Info& i) { i.header.biSize = 39; }, sizeof(Info)},
      {"unknown header", [](Info& i) { i.header.biSize = 1000; }, sizeof(Info)},
      {"two planes", [](Info& i) { i.header.biPlanes = 2; }, sizeof(Info)},
      {"two bits", [](Info& i) { i.header.biBitCount = 2; }, sizeof(Info)},
      {"run-length", [](Info& i) { i.header.biCompression = BI_RLE8; }, sizeof(Info)},
      {"fields at 24 bits",
       [](Info& i) {
         // Bit fields go with 16 and 32 bits per pixel, not with 24.
         i.header.biBitCount = 24;
         i.header.biCompression = BI_BITFIELDS;
       },
       sizeof(Info)},
      {"bad 16-bit masks",
       [](Info& i) {
         i.header.biBitCount = 16;
         i.header.biCompression = BI_BITFIELDS;
         // The blue mask lacks its lowest bit, so the set is neither 5-5-5 nor 5-6-5.
         i.masks[0] = 0xF800, i.masks[1] = 0x07E0, i.masks[2] = 0x001E;
       },
       sizeof(Info)},
      {"zero width", [](Info& i) { i.header.biWidth = 0; }, sizeof(Info)},
      {"negative width", [](Info& i) { i.header.biWidth = -4; }, sizeof(Info)},
      {"zero height", [](Info& i) { i.header.biHeight = 0; }, sizeof(Info)},
      {"side too long", [](Info& i) { i.header.biWidth = 32768; }, sizeof(Info)},
      {"too many pixels", [](Info& i) { i.header.biWidth = 8192, i.header.biHeight = -8193; }, sizeof(Info)},
      {"most negative height", [](Info& i) { i.header.biHeight = INT32_MIN; }, sizeof(Info)},
      {"too many colours", [](Info& i) { i.header.biClrUsed = 257; }, sizeof(Info)},
      {"table past the buffer", [](Info&) {}, 40 + 255 * 4},
      {"masks past the buffer",
       [](Info& i) {
         i.header.biBitCount = 32;
         i.header.biCompression = BI_BITFIELDS;
         // The masks are good, but a length of 44 covers the 40-byte header and just one of the
         // three.
         i.masks[0] = 0xFF0000, i.masks[1] = 0xFF00, i.masks[2] = 0xFF;
       },
       44},
  };
  // At 64 KiB the bits are ample for a 4 x 4 image, so in the cases below a refusal comes from the
  // header and not from short data.
  const std::vector<std::uint8_t> bits(1 << 16);
  Section target(Format::k8, 4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Info info = MakeInfo(Format::k8, 4, 4);
    c.change(info);
    // A non-null start value shows that the failing call itself clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    // Clearing the error keeps one case's code from passing for the next one's.
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(target.dc, info.get(), DIB_RGB_COLORS, &out, nullptr, 0, c.info_length), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SetDIBits(target.dc, target.bitmap, 0, 4, bits.data(), info.get(), DIB_RGB_COLORS, c.info_length,
                        bits.size()),
              0);
    EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 4, 4, 0, 0, 4, 4, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY,
                            c.info_length, bits.size()),
              0);
    std::vector<std::uint8_t> into(1 << 16);
    EXPECT_EQ(GetDIBits(target.dc, target.bitmap, 0, 4, into.data(), info.get(), DIB_RGB_COLORS, c.info_length,
                        into.size()),
              0);
  }
  Info good = MakeInfo(Format::k8, 4, 4);
  EXPECT_EQ(CreateDIBSection(nullptr, good.get(), 2, nullptr, nullptr, 0), nullptr) << "unknown usage";
  int section = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, good.get(), DIB_RGB_COLORS, nullptr, &section, 0), nullptr) << "file mapping";
  // The image needs 4 rows of 4 bytes, 16 in all, and the length given is one short.
  EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 4, 4, 0, 0, 4, 4, bits.data(), good.get(), DIB_RGB_COLORS, SRCCOPY,
                          sizeof good, 15),
            0)
      << "bits shorter than the image";
  EXPECT_EQ(SetDIBits(target.dc, target.bitmap, 0, 4, bits.data(), good.get(), DIB_RGB_COLORS, sizeof good, 15), 0);
  // The header is valid by itself, but its width of 5 differs from the bitmap's 4.
  Info other_size = MakeInfo(Format::k8, 5, 4);
  EXPECT_EQ(SetDIBits(target.dc, target.bitmap, 0, 4, bits.data(), other_size.get(), DIB_RGB_COLORS), 0)
      << "the bitmap's size";
}

}  // namespace
