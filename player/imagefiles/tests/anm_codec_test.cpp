// ANM reader and writer, and the codec's registry, opening, seeking and saving.
#include <gtest/gtest.h>

#include <random>

#include "engine/foundation/file_handles.h"
#include "player/imagefiles/anm_filter.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/tests/image_test_support.h"

namespace {

// delays runs parallel to frames: WriteAnimation takes delays[i] for frames[i], so both need the
// same length.
struct Animation {
  int width, height, depth;
  std::vector<Picture> frames;
  std::vector<int> delays;
};

// Runs the writer through its whole sequence: begin, the frames in order, finish. Each frame is
// handed over together with the pixels of the one before it, null for the first, which is what the
// writer compares against. A delay of 0 in the animation stands for default_delay.
Bytes WriteAnimation(const Animation& a, int quality, int default_delay = 50, int play_count = 1) {
  CAnmFlt writer;
  writer.SetQuality(quality);
  CMemoryOutputStream out;
  win::LOGPALETTE palette = MakePalette({{1, 2, 3}, {4, 5, 6}}, 256);
  EXPECT_EQ(writer.BeginAnimation(out, a.width, a.height, a.depth, static_cast<int>(a.frames.size()), default_delay,
                                  play_count, 1, "user", 4),
            IMAGE_OK);
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    const Picture& frame = a.frames[i];
    EXPECT_EQ(writer.WriteAnimationFrame(out, i ? a.frames[i - 1].pixels.data() : nullptr, frame.pixels.data(),
                                         a.width, a.height, frame.pitch, 0, &palette, a.delays[i], 0),
              IMAGE_OK);
  }
  writer.FinishWriting(out);
  return Written(out);
}

// Frames that change in scattered patches, rows and single pixels, and sometimes not at all.
Animation RandomAnimation(int depth, unsigned seed) {
  std::mt19937 rnd(seed);
  Animation a{static_cast<int>(rnd() % 40 + 1), static_cast<int>(rnd() % 30 + 1), depth, {}, {}};
  Picture frame(a.width, a.height, depth);
  // Bytes per pixel: the added 1 makes 15 bits count as two bytes (16 / 8) and leaves the other
  // depths right, as 8 gives 9 / 8 = 1.
  const int bpp = (depth + 1) / 8;
  for (auto& byte : frame.pixels) byte = static_cast<std::uint8_t>(rnd());
  for (int i = 0; i < 8; ++i) {
    if (i > 0) {
      // About a quarter of the later frames get no change at all, which exercises the merging of
      // identical frames.
      int changes = static_cast<int>(rnd() % 4 == 0 ? 0 : rnd() % 300);
      for (int c = 0; c < changes; ++c) {
        int x = static_cast<int>(rnd() % a.width), y = static_cast<int>(rnd() % a.height);
        // Runs reach 200 pixels while the width is 40 at most, so many are cut off at the right
        // edge and cover the end of a row.
        int run = static_cast<int>(rnd() % 200 + 1);
        for (int k = 0; k < run && x + k < a.width; ++k) {
          std::uint8_t* p = frame.Row(y) + (x + k) * bpp;
          // The XOR value is 1 to 255, never 0, so a touch does alter the byte, though a later
          // touch may undo it.
          p[rnd() % bpp] ^= static_cast<std::uint8_t>(rnd() % 255 + 1);
        }
      }
    }
    a.frames.push_back(frame);
    a.delays.push_back(static_cast<int>(rnd() % 3 == 0 ? 0 : rnd() % 200 + 1));
  }
  return a;
}

