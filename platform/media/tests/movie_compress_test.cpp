// Still-image compression: each codec compresses a picture of any size within the size it
// announces, fills the image description, and its own decoding gives the picture back (exactly for
// Animation); bad areas and unknown codecs are refused.
#include "platform/media/movie_compress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace qt;

// Both sizes are multiples of 4, so whole 4 x 4 blocks cover the picture and Cinepak reports it
// unchanged. The even width also suits component video.
constexpr int kWidth = 12;
constexpr int kHeight = 8;

class CompressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QTNewGWorld(&world_, k32BGRAPixelFormat, &bounds_, nullptr, nullptr, 0), noErr);
    pixels_ = GetGWorldPixMap(world_);
    // The pixels stay locked until TearDown, because the tests read them through baseAddr.
    LockPixels(pixels_);
    // Left and right halves in two colours, a dot in the corner.
    for (int y = 0; y < kHeight; ++y) {
      // Rows are found through rowBytes, since a row may be longer than its 12 * 4 bytes of
      // pixels.
      auto* row = reinterpret_cast<std::uint8_t*>((*pixels_)->baseAddr) + y * (*pixels_)->rowBytes;
      for (int x = 0; x < kWidth; ++x) {
        // Blue, green, red: the left half is 20 80 E0 and the right half C0 80 10. Green is the
        // same in both, so the edge shows in blue and red.
        const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(x < kWidth / 2 ? 0x20 : 0xC0), 0x80,
                                     static_cast<std::uint8_t>(x < kWidth / 2 ? 0xE0 : 0x10)};
        std::memcpy(row + x * 4, bgr, 3);
        row[x * 4 + 3] = 0xFF;
      }
    }
    // Turns the pixel at 0,0 white; its fourth byte is already FF.
    std::memset(reinterpret_cast<std::uint8_t*>((*pixels_)->baseAddr), 0xFF, 3);
  }
  void TearDown() override {
    // The pixel map belongs to the world, so it is unlocked before the world is disposed of.
    UnlockPixels(pixels_);
    DisposeGWorld(world_);
  }
  // Reads the source picture, with channel 0 blue, 1 green and 2 red. It returns int so that
  // differences can go below zero.
  int Pixel(int x, int y, int channel) const {
    return reinterpret_cast<const std::uint8_t*>((*pixels_)->baseAddr)[y * (*pixels_)->rowBytes + x * 4 + channel];
  }

  // A Rect is top, left, bottom, right, so the height comes before the width.
  Rect bounds_{0, 0, kHeight, kWidth};
  GWorldPtr world_ = nullptr;
  PixMapHandle pixels_ = nullptr;
};

// One codec with the depth its description must report and the largest error allowed in its
// decoded picture.
struct Case {
  CodecType type;
  std::int16_t depth;
  int tolerance;  // per channel, after decoding
};

// Tolerances are on the 0 to 255 scale. The 8 for the 16-bit codec is one step of a channel kept
// in five bits (256 / 32).
const Case kCases[] = {
    {kAnimationCodecType, 24, 0}, {kCinepakCodecType, 24, 48}, {kGraphicsCodecType, 8, 40},
    {kVideoCodecType, 16, 8},     {kComponentVideoCodecType, 24, 12},
};

TEST_F(CompressTest, EachCodecRoundTrips) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type);
    long size = 0;
    // CompressImage isn't told how large the buffer is, so this announced maximum is the only
    // bound on what it writes. It has to be asked for with the same area, quality and codec.
    ASSERT_EQ(GetMaxCompressionSize(pixels_, &bounds_, 0, codecHighQuality, c.type, anyCodec, &size), noErr);
    std::vector<char> data(static_cast<std::size_t>(size));
    // The handle must already have room for the whole description; a smaller one is refused, as
    // the last test shows.
    Handle description = NewHandle(sizeof(ImageDescription));
    ASSERT_EQ(CompressImage(pixels_, &bounds_, codecHighQuality, c.type, description, data.data()), noErr);
    ImageDescription d{};
    // The description is copied out before its handle is disposed of.
    std::memcpy(&d, *description, sizeof d);
    DisposeHandle(description);
    // 86 bytes is the size of a QuickTime image description without extensions.
    EXPECT_EQ(d.idSize, 86);
    EXPECT_EQ(d.cType, c.type);
    EXPECT_EQ(d.width, kWidth);
    EXPECT_EQ(d.height, kHeight);
    EXPECT_EQ(d.depth, c.depth);
    EXPECT_EQ(d.frameCount, 1);
    ASSERT_GT(d.dataSize, 0);
    ASSERT_LE(d.dataSize, size);

    // Only the dataSize bytes are handed on, so decoding can't depend on the unused rest of the
    // buffer.
    std::vector<std::uint8_t> bytes(data.begin(), data.begin() + d.dataSize);
    std::vector<std::uint8_t> desc(sizeof d);
    std::memcpy(desc.data(), &d, sizeof d);
    std::vector<std::uint8_t> bgra;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(DecompressImage(bytes, desc, bgra, &width, &height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // The halves (the corner dot is left to the lossy codecs' blocks).
    for (int y = 2; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
          // Decoded rows are packed without padding, unlike the world's. Pixel 3,2 in green is
          // byte (2 * 12 + 3) * 4 + 1 = 109.
          const int got = bgra[static_cast<std::size_t>((y * kWidth + x) * 4 + channel)];
          ASSERT_LE(std::abs(got - Pixel(x, y, channel)), c.tolerance) << x << "," << y << " channel " << channel;
        }
      }
    }
    // The loop above starts at row 2 and so skips the white dot; the exact codec must return that
    // too.
    if (c.tolerance == 0) {
      EXPECT_EQ(bgra[0], 0xFF);
    }
  }
}

