// Windows bitmaps: headers, run-length data, result codes and the writer.
#include <gtest/gtest.h>

#include "player/imagefiles/bmp_filter.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/tests/image_test_support.h"

namespace {

// Builds bitmaps in memory byte by byte, opens and decodes them through MemoryImage, and checks
// result codes and pixels; the writer tests go the other way, from WriteImage to the bytes or back
// through the reader. A BmpLayout starts as a plain 2 x 2 bitmap of 24 bits, so a test changes
// just the fields it is about before MakeBmp turns it into a file. Rows are given in file order,
// which is bottom row first unless the height is negative, and each row is padded to four bytes.
struct BmpLayout {
  int width = 2, height = 2, bits = 24, planes = 1;
  std::uint32_t compression = 0, colours_used = 0;
  bool file_header = true;
  Bytes extra;  // masks or colour table
  Bytes rows;
};

// Sizes and offsets are computed from the real lengths of extra and rows, but nothing checks these
// against width, height or bits, so contradictory files can be built. The default layout with 16
// bytes of rows gives a data offset of 14 + 40 = 54 and a file size of 70.
Bytes MakeBmp(const BmpLayout& s) {
  Bytes info;
  Add32(info, 40);
  Add32(info, static_cast<std::uint32_t>(s.width));
  // A negative height keeps its two's complement pattern through the cast: -2 is stored as FE FF
  // FF FF.
  Add32(info, static_cast<std::uint32_t>(s.height));
  Add16(info, s.planes);
  Add16(info, s.bits);
  Add32(info, s.compression);
  Add32(info, static_cast<std::uint32_t>(s.rows.size()));
  Add32(info, 0);
  Add32(info, 0);
  Add32(info, s.colours_used);
  Add32(info, 0);
  // The masks or colour table must go in before the file header is built, because info.size() then
  // counts them in the data offset.
  AddBytes(info, s.extra);
  Bytes file;
  if (s.file_header) {
    AddBytes(file, {'B', 'M'});
    Add32(file, static_cast<std::uint32_t>(14 + info.size() + s.rows.size()));
    Add32(file, 0);
    Add32(file, static_cast<std::uint32_t>(14 + info.size()));
  }
  AddBytes(file, info);
  AddBytes(file, s.rows);
  return file;
}

// Entry i is the grey of value i, so blue, green and red are equal and a palette check reads the
// index straight off the colour.
Bytes GreyTable(int entries) {
  Bytes table;
  for (int i = 0; i < entries; ++i) AddBytes(table, {i, i, i, 0});
  return table;
}

TEST(Bmp, PackedBitmapWithoutFileHeaderIsRead) {
  BmpLayout s;
  s.file_header = false;
  // Two pixels take 6 bytes, so two zero bytes pad each row to 8.
  s.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  MemoryImage image(MakeBmp(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.Format(), "BMP ");
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(0, 0), 0x090807u);  // the file's second row is the top row
  EXPECT_EQ(picture.Rgb(1, 1), 0x060504u);
}

TEST(Bmp, SixteenBitsAreFiveFiveFiveWithoutMasksAndFiveSixFiveWithThem) {
  BmpLayout s;
  s.bits = 16;
  s.rows = Bytes(16, 0);
  EXPECT_EQ(MemoryImage(MakeBmp(s)).codec.BitsPerPixel(), 15);
  s.compression = 3;
  Add32(s.extra, 0xF800);
  Add32(s.extra, 0x7E0);
  Add32(s.extra, 0x1F);
  EXPECT_EQ(MemoryImage(MakeBmp(s)).codec.BitsPerPixel(), 16);
  // Without clearing, the new masks would land behind the first three and the reader would still
  // find 5-6-5.
  s.extra.clear();
  Add32(s.extra, 0xF00);
  Add32(s.extra, 0xF0);
  Add32(s.extra, 0xF);
  EXPECT_EQ(MemoryImage(MakeBmp(s)).open_result, IMAGE_BAD_HEADER_VALUE);
}

// A table of 16 must still give a palette of 256 entries, and one of 300 must give 256 with the
// surplus read past.
TEST(Bmp, ColoursUsedFillsTheRestOfThePaletteWithBlackAndSkipsWhatDoesNotFit) {
  BmpLayout s;
  s.bits = 8;
  s.colours_used = 16;
  s.extra = GreyTable(16);
  s.rows = {15, 3, 0, 0, 0, 0, 0, 0};
  MemoryImage image(MakeBmp(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.codec.Palette()->palNumEntries, 256);
  EXPECT_EQ(image.codec.Palette()->palPalEntry[15].peRed, 15);
  EXPECT_EQ(image.codec.Palette()->palPalEntry[16].peRed, 0);

  s.colours_used = 300;
  s.extra = GreyTable(256);
  // The 44 surplus entries take 176 bytes between palette and rows. If they were not skipped,
  // decoding would begin in them and give index 9 instead of the row values.
  for (int i = 0; i < 44; ++i) AddBytes(s.extra, {9, 9, 9, 0});
  s.rows = {7, 5, 0, 0, 6, 4, 0, 0};
  MemoryImage many(MakeBmp(s));
  ASSERT_EQ(many.open_result, IMAGE_OK);
  Picture picture;
  ASSERT_EQ(many.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Index(0, 0), 6u);
  EXPECT_EQ(picture.Index(1, 1), 5u);
}

TEST(Bmp, RowsFollowTheColourTableWhateverTheFileHeaderSays) {
  BmpLayout s;
  s.bits = 8;
  s.colours_used = 2;
  s.extra = GreyTable(2);
  s.rows = {1, 1, 0, 0, 1, 0, 0, 0};
  Bytes file = MakeBmp(s);
  // The file is 14 + 40 + 8 + 8 = 70 bytes long, so offset 200 points past its end; correct pixels
  // show that the field is not used to find the rows.
  Put32(file, 10, 200);  // a data offset past the rows
  MemoryImage image(file);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Index(1, 0), 0u);
  EXPECT_EQ(picture.Index(1, 1), 1u);
}

TEST(Bmp, TopDownBitmapIsDecodedFromTheTop) {
  BmpLayout s;
  // The sign gives just the row order: Height() still answers 2, and the file's first row becomes
  // row 0 of the picture.
  s.height = -2;
  s.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  MemoryImage image(MakeBmp(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.codec.Height(), 2);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(0, 0), 0x030201u);
  EXPECT_EQ(picture.Rgb(0, 1), 0x090807u);
}

// The number of entries in rows_from_bottom also sets the image height; every row is 10 pixels
// wide.
struct RleCase {
  const char* name;
  Bytes codes;
  std::vector<Bytes> rows_from_bottom;
};

class BmpRunLength : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRunLength, DecodesTheRows) {
  const RleCase& c = GetParam();
  BmpLayout s;
  s.width = 10;
  s.height = static_cast<int>(c.rows_from_bottom.size());
  s.bits = 8;
  s.compression = 1;
  s.extra = GreyTable(256);
  s.rows = c.codes;
  MemoryImage image(MakeBmp(s));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  // The picture is allocated here so that Read keeps it, and the 0xAA fill tells a row that was
  // never delivered from one decoded as zeros.
  Picture picture(10, s.height, 8, 0xAA);
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  for (int row = 0; row < s.height; ++row) {
    // Expected rows run from the bottom, the picture from the top, hence the flipped index. Ten
    // bytes are compared, which leaves out the two padding bytes of the 12-byte pitch.
    Bytes got(picture.Row(s.height - 1 - row), picture.Row(s.height - 1 - row) + 10);
    EXPECT_EQ(got, c.rows_from_bottom[row]) << c.name << " row " << row;
  }
}

