// Every draw type at every depth, opaque and transparent, with exact stored results.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/surface/pixel_kernels.h"
#include "surface_test_util.h"

namespace {

// Pixels are stored values, not colours, so each row fixes the exact bits. The blend level is the
// destination's share out of 128: 0 gives the source, 128 the destination, and larger levels such
// as 500 act as 128. At 32 bits the blends and the sum clear the fourth byte, while copy, invert
// and the bitwise types treat it like the others. Sums stop at the channel's maximum: at 16 bits,
// green 40 + 40 gives 63. At 8 bits the bitwise types work on indices, so 1 xor 2 is 3.
struct DrawCase {
  int bpp;
  int type;
  std::uint32_t parameter;
  std::uint32_t source;
  std::uint32_t destination;
  std::uint32_t expected;
};

// A keyed blend uses this colour in place of a zero destination pixel; over any other pixel it
// equals a plain blend. The table's results take the key as a stored word at 24 and 32 bits, so
// 0x12 meets the red byte. At 8, 15 and 16 bits its low byte is red: at 16 bits, 0x56 >> 3 = 10
// and (31 + 10) / 2 = 20.
constexpr std::uint32_t kKey = 0x123456;
// The level goes in the top byte above the 24-bit key, so Keyed(64) is 0x40123456.
constexpr std::uint32_t Keyed(std::uint32_t level) { return (level << 24) | kKey; }

// Source colour (r 0xF8/0xF0, g 0x80, b 0x40) over a dark destination; see each depth's packing.
const DrawCase kCases[] = {
    // 32 bits: words with a fourth byte in both pixels.
    {32, DRAW_COPY, 0, 0xAAF08040, 0x55102030, 0xAAF08040},
    {32, DRAW_BLEND, 0, 0xAAF08040, 0x55102030, 0x00F08040},
    {32, DRAW_BLEND, 64, 0xAAF08040, 0x55102030, 0x00805038},
    {32, DRAW_BLEND, 128, 0xAAF08040, 0x55102030, 0x00102030},
    {32, DRAW_BLEND, 500, 0xAAF08040, 0x55102030, 0x00102030},
    {32, DRAW_INVERT, 0, 0xAAF08040, 0x55102030, 0xAA0F7FBF},
    {32, DRAW_XOR, 0, 0xAAF08040, 0x55102030, 0xFFE0A070},
    {32, DRAW_AND, 0, 0xAAF08040, 0x55102030, 0x00100000},
    {32, DRAW_OR, 0, 0xAAF08040, 0x55102030, 0xFFF0A070},
    {32, DRAW_BLEND_KEYED, Keyed(64), 0xAAF08040, 0x55102030, 0x00805038},
    {32, DRAW_BLEND_KEYED, Keyed(64), 0xAAF08040, 0x00000000, 0x00815A4B},
    {32, DRAW_BLEND_KEYED, Keyed(255), 0xAAF08040, 0x00000000, kKey},
    {32, DRAW_MASK_OUT, 0, 0xAAF08040, 0x55102030, 0x55002030},
    {32, DRAW_ADD, 0, 0xAAF08040, 0x55102030, 0x00FFA070},
    {32, DRAW_ADD, 0, 0x00F0F0F0, 0x00202020, 0x00FFFFFF},
    // 24 bits.
    {24, DRAW_COPY, 0, 0xF08040, 0x102030, 0xF08040},
    {24, DRAW_BLEND, 0, 0xF08040, 0x102030, 0xF08040},
    {24, DRAW_BLEND, 64, 0xF08040, 0x102030, 0x805038},
    {24, DRAW_BLEND, 128, 0xF08040, 0x102030, 0x102030},
    {24, DRAW_INVERT, 0, 0xF08040, 0x102030, 0x0F7FBF},
    {24, DRAW_XOR, 0, 0xF08040, 0x102030, 0xE0A070},
    {24, DRAW_AND, 0, 0xF08040, 0x102030, 0x100000},
    {24, DRAW_OR, 0, 0xF08040, 0x102030, 0xF0A070},
    {24, DRAW_BLEND_KEYED, Keyed(64), 0xF08040, 0x000000, 0x815A4B},
    {24, DRAW_BLEND_KEYED, Keyed(64), 0xF08040, 0x102030, 0x805038},
    {24, DRAW_MASK_OUT, 0, 0xF08040, 0x102030, 0x002030},
    {24, DRAW_ADD, 0, 0xF08040, 0x102030, 0xFFA070},
    // 16 bits (5:6:5): s = (31, 32, 8), d = (2, 8, 6).
    {16, DRAW_COPY, 0, 0xFC08, 0x1106, 0xFC08},
    {16, DRAW_BLEND, 0, 0xFC08, 0x1106, 0xFC08},
    {16, DRAW_BLEND, 64, 0xFC08, 0x1106, 0x8287},
    {16, DRAW_BLEND, 128, 0xFC08, 0x1106, 0x1106},
    {16, DRAW_INVERT, 0, 0xFC08, 0x1106, 0x03F7},
    {16, DRAW_XOR, 0, 0xFC08, 0x1106, 0xED0E},
    {16, DRAW_AND, 0, 0xFC08, 0x1106, 0x1000},
    {16, DRAW_OR, 0, 0xFC08, 0x1106, 0xFD0E},
    {16, DRAW_BLEND_KEYED, Keyed(64), 0xFC08, 0x0000, 0xA2C5},
    {16, DRAW_MASK_OUT, 0, 0xFC08, 0x1106, 0x0106},
    {16, DRAW_ADD, 0, 0xFC08, 0x1106, 0xFD0E},
    {16, DRAW_ADD, 0, 40 << 5, 40 << 5, 63 << 5},
    // 15 bits (5:5:5): s = (31, 16, 8), d = (2, 8, 6).
    {15, DRAW_COPY, 0, 0x7E08, 0x0906, 0x7E08},
    {15, DRAW_BLEND, 0, 0x7E08, 0x0906, 0x7E08},
    {15, DRAW_BLEND, 64, 0x7E08, 0x0906, 0x4187},
    {15, DRAW_BLEND, 128, 0x7E08, 0x0906, 0x0906},
    {15, DRAW_INVERT, 0, 0x7E08, 0x0906, 0x81F7},
    {15, DRAW_XOR, 0, 0x7E08, 0x0906, 0x770E},
    {15, DRAW_AND, 0, 0x7E08, 0x0906, 0x0800},
    {15, DRAW_OR, 0, 0x7E08, 0x0906, 0x7F0E},
    {15, DRAW_BLEND_KEYED, Keyed(64), 0x7E08, 0x0000, 0x5165},
    {15, DRAW_MASK_OUT, 0, 0x7E08, 0x0906, 0x0106},
    {15, DRAW_ADD, 0, 0x7E08, 0x0906, 0x7F0E},
    // 8 bits on the test palette: 1 = (200, 100, 50), 2 = (100, 50, 150), 3 = their even blend,
    // 4 = their sum, 5 = entry 1 blended with the key colour (r 20, g 40, b 60).
    {8, DRAW_COPY, 0, 1, 2, 1},
    {8, DRAW_BLEND, 0, 1, 2, 1},
    {8, DRAW_BLEND, 64, 1, 2, 3},
    {8, DRAW_BLEND, 128, 1, 2, 2},
    {8, DRAW_INVERT, 0, 1, 2, 254},
    {8, DRAW_XOR, 0, 1, 2, 3},
    {8, DRAW_AND, 0, 1, 2, 0},
    {8, DRAW_OR, 0, 1, 2, 3},
    {8, DRAW_BLEND_KEYED, (64u << 24) | 0x3C2814, 1, 0, 5},
    {8, DRAW_BLEND_KEYED, (64u << 24) | 0x3C2814, 1, 2, 3},
    {8, DRAW_MASK_OUT, 0, 1, 2, 2},
    {8, DRAW_ADD, 0, 1, 2, 4},
};

// "Bpp32_Blend_2": the depth, the draw type and the row of the table.
std::string CaseName(const DrawCase& c, std::size_t row) {
  // Indexed by the draw type's value, so the order must follow the DRAW_ constants. Rop keeps its
  // place although no table row uses it; without it MaskOut and Add would be named wrongly.
  static const char* const kTypeNames[] = {"Copy", "Blend", "Invert", "Xor", "And", "Or", "BlendKeyed", "Rop", "MaskOut", "Add"};
  // The row number keeps names unique where a depth and type occur more than once, as the blends
  // do.
  return "Bpp" + std::to_string(c.bpp) + "_" + kTypeNames[c.type] + "_" + std::to_string(row);
}

class DrawTypeTest : public GraphicsTest, public ::testing::WithParamInterface<DrawCase> {
 protected:
  // Source and destination rows of 11 pixels, so that the vector loops and their tails both run.
  void Make(int bpp) {
    source = MakeSurface(bpp, 11, 1);
    destination = MakeSurface(bpp, 11, 1);
    ASSERT_TRUE(source && destination);
    if (bpp == 8) {
      // Entries 3, 4 and 5 are the exact results of the table's blend, sum and keyed blend, so the
      // nearest-colour search has a perfect match. The sum of entries 1 and 2 has red 300, held at
      // 255.
      const win::LOGPALETTE log = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(200, 100, 50), win::RGB(100, 50, 150),
                                                  win::RGB(150, 75, 100), win::RGB(255, 150, 200),
                                                  win::RGB(110, 70, 55)});
      ASSERT_TRUE(destination->SetPaletteFromEntries(&log, 0));
      ASSERT_TRUE(source->SetPaletteFromEntries(&log, 0));
    }
  }
  std::unique_ptr<cSurface> source, destination;
};

