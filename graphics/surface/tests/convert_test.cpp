// Depth conversion through blits between surfaces of different depths.
#include <gtest/gtest.h>

#include <sstream>

#include "surface_test_util.h"

namespace {

// Both pixel values are in stored form for their own depth, so a row tests the packing itself. The
// rule text appears in failure messages.
struct ConvertCase {
  int from;
  int to;
  std::uint32_t source;
  std::uint32_t expected;
  const char* rule;
};

// Two rows worked through: 24-bit 0x030201 has channels 3, 2 and 1, which all become 0 when
// shifted right by 3, so the result is raised to 1 and cannot be mistaken for a transparent zero.
// For 15 to 16 bits, 0x7FFF has green 31, which doubles to 62; 0xF800 + (62 << 5) + 0x1F = 0xFFDF.
const ConvertCase kConversions[] = {
    {24, 15, 0x030201, 0x0001, "a non-black colour never packs to 0"},
    {24, 15, 0x000000, 0x0000, "black stays 0"},
    {24, 16, 0x030201, 0x0001, "a non-black colour never packs to 0"},
    {24, 16, 0xFFFFFF, 0xFFFF, "white"},
    {24, 32, 0xF08040, 0x00F08040, "fourth byte 0"},
    {15, 24, 0x7FFF, 0xF8F8F8, "expanded with zero low bits"},
    {15, 32, 0x7C00, 0x00F80000, "red field to the red byte"},
    {15, 16, 0x7FFF, 0xFFDF, "green field shifted up, new low bit 0"},
    {16, 15, 0xFFFF, 0x7FFF, "green field shifted down"},
    {16, 15, 0x0020, 0x0001, "a non-zero pixel that becomes 0 becomes 1"},
    {16, 24, 0x07E0, 0x00FC00, "green expanded"},
    {32, 24, 0xAAF08040, 0xF08040, "the fourth byte is dropped"},
    {32, 24, 0xFF000000, 0x000000, "only the colour bytes count"},
    {32, 16, 0xFF000000, 0x0001, "a non-zero word never packs to 0"},
    {32, 15, 0x00000000, 0x0000, "zero stays zero"},
    {32, 15, 0x00F8F8F8, 0x7FFF, "packing of the colour bytes"},
};

// GoogleTest finds this overload by its name and argument type and uses it to print the parameter.
void PrintTo(const ConvertCase& c, std::ostream* out) {
  *out << c.from << " -> " << c.to << " of 0x" << std::hex << c.source << ": " << c.rule;
}

class ConvertTest : public GraphicsTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertTest, PlainBlitConvertsEachPixel) {
  const ConvertCase& c = GetParam();
  auto s = MakeSurface(c.from, 3, 2), d = MakeSurface(c.to, 3, 2);
  FillRaw(*s, c.source);
  // The fill differs from every expected value, so a pixel the blit missed cannot pass.
  FillRaw(*d, 0x5A5A5A5A);
  ASSERT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 3, 2, 0, DRAW_COPY, 0, 0), 1);
  // The last pixel of the last row is right only if the blit advanced correctly along both the row
  // and the pitch.
  EXPECT_EQ(GetRaw(*d, 2, 1), c.expected) << c.from << " -> " << c.to << ": " << c.rule;
}

// Test names must be unique, so two rows may not share both depths and the source value. The
// depths are written before std::hex and stay decimal, as in From24To15Of30201.
INSTANTIATE_TEST_SUITE_P(Depths, ConvertTest, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                           std::ostringstream name;
                           name << "From" << info.param.from << "To" << info.param.to << "Of" << std::hex
                                << std::uppercase << info.param.source;
                           return name.str();
                         });

class EightBitConvertTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Entry 0 is nearly white on purpose: it shows whether code treats index 0 as black or looks
    // up its real colour.
    log = MakeLogPalette({win::RGB(250, 250, 250), win::RGB(4, 4, 4), win::RGB(200, 0, 0), win::RGB(0, 0, 200)});
  }
  win::LOGPALETTE log;
};

