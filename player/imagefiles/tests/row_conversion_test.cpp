// Output formats and row conversion of the filter base.
#include <gtest/gtest.h>

#include <string>

#include "player/imagefiles/image_result.h"
#include "player/imagefiles/tests/image_test_support.h"

namespace {

// A filter whose image depth and palette the test sets, to drive the base's conversion directly.
class FakeFilter : public CImageFlt {
 public:
  // The row sizes follow from depth and width, so ComputeRowBytes comes after both are set.
  FakeFilter(int depth, int width = 4) : CImageFlt(0, 0, 0) {
    depth_ = depth;
    width_ = width;
    height_ = 1;
    ComputeRowBytes();
  }
  void SetPalette(const win::LOGPALETTE& palette) {
    ResetPalette(palette.palNumEntries);
    *palette_.get() = palette;
  }
  // The buffer has room for the widest pixel, 4 bytes, plus 8 spare ones. It is filled with 0xEE
  // and cut to the real output size, so a byte that ConvertRow leaves unwritten shows up in the
  // comparison.
  Bytes Convert(const Bytes& source, int pixels) {
    Bytes out(static_cast<std::size_t>(pixels) * 4 + 8, 0xEE);
    ConvertRow(out.data(), source.data(), pixels);
    out.resize(static_cast<std::size_t>(pixels) * OutputBytesPerPixel());
    return out;
  }
  // The tests drive the output format and the row conversion alone, so the stream side can answer
  // with fixed values.
  CImageFlt* CreateInstance() override { return nullptr; }
  std::uint32_t Tag() override { return 0; }
  bool AcceptsSignature(CInputStream&, std::uint32_t) override { return false; }
  int Open(CInputStream&) override { return 0; }
  int ReadFrame(CInputStream&, std::uint8_t*, int, std::uint8_t*) override { return 0; }
};

const win::LOGPALETTE kBlackGreenWhite = MakePalette({{0, 0, 0}, {0, 255, 0}, {255, 255, 255}});

TEST(RowConversion, EightBitIntoItsOwnPaletteConvertsNothing) {
  FakeFilter filter(8);
  filter.SetPalette(kBlackGreenWhite);
  ASSERT_EQ(filter.SetOutputFormat(8, filter.Palette()), IMAGE_OK);
  EXPECT_FALSE(filter.Converting());
}

TEST(RowConversion, SameColoursCopyOtherOrderRemaps) {
  FakeFilter filter(8);
  filter.SetPalette(kBlackGreenWhite);
  // A copy at another address shows that the colours are compared, not just the pointers.
  win::LOGPALETTE same = kBlackGreenWhite;
  ASSERT_EQ(filter.SetOutputFormat(8, &same), IMAGE_OK);
  EXPECT_FALSE(filter.Converting());
  // Black moves to 1, green to 2 and white to 0, so indexes 0, 1, 2, 1 become 1, 2, 0, 2.
  win::LOGPALETTE reordered = MakePalette({{255, 255, 255}, {0, 0, 0}, {0, 255, 0}});
  ASSERT_EQ(filter.SetOutputFormat(8, &reordered), IMAGE_OK);
  EXPECT_TRUE(filter.Converting());
  EXPECT_EQ(filter.Convert({0, 1, 2, 1}, 4), (Bytes{1, 2, 0, 2}));
}

TEST(RowConversion, IndexesPastThePaletteMapToEntryZero) {
  FakeFilter filter(8);
  filter.SetPalette(MakePalette({{10, 10, 10}, {200, 0, 0}}));
  // The unset source entries are black, which would be nearest to entry 2. Entry 0 is almost
  // white, so a 0 for indexes 7 and 255 proves they are not matched by colour.
  win::LOGPALETTE output = MakePalette({{250, 250, 250}, {200, 0, 0}, {10, 10, 10}});
  ASSERT_EQ(filter.SetOutputFormat(8, &output), IMAGE_OK);
  EXPECT_EQ(filter.Convert({0, 1, 7, 255}, 4), (Bytes{2, 1, 0, 0}));
}

// Both pixels reduce to blue 1, green 50 and red 3 in 5-6-5, and both must get green, entry 1.
TEST(RowConversion, TrueColourIntoAPaletteFindsTheNearestEntryOncePerCell) {
  FakeFilter filter(24, 2);
  win::LOGPALETTE output = kBlackGreenWhite;
  ASSERT_EQ(filter.SetOutputFormat(8, &output), IMAGE_OK);
  // (blue 10, green 200, red 30) and a neighbour in the same 5-6-5 cell.
  EXPECT_EQ(filter.Convert({10, 200, 30, 12, 201, 31}, 2), (Bytes{1, 1}));
}

TEST(RowConversion, NearestEntryTieGoesToTheLowerIndex) {
  win::LOGPALETTE palette = MakePalette({{0, 0, 0}, {20, 0, 0}, {10, 10, 0}});
  // All three entries are at distance 10 from this colour, so the lowest index wins.
  EXPECT_EQ(NearestPaletteIndex(&palette, 10, 0, 0), 0);
  EXPECT_EQ(NearestPaletteIndex(&palette, 10, 10, 0), 2);
  win::LOGPALETTE empty = MakePalette({});
  // An empty palette also answers 0, so a result of 0 does not prove that an entry exists.
  EXPECT_EQ(NearestPaletteIndex(&empty, 1, 2, 3), 0);
}

// Pixels are stored low byte first at 15 and 16 bits, and blue first at 24 and 32.
struct DepthCase {
  int from, to;
  Bytes source, expected;
};

// GoogleTest calls this for failure messages, which then name the depths instead of dumping raw
// bytes.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.from << " -> " << c.to; }

class DepthConversion : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthConversion, ConvertsOnePixel) {
  const DepthCase& c = GetParam();
  FakeFilter filter(c.from, 1);
  ASSERT_EQ(filter.SetOutputFormat(c.to, nullptr), IMAGE_OK);
  EXPECT_EQ(filter.Convert(c.source, 1), c.expected);
}