TEST_P(DrawTypeTest, OpaqueAndTransparentGiveTheTableResult) {
  const DrawCase& c = GetParam();
  Make(c.bpp);
  for (int transparent = 0; transparent < 2; ++transparent) {
    // Both rows are filled again on each pass, because the first blit has already changed the
    // destination.
    FillRaw(*source, c.source);
    FillRaw(*destination, c.destination);
    SetRaw(*source, 5, 0, 0);  // a zero source pixel in the middle of the row
    ASSERT_EQ(source->BlitTo(destination.get(), 0, 0, 0, 0, 11, 1, transparent, c.type, c.parameter, 0), 1);
    for (int x = 0; x < 11; ++x) {
      if (x == 5 && transparent) {
        EXPECT_EQ(GetRaw(*destination, x, 0), c.destination) << "a zero source pixel is skipped";
      } else if (x != 5) {
        // In the opaque pass pixel 5 goes unchecked: its source is 0, so the table's expected
        // value does not apply to it.
        EXPECT_EQ(GetRaw(*destination, x, 0), c.expected)
            << "bpp " << c.bpp << " type " << c.type << " transparent " << transparent << " x " << x;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, DrawTypeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return CaseName(info.param, info.index); });

TEST_F(GraphicsTest, InvertOfZeroAt15BitsSetsTheUnusedBit) {
  auto s = MakeSurface(15, 1, 1), d = MakeSurface(15, 1, 1);
  SetRaw(*s, 0, 0, 0);
  SetRaw(*d, 0, 0, 0x1234);
  ASSERT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 1, 1, 0, DRAW_INVERT, 0, 0), 1);
  // Invert flips the whole 16-bit word, so zero becomes 0xFFFF, not 0x7FFF.
  EXPECT_EQ(GetRaw(*d, 0, 0), 0xFFFFu);
}