// A pair is a count and an index; after a zero, 0 ends the row, 1 ends the bitmap, 2 moves by two
// offsets and 3 or more starts a literal. The run of 12 keeps 10 pixels and the rest does not
// spill into the next row. The literal 7, 8, 9 has a padding zero; if it were not skipped, the
// following 0, 2 would be taken for a delta.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRunLength,
    ::testing::Values(
        // 0, 2, 3, 1 at column 5 of row 0: row 0 is delivered, decoding goes on in row 1 at column 8.
        RleCase{"delta", {5, 1, 0, 2, 3, 1, 2, 9, 0, 1},
                {{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 9, 9}}},
        RleCase{"run cut at the row's end", {12, 4, 0, 0, 1, 5, 0, 1},
                {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        RleCase{"odd literal is padded", {0, 3, 7, 8, 9, 0, 2, 6, 0, 1},
                {{7, 8, 9, 6, 6, 0, 0, 0, 0, 0}}},
        // A delta far past the image stops at its edges; rows never reached keep the caller's pixels.
        RleCase{"delta bounded by the image", {0, 2, 255, 0, 3, 7, 0, 2, 0, 250, 1, 1},
                {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        RleCase{"end of bitmap", {3, 2, 0, 1}, {{2, 2, 2, 0, 0, 0, 0, 0, 0, 0}, Bytes(10, 0xAA)}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores, so spaces and apostrophes are
      // replaced. The cast is needed because isalnum is undefined for negative char values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(Bmp, ResultCodesOfBadHeaders) {
  BmpLayout planes;
  planes.planes = 2;
  EXPECT_EQ(MemoryImage(MakeBmp(planes)).open_result, IMAGE_BAD_HEADER_VALUE);
  BmpLayout four;
  four.bits = 4;
  EXPECT_EQ(MemoryImage(MakeBmp(four)).open_result, IMAGE_FORM_NOT_SUPPORTED);
  BmpLayout deep_rle;
  deep_rle.compression = 1;
  EXPECT_EQ(MemoryImage(MakeBmp(deep_rle)).open_result, IMAGE_FORM_NOT_SUPPORTED);
  BmpLayout huge;
  huge.width = 100000;
  // The area of 10,000,000,000 pixels does not fit in 32 bits, so the size check must not rest on
  // a wrapped product.
  huge.height = 100000;
  EXPECT_EQ(MemoryImage(MakeBmp(huge)).open_result, IMAGE_BAD_HEADER_VALUE);
  BmpLayout twelve_bits;
  twelve_bits.bits = 12;
  EXPECT_EQ(MemoryImage(MakeBmp(twelve_bits)).open_result, IMAGE_BAD_HEADER_VALUE);
  Bytes v5 = MakeBmp(BmpLayout());
  // Offset 14 is the info header's own size field, right behind the file header. Changing 40 to
  // 124 makes the file unrecognised rather than a bad value.
  Put32(v5, 14, 124);
  EXPECT_EQ(MemoryImage(v5).open_result, IMAGE_NOT_RECOGNISED);
  BmpLayout rle4;
  rle4.bits = 8;
  rle4.compression = 2;
  rle4.extra = GreyTable(256);
  // Compression 2 with 8 bits passes Open and is refused when the frame is read, so callers must
  // check both results.
  MemoryImage image(MakeBmp(rle4));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_FORM_NOT_SUPPORTED);
}

TEST(Bmp, ShortPixelDataAnswers11) {
  BmpLayout s;
  // These 8 bytes are one row of the two the header promises.
  s.rows = {1, 2, 3, 4, 5, 6, 0, 0};
  MemoryImage image(MakeBmp(s));
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR);
}

// The pixel data starts at 14 + 40 + 256 * 4 = 1078, and two rows of 4 bytes bring the file to
// 1086. Palette entries are stored blue first and rows bottom first, so 10, 20, 30 becomes 30, 20,
// 10, 0 and the source's second row comes first.
TEST(BmpWriter, EightBitImageSizesAndPalette) {
  CBmpFlt filter;
  CMemoryOutputStream out;
  Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  win::LOGPALETTE palette = MakePalette({{10, 20, 30}}, 256);
  ASSERT_EQ(filter.WriteImage(out, pixels.data(), 3, 2, 8, 4, &palette, 0), IMAGE_OK);
  Bytes file = Written(out);
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(file[2] | (file[3] << 8), 1086);
  EXPECT_EQ(file[10] | (file[11] << 8), 1078);
  EXPECT_EQ((Bytes{file[54], file[55], file[56], file[57]}), (Bytes{30, 20, 10, 0}));
  EXPECT_EQ((Bytes(file.begin() + 1078, file.end())), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
  CMemoryOutputStream short_palette;
  // Sixteen entries are too few for 8-bit output and get the same answer as a missing palette.
  win::LOGPALETTE sixteen = MakePalette({{1, 1, 1}}, 16);
  EXPECT_EQ(filter.WriteImage(short_palette, pixels.data(), 3, 2, 8, 4, &sixteen, 0), IMAGE_PALETTE_MISSING);
}

TEST(BmpWriter, FifteenBitsStoreBitCount16WithoutMasksAndReadBack) {
  CBmpFlt filter;
  CMemoryOutputStream out;
  // Two little-endian pixels, 0x7FFF and 0x001F. With bit count 16 and compression 0 the reader
  // takes them as 5-5-5 and reports depth 15.
  Bytes pixels = {0xFF, 0x7F, 0x1F, 0x00};
  ASSERT_EQ(filter.WriteImage(out, pixels.data(), 2, 1, 15, 4, nullptr, 0), IMAGE_OK);
  Bytes file = Written(out);
  EXPECT_EQ(file[28], 16);
  EXPECT_EQ(file[30], 0);
  MemoryImage image(file);
  ASSERT_EQ(image.codec.BitsPerPixel(), 15);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Value16(0, 0), 0x7FFFu);
  EXPECT_EQ(picture.Value16(1, 0), 0x001Fu);
}

TEST(BmpWriter, EveryDepthRoundTrips) {
  for (int depth : {8, 15, 16, 24, 32}) {
    Picture source(5, 3, depth);
    for (std::size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = static_cast<std::uint8_t>(i * 37 + 1);
    if (depth == 15) {
      // Bit 15 holds no colour in 5-5-5, so it is cleared in the high byte of each pixel.
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.Row(y)[2 * x + 1] &= 0x7F;
    }
    // All 256 entries are black, so 8-bit indexes survive only if equal palettes are copied
    // without a colour search; a search would turn each index into 0.
    win::LOGPALETTE palette = MakePalette({}, 256);
    CBmpFlt filter;
    CMemoryOutputStream out;
    ASSERT_EQ(filter.WriteImage(out, source.pixels.data(), 5, 3, depth, source.pitch, &palette, 0), IMAGE_OK);
    MemoryImage image(Written(out));
    ASSERT_EQ(image.codec.BitsPerPixel(), depth);
    Picture back;
    ASSERT_EQ(image.Read(back, depth, &palette), IMAGE_OK);
    for (int y = 0; y < 3; ++y) {
      // (depth + 1) / 8 gives 2 bytes for both 15 and 16 bits, and row padding stays out of the
      // comparison.
      EXPECT_EQ(Bytes(back.Row(y), back.Row(y) + 5 * ((depth + 1) / 8)),
                Bytes(source.Row(y), source.Row(y) + 5 * ((depth + 1) / 8)))
          << "depth " << depth << " row " << y;
    }
  }
}

}  // namespace