// Writes random animations and reads them back frame by frame. Because the writer merges frames,
// the test walks its own list with shown and works out which source frame and which summed delay
// the next read must answer.
TEST(Anm, RandomFrameSequencesRoundTripAtEveryDepth) {
  for (int depth : {8, 15, 16, 24, 32}) {
    for (int quality : {-1, 5, 90}) {
      for (unsigned seed = 1; seed <= 6; ++seed) {
        Animation a = RandomAnimation(depth, seed * 31 + depth);
        MemoryImage image(WriteAnimation(a, quality));
        ASSERT_EQ(image.open_result, IMAGE_OK);
        ASSERT_EQ(image.codec.BitsPerPixel(), depth);
        EXPECT_EQ(image.codec.Filter()->UserDataSize(), 4);
        Picture picture(a.width, a.height, depth);
        std::size_t shown = 0;
        while (true) {
          int r = image.Read(picture, depth);
          if (r == IMAGE_NO_MORE_FRAMES) break;
          ASSERT_EQ(r, IMAGE_OK);
          // Unchanged frames were merged into the frame before them: find the frame shown now.
          int expected_delay = 0;
          while (true) {
            // A stored 0 counts as WriteAnimation's default of 50: two equal frames with delays 30
            // and 0 must come back as one frame of 80.
            expected_delay += a.delays[shown] ? a.delays[shown] : 50;
            // Whole buffers can be compared, row padding included, because RandomAnimation changes
            // only bytes inside the width after the first frame.
            if (shown + 1 >= a.frames.size() || a.frames[shown + 1].pixels != a.frames[shown].pixels) break;
            ++shown;
          }
          // Only the visible bytes of a row are compared; the padding up to the pitch need not
          // survive.
          for (int y = 0; y < a.height; ++y) {
            ASSERT_EQ(Bytes(picture.Row(y), picture.Row(y) + a.width * ((depth + 1) / 8)),
                      Bytes(a.frames[shown].Row(y), a.frames[shown].Row(y) + a.width * ((depth + 1) / 8)))
                << "depth " << depth << " quality " << quality << " seed " << seed << " frame " << shown;
          }
          EXPECT_EQ(image.codec.FrameDelay(image.codec.CurrentFrame()), expected_delay);
          ++shown;
        }
        // Merged frames were counted on the way, so a frame lost at the end of the file would show
        // here.
        EXPECT_EQ(shown, a.frames.size());
      }
    }
  }
}