TEST_F(GraphicsTest, TransparentCopyOfBlackWithAFourthByteIsCopied) {
  auto s = MakeSurface(32, 6, 1), d = MakeSurface(32, 6, 1);
  // Transparency looks at the full 32-bit word: the colour bytes are black here, but the fourth
  // byte makes the pixel non-zero and therefore opaque.
  FillRaw(*s, 0xFF000000);
  SetRaw(*s, 2, 0, 0);
  FillRaw(*d, 0x00ABCDEF);
  ASSERT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 6, 1, 1, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*d, 0, 0), 0xFF000000u);
  EXPECT_EQ(GetRaw(*d, 2, 0), 0x00ABCDEFu);
  EXPECT_EQ(GetRaw(*d, 5, 0), 0xFF000000u);
}

TEST_F(GraphicsTest, RasterOperationHasNoSoftwareKernel) {
  auto s = MakeSurface(32, 2, 2), d = MakeSurface(32, 2, 2);
  FillRaw(*d, 7);
  EXPECT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 2, 2, 0, DRAW_ROP, 0, 0), 0);
  EXPECT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 2, 2, 1, DRAW_ROP, 0, 0), 0);
  auto d16 = MakeSurface(16, 2, 2);  // the depth-converting path refuses it too
  EXPECT_EQ(s->BlitTo(d16.get(), 0, 0, 0, 0, 2, 2, 1, DRAW_ROP, 0, 0), 0);
  // The refused blits must also leave the destination as it was.
  EXPECT_EQ(GetRaw(*d, 1, 1), 7u);
}