TEST_F(CompressTest, PartsOfOddSizesCompress) {
  // Starts away from the corner, and neither side is a multiple of 2 or 4, so the block codecs
  // meet partial blocks at the right and bottom.
  const Rect part{1, 1, 6, 8};  // 7 x 5
  // Component video is left out because it refuses odd widths.
  for (CodecType type : {kAnimationCodecType, kCinepakCodecType, kGraphicsCodecType, kVideoCodecType}) {
    SCOPED_TRACE(testing::Message() << std::hex << type);
    long size = 0;
    ASSERT_EQ(GetMaxCompressionSize(pixels_, &part, 0, codecLowQuality, type, anyCodec, &size), noErr);
    std::vector<char> data(static_cast<std::size_t>(size));
    Handle description = NewHandle(sizeof(ImageDescription));
    EXPECT_EQ(CompressImage(pixels_, &part, codecLowQuality, type, description, data.data()), noErr);
    ImageDescription d{};
    std::memcpy(&d, *description, sizeof d);
    DisposeHandle(description);
    std::vector<std::uint8_t> desc(sizeof d);
    std::memcpy(desc.data(), &d, sizeof d);
    std::vector<std::uint8_t> bgra;
    int width = 0;
    int height = 0;
    // Only success is checked, not the size, since a codec may enlarge the picture to whole
    // blocks.
    EXPECT_TRUE(DecompressImage(std::vector<std::uint8_t>(data.begin(), data.begin() + d.dataSize), desc, bgra, &width,
                                &height));
  }
}

TEST_F(CompressTest, CinepakGrowsToWholeBlocks) {
  // 10 wide and 6 high, which rounds up to 12 x 8 in blocks of 4. The description and the decoded
  // picture must both report the enlarged size.
  const Rect part{0, 0, 6, 10};
  long size = 0;
  ASSERT_EQ(GetMaxCompressionSize(pixels_, &part, 0, codecHighQuality, kCinepakCodecType, anyCodec, &size), noErr);
  std::vector<char> data(static_cast<std::size_t>(size));
  Handle description = NewHandle(sizeof(ImageDescription));
  ASSERT_EQ(CompressImage(pixels_, &part, codecHighQuality, kCinepakCodecType, description, data.data()), noErr);
  ImageDescription d{};
  std::memcpy(&d, *description, sizeof d);
  DisposeHandle(description);
  EXPECT_EQ(d.width, 12);
  EXPECT_EQ(d.height, 8);
  ASSERT_LE(d.dataSize, size);
  std::vector<std::uint8_t> desc(sizeof d);
  std::memcpy(desc.data(), &d, sizeof d);
  std::vector<std::uint8_t> bgra;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(DecompressImage(std::vector<std::uint8_t>(data.begin(), data.begin() + d.dataSize), desc, bgra, &width,
                              &height));
  EXPECT_EQ(width, 12);
  EXPECT_EQ(height, 8);
  // The right columns repeat column 9, of the right half's colour.
  EXPECT_NEAR(bgra[(7 * 12 + 11) * 4], Pixel(9, 5, 0), 48);
}

TEST_F(CompressTest, RefusesBadAreasAndUnknownCodecs) {
  long size = 0;
  // One row more than the world has.
  const Rect outside{0, 0, kHeight + 1, kWidth};
  // Top equals bottom, so the area has no rows.
  const Rect empty{2, 2, 2, 6};
  EXPECT_EQ(GetMaxCompressionSize(pixels_, &outside, 0, codecNormalQuality, kAnimationCodecType, anyCodec, &size), paramErr);
  EXPECT_EQ(GetMaxCompressionSize(pixels_, &empty, 0, codecNormalQuality, kAnimationCodecType, anyCodec, &size), paramErr);
  EXPECT_EQ(GetMaxCompressionSize(pixels_, &bounds_, 0, codecNormalQuality, kAnimationCodecType, anyCodec, nullptr),
            paramErr);
  // The area is valid here, so the error must name the codec and not the parameters.
  EXPECT_EQ(GetMaxCompressionSize(pixels_, &bounds_, 0, codecNormalQuality, FourCharCode('j', 'p', 'e', 'g'), anyCodec,
                                  &size),
            noCodecErr);
  std::vector<char> data(4096);
  // 10 bytes can't hold an image description, which makes the call fail although area and codec
  // are good.
  Handle small = NewHandle(10);
  EXPECT_EQ(CompressImage(pixels_, &bounds_, codecNormalQuality, kAnimationCodecType, small, data.data()), paramErr);
  DisposeHandle(small);
  // Component video pairs pixels: an odd width is refused.
  Handle description = NewHandle(sizeof(ImageDescription));
  const Rect odd{0, 0, kHeight, kWidth - 1};
  EXPECT_EQ(CompressImage(pixels_, &odd, codecNormalQuality, kComponentVideoCodecType, description, data.data()),
            paramErr);
  DisposeHandle(description);
  // A description that does not hold its data does not decode.
  std::vector<std::uint8_t> bgra;
  int width = 0;
  int height = 0;
  ImageDescription d{};
  d.cType = kAnimationCodecType;
  d.width = kWidth;
  d.height = kHeight;
  // The description claims 100 bytes while only 10 are passed below, so decoding has to compare
  // the two.
  d.dataSize = 100;
  std::vector<std::uint8_t> desc(sizeof d);
  std::memcpy(desc.data(), &d, sizeof d);
  EXPECT_FALSE(DecompressImage(std::vector<std::uint8_t>(10), desc, bgra, &width, &height));
}

}  // namespace
