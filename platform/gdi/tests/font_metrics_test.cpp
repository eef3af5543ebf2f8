// Text metrics of the three stand-in families against the values their font files' OS/2, hhea,
// head and post tables give, read here byte by byte.
#include <gtest/gtest.h>

#include "platform/gdi/font_cache.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/tests/font_test_support.h"

namespace {

using namespace platform::fonts;
using font_test::LogFont;
using font_test::Px;

// A Family's prefix and a Style's file name the font file to read, as in LiberationSans-Bold.ttf.
// It has to be the file the face table picks for the name, weight and slant.
struct Family {
  const char* name;
  const char* filePrefix;
  win::BYTE pitchAndFamily;
};

const Family kFamilies[] = {
    {"Arial", "LiberationSans-", win::FF_SWISS | win::TMPF_TRUETYPE | win::TMPF_VECTOR | win::TMPF_FIXED_PITCH},
    {"Times New Roman", "LiberationSerif-", win::FF_ROMAN | win::TMPF_TRUETYPE | win::TMPF_VECTOR | win::TMPF_FIXED_PITCH},
    // A fixed-pitch font clears the bit.
    {"Courier New", "LiberationMono-", win::FF_MODERN | win::TMPF_TRUETYPE | win::TMPF_VECTOR},
};

struct Style {
  const char* file;
  int weight;
  bool italic;
};

const Style kStyles[] = {{"Regular", 400, false}, {"Bold", 700, false}, {"Italic", 400, true}};
// Negative heights ask for an em size, positive ones for a cell height and 0 for a cell of 16, so
// 0 and 16 should give the same size.
const win::LONG kHeights[] = {-11, -12, -16, -24, 0, 16};

// Works out the pixels per em from the file itself, not through PpemForHeight, so an error there
// shows. A cell height is scaled by em over cell: with an em of 2048 and a cell of 1854 + 434 =
// 2288, 16 * 2048 / 2288 = 14.3 gives 14. With a ppem of 1, Px is a plain rounded division.
int ExpectedPpem(const font_test::SfntFile& f, win::LONG height) {
  if (height < 0) return -height;
  const int cell = height == 0 ? 16 : height;
  return Px(static_cast<long long>(cell) * f.UnitsPerEm(), 1, f.WinAscent() + f.WinDescent());
}

TEST(FontMetrics, TextMetricsFollowTheFontTables) {
  // Held for the whole test. It is a plain std::mutex, so nothing called under it may lock it
  // again.
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  for (const Family& family : kFamilies) {
    for (const Style& style : kStyles) {
      font_test::SfntFile file(font_test::kLiberation + family.filePrefix + style.file + ".ttf");
      ASSERT_TRUE(file.Loaded());
      const int em = file.UnitsPerEm();
      for (win::LONG height : kHeights) {
        SCOPED_TRACE(std::string(family.name) + " " + style.file + " " + std::to_string(height));
        win::LOGFONTA logFont = LogFont(family.name, height, style.weight, style.italic);
        FontInstance* font = InstanceForLogFont(logFont);
        ASSERT_NE(font, nullptr);
        win::TEXTMETRICA tm;
        FillTextMetrics(*font, logFont, &tm);

        const int ppem = ExpectedPpem(file, height);
        const int cell = file.WinAscent() + file.WinDescent();
        // Height and ascent are each rounded and the descent is the remainder, so the parts always
        // add up. A cell of 1854 + 434 on an em of 2048 at 16 pixels gives 17.88, so 18, and an
        // ascent of 14.48, so 14. The descent is then 4, although 434 units alone would round to
        // 3.
        const int tmHeight = Px(cell, ppem, em);
        const int ascent = Px(file.WinAscent(), ppem, em);
        const int hheaLine = file.HheaAscender() - file.HheaDescender();
        // The win cell may already cover part of the hhea line gap, and only the rest is external
        // leading. A gap of 90 with a cell 50 units taller than the hhea line leaves 40.
        const int gap = std::max(0, file.HheaLineGap() - (cell - hheaLine));
        EXPECT_EQ(tm.tmHeight, tmHeight);
        EXPECT_EQ(tm.tmAscent, ascent);
        EXPECT_EQ(tm.tmDescent, tmHeight - ascent);
        EXPECT_EQ(tm.tmInternalLeading, tmHeight - ppem);
        EXPECT_EQ(tm.tmExternalLeading, Px(gap, ppem, em));
        EXPECT_EQ(tm.tmAveCharWidth, Px(file.AvgCharWidth(), ppem, em));
        EXPECT_EQ(tm.tmMaxCharWidth, Px(file.AdvanceWidthMax(), ppem, em));
        EXPECT_EQ(tm.tmWeight, file.WeightClass());
        EXPECT_EQ(tm.tmOverhang, 0);
        EXPECT_EQ(tm.tmItalic, style.italic ? 0xFF : 0);
        EXPECT_EQ(tm.tmUnderlined, 0);
        EXPECT_EQ(tm.tmStruckOut, 0);
        // If the file's first character index is 32, the break character is 32, the default 31 and
        // the first 30. The last is capped because its field holds one byte.
        EXPECT_EQ(tm.tmBreakChar, file.FirstCharIndex());
        EXPECT_EQ(tm.tmFirstChar, file.FirstCharIndex() - 2);
        EXPECT_EQ(tm.tmDefaultChar, file.FirstCharIndex() - 1);
        EXPECT_EQ(tm.tmLastChar, std::min(file.LastCharIndex(), 0xFF));
        EXPECT_EQ(tm.tmPitchAndFamily, family.pitchAndFamily);
        // Checks the expected value against the font too: the bit is set for variable pitch, so a
        // clear bit must go with a nonzero fixed-pitch field in post.
        EXPECT_EQ((tm.tmPitchAndFamily & win::TMPF_FIXED_PITCH) == 0, file.FixedPitch());
        EXPECT_EQ(tm.tmCharSet, win::ANSI_CHARSET);

        win::OUTLINETEXTMETRICA otm;
        ASSERT_EQ(CopyOutlineTextMetrics(*font, logFont, sizeof(otm), &otm), sizeof(otm));
        EXPECT_GT(otm.otmSize, sizeof(otm));
        EXPECT_EQ(otm.otmTextMetrics.tmHeight, tmHeight);
        EXPECT_EQ(static_cast<int>(otm.otmEMSquare), em);
        EXPECT_EQ(otm.otmptSubscriptSize.x, Px(file.SubscriptXSize(), ppem, em));
        EXPECT_EQ(otm.otmptSubscriptSize.y, Px(file.SubscriptYSize(), ppem, em));
        EXPECT_EQ(otm.otmptSubscriptOffset.x, Px(file.SubscriptXOffset(), ppem, em));
        EXPECT_EQ(otm.otmptSubscriptOffset.y, Px(file.SubscriptYOffset(), ppem, em));
        EXPECT_EQ(otm.otmptSuperscriptSize.x, Px(file.SuperscriptXSize(), ppem, em));
        EXPECT_EQ(otm.otmptSuperscriptSize.y, Px(file.SuperscriptYSize(), ppem, em));
        EXPECT_EQ(otm.otmptSuperscriptOffset.x, Px(file.SuperscriptXOffset(), ppem, em));
        EXPECT_EQ(otm.otmptSuperscriptOffset.y, Px(file.SuperscriptYOffset(), ppem, em));
        // Strokes keep at least one pixel: 80 units on an em of 2048 at 11 pixels is 0.43, which
        // would round to nothing.
        EXPECT_EQ(static_cast<int>(otm.otmsStrikeoutSize), std::max(1, Px(file.StrikeoutSize(), ppem, em)));
        EXPECT_EQ(otm.otmsStrikeoutPosition, Px(file.StrikeoutPosition(), ppem, em));
        EXPECT_EQ(otm.otmsUnderscoreSize, std::max(1, Px(file.UnderlineThickness(), ppem, em)));
        EXPECT_EQ(otm.otmsUnderscorePosition, Px(file.UnderlinePosition(), ppem, em));
      }
    }
  }
}

// Both flags come from the logical font, not the face, and a request of 1 is answered as 0xFF,
// like tmItalic.
TEST(FontMetrics, UnderlineAndStrikeOutAreAnsweredAsAsked) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  win::LOGFONTA logFont = LogFont("Arial", -16);
  logFont.lfUnderline = 1;
  logFont.lfStrikeOut = 1;
  win::TEXTMETRICA tm;
  FillTextMetrics(*InstanceForLogFont(logFont), logFont, &tm);
  EXPECT_EQ(tm.tmUnderlined, 0xFF);
  EXPECT_EQ(tm.tmStruckOut, 0xFF);
}