TEST_F(GraphicsTest, ColourTypesAt8BitsNeedADestinationPalette) {
  auto s = MakeSurface(8, 2, 1), d = MakeSurface(8, 2, 1);
  // Clears the palette. Blend and add need it to turn indices into colours and back, so they are
  // refused, while xor combines the indices themselves and still succeeds.
  ASSERT_TRUE(d->SetPalette(nullptr, 0));
  EXPECT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 2, 1, 1, DRAW_BLEND, 64, 0), 0);
  EXPECT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 2, 1, 1, DRAW_ADD, 0, 0), 0);
  EXPECT_EQ(s->BlitTo(d.get(), 0, 0, 0, 0, 2, 1, 1, DRAW_XOR, 0, 0), 1);
}

// The vector rows of the 32-bit table against the per-pixel rules, on random pixels of every length.
TEST_F(GraphicsTest, VectorRowsMatchThePixelRules) {
  // The fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Lengths 1 to 19 leave every possible remainder for blocks of 4, 8 or 16 pixels, and include
  // rows shorter than a block.
  for (int n = 1; n <= 19; ++n) {
    std::vector<std::uint32_t> s(n), d(n);
    for (int i = 0; i < n; ++i) {
      // Every third source pixel is zero, for the transparent rule, and destination pixels 1, 5, 9
      // and so on are zero, for the key. Pixel 1 has a masked random source over a zero
      // destination; pixel 9 has zeros in both.
      s[i] = random() & (i % 3 == 0 ? 0 : 0xFFFFFFFF);
      d[i] = i % 4 == 1 ? 0 : random();
    }
    for (std::uint32_t level : {0u, 1u, 37u, 64u, 127u, 128u}) {
      for (bool transparent : {false, true}) {
        // Runs one row kernel on a fresh copy of d and compares it with the per-pixel rule. The
        // transparent skip is applied here, so the rules passed in describe only the arithmetic. A
        // failed assertion leaves just this lambda, and the following kernels still run.
        auto run = [&](auto row, auto rule) {
          std::vector<std::uint32_t> out = d;
          row(reinterpret_cast<std::uint8_t*>(out.data()));
          for (int i = 0; i < n; ++i) {
            const std::uint32_t want = (transparent && s[i] == 0) ? d[i] : rule(s[i], d[i]);
            ASSERT_EQ(out[i], want) << "n " << n << " i " << i << " level " << level;
          }
        };
        const auto* sp = reinterpret_cast<const std::uint8_t*>(s.data());
        run([&](std::uint8_t* o) { pixfmt::BlendRow32(o, sp, n, level, transparent); },
            [&](std::uint32_t a, std::uint32_t b) { return pixfmt::BlendBytes(a, b, level); });
        // The row kernel takes the level and key as separate arguments, so kKey is passed without
        // a level in its top byte. The rule swaps in the key only where the destination word is 0.
        run([&](std::uint8_t* o) { pixfmt::KeyedRow32(o, sp, n, level, kKey, transparent); },
            [&](std::uint32_t a, std::uint32_t b) { return pixfmt::BlendBytes(a, b == 0 ? kKey : b, level); });
        run([&](std::uint8_t* o) { pixfmt::AddRow32(o, sp, n, transparent); },
            [&](std::uint32_t a, std::uint32_t b) { return pixfmt::AddBytes(a, b); });
      }
    }
    // This kernel has no level and is always transparent, so one run for each length is enough.
    std::vector<std::uint32_t> out = d;
    pixfmt::CopyTransparentRow32(reinterpret_cast<std::uint8_t*>(out.data()),
                                 reinterpret_cast<const std::uint8_t*>(s.data()), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(out[i], s[i] ? s[i] : d[i]);
  }
}

}  // namespace
