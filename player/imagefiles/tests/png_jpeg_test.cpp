// PNG and JPEG through their libraries: claims, chunk rules, library errors and the writers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "player/imagefiles/image_result.h"
#include "player/imagefiles/jpeg_filter.h"
#include "player/imagefiles/png_filter.h"
#include "player/imagefiles/tests/image_test_support.h"

// After the platform's headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

// Makes PNG and JPEG files with the program's own writers, damages or extends them at known byte
// positions, and checks which step reports the trouble: Open for bad headers, Read for bad image
// data. WritePng and WriteJpeg fill pictures by a formula, so expected pixels can be worked out by
// hand. Chunk gives inserted PNG chunks a valid checksum, so that a refusal comes from the rule
// under test. The four-component JPEG is made with the library directly.
Bytes WritePng(int width, int height, int depth, const win::LOGPALETTE* palette) {
  Picture picture(width, height, depth);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // Indexes stay at 0 to 2 so that a palette of three colours covers them. The other depths take
    // i * 13 modulo 256, with padding bytes counted in i.
    picture.pixels[i] = static_cast<std::uint8_t>(depth == 8 ? i % 3 : i * 13);
  }
  CPngFlt filter;
  CMemoryOutputStream out;
  // EXPECT is used because ASSERT returns without a value, which a function returning Bytes cannot
  // do.
  EXPECT_EQ(filter.WriteImage(out, picture.pixels.data(), width, height, depth, picture.pitch, palette, 0), IMAGE_OK);
  return Written(out);
}