// Widening shifts without filling the low bits: a full 5-bit value of 31 becomes 0xF8 and a 6-bit
// 63 becomes 0xFC. From 15 to 16 bits green 31 becomes 62, so 0x7FFF turns into 0xFFDF. The fourth
// byte of 32-bit output is 0, and on the way to 24 bits it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, DepthConversion,
    ::testing::Values(DepthCase{16, 15, {0xFF, 0xFF}, {0xFF, 0x7F}}, DepthCase{15, 16, {0xFF, 0x7F}, {0xDF, 0xFF}},
                      DepthCase{15, 24, {0xFF, 0x7F}, {0xF8, 0xF8, 0xF8}},
                      DepthCase{16, 24, {0xFF, 0xFF}, {0xF8, 0xFC, 0xF8}},
                      DepthCase{16, 32, {0x1F, 0x00}, {0xF8, 0x00, 0x00, 0x00}},
                      DepthCase{24, 15, {0xFF, 0x00, 0xFF}, {0x1F, 0x7C}},
                      DepthCase{24, 16, {0x00, 0xFF, 0x00}, {0xE0, 0x07}},
                      DepthCase{24, 32, {1, 2, 3}, {1, 2, 3, 0}}, DepthCase{32, 24, {1, 2, 3, 4}, {1, 2, 3}}),
    [](const ::testing::TestParamInfo<DepthCase>& info) {
      return "From" + std::to_string(info.param.from) + "To" + std::to_string(info.param.to);
    });

// One filter is switched through all four depths, so each SetOutputFormat must fully replace the
// conversion set before it.
TEST(RowConversion, PaletteImageToEveryDepth) {
  FakeFilter filter(8, 1);
  filter.SetPalette(MakePalette({{0x10, 0x20, 0x30}, {0xFF, 0x80, 0x08}}));
  ASSERT_EQ(filter.SetOutputFormat(24, nullptr), IMAGE_OK);
  EXPECT_EQ(filter.Convert({1}, 1), (Bytes{0x08, 0x80, 0xFF}));
  ASSERT_EQ(filter.SetOutputFormat(32, nullptr), IMAGE_OK);
  EXPECT_EQ(filter.Convert({0}, 1), (Bytes{0x30, 0x20, 0x10, 0}));
  ASSERT_EQ(filter.SetOutputFormat(16, nullptr), IMAGE_OK);
  EXPECT_EQ(filter.Convert({1}, 1), (Bytes{0x01, 0xFC}));  // 11111 100000 00001
  ASSERT_EQ(filter.SetOutputFormat(15, nullptr), IMAGE_OK);
  EXPECT_EQ(filter.Convert({1}, 1), (Bytes{0x01, 0x7E}));  // 0 11111 10000 00001
}

TEST(RowConversion, BadOutputFormatsAnswer14) {
  FakeFilter filter(24);
  win::LOGPALETTE big = kBlackGreenWhite;
  // An 8-bit index reaches 256 entries, so a count of 300 is refused. Depth 12 is not an output
  // format, and 8-bit output needs a palette.
  big.palNumEntries = 300;
  EXPECT_EQ(filter.SetOutputFormat(12, &big), IMAGE_BAD_ARGUMENT);
  EXPECT_EQ(filter.SetOutputFormat(8, &big), IMAGE_BAD_ARGUMENT);
  EXPECT_EQ(filter.SetOutputFormat(8, nullptr), IMAGE_BAD_ARGUMENT);
}

}  // namespace
