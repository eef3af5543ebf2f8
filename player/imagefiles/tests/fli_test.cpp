// FLI/FLC reader: delays, frame scanning, sub-chunks, the ring frame and malformed chunks.
#include <gtest/gtest.h>

#include "player/imagefiles/image_result.h"
#include "player/imagefiles/tests/image_test_support.h"

namespace {

// Assembles small FLI and FLC animations and checks how they are opened, timed and decoded. The
// builders nest: sub-chunks go into a Frame, frames and other chunks go into Flic, and each level
// computes its size from what it holds, so a malformed size has to be patched in on purpose.
// Frames are read in order into one Picture, because a delta or empty frame builds on the image
// before it.
Bytes SubChunk(int type, const Bytes& body) {
  Bytes b;
  Add32(b, static_cast<std::uint32_t>(6 + body.size()));
  Add16(b, type);
  AddBytes(b, body);
  return b;
}

// The size counts the 16-byte header too, so a frame without sub-chunks says 16.
Bytes Frame(const std::vector<Bytes>& subs) {
  Bytes body;
  for (const Bytes& s : subs) AddBytes(body, s);
  Bytes b;
  Add32(b, static_cast<std::uint32_t>(16 + body.size()));
  Add16(b, 0xF1FA);
  Add16(b, static_cast<unsigned>(subs.size()));
  b.resize(b.size() + 8, 0);
  AddBytes(b, body);
  return b;
}

// One packet that skips no entries, with the count 0 standing for 256. Red is shifted by
// first_colour while green and blue depend on the entry alone: entry 3 of Colours(5) is 8, 3, 252.
Bytes Colours(int first_colour) {
  Bytes body;
  Add16(body, 1);
  AddBytes(body, {0, 0});
  for (int i = 0; i < 256; ++i) AddBytes(body, {(first_colour + i) & 0xFF, i, 255 - i});
  return SubChunk(4, body);
}

// The frame count is passed separately from the chunks, so a file can carry a prefix chunk or a
// closing ring frame that the count leaves out.
Bytes Flic(int magic, int width, int height, std::uint32_t speed, const std::vector<Bytes>& chunks, int frames) {
  Bytes b;
  Add32(b, 0);
  Add16(b, magic);
  Add16(b, frames);
  Add16(b, width);
  Add16(b, height);
  Add16(b, 8);
  Add16(b, 0);
  Add32(b, speed);
  b.resize(128, 0);
  for (const Bytes& c : chunks) AddBytes(b, c);
  // The total size is known once all chunks are in, so it replaces the zero written first.
  Put32(b, 0, static_cast<std::uint32_t>(b.size()));
  return b;
}

Bytes Copy(int width, int height, int value) { return SubChunk(16, Bytes(static_cast<std::size_t>(width) * height, value)); }

// FLI speed counts 1/70 seconds, so 5 gives 5 * 1000 / 70 = 71 ms, rounded down; FLC speed is in
// milliseconds already. The header value is the whole running time, 3 frames of 40 ms.
TEST(Fli, DelaysFromTheSpeed) {
  MemoryImage fli(Flic(0xAF11, 4, 2, 5, {Frame({Colours(0)})}, 1));
  ASSERT_EQ(fli.open_result, IMAGE_OK);
  EXPECT_EQ(fli.Format(), "FLI ");
  EXPECT_EQ(fli.codec.FrameDelay(0), 71);
  MemoryImage flc(Flic(0xAF12, 4, 2, 40, {Frame({Colours(0)})}, 3));
  EXPECT_EQ(flc.codec.FrameDelay(0), 40);
  EXPECT_EQ(flc.codec.Filter()->HeaderValue(), 120);
}

TEST(Fli, PrefixChunkIsSkippedAndLaterColoursDoNotChangeThePalette) {
  Bytes prefix = SubChunk(0xF100, Bytes(10, 1));
  // The count is 3 although four frames follow the prefix; the last is the ring frame. Had
  // Colours(100) been applied, entry 4 would have red 104 instead of 9.
  MemoryImage image(Flic(0xAF12, 4, 2, 10,
                         {prefix, Frame({Colours(5), Copy(4, 2, 3)}), Frame({Colours(100), Copy(4, 2, 4)}),
                          Frame({}), Frame({Copy(4, 2, 3)})},
                         3));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.codec.Palette()->palPalEntry[0].peRed, 5);
  Picture picture;
  ASSERT_EQ(image.Read(picture, 24), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(0, 0), 0x0803FCu);  // entry 3: red 8, green 3, blue 252
  // SeekFrame is given no depth, so the 24-bit output chosen by the Read before it still applies.
  ASSERT_EQ(image.codec.SeekFrame(picture.pixels.data(), picture.pitch, 1), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(3, 1), 0x0904FBu);  // entry 4 of the first palette
  // A frame without sub-chunks leaves the image and counts as a frame.
  ASSERT_EQ(image.codec.SeekFrame(picture.pixels.data(), picture.pitch, 2), IMAGE_OK);
  EXPECT_EQ(image.codec.CurrentFrame(), 2);
  EXPECT_EQ(picture.Rgb(3, 1), 0x0904FBu);
}

// The third read takes the ring frame, which turns the last image back into the first. The fourth
// read must then go on with the second frame, since showing the first again would give 1 twice in
// a row.
TEST(Fli, RingFrameBringsTheFirstImageBackAndReadingGoesOnWithTheSecondFrame) {
  MemoryImage image(
      Flic(0xAF12, 2, 1, 10, {Frame({Colours(0), Copy(2, 1, 1)}), Frame({Copy(2, 1, 2)}), Frame({Copy(2, 1, 1)})}, 2));
  Picture picture;
  std::vector<unsigned> seen;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(image.Read(picture, 8), IMAGE_OK) << i;
    seen.push_back(picture.Index(0, 0));
  }
  EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 1, 2, 1, 2}));
}

