// Faces with missing or broken tables (the fuzzer's seed fonts, built with fontTools): the cell
// comes from hhea when OS/2 has none, the symbol cmap serves bytes at 0xF000, a face without a
// cmap draws the missing glyph, and nothing divides by zero.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_instance.h"
#include "platform/gdi/font_library.h"
#include "platform/gdi/text_metrics.h"

namespace {

using namespace platform::fonts;

std::unique_ptr<FontFace> Seed(const char* name) {
  std::ifstream in(std::string("../../../fuzz/gdi/corpus/font/") + name, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FontFace::OpenMemory(std::move(bytes));
}

TEST(FontTables, MissingTablesFallBackWithoutDividingByZero) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  struct Case {
    const char* file;
    int height;  // tmHeight at 20 pixels per em
    int ascent;
  };
  // Every seed has hhea 800 / -200 on an em of 1000, and OS/2 win metrics 800 / 200 when present.
  const Case cases[] = {{"complete.ttf", 20, 16}, {"no-os2.ttf", 20, 16}, {"empty-cell.ttf", 20, 16},
                        {"no-cmap.ttf", 20, 16}, {"symbol.ttf", 20, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<FontFace> face = Seed(c.file);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->tables().cell_from_tables);
    FontInstance font(face.get(), 20, false, false, true);
    win::TEXTMETRICA tm;
    FillTextMetrics(font, win::LOGFONTA{}, &tm);
    EXPECT_EQ(tm.tmHeight, c.height);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(font.Advance('A'), 10);  // every glyph is 500 units wide
  }
}

TEST(FontTables, CharacterMapsOfEveryKind) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  std::unique_ptr<FontFace> complete = Seed("complete.ttf");
  EXPECT_NE(complete->GlyphIndexOfByte('A'), 0u);
  EXPECT_NE(complete->GlyphIndexOfByte(0x80), 0u);  // the euro sign, U+20AC
  EXPECT_EQ(complete->GlyphIndexOfByte('Z'), 0u);
  EXPECT_EQ(complete->GlyphIndexOfByte(0x81), 0u);  // no character at all
  std::unique_ptr<FontFace> symbol = Seed("symbol.ttf");
  EXPECT_TRUE(symbol->tables().symbol_map);
  EXPECT_EQ(symbol->GlyphIndexOfByte('A'), complete->GlyphIndexOfByte('A'));
  std::unique_ptr<FontFace> none = Seed("no-cmap.ttf");
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(none->GlyphIndexOfByte(static_cast<std::uint8_t>(byte)), 0u);
  // The missing glyph is still drawn.
  FontInstance font(none.get(), 20, false, false, true);
  EXPECT_GT(font.Glyph('A')->width, 0);
}

TEST(FontTables, BytesThatAreNoFontAreRefused) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  EXPECT_EQ(FontFace::OpenMemory({}), nullptr);
  EXPECT_EQ(FontFace::OpenMemory(std::vector<std::uint8_t>(100, 0x41)), nullptr);
  EXPECT_EQ(FontFace::OpenFile("/nonexistent/font.ttf", 0), nullptr);
}

TEST(FontTables, TheGlyphCacheStaysWithinItsBound) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  std::unique_ptr<FontFace> face = FontFace::OpenFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0);
  ASSERT_NE(face, nullptr);
  FontInstance font(face.get(), kMaxPpem, false, false, false);
  for (int byte = 0x21; byte < 0x7F; ++byte) font.Glyph(static_cast<std::uint8_t>(byte));
  EXPECT_LE(CachedGlyphBytes(), kGlyphCacheBytes + (4u << 20));  // the last glyph may be up to 4 MB
  // The most recent glyph is still there.
  EXPECT_GT(font.Glyph('~')->width, 0);
}

}  // namespace