TEST(FontMetrics, SizesAreKeptBetweenOneAndAThousandPixels) {
  FaceTables tables;
  tables.units_per_em = 2048;
  tables.cell_from_tables = true;
  tables.cell_ascent = 1854;
  tables.cell_descent = 434;
  EXPECT_EQ(PpemForHeight(tables, -16), 16);
  EXPECT_EQ(PpemForHeight(tables, 0), 14);  // a 16-pixel cell
  EXPECT_EQ(PpemForHeight(tables, 16), 14);
  EXPECT_EQ(PpemForHeight(tables, -100000), 1000);
  EXPECT_EQ(PpemForHeight(tables, 100000), 1000);
  // The lowest LONG has no positive counterpart in its own type, so negating it there would
  // overflow before the limit applied.
  EXPECT_EQ(PpemForHeight(tables, std::numeric_limits<win::LONG>::min()), 1000);
  EXPECT_EQ(PpemForHeight(tables, 1), 1);
  // Without a cell in the tables the cell height is taken for the size.
  tables.cell_from_tables = false;
  EXPECT_EQ(PpemForHeight(tables, 20), 20);
}

TEST(FontMetrics, OutlineMetricsNamesFollowTheStructure) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  win::LOGFONTA logFont = LogFont("times new roman", -20, 700);
  FontInstance* font = InstanceForLogFont(logFont);
  // With no buffer the call only answers the size, names included, that the second call needs.
  const win::UINT size = CopyOutlineTextMetrics(*font, logFont, 0, nullptr);
  std::vector<std::uint8_t> buffer(size);
  ASSERT_EQ(CopyOutlineTextMetrics(*font, logFont, size, buffer.data()), size);
  win::OUTLINETEXTMETRICA otm;
  std::memcpy(&otm, buffer.data(), sizeof(otm));
  EXPECT_EQ(otm.otmSize, size);
  // The otmp fields are offsets from the start of the buffer, not addresses.
  auto name = [&](win::UINT offset) { return std::string(reinterpret_cast<const char*>(buffer.data() + offset)); };
  // The answer has the table's spelling, neither the lower case asked for nor the name of the
  // Liberation Serif face that serves it.
  EXPECT_EQ(name(otm.otmpFamilyName), "Times New Roman");
  EXPECT_EQ(name(otm.otmpFaceName), "Times New Roman");
  EXPECT_EQ(name(otm.otmpStyleName), "Bold");
  EXPECT_EQ(name(otm.otmpFullName), "Times New Roman Bold");
  EXPECT_EQ(TextFaceName(*font, logFont), "Times New Roman");
  // A name outside the table answers the family of the face it got.
  win::LOGFONTA other = LogFont("No Such Face", -20);
  EXPECT_EQ(TextFaceName(*InstanceForLogFont(other), other), "Liberation Sans");
  // A short buffer takes what fits.
  std::vector<std::uint8_t> shortBuffer(100, 0xAA);
  EXPECT_EQ(CopyOutlineTextMetrics(*font, logFont, 100, shortBuffer.data()), 100u);
  EXPECT_EQ(std::memcmp(shortBuffer.data(), buffer.data(), 100), 0);
}

}  // namespace
