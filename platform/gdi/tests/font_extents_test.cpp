// Advances and extents: each byte's advance is FreeType's hinted advance for its character, an
// extent is the sum of the advances, fixed-pitch faces advance alike, and at one pixel per font
// unit the advances are the font's own hmtx widths.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi/device_context.h"
#include "platform/gdi/font_cache.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/gdi/font_codepage.h"
#include "platform/gdi/text_render.h"
#include "platform/gdi/tests/font_test_support.h"

namespace {

using namespace platform::fonts;
using font_test::LogFont;

// The advance of a character with a plain FreeType face of its own.
class PlainFace {
 public:
  // It opens its own library and face, so the expected values don't pass through the font code
  // under test. A width of 0 in FT_Set_Pixel_Sizes means the same as the height.
  PlainFace(const std::string& path, int ppem, bool mono) : mono_(mono) {
    FT_Init_FreeType(&library_);
    FT_New_Face(library_, path.c_str(), 0, &face_);
    FT_Set_Pixel_Sizes(face_, 0, ppem);
  }
  // The face belongs to the library, so it has to be released first.
  ~PlainFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  // FreeType gives the advance in 64ths of a pixel, and adding 32 before the shift rounds to the
  // nearest: 480, or 7.5 pixels, becomes 8. The load target must suit the quality, since hinting
  // for mono and for grey can give different advances.
  int Advance(std::uint32_t character) {
    const FT_UInt glyph = FT_Get_Char_Index(face_, character);
    FT_Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL));
    return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
  }
  FT_UInt GlyphOf(std::uint32_t character) { return FT_Get_Char_Index(face_, character); }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool mono_;
};

// A negative LOGFONT height asks for the em size in pixels, so -13 pairs with a plain face at 13
// pixels per em.
TEST(FontExtents, EveryByteAdvancesByItsHintedAdvance) {
  struct Case {
    const char* face;
    const char* file;
    win::BYTE quality;
  };
  const Case cases[] = {{"Arial", "LiberationSans-Regular.ttf", win::NONANTIALIASED_QUALITY},
                        {"Arial", "LiberationSans-Regular.ttf", win::ANTIALIASED_QUALITY},
                        {"Times New Roman", "LiberationSerif-Regular.ttf", win::DEFAULT_QUALITY}};
  // The engine's mutex is held for as long as the font instances are in use.
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " quality " + std::to_string(c.quality));
    FontInstance* font = InstanceForLogFont(LogFont(c.face, -13, 400, false, c.quality));
    PlainFace plain(font_test::kLiberation + c.file, 13, IsMonoQuality(c.quality));
    for (int byte = 0; byte < 256; ++byte) {
      const std::uint32_t character = CharacterOfByte(static_cast<std::uint8_t>(byte));
      // The five bytes without a character take the missing glyph.
      const int expected = character == 0 && byte != 0 ? plain.Advance(0xFFFFFF) : plain.Advance(character);
      EXPECT_EQ(font->Advance(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
    }
    const std::uint8_t text[] = "Hello, World! \x80\xE9";
    long long sum = 0;
    for (std::uint8_t b : text) sum += font->Advance(b);
    // The array's closing zero byte is counted on both sides: sizeof includes it and the loop
    // above adds its advance.
    EXPECT_EQ(RunExtent(*font, text, sizeof(text)), sum);
  }
}

// This checks the same advances through a DC and a selected font, for single bytes and then for
// all 256 as one text. Equality with the sum also rules out kerning between neighbours.
TEST(FontExtents, TheExtentOfEachByteIsItsAdvanceAndOfATextTheirSum) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  for (win::BYTE quality : {win::NONANTIALIASED_QUALITY, win::ANTIALIASED_QUALITY}) {
    win::LOGFONTA log = LogFont("Arial", -13, 400, false, quality);
    win::HFONT font = win::CreateFontIndirectA(&log);
    win::HGDIOBJ previous = win::SelectObject(dc, font);
    PlainFace plain(font_test::kLiberation + "LiberationSans-Regular.ttf", 13, IsMonoQuality(quality));
    win::TEXTMETRICA tm;
    ASSERT_TRUE(win::GetTextMetricsA(dc, &tm));
    std::string all;
    long long sum = 0;
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      const std::uint32_t character = CharacterOfByte(static_cast<std::uint8_t>(byte));
      const int expected = character == 0 && byte != 0 ? plain.Advance(0xFFFFFF) : plain.Advance(character);
      win::SIZE size;
      ASSERT_TRUE(win::GetTextExtentPoint32A(dc, &c, 1, &size));
      EXPECT_EQ(size.cx, expected) << "byte " << byte;
      // The height comes from the font's metrics and is the same whichever byte is measured.
      EXPECT_EQ(size.cy, tm.tmHeight);
      all += c;
      sum += expected;
    }
    win::SIZE size;
    // The text begins with a zero byte, so the length passed, not a terminator, has to decide
    // where it ends.
    ASSERT_TRUE(win::GetTextExtentPoint32A(dc, all.data(), static_cast<int>(all.size()), &size));
    EXPECT_EQ(size.cx, sum);
    // The font is deselected before it is deleted, and the DC is free for the next quality.
    win::SelectObject(dc, previous);
    win::DeleteObject(font);
  }
  win::DeleteDC(dc);
}

TEST(FontExtents, FixedPitchAdvancesAreAllEqual) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  for (win::LONG height : {-11, -16, -24}) {
    FontInstance* font = InstanceForLogFont(LogFont("Courier New", height));
    const int first = font->Advance('A');
    EXPECT_GT(first, 0);
    for (int byte = 0x20; byte < 256; ++byte) {
      // Bytes without a character would measure the missing glyph, so they are left out of the
      // comparison.
      if (CharacterOfByte(static_cast<std::uint8_t>(byte)) == 0) continue;
      EXPECT_EQ(font->Advance(static_cast<std::uint8_t>(byte)), first) << "byte " << byte << " at " << height;
    }
  }
}

// With as many pixels per em as the font has units, scaling is one to one: a glyph 1000 units wide
// must advance 1000 pixels, in both instances.
TEST(FontExtents, OnePixelPerFontUnitGivesTheHmtxWidths) {
  const std::string path = font_test::kLiberation + "LiberationSans-Regular.ttf";
  font_test::SfntFile file(path);
  ASSERT_TRUE(file.Loaded());
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  // The instances below take a bare pointer to this face. Being declared first, it is destroyed
  // after them.
  std::unique_ptr<FontFace> face = FontFace::OpenFile(path, 0);
  ASSERT_NE(face, nullptr);
  // Larger than the sizes logical fonts may ask for, so the instance is made directly.
  const int em = file.UnitsPerEm();
  FontInstance font(face.get(), em, false, false, true);
  FontInstance grey(face.get(), em, false, false, false);
  // This face only turns characters into glyph indices, so its size of 16 has no effect on the
  // result.
  PlainFace plain(path, 16, true);
  // These bytes have the same value as their Unicode characters, 0xC9 included, so they can be
  // looked up without going through the code page.
  for (std::uint8_t byte : std::vector<std::uint8_t>{'A', 'W', 'i', ' ', '1', '.', 0xC9}) {
    const int expected = file.Advance(static_cast<int>(plain.GlyphOf(byte)));
    EXPECT_EQ(font.Advance(byte), expected) << "byte " << int{byte};
    EXPECT_EQ(grey.Advance(byte), expected) << "byte " << int{byte};
  }
}

}  // namespace