// Each read depends on the one before: a copy of ones, a delta that misses the image, a delta on
// the last line, then black.
TEST(Fli, DeltaChunksAndBlack) {
  Bytes lc;
  Add16(lc, 300);  // first line past the height: nothing changes
  Add16(lc, 1);
  AddBytes(lc, {1, 0, 2, 9, 9});
  Bytes lc2;
  Add16(lc2, 1);
  Add16(lc2, 5);  // cut to the one line left
  // Two packets: skip 1 and copy 7, 8, then skip 0 and repeat 6 twice, as the negative count asks.
  // The row 1 1 1 1 1 1 becomes 1 7 8 6 6 1.
  AddBytes(lc2, {2, 1, 2, 7, 8, 0, static_cast<std::uint8_t>(-2), 6});
  MemoryImage image(Flic(0xAF11, 6, 2, 1,
                         {Frame({Colours(0), Copy(6, 2, 1)}), Frame({SubChunk(12, lc)}), Frame({SubChunk(12, lc2)}),
                          Frame({SubChunk(13, {})})},
                         4));
  Picture picture;
  ASSERT_EQ(image.Read(picture, 8), IMAGE_OK);
  ASSERT_EQ(image.Read(picture, 8), IMAGE_OK);
  EXPECT_EQ(Bytes(picture.Row(0), picture.Row(0) + 6), Bytes(6, 1));
  EXPECT_EQ(Bytes(picture.Row(1), picture.Row(1) + 6), Bytes(6, 1));
  ASSERT_EQ(image.Read(picture, 8), IMAGE_OK);
  EXPECT_EQ(Bytes(picture.Row(1), picture.Row(1) + 6), (Bytes{1, 7, 8, 6, 6, 1}));
  ASSERT_EQ(image.Read(picture, 8), IMAGE_OK);
  EXPECT_EQ(Bytes(picture.Row(1), picture.Row(1) + 6), Bytes(6, 0));
}

// The black chunk fills with index 0, not with the colour black. Entry 0 of Colours(40) is red 40,
// green 0, blue 255, and that is what 24-bit output must show.
TEST(Fli, BlackIsColourZeroAlsoInTrueColourOutput) {
  MemoryImage image(Flic(0xAF12, 2, 1, 1, {Frame({Colours(40), SubChunk(13, {})})}, 1));
  Picture picture;
  ASSERT_EQ(image.Read(picture, 24), IMAGE_OK);
  EXPECT_EQ(picture.Rgb(1, 0), 0x2800FFu);
}

TEST(Fli, ChunkSizesBelowTheirHeaderEndTheRead) {
  // A size of 2 is less than the 6 bytes of size and type, so no first frame is found and the file
  // is not recognised.
  Bytes tiny;
  Add32(tiny, 2);
  Add16(tiny, 0xF1FA);
  EXPECT_EQ(MemoryImage(Flic(0xAF12, 2, 1, 1, {tiny}, 1)).open_result, IMAGE_NOT_RECOGNISED);
  Bytes bad_sub;
  // A reader that moved on by a size of 0 would stay at the same sub-chunk, so this has to end as
  // an error.
  Add32(bad_sub, 0);
  Add16(bad_sub, 16);
  Bytes frame = Frame({bad_sub});
  MemoryImage image(Flic(0xAF12, 2, 1, 1, {Frame({Colours(0)}), frame}, 2));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  Picture picture;
  ASSERT_EQ(image.Read(picture, 8), IMAGE_OK);
  EXPECT_EQ(image.Read(picture, 8), IMAGE_DATA_ERROR);
  // An unknown chunk type is normally skipped by its size; 3 would lead back into its own header.
  Bytes stray;
  Add32(stray, 3);
  Add16(stray, 0x1234);
  MemoryImage skipping(Flic(0xAF12, 2, 1, 1, {Frame({Colours(0)}), stray}, 2));
  ASSERT_EQ(skipping.Read(picture, 8), IMAGE_OK);
  EXPECT_EQ(skipping.Read(picture, 8), IMAGE_DATA_ERROR);
}

TEST(Fli, SubChunkLongerThanTheFileAnswers11) {
  Bytes copy = Copy(4, 4, 1);
  // The sub-chunk is really 22 bytes long. Opening does not notice the false size; reading the
  // pixels does.
  Put32(copy, 0, 1000);
  MemoryImage image(Flic(0xAF12, 4, 4, 1, {Frame({Colours(0), copy})}, 1));
  ASSERT_EQ(image.open_result, IMAGE_OK);
  Picture picture;
  EXPECT_EQ(image.Read(picture, 8), IMAGE_DATA_ERROR);
}

TEST(Fli, DepthOtherThan8AndSizesBeyondTheCap) {
  Bytes deep = Flic(0xAF12, 2, 1, 1, {Frame({Colours(0)})}, 1);
  // Offset 12 is the low byte of the depth field.
  deep[12] = 16;
  EXPECT_EQ(MemoryImage(deep).open_result, IMAGE_NOT_RECOGNISED);
  // Each side fits its 16-bit field, but the area of 3,600,000,000 is more than a signed 32-bit
  // integer holds.
  EXPECT_EQ(MemoryImage(Flic(0xAF12, 60000, 60000, 1, {Frame({Colours(0)})}, 1)).open_result,
            IMAGE_BAD_HEADER_VALUE);
}

}  // namespace
