// TGA and PCX readers.
#include <gtest/gtest.h>

#include "player/imagefiles/image_result.h"
#include "player/imagefiles/tga_filter.h"
#include "player/imagefiles/tests/image_test_support.h"

namespace {

// The defaults describe an uncompressed 2 x 2 image of 24 bits without a colour map, stored bottom
// row first because descriptor bit 0x20 is clear.
struct TgaLayout {
  int type = 2, map_type = 0, first = 0, length = 0, entry_bits = 0;
  int width = 2, height = 2, bits = 24, descriptor = 0;
  Bytes map, pixels;
};

// Writes the 18 header bytes field by field, so the order of these calls is the file layout. The
// id length is 0, which puts the map, if there is one, directly after the header and the pixels
// after the map.
Bytes MakeTga(const TgaLayout& s) {
  Bytes b;
  AddBytes(b, {0, s.map_type, s.type});
  Add16(b, s.first);
  Add16(b, s.length);
  Add8(b, s.entry_bits);
  Add32(b, 0);
  Add16(b, s.width);
  Add16(b, s.height);
  AddBytes(b, {s.bits, s.descriptor});
  AddBytes(b, s.map);
  AddBytes(b, s.pixels);
  return b;
}

TEST(Tga, BottomUpRowsLandFromTheCallersLastRow) {
  TgaLayout s;
  // The first stored row, 1 to 6, belongs at the bottom, so row 0 gets 7 to 12. Its first pixel is
  // blue 7, green 8, red 9, which reads as 0x090807.
  s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  MemoryImage image(MakeTga(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.Format(), "TGA ");
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(0, 0), 0x090807u);
  EXPECT_EQ(picture.Rgb(1, 1), 0x060504u);
}

TEST(Tga, AlphaOf32BitImagesFillsTheMaskInImageRowOrder) {
  // Both descriptors declare 8 alpha bits; only 0x28 also has the top-first bit 0x20. With 0x08
  // the stored rows swap places, and the mask has to swap with them.
  for (int descriptor : {0x28, 0x08}) {
    TgaLayout s;
    s.bits = 32;
    s.descriptor = descriptor;
    s.pixels = {1, 1, 1, 10, 2, 2, 2, 20, 3, 3, 3, 30, 4, 4, 4, 40};
    MemoryImage image(MakeTga(s));
    ASSERT_EQ(image.codec.HasMask(), 1);
    Picture picture;
    Bytes mask(4, 0xFF);
    ASSERT_EQ(image.Read(picture, 0, nullptr, mask.data()), IMAGE_OK);
    Bytes expected = descriptor == 0x28 ? Bytes{10, 20, 30, 40} : Bytes{30, 40, 10, 20};
    EXPECT_EQ(mask, expected) << descriptor;
    EXPECT_EQ(picture.Pixel(0, 0)[3], expected[0]);
  }
  // With descriptor 0 the fourth byte is not declared as alpha, so 32 bits alone do not make a
  // mask.
  TgaLayout plain;
  plain.bits = 32;
  plain.pixels = Bytes(16, 7);
  EXPECT_EQ(MemoryImage(MakeTga(plain)).codec.HasMask(), 0);
}

TEST(Tga, RunPacketsCrossRowsAndSixteenBitPixelsLoseTheirTopBit) {
  TgaLayout s;
  s.type = 10;
  s.bits = 16;
  s.width = 3;
  s.descriptor = 0x20;
  // A run of four white pixels (the top bit set) across the row end, then a literal pair.
  s.pixels = {0x83, 0xFF, 0xFF, 0x01, 0x1F, 0x00, 0x00, 0x7C};
  // Packet byte 0x83 is a run of 3 + 1 pixels and 0x01 a literal packet of 1 + 1. The literals are
  // 0x001F, pure blue, and 0x7C00, pure red.
  MemoryImage image(MakeTga(s));
  ASSERT_EQ(image.codec.BitsPerPixel(), 15);
  Picture picture;
  ASSERT_EQ(image.Read(picture, 24), IMAGE_OK);
  // Five-bit samples are shifted up without filling the low bits, so full intensity 31 becomes 31
  // * 8 = 0xF8, not 0xFF.
  EXPECT_EQ(picture.Rgb(2, 0), 0xF8F8F8u);
  EXPECT_EQ(picture.Rgb(0, 1), 0xF8F8F8u);
  EXPECT_EQ(picture.Rgb(1, 1), 0x0000F8u);
  EXPECT_EQ(picture.Rgb(2, 1), 0xF80000u);
}

TEST(Tga, ColourMapEntriesOutsideTheMapAreBlack) {
  TgaLayout s;
  s.type = 1;
  s.map_type = 1;
  s.first = 10;
  s.length = 20;
  s.entry_bits = 24;
  s.bits = 8;
  // Entry i of the map is blue i, green 100, red 200 and lands at palette index 10 + i. Index 29
  // therefore holds i = 19, while 9 and 30 lie just outside the map.
  for (int i = 0; i < 20; ++i) AddBytes(s.map, {i, 100, 200});
  s.pixels = {10, 29, 0, 30};
  MemoryImage image(MakeTga(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  const win::LOGPALETTE* palette = image.codec.Palette();
  EXPECT_EQ(palette->palPalEntry[9].peRed, 0);
  EXPECT_EQ(palette->palPalEntry[10].peRed, 200);
  EXPECT_EQ(palette->palPalEntry[29].peBlue, 19);
  EXPECT_EQ(palette->palPalEntry[30].peRed, 0);
}

TEST(Tga, GreyIsWidenedToBlueGreenRed) {
  TgaLayout s;
  s.type = 3;
  s.bits = 8;
  s.descriptor = 0x20;
  s.pixels = {0, 50, 100, 255};
  MemoryImage image(MakeTga(s));
  ASSERT_EQ(image.codec.BitsPerPixel(), 24);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  // Grey 50 is 0x32, repeated in all three channels.
  EXPECT_EQ(picture.Rgb(1, 0), 0x323232u);
  EXPECT_EQ(picture.Rgb(1, 1), 0xFFFFFFu);
}

TEST(Tga, RefusedHeaders) {
  TgaLayout map257;
  map257.type = 1;
  map257.map_type = 1;
  // First index 1 plus 256 entries would end at 257, one beyond the palette, although the length
  // alone would fit.
  map257.first = 1;
  map257.length = 256;
  map257.entry_bits = 24;
  map257.bits = 8;
  map257.map = Bytes(768, 0);
  Bytes file = MakeTga(map257);
  CTgaFlt filter;
  CMemoryInputStream stream;
  stream.SetMemory(file.data(), static_cast<std::uint32_t>(file.size()));
  // The signature is the first four bytes as a little-endian number, which puts the image type,
  // byte 2, in bits 16 to 23.
  EXPECT_FALSE(filter.AcceptsSignature(stream, file[0] | file[1] << 8 | file[2] << 16 | file[3] << 24));
  // AcceptsSignature has read past the header, so the stream must be rewound before Open reads it
  // again.
  stream.Seek(0, SEEK_FROM_START);
  EXPECT_EQ(filter.Open(stream), IMAGE_NOT_RECOGNISED);

  // This map fits the palette, so the 16-bit index size is what gets refused, and with a different
  // code from the oversized map.
  TgaLayout wide_index = map257;
  wide_index.first = 0;
  wide_index.length = 2;
  wide_index.map = Bytes(6, 0);
  wide_index.bits = 16;
  EXPECT_EQ(MemoryImage(MakeTga(wide_index)).open_result, IMAGE_BAD_HEADER_VALUE);

  // An FLC file whose size bytes look like a TGA type goes to the animation filter.
  Bytes flc(128, 0);
  AddBytes(flc, {});
  flc[2] = 2;
  // Bytes 4 and 5 form the little-endian magic 0xAF12. In a TGA they straddle the first index and
  // the map length.
  flc[4] = 0x12;
  flc[5] = 0xAF;
  stream.SetMemory(flc.data(), static_cast<std::uint32_t>(flc.size()));
  EXPECT_FALSE(filter.AcceptsSignature(stream, 0x00020000));

  TgaLayout short_data;
  // Half of the 6 bytes the first row needs. Open does not read pixels, so the shortage shows only
  // when the frame is read.
  short_data.pixels = {1, 2, 3};
  MemoryImage image(MakeTga(short_data));
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR);
}

// The maxima are inclusive: 0 to 1 on both axes makes a 2 x 2 image.
struct PcxLayout {
  int encoding = 1, bits = 8, planes = 1, bytes_per_line = 2;
  int xmin = 0, ymin = 0, xmax = 1, ymax = 1;
  Bytes body;
  bool palette = true;
};

// The two resizes pad with zeros so that the plane count lands at byte 65 and the body at byte
// 128. The palette, when wanted, follows as 768 bare bytes with no marker before them; entry i is
// red i, green 255 - i, blue 7.
Bytes MakePcx(const PcxLayout& s) {
  Bytes b;
  AddBytes(b, {10, 5, s.encoding, s.bits});
  Add16(b, s.xmin);
  Add16(b, s.ymin);
  Add16(b, s.xmax);
  Add16(b, s.ymax);
  b.resize(65, 0);
  Add8(b, s.planes);
  Add16(b, s.bytes_per_line);
  b.resize(128, 0);
  AddBytes(b, s.body);
  if (s.palette) {
    for (int i = 0; i < 256; ++i) AddBytes(b, {i, 255 - i, 7});
  }
  return b;
}

TEST(Pcx, RunCountsAndPaletteWithoutItsMarker) {
  PcxLayout s;
  s.xmax = 4;
  s.ymax = 0;
  s.bytes_per_line = 6;
  // 0xC5 repeats 7 five times, and the literal 9 fills the sixth byte of the line. Width is 4 - 0
  // + 1 = 5, so the 9 is padding. Palette entry 7 has green 255 - 7 = 248.
  s.body = {0xC5, 0x07, 0x09};
  MemoryImage image(MakePcx(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.Format(), "PCX ");
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(Bytes(picture.Row(0), picture.Row(0) + 5), (Bytes{7, 7, 7, 7, 7}));
  EXPECT_EQ(image.codec.Palette()->palPalEntry[7].peGreen, 248);
}

TEST(Pcx, ThreePlanesWithPaddingAndOffsets) {
  PcxLayout s;
  s.planes = 3;
  s.xmin = 10;
  s.xmax = 11;
  s.ymax = 0;
  s.bytes_per_line = 3;
  s.encoding = 0;
  s.palette = false;
  // Unencoded planes follow one another as red, green, blue, each with two samples and one padding
  // byte, 99. Pixel 0 takes 1, 3 and 5, pixel 1 takes 2, 4 and 6.
  s.body = {1, 2, 99, 3, 4, 99, 5, 6, 99};
  MemoryImage image(MakePcx(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.codec.Width(), 2);
  Picture picture(2, 1, 24, 0xEE);
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(0, 0), 0x010305u);
  EXPECT_EQ(picture.Rgb(1, 0), 0x020406u);
  EXPECT_EQ(picture.pixels[6], 0xEE);  // only the width reaches the caller
}

// Each layout departs from a valid default in one respect, so the expected code points to a single
// header check.
TEST(Pcx, RefusedHeaders) {
  struct Case {
    const char* name;
    PcxLayout layout;
    int code;
  };
  PcxLayout four_bit;
  four_bit.bits = 4;
  PcxLayout four_planes;
  four_planes.bits = 1;
  four_planes.planes = 4;
  PcxLayout two_planes;
  two_planes.planes = 2;
  PcxLayout twelve;
  twelve.bits = 12;
  // Two 12-bit pixels need 3 bytes, so 4 per line is enough and only the depth can be the reason
  // for refusal.
  twelve.bytes_per_line = 4;
  PcxLayout short_lines;
  short_lines.xmax = 9;
  // Columns 0 to 9 need 10 bytes, one more than the line offers.
  short_lines.bytes_per_line = 9;
  PcxLayout backwards;
  backwards.xmin = 5;
  backwards.xmax = 4;
  PcxLayout huge;
  huge.xmax = 60000;
  huge.ymax = 60000;
  // The line length matches the width of 60001, which leaves the pixel count, about 3.6 billion,
  // as the reason.
  huge.bytes_per_line = 60001;
  for (const Case& c : {Case{"4-bit", four_bit, IMAGE_FORM_NOT_SUPPORTED},
                        Case{"four 1-bit planes", four_planes, IMAGE_FORM_NOT_SUPPORTED},
                        Case{"two planes", two_planes, IMAGE_BAD_HEADER_VALUE},
                        Case{"one 12-bit plane", twelve, IMAGE_BAD_HEADER_VALUE},
                        Case{"bytes per line below the width", short_lines, IMAGE_BAD_HEADER_VALUE},
                        Case{"x max below x min", backwards, IMAGE_BAD_HEADER_VALUE},
                        Case{"beyond the pixel cap", huge, IMAGE_BAD_HEADER_VALUE}}) {
    EXPECT_EQ(MemoryImage(MakePcx(c.layout)).open_result, c.code) << c.name;
  }
  PcxLayout short_data;
  // 0xC2 announces a run of two, but the file ends before its value. Three 8-bit planes need no
  // palette, so Open still succeeds and the error belongs to the read.
  short_data.body = {0xC2};
  short_data.palette = false;
  short_data.planes = 3;
  MemoryImage image(MakePcx(short_data));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR);
}

}  // namespace