TEST_F(EightBitConvertTest, PaletteColoursToDeeperSurfaces) {
  auto s = MakeSurface(8, 4, 1), d15 = MakeSurface(15, 4, 1), d32 = MakeSurface(32, 4, 1);
  ASSERT_TRUE(s->SetPaletteFromEntries(&log, 0));
  for (int i = 0; i < 4; ++i) SetRaw(*s, i, 0, static_cast<std::uint32_t>(i));
  ASSERT_EQ(s->BlitTo(d15.get(), 0, 0, 0, 0, 4, 1, 0, DRAW_COPY, 0, 0), 1);
  ASSERT_EQ(s->BlitTo(d32.get(), 0, 0, 0, 0, 4, 1, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*d15, 0, 0), 0x7FFFu);          // entry 0 of this palette is white, not black
  EXPECT_EQ(GetRaw(*d15, 1, 0), 0x0001u);          // (4, 4, 4) is not black but packs to 0
  // Red 200 keeps its top five bits, 200 >> 3 = 25, in the field that starts at bit 10.
  EXPECT_EQ(GetRaw(*d15, 2, 0), 25u << 10);
  EXPECT_EQ(GetRaw(*d32, 3, 0), 0x000000C8u);      // blue byte first
}

TEST_F(EightBitConvertTest, DeeperSurfacesToNearestIndices) {
  auto s = MakeSurface(24, 4, 1), d = MakeSurface(8, 4, 1);
  ASSERT_TRUE(d->SetPaletteFromEntries(&log, 0));
  SetRaw(*s, 0, 0, 0x000000);
  SetRaw(*s, 1, 0, 0xF00000);  // stored bytes blue, green, red: red 240
  SetRaw(*s, 2, 0, 0x0000C0);  // blue 192
  SetRaw(*s, 3, 0, 0xFFFFFF);
  ASSERT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 4, 1, 0, DRAW_COPY, 0, 0), 1);
  // Black takes index 0 although entry 1, (4, 4, 4), is far closer to it than entry 0. The next
  // two go by distance: red 240 to entry 2 and blue 192 to entry 3.
  EXPECT_EQ(GetRaw(*d, 0, 0), 0u);
  EXPECT_EQ(GetRaw(*d, 1, 0), 2u);
  EXPECT_EQ(GetRaw(*d, 2, 0), 3u);
  // Entry 0 is never chosen for a colour other than black, so white goes to the nearest other entry.
  EXPECT_NE(GetRaw(*d, 3, 0), 0u);
}

TEST_F(GraphicsTest, TransparentBlitAcrossDepthsKeepsDarkColoursOpaque) {
  auto s = MakeSurface(24, 3, 1), d = MakeSurface(16, 3, 1);
  SetRaw(*s, 0, 0, 0x030201);
  SetRaw(*s, 1, 0, 0x000000);
  SetRaw(*s, 2, 0, 0xFFFFFF);
  FillRaw(*d, 0x1234);
  ASSERT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 3, 1, 1, DRAW_COPY, 0, 0), 1);
  // The dark colour packs to 1 and is drawn; only the true zero beside it lets 0x1234 show
  // through.
  EXPECT_EQ(GetRaw(*d, 0, 0), 0x0001u);
  EXPECT_EQ(GetRaw(*d, 1, 0), 0x1234u);
  EXPECT_EQ(GetRaw(*d, 2, 0), 0xFFFFu);
}

TEST_F(GraphicsTest, EffectAcrossDepthsBlendsAtTheDestinationDepth) {
  auto s = MakeSurface(24, 2, 1), d = MakeSurface(32, 2, 1);
  FillRaw(*s, 0xF08040);
  FillRaw(*d, 0x102030);
  ASSERT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 2, 1, 0, DRAW_BLEND, 64, 0), 1);
  // Level 64 of 128 is an even blend: (0xF0 + 0x10) / 2 = 0x80, (0x80 + 0x20) / 2 = 0x50 and (0x40
  // + 0x30) / 2 = 0x38.
  EXPECT_EQ(GetRaw(*d, 1, 0), 0x00805038u);
}

}  // namespace