// The length counts the body alone while the checksum covers type and body, so a chunk takes 12
// bytes more than its body.
Bytes Chunk(const char* type, const Bytes& body) {
  Bytes chunk;
  Add32BE(chunk, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  AddBytes(typed, body);
  AddBytes(chunk, typed);
  Add32BE(chunk, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  return chunk;
}

// The file with a chunk inserted after the IHDR chunk (8 + 25 bytes in).
Bytes InsertAfterHeader(Bytes png, const Bytes& chunk) {
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

TEST(Png, WrittenImagesReadBackAndCarryTheirColourType) {
  Bytes rgb = WritePng(7, 5, 24, nullptr);
  // Offset 25 is 8 signature bytes, 8 of chunk header, 4 each for width and height, and 1 for the
  // bit depth.
  EXPECT_EQ(rgb[25], 2);  // colour type in IHDR
  MemoryImage image(rgb);
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.Format(), "PNG ");
  EXPECT_EQ(image.codec.BitsPerPixel(), 24);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(1, 0), 0x413427u);  // bytes 39, 52, 65 as written: blue first
  // The one image has been read, so a second call on the filter must answer that nothing is open.
  EXPECT_EQ(image.codec.Filter()->ReadFrame(image.stream, picture.pixels.data(), picture.pitch, nullptr),
            IMAGE_NOTHING_OPEN);
}

// Three colours are set and the count is 16, so the file holds 16 entries and the reader reports
// 16 instead of filling up to 256. Writing 8 bits without a palette is an error.
TEST(Png, PaletteWriterTakesOnlyTheEntriesThePaletteHas) {
  win::LOGPALETTE palette = MakePalette({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 16);
  Bytes png = WritePng(4, 2, 8, &palette);
  MemoryImage image(png);
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.codec.BitsPerPixel(), 8);
  EXPECT_EQ(image.codec.Palette()->palNumEntries, 16);
  EXPECT_EQ(image.codec.Palette()->palPalEntry[2].peBlue, 9);
  CPngFlt filter;
  CMemoryOutputStream out;
  Bytes pixels(8, 0);
  EXPECT_EQ(filter.WriteImage(out, pixels.data(), 4, 2, 8, 4, nullptr, 0), IMAGE_DATA_ERROR);
}

TEST(Png, ChunkRules) {
  Bytes png = WritePng(3, 3, 24, nullptr);
  EXPECT_EQ(MemoryImage(InsertAfterHeader(png, Chunk("nEED", Bytes(8, 'a')))).open_result, IMAGE_OK);
  EXPECT_EQ(MemoryImage(InsertAfterHeader(png, Chunk("nEED", Bytes(6, 'a')))).open_result, IMAGE_DATA_ERROR);
  // A second IHDR after a nEED chunk.
  Bytes header(png.begin() + 8, png.begin() + 33);
  Bytes twice = InsertAfterHeader(png, Chunk("nEED", Bytes(8, 'a')));
  // The nEED chunk takes 12 + 8 = 20 bytes, so this is the position right after it. The copied
  // IHDR keeps its valid checksum, and the repetition alone is at fault.
  twice.insert(twice.begin() + 33 + 20, header.begin(), header.end());
  EXPECT_EQ(MemoryImage(twice).open_result, IMAGE_DATA_ERROR);
  // An MNG stream is claimed and never decodes.
  Bytes mng = {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes mhdr;
  Add32BE(mhdr, 3);
  Add32BE(mhdr, 3);
  AddBytes(mhdr, Bytes(20, 0));
  AddBytes(mng, Chunk("MHDR", mhdr));
  AddBytes(mng, header);
  MemoryImage image(mng);
  EXPECT_EQ(image.open_result, IMAGE_DATA_ERROR);
  // After a failed Open the codec holds no filter, so callers must check the result before using
  // Filter().
  EXPECT_EQ(image.codec.Filter(), nullptr);
}

TEST(Png, CorruptImageDataAnswers11ThenNothingIsOpen) {
  Bytes png = WritePng(16, 16, 24, nullptr);
  // The IDAT chunk's data starts after the 8-byte signature, IHDR (25) and its own 8-byte header.
  for (std::size_t i = 41 + 2; i < 41 + 30; ++i) png[i] ^= 0x5A;
  // Opening gets by without the image data, so the damage shows up in Read. Changing starts two
  // bytes into the data, behind the zlib header.
  MemoryImage image(png);
  ASSERT_EQ(image.open_result, IMAGE_OK);
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR);
  EXPECT_EQ(image.codec.Filter()->ReadFrame(image.stream, picture.pixels.data(), picture.pitch, nullptr),
            IMAGE_NOTHING_OPEN);
}

TEST(Png, SizesBeyondThePixelCapAreRefused) {
  Bytes png = WritePng(2, 2, 24, nullptr);
  // IHDR width and height of 30000 x 30000 (sides within the limit, the area beyond it).
  Bytes body(png.begin() + 16, png.begin() + 29);
  // Width is bytes 0 to 3 of the body and height bytes 4 to 7, both big-endian; 0x7530 is 30000.
  for (int i = 0; i < 2; ++i) {
    body[4 * i] = 0;
    body[4 * i + 1] = 0;
    body[4 * i + 2] = 0x75;
    body[4 * i + 3] = 0x30;
  }
  Bytes big(png.begin(), png.begin() + 8);
  AddBytes(big, Chunk("IHDR", body));
  big.insert(big.end(), png.begin() + 33, png.end());
  EXPECT_EQ(MemoryImage(big).open_result, IMAGE_BAD_HEADER_VALUE);
  // A side beyond the library's user limit is the library's own error.
  big[16 + 2] = 0x9C;
  big[16 + 3] = 0x40;
  Bytes fixed(big.begin(), big.begin() + 8);
  AddBytes(fixed, Chunk("IHDR", Bytes(big.begin() + 16, big.begin() + 29)));
  fixed.insert(fixed.end(), big.begin() + 33, big.end());
  EXPECT_EQ(MemoryImage(fixed).open_result, IMAGE_DATA_ERROR);
}

// The cuts fall in the signature, right after it, in IHDR, in the first data chunk and near the
// end; the last one removes just IEND's checksum. A cut file may fail in Open or in Read, but it
// must not pass both.
TEST(Png, CutFilesEndWithAResultCode) {
  Bytes png = WritePng(20, 20, 24, nullptr);
  for (std::size_t cut : std::vector<std::size_t>{4, 8, 20, 40, 60, png.size() - 20, png.size() - 4}) {
    Bytes part(png.begin(), png.begin() + static_cast<long>(cut));
    MemoryImage image(part);
    if (image.open_result != IMAGE_OK) {
      EXPECT_TRUE(image.open_result == IMAGE_DATA_ERROR || image.open_result == IMAGE_NOT_RECOGNISED) << cut;
      continue;
    }
    Picture picture;
    EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR) << cut;
  }
}

// Blue grows by 8 per column and green by 8 per row while red stays at 128; the values wrap after
// 32 steps.
Bytes WriteJpeg(int width, int height, bool grey = false) {
  Picture picture(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 8);
      p[1] = grey ? p[0] : static_cast<std::uint8_t>(y * 8);
      p[2] = grey ? p[0] : 128;
    }
  CJpegFlt filter;
  CMemoryOutputStream out;
  EXPECT_EQ(filter.WriteImage(out, picture.pixels.data(), width, height, 24, picture.pitch, nullptr, 0), IMAGE_OK);
  return Written(out);
}