TEST(Anm, WriterCodesOfSmallChanges) {
  // Writes two frames that differ only in the first byte of the given pixels, set to 0x33, and
  // returns the second frame's 28-byte header and its coded data.
  auto delta_data = [](int depth, const std::vector<std::pair<int, int>>& changes, int width, int height) {
    Animation a{width, height, depth, {Picture(width, height, depth), Picture(width, height, depth)}, {10, 10}};
    for (auto [x, y] : changes) a.frames[1].Row(y)[x * ((depth + 1) / 8)] = 0x33;
    Bytes file = WriteAnimation(a, 0);
    // Header, user data, palette (8 bits), key frame: the delta frame is last.
    std::size_t at = 40 + 8 + 4 + (depth == 8 ? 8 + 772 : 0);
    // Steps over the key frame: 8 bytes of chunk header plus the body size, of which the low three
    // bytes are enough here.
    at += 8 + (file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16);
    Bytes frame_header(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 36));
    Bytes data(file.begin() + static_cast<long>(at + 36), file.end());
    return std::make_pair(frame_header, data);
  };
  auto [header, data] = delta_data(8, {{10, 5}, {11, 5}, {12, 5}}, 20, 8);
  // Skips delay and flags; what follows is the changed rectangle as x 10, y 5, width 3, height 1.
  EXPECT_EQ(Bytes(header.begin() + 8, header.begin() + 24), (Bytes{10, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(data, (Bytes{1, 3, 0x33, 0x33, 0x33, 0, 0}));
  auto [header2, data2] = delta_data(8, {{0, 0}, {4, 0}}, 8, 1);
  // At 8 bits the three unchanged pixels between the changes are written out as 0, 0, 0 in a run
  // of four.
  EXPECT_EQ(data2, (Bytes{1, 1, 0x33, 4, 0, 0, 0, 0x33, 0, 0}));
  auto [header3, data3] = delta_data(16, {{0, 0}, {4, 0}}, 8, 1);
  // At 16 bits the same gap is passed with the single code 0x83 instead, and the two changed
  // pixels are stored separately.
  EXPECT_EQ(data3, (Bytes{1, 1, 0x33, 0, 0x83, 1, 0x33, 0, 0, 0}));
}

// The first two frames are equal, so their delays 30 and 20 become one frame of 50; the third
// differs in one byte and keeps its 7.
TEST(Anm, IdenticalFrameLengthensThePreviousDelayAndIsNotCounted) {
  Animation a{4, 2, 24, {Picture(4, 2, 24), Picture(4, 2, 24), Picture(4, 2, 24)}, {30, 20, 7}};
  a.frames[2].pixels[0] = 9;
  Bytes file = WriteAnimation(a, 0);
  // Offset 28 holds the low byte of the frame count, as in AnmHeader; two of the three frames
  // remain. The total at 36 is 50 + 7.
  EXPECT_EQ(file[28], 2);  // frames stored
  EXPECT_EQ(file[36], 57);  // total play time
  MemoryImage image(file);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(image.codec.FrameDelay(0), 50);
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(image.codec.FrameDelay(1), 7);
  EXPECT_EQ(image.Read(picture), IMAGE_NO_MORE_FRAMES);
  image.codec.Rewind();
  // The 0xEE fill shows that the frame was really written: a 0 can come only from the first frame,
  // as the last one has 9 in this place.
  Picture again(4, 2, 24, 0xEE);
  ASSERT_EQ(image.codec.Filter()->ReadFrame(image.stream, again.pixels.data(), again.pitch, nullptr), IMAGE_OK);
  EXPECT_EQ(again.pixels[0], 0);
}

// Builds the 40-byte file header by hand: signature, eight zero bytes, then seven 32-bit values,
// with the frame count at 28, the default delay at 32 and the total play time, left 0, at 36.
Bytes AnmHeader(int width, int height, int depth, int frames, int delay) {
  Bytes b = {'A', 'N', 'M', 'K'};
  b.resize(12, 0);
  Add32(b, static_cast<std::uint32_t>(width));
  Add32(b, static_cast<std::uint32_t>(height));
  Add32(b, static_cast<std::uint32_t>(depth));
  Add32(b, 0);
  Add32(b, static_cast<std::uint32_t>(frames));
  Add32(b, static_cast<std::uint32_t>(delay));
  Add32(b, 0);
  return b;
}

// The size field counts the body only, not the eight bytes of id, filler and size in front of it.
void AddChunk(Bytes& b, int id, const Bytes& body) {
  Add16(b, id);
  Add16(b, 0);
  Add32(b, static_cast<std::uint32_t>(body.size()));
  AddBytes(b, body);
}

// Seven 32-bit values, 28 bytes, precede the data. The last one, at offset 24, tells how the data
// is packed; 0 means it is stored as it is.
Bytes FrameBody(int delay, int flags, int x, int y, int w, int h, const Bytes& data) {
  Bytes b;
  for (int v : {delay, flags, x, y, w, h, 0}) Add32(b, static_cast<std::uint32_t>(v));
  AddBytes(b, data);
  return b;
}

TEST(Anm, ReaderSkipsUnknownChunksHonoursUnchangedFramesAndDefaultDelays) {
  Bytes file = AnmHeader(2, 1, 8, 3, 40);
  // Three bytes of body make the next chunk start at an odd offset, 40 + 8 + 3 = 51, so the reader
  // must go by the exact size.
  AddChunk(file, 0x1234, {1, 2, 3});
  AddChunk(file, kAnmPlaySettings, {3, 0, 0, 0, 1, 0, 0, 0});
  AddChunk(file, kAnmKeyFrame, FrameBody(0, 0, 0, 0, 2, 1, {5, 6}));
  AddChunk(file, kAnmPalette, {0, 0, 1, 0, 255, 255, 255});  // between frames: not applied
  // The frame carries no data but still counts: it is read as a frame of its own, with delay 15
  // and the pixels 5, 6 of the key frame.
  AddChunk(file, kAnmDeltaFrame, FrameBody(15, kAnmFrameUnchanged, 0, 0, 2, 1, {}));
  // Changes the single pixel at x = 1 to 9, so 5, 6 becomes 5, 9; its delay of 0 falls back to the
  // header's 40.
  AddChunk(file, kAnmDeltaFrame, FrameBody(0, 0, 1, 0, 1, 1, {1, 1, 9, 0, 0}));
  MemoryImage image(file);
  ASSERT_EQ(image.open_result, IMAGE_OK);
  EXPECT_EQ(image.codec.DefaultPlayCount(), 3);
  EXPECT_EQ(image.codec.DefaultLoopFrame(), 1);
  // Still 0 and not 255: the palette chunk that comes after the first frame left the palette
  // alone.
  EXPECT_EQ(image.codec.Palette()->palPalEntry[0].peRed, 0);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(image.codec.FrameDelay(0), 40);
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(image.codec.FrameDelay(1), 15);
  EXPECT_EQ(Bytes(picture.Row(0), picture.Row(0) + 2), (Bytes{5, 6}));
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  EXPECT_EQ(Bytes(picture.Row(0), picture.Row(0) + 2), (Bytes{5, 9}));
  EXPECT_EQ(image.Read(picture), IMAGE_NO_MORE_FRAMES);
}

TEST(Anm, DeltaCodesOutsideTheImageAreNotCarriedOut) {
  Bytes file = AnmHeader(3, 2, 8, 2, 10);
  AddChunk(file, kAnmKeyFrame, FrameBody(0, 0, 0, 0, 3, 2, Bytes(6, 1)));
  // Rectangle at (2, 1): a run of three pixels passes the right edge, the next row is past the bottom.
  AddChunk(file, kAnmDeltaFrame, FrameBody(0, 0, 2, 1, 3, 2, {2, 3, 7, 7, 7, 0, 2, 8, 8, 0, 0x85, 0}));
  MemoryImage image(file);
  Picture picture;
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  ASSERT_EQ(image.Read(picture), IMAGE_OK);
  // Of the three 7s only the first lies inside, at (2, 1). The others must not wrap into another
  // row, which the untouched row 0 confirms as well.
  EXPECT_EQ(Bytes(picture.Row(1), picture.Row(1) + 3), (Bytes{1, 1, 7}));
  EXPECT_EQ(Bytes(picture.Row(0), picture.Row(0) + 3), (Bytes{1, 1, 1}));
}

TEST(Anm, ResultCodesAndQualityLevels) {
  EXPECT_EQ(MemoryImage(AnmHeader(2, 2, 12, 1, 0)).open_result, IMAGE_BAD_HEADER_VALUE);
  // 100000 x 100000 pixels would need 10,000,000,000 bytes, more than 32 bits can count, so
  // opening already refuses the header.
  EXPECT_EQ(MemoryImage(AnmHeader(100000, 100000, 8, 1, 0)).open_result, IMAGE_BAD_HEADER_VALUE);
  // The signature is right but the header ends after six bytes, and that counts as not recognised
  // rather than as a bad value.
  EXPECT_EQ(MemoryImage(Bytes{'A', 'N', 'M', 'K', 0, 0}).open_result, IMAGE_NOT_RECOGNISED);
  Bytes packed = AnmHeader(2, 1, 8, 1, 0);
  Bytes body = FrameBody(0, 0, 0, 0, 2, 1, {0x78, 0x9C, 1, 2, 3});
  // Overwrites the packing field of FrameBody. Opening does not look into the frame, so the broken
  // data comes to light only when it is read.
  Put32(body, 24, 2);  // claims zlib data
  AddChunk(packed, kAnmKeyFrame, body);
  MemoryImage image(packed);
  Picture picture;
  EXPECT_EQ(image.Read(picture), IMAGE_DATA_ERROR);
  CAnmFlt filter;
  // The level is the quality's tens digit, 55 giving 5 and 5 giving 0; a negative quality gives
  // -1, zlib's default level.
  filter.SetQuality(55);
  EXPECT_EQ(filter.CompressionLevel(), 5);
  filter.SetQuality(95);
  EXPECT_EQ(filter.CompressionLevel(), 9);
  filter.SetQuality(5);
  EXPECT_EQ(filter.CompressionLevel(), 0);
  filter.SetQuality(-3);
  EXPECT_EQ(filter.CompressionLevel(), -1);
}

Bytes Bmp8(int width, int height) {
  Picture picture(width, height, 8);
  win::LOGPALETTE palette = MakePalette({{9, 9, 9}}, 256);
  CFltList registry;
  registry.Init(nullptr);
  // Prototype 0 is the BMP filter, so this relies on the order that RegistryOrderAndClaims checks.
  // The new instance belongs to the caller and is given back with Release.
  CImageFlt* bmp = registry.Prototype(0)->CreateInstance();
  CMemoryOutputStream out;
  bmp->WriteImage(out, picture.pixels.data(), width, height, 8, picture.pitch, &palette, 0);
  bmp->Release();
  return Written(out);
}

TEST(Codec, RegistryOrderAndClaims) {
  CFltList registry;
  ASSERT_EQ(registry.Init(nullptr), 0);
  ASSERT_EQ(registry.Count(), 7);
  std::vector<std::uint32_t> tags;
  for (int i = 0; i < 7; ++i) tags.push_back(registry.Prototype(i)->Tag());
  // A tag is four characters with the first in the lowest byte: 0x20504D42 is 'B', 'M', 'P',
  // space. The order runs BMP, JPEG, PNG, TGA, ANM, FLI, PCX.
  EXPECT_EQ(tags, (std::vector<std::uint32_t>{0x20504D42, 0x4745504A, 0x20474E50, 0x20414754, 0x204D4E41, 0x20494C46,
                                              0x20584350}));
  MemoryImage unknown(Bytes{'G', 'I', 'F', '8', '9', 'a'});
  EXPECT_EQ(unknown.open_result, IMAGE_NOT_RECOGNISED);
  EXPECT_EQ(unknown.codec.Filter(), nullptr);
  EXPECT_EQ(unknown.codec.Open(&unknown.stream), IMAGE_NOT_RECOGNISED);  // nothing held on to
  EXPECT_EQ(unknown.codec.Open(nullptr), IMAGE_NO_STREAM);
  MemoryImage bmp(Bmp8(3, 2));
  ASSERT_EQ(bmp.open_result, IMAGE_OK);
  EXPECT_EQ(bmp.codec.Open(&bmp.stream), IMAGE_ALREADY_OPEN);
  // The picture is two pixels wide and the image three, and a frame is not cut to fit.
  Picture narrow(2, 2, 8);
  EXPECT_EQ(bmp.codec.ReadFrame(narrow.pixels.data(), 2, 2, narrow.pitch, 8, nullptr, nullptr), IMAGE_SIZE_MISMATCH);
}

TEST(Codec, FourBitImageAnswers12AndDropsTheStream) {
  Bytes bmp = Bmp8(2, 2);
  // Byte 28 of a BMP file is the low byte of its bits per pixel, so the 8-bit file now claims 4.
  bmp[28] = 4;
  MemoryImage image(bmp);
  EXPECT_EQ(image.open_result, IMAGE_FORM_NOT_SUPPORTED);
  EXPECT_EQ(image.codec.Filter(), nullptr);
  EXPECT_NE(image.codec.Open(&image.stream), IMAGE_ALREADY_OPEN);
}

TEST(Codec, SeekFrame) {
  Animation a{2, 1, 8, {Picture(2, 1, 8, 1), Picture(2, 1, 8, 2), Picture(2, 1, 8, 3)}, {10, 10, 10}};
  MemoryImage image(WriteAnimation(a, -1));
  Picture picture(2, 1, 8);
  // Seeking needs the output format that an earlier read has set; before the first read there is
  // none.
  EXPECT_EQ(image.codec.SeekFrame(picture.pixels.data(), picture.pitch, 1), IMAGE_NO_FORMAT);
  ASSERT_EQ(image.Read(picture, 8), IMAGE_OK);
  // Frame 5 lies past the end and is brought down to the last one, 2.
  ASSERT_EQ(image.codec.SeekFrame(picture.pixels.data(), picture.pitch, 5), IMAGE_OK);
  EXPECT_EQ(image.codec.CurrentFrame(), 2);
  EXPECT_EQ(picture.Index(0, 0), 3u);
  // The marker shows that seeking to the frame already current leaves the buffer alone.
  picture.pixels[0] = 77;
  ASSERT_EQ(image.codec.SeekFrame(picture.pixels.data(), picture.pitch, 2), IMAGE_OK);
  EXPECT_EQ(picture.Index(0, 0), 77u);  // nothing read
  ASSERT_EQ(image.codec.SeekFrame(picture.pixels.data(), picture.pitch, 0), IMAGE_OK);
  EXPECT_EQ(image.codec.CurrentFrame(), 0);
  EXPECT_EQ(picture.Index(0, 0), 1u);

  MemoryImage still(Bmp8(2, 1));
  Picture one;
  ASSERT_EQ(still.Read(one), IMAGE_OK);
  EXPECT_EQ(still.codec.SeekFrame(one.pixels.data(), one.pitch, 0), IMAGE_CANNOT_DO);
}

// Answers -1 when the file cannot be opened, which sets a file never created apart from an empty
// one of length 0.
std::int64_t FileLength(const char* name) {
  FileHandle file = OpenFileHandle(name, FILE_OPEN_READ);
  if (file == win::INVALID_HANDLE_VALUE) return -1;
  std::int64_t length = GetFileLength(file);
  CloseFileHandle(file);
  return length;
}

TEST(Codec, SaveChecksItsArgumentsAndTheFormatsDepths) {
  CFltList registry;
  registry.Init(nullptr);
  CImageCodec codec(&registry);
  Picture picture(4, 4, 24);
  const char* png = "/tmp/marquee-imagefiles-save-test.png";
  const char* pcx = "/tmp/marquee-imagefiles-save-test.pcx";
  EXPECT_EQ(codec.Save(png, picture.pixels.data(), 4, 4, 24, picture.pitch, nullptr, 0), IMAGE_NO_FORMAT);
  EXPECT_EQ(codec.UseFormat(0x12345678), 0);
  ASSERT_EQ(codec.UseFormat(FormatTag('P', 'N', 'G', ' ')), 1);
  EXPECT_EQ(codec.Save(nullptr, picture.pixels.data(), 4, 4, 24, picture.pitch, nullptr, 0), IMAGE_BAD_ARGUMENT);
  EXPECT_EQ(codec.Save(png, picture.pixels.data(), 0, 4, 24, picture.pitch, nullptr, 0), IMAGE_BAD_ARGUMENT);
  // The test does not delete its files, so one from an earlier run would make the check for -1
  // fail. Where there is none, a refused depth must not create the file.
  if (FileLength(png) < 0) {
    EXPECT_EQ(codec.Save(png, picture.pixels.data(), 4, 4, 15, picture.pitch, nullptr, 0), IMAGE_DEPTH_NOT_WRITABLE);
    EXPECT_EQ(FileLength(png), -1);
  }
  ASSERT_EQ(codec.Save(png, picture.pixels.data(), 4, 4, 24, picture.pitch, nullptr, 0), IMAGE_OK);
  EXPECT_GT(FileLength(png), 50);
  ASSERT_EQ(codec.UseFormat(FormatTag('P', 'C', 'X', ' ')), 1);
  EXPECT_EQ(codec.CanSave(), 0);
  EXPECT_EQ(codec.Save(pcx, picture.pixels.data(), 4, 4, 24, picture.pitch, nullptr, 0), IMAGE_CANNOT_DO);
  // Here the refusal comes after the file has been opened for writing, so an empty file stays
  // behind.
  EXPECT_EQ(FileLength(pcx), 0);
}

}  // namespace