// The signature is the first four bytes as a little-endian number, so 0xE0FFD8FF is FF D8 FF E0.
// The fourth byte counts too: 0x10 there is refused.
TEST(Jpeg, Claims) {
  CJpegFlt filter;
  CMemoryInputStream none;
  EXPECT_TRUE(filter.AcceptsSignature(none, 0xE0FFD8FF));
  EXPECT_FALSE(filter.AcceptsSignature(none, 0x10FFD8FF));
}

TEST(Jpeg, WrittenImageReadsBackNearTheSource) {
  MemoryImage image(WriteJpeg(32, 16));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.Format(), "JPEG");
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  // The source pixel is blue 10 * 8 = 80, green 5 * 8 = 40, red 128; the margin of 8 allows for
  // lossy compression.
  const std::uint8_t* p = picture.Pixel(10, 5);
  EXPECT_NEAR(p[0], 80, 8);
  EXPECT_NEAR(p[1], 40, 8);
  EXPECT_NEAR(p[2], 128, 8);
}

TEST(Jpeg, SignatureOnlyStreamAnswers12) {
  MemoryImage image(Bytes{0xFF, 0xD8, 0xFF, 0xE0});
  EXPECT_EQ(image.open_result, IMAGE_FORM_NOT_SUPPORTED);
  EXPECT_EQ(image.codec.Filter(), nullptr);
}

TEST(Jpeg, CutInTheScanDataDecodesToTheFullHeight) {
  Bytes jpeg = WriteJpeg(64, 64);
  std::size_t scan = 0;
  // FF DA marks the start of the scan. Cutting behind it keeps all headers whole, so Open
  // succeeds.
  for (std::size_t i = 0; i + 1 < jpeg.size() && scan == 0; ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  }
  ASSERT_GT(scan, 0u);
  jpeg.resize(scan + (jpeg.size() - scan) / 2);
  MemoryImage image(jpeg);
  ASSERT_EQ(image.open_result, IMAGE_OK);
  // The fill shows whether the bottom row was written at all, as the read answers OK despite the
  // missing data.
  Picture picture(64, 64, 24, 0xAA);
  EXPECT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_NE(picture.Rgb(5, 63), 0xAAAAAAu);
}

TEST(Jpeg, DepthsOtherThan24AreNotWritable) {
  CFltList registry;
  registry.Init(nullptr);
  CImageCodec codec(&registry);
  ASSERT_EQ(codec.UseFormat(FormatTag('J', 'P', 'E', 'G')), 1);
  Bytes pixels(64, 0);
  EXPECT_EQ(codec.Save("/tmp/marquee-imagefiles-never.jpg", pixels.data(), 4, 4, 15, 8, nullptr, 0),
            IMAGE_DEPTH_NOT_WRITABLE);
}

// The library's part must stay the first member, because error_exit casts the jpeg_error_mgr
// pointer back to JumpErrors.
struct JumpErrors {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
};

TEST(Jpeg, FourComponentImagesAreRefused) {
  // A CMYK JPEG made with the library directly.
  JumpErrors errors;
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors.standard);
  // The library requires that error_exit does not return, and its default ends the process; the
  // jump lets the test fail instead.
  errors.standard.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JumpErrors*>(c->err)->jump, 1); };
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The jump target has to be set before the first library call that can fail.
  if (setjmp(errors.jump)) FAIL() << "libjpeg failed";
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults depend on the input colour space, so it must be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  unsigned char row[32] = {};
  JSAMPROW rows[1] = {row};
  for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The library allocated the buffer, so its bytes are copied out before it is freed here.
  Bytes cmyk(buffer, buffer + size);
  std::free(buffer);
  EXPECT_EQ(MemoryImage(cmyk).open_result, IMAGE_FORM_NOT_SUPPORTED);
}

TEST(Jpeg, LibraryErrorWhileDecodingAnswers11) {
  Bytes jpeg = WriteJpeg(16, 16);
  // A second frame header after the scan: the library fails when it reads on to the end.
  std::size_t sof = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size() && sof == 0; ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) sof = i;
  }
  ASSERT_GT(sof, 0u);
  // The big-endian length after the marker counts its own two bytes but not the marker, hence sof
  // + 2 + length.
  Bytes frame_header(jpeg.begin() + static_cast<long>(sof),
                     jpeg.begin() + static_cast<long>(sof + 2 + (jpeg[sof + 2] << 8 | jpeg[sof + 3])));
  // The last two bytes are the end marker; the second frame header goes before it, where Open has
  // not yet read.
  jpeg.insert(jpeg.end() - 2, frame_header.begin(), frame_header.end());
  MemoryImage image(jpeg);
  ASSERT_EQ(image.open_result, IMAGE_OK);
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR);
}

}  // namespace
