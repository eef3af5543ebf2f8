// Text on surfaces: black drawn as a colour that is not the transparent zero, the work surface of
// draw types and antialias, and the answers without a device context or with an empty rectangle.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "graphics/surface/dib_view_surface.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_ops.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface/tests/surface_test_util.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

// A DIB section with its header, made before the view over it.
struct DibSection {
  DibSection(int width, int height, int bpp, const win::LOGPALETTE* palette) {
    // Room for the header and 256 colour entries of four bytes at any depth. The three masks of
    // the 16-bit case fit into the same space.
    info.assign(sizeof(win::BITMAPINFOHEADER) + 256 * 4, 0);
    auto* header = reinterpret_cast<win::BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(win::BITMAPINFOHEADER);
    header->biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 comes first in memory.
    header->biHeight = -height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<win::WORD>(bpp);
    // Plain 16-bit RGB would mean five bits per channel. The 5-6-5 layout needs explicit masks,
    // which GDI reads directly after the header.
    header->biCompression = bpp == 16 ? win::BI_BITFIELDS : win::BI_RGB;
    std::uint8_t* tail = info.data() + sizeof(win::BITMAPINFOHEADER);
    if (bpp == 16) {
      const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(tail, masks, sizeof(masks));
    } else if (bpp == 8 && palette != nullptr) {
      header->biClrUsed = 256;
      for (int i = 0; i < 256; ++i) {
        // The colour table stores blue first while palette entries store red first, so the bytes
        // are swapped one by one. The fourth byte stays zero from the assign above.
        tail[4 * i] = palette->palPalEntry[i].peBlue;
        tail[4 * i + 1] = palette->palPalEntry[i].peGreen;
        tail[4 * i + 2] = palette->palPalEntry[i].peRed;
      }
    }
    bitmap = win::CreateDIBSection(nullptr, reinterpret_cast<const win::BITMAPINFO*>(info.data()), win::DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    // Rows are padded to four bytes: 5 pixels at 8 bits are 40 bits, and (40 + 31) / 32 * 4 gives
    // 8 bytes.
    bytes = static_cast<std::size_t>(((width * bpp + 31) / 32) * 4) * height;
  }
  std::vector<std::uint8_t> info;
  void* bits = nullptr;
  win::HBITMAP bitmap = nullptr;
  std::size_t bytes = 0;
};

// A surface over a DIB section with a memory DC, the way the GDI surface kinds keep one.
class cTextDibSurface : private DibSection, public cDibViewSurface {
 public:
  // DibSection must stay the first base class. Bases are built in declaration order, and the
  // view's constructor already needs info, bits and bytes.
  cTextDibSurface(int width, int height, int bpp, const win::LOGPALETTE* palette)
      : DibSection(width, height, bpp, palette),
        cDibViewSurface(reinterpret_cast<win::BITMAPINFOHEADER*>(info.data()), info.size(), bits, bytes, bpp == 8),
        m_palette(palette != nullptr ? *palette : win::LOGPALETTE{}) {}
  // The order matters: GDI does not delete a bitmap that is still selected, so the old object goes
  // back into the DC first, then the DC goes, then the bitmap. The DibSection members are still
  // alive while this body runs.
  ~cTextDibSurface() override {
    if (m_dc != nullptr) {
      win::SelectObject(m_dc, m_previous);
      win::DeleteDC(m_dc);
    }
    win::DeleteObject(bitmap);
  }
  // A depth reported as 15 is turned into 16, because the constructor writes colour masks only for
  // 16. The caller owns the new surface.
  cSurface* CreateCompatible(int width, int height) override {
    return new cTextDibSurface(width, height, Bpp() == 15 ? 16 : Bpp(), Bpp() == 8 ? &m_palette : nullptr);
  }
  int GetKind() override { return SURFACE_KIND_DIB_SECTION_DC; }
  // Answers 1 even before a DC exists, since GetDC makes one on demand.
  int HasDC() override { return 1; }
  // The DC is made on the first call and kept. The object it held before is remembered because the
  // destructor has to select it back.
  win::HDC GetDC() override {
    if (m_dc == nullptr) {
      m_dc = win::CreateCompatibleDC(nullptr);
      m_previous = win::SelectObject(m_dc, bitmap);
    }
    return m_dc;
  }
  // Nothing to do: the DC lives until the destructor, so GetDC returns the same one each time.
  void ReleaseDC(win::HDC) override {}

 private:
  // A copy of the caller's palette, so CreateCompatible can hand it on after the original is gone.
  win::LOGPALETTE m_palette;
  win::HDC m_dc = nullptr;
  win::HGDIOBJ m_previous = nullptr;
};

class SurfaceText : public GraphicsTest {
 protected:
  // Without antialiasing the glyphs have a single ink colour, which lets the tests compare exact
  // sets of values. Each call overwrites m_font and TearDown deletes only the last one, so a test
  // that calls this repeatedly must delete the font in between.
  win::HFONT Font(win::BYTE quality = win::NONANTIALIASED_QUALITY) {
    win::LOGFONTA log = {};
    // A negative height asks for the character height, not the cell height with its internal
    // leading.
    log.lfHeight = -20;
    log.lfWeight = 700;
    log.lfQuality = quality;
    std::strcpy(log.lfFaceName, "Arial");
    m_font = win::CreateFontIndirectA(&log);
    return m_font;
  }
  // The font goes before the base class detaches the graphics thread.
  void TearDown() override {
    if (m_font != nullptr) win::DeleteObject(m_font);
    GraphicsTest::TearDown();
  }
  // Collecting the distinct raw values of the whole surface exposes a single stray pixel, wherever
  // it is.
  static std::set<std::uint32_t> Values(cSurface& s) {
    std::set<std::uint32_t> values;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) values.insert(GetRaw(s, x, y));
    return values;
  }
  win::HFONT m_font = nullptr;
};

const win::RECT kBox = {2, 2, 118, 38};

TEST_F(SurfaceText, BlackTextOnThirtyTwoBitsIsRedEight) {
  cTextDibSurface surface(120, 40, 32, nullptr);
  ASSERT_EQ(surface.Bpp(), 32);
  FillRaw(surface, 0xFFFFFF);
  EXPECT_TRUE(surface.TextOut("Black", 5, 4, 4, win::TA_TOP, &kBox, 0, Font(), 1, 0, 0, 0));
  // Colour 0 was asked for, but raw zero counts as transparent. The ink is therefore red 8, which
  // sits in the third byte of a raw pixel: 0x080000.
  EXPECT_EQ(Values(surface), (std::set<std::uint32_t>{0xFFFFFF, 0x080000}));
  // The same through DrawText.
  FillRaw(surface, 0xFFFFFF);
  win::RECT rect = kBox;
  // m_font still holds the font made by the Font() call above, so no second one is created.
  EXPECT_GT(surface.DrawText("Black", 5, &rect, win::DT_SINGLELINE, 0, m_font, 1, 0, 0, 0, 0, 0, 8), 0);
  EXPECT_EQ(Values(surface), (std::set<std::uint32_t>{0xFFFFFF, 0x080000}));
}

TEST_F(SurfaceText, BlackTextOnEightBitsTakesThePalettesBlackIndex) {
  // The default palette's black index holds (8, 0, 0), which is not the index 0.
  const win::LOGPALETTE& palette = BuiltInDefaultPalette();
  cTextDibSurface surface(120, 40, 8, &palette);
  ASSERT_EQ(surface.Bpp(), 8);
  ASSERT_NE(surface.Palette(), nullptr);
  const int black = surface.GetBlackIndex();
  // If black were index 0, the test could not tell the replacement colour from the transparent
  // zero.
  ASSERT_NE(black, 0);
  FillRaw(surface, 255);
  EXPECT_TRUE(surface.TextOut("Black", 5, 4, 4, win::TA_TOP, &kBox, 0, Font(), 1, 0, 0, 0));
  std::set<std::uint32_t> values = Values(surface);
  EXPECT_EQ(values.size(), 2u);
  values.erase(255);
  ASSERT_EQ(values.size(), 1u);
  const std::uint32_t ink = *values.begin();
  EXPECT_NE(ink, 0u);
  // Compared by colour and not by index, since two palette entries may hold the same colour.
  EXPECT_EQ(surface.GetPaletteColor(static_cast<int>(ink)), surface.GetPaletteColor(black));
}

TEST_F(SurfaceText, DrawTypesGoThroughAWorkSurfaceOntoThePicture) {
  cTextDibSurface surface(120, 40, 32, nullptr);
  FillRaw(surface, 0x00FF00FF);
  // Red text XORed onto the picture: 0xFF00FF ^ 0xFF0000.
  EXPECT_TRUE(surface.TextOut("XOR", 3, 10, 6, win::TA_TOP, &kBox, win::RGB(255, 0, 0), Font(), 1, DRAW_XOR, 0, 0));
  EXPECT_EQ(Values(surface), (std::set<std::uint32_t>{0xFF00FF, 0x0000FF}));
  // The text lands at the same place as drawn directly.
  cTextDibSurface direct(120, 40, 32, nullptr);
  FillRaw(direct, 0x00FF00FF);
  // Drawn directly in blue, the value that the XOR leaves under the text. Equal pixels everywhere
  // then prove that the detour through the work surface does not shift the glyphs.
  direct.TextOut("XOR", 3, 10, 6, win::TA_TOP, &kBox, win::RGB(0, 0, 255), m_font, 1, 0, 0, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) EXPECT_EQ(GetRaw(surface, x, y), GetRaw(direct, x, y)) << x << "," << y;
  // DrawText too.
  FillRaw(surface, 0x00FF00FF);
  win::RECT rect = kBox;
  EXPECT_GT(surface.DrawText("XOR", 3, &rect, win::DT_SINGLELINE, win::RGB(255, 0, 0), m_font, 1, DRAW_XOR, 0, 0, 0,
                             0, 8),
            0);
  EXPECT_EQ(Values(surface), (std::set<std::uint32_t>{0xFF00FF, 0x0000FF}));
}

TEST_F(SurfaceText, WithoutADeviceContextOrWithAnEmptyRectangleNothingIsDrawn) {
  std::unique_ptr<cSurface> memory = MakeSurface(32, 60, 20);
  ASSERT_NE(memory, nullptr);
  FillRaw(*memory, 0x123456);
  // Both the direct way and the way through a work surface have to answer 0 when the surface has
  // no DC.
  EXPECT_EQ(memory->TextOut("abc", 3, 0, 0, win::TA_TOP, &kBox, 0, Font(), 1, 0, 0, 0), 0);
  EXPECT_EQ(memory->TextOut("abc", 3, 0, 0, win::TA_TOP, &kBox, 0, m_font, 1, DRAW_XOR, 0, 0), 0);
  win::RECT rect = kBox;
  EXPECT_EQ(memory->DrawText("abc", 3, &rect, 0, 0, m_font, 1, 0, 0, 0, 0, 0, 8), 0);
  EXPECT_EQ(Values(*memory), (std::set<std::uint32_t>{0x123456}));

  cTextDibSurface surface(60, 20, 32, nullptr);
  FillRaw(surface, 0x123456);
  // Here left equals right, and in the next rectangle left 30 lies beyond right 20. Both count as
  // having no area.
  const win::RECT empty = {10, 10, 10, 20};
  const win::RECT inverted = {30, 10, 20, 20};
  EXPECT_EQ(surface.TextOut("abc", 3, 10, 10, win::TA_TOP, &empty, 0, m_font, 1, 0, 0, 0), 0);
  EXPECT_EQ(surface.TextOut("abc", 3, 10, 10, win::TA_TOP, &inverted, 0, m_font, 1, DRAW_XOR, 0, 0), 0);
  win::RECT drawEmpty = empty;
  EXPECT_EQ(surface.DrawText("abc", 3, &drawEmpty, 0, 0, m_font, 1, DRAW_XOR, 0, 0, 0, 0, 8), 0);
  EXPECT_EQ(Values(surface), (std::set<std::uint32_t>{0x123456}));
  // Measuring works on any rectangle.
  win::RECT measure = empty;
  // The rectangle starts with no width, so a right edge beyond the left one can only come from the
  // measurement written back into it.
  EXPECT_GT(surface.DrawText("abc", 3, &measure, win::DT_CALCRECT | win::DT_SINGLELINE, 0, m_font, 1, DRAW_XOR, 0, 0,
                             0, 0, 8),
            0);
  EXPECT_GT(measure.right, measure.left);
}

TEST_F(SurfaceText, TheDibSectionKindsDrawText) {
  // Kind 1: a DIB section with a DC on demand; kind 2: one with its DC kept.
  for (int kind : {1, 2}) {
    for (int bpp : {8, 16, 32}) {
      SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(bpp));
      cSurfaceHandle* prototype = nullptr;
      GetPrototypeSurface(&prototype, bpp, kind, 0);
      ASSERT_NE(prototype, nullptr);
      cSurfaceHandle handle;
      ASSERT_NE(handle.Create(120, 40, prototype), nullptr);
      cSurface& surface = *handle.GetSurface();
      ASSERT_EQ(surface.HasDC(), 1);
      surface.FillRect(0, 0, 120, 40, win::RGB(255, 255, 255));
      // The raw form of white depends on the depth, so it is read back after the fill instead of
      // being written as a constant.
      const std::uint32_t white = GetRaw(surface, 0, 0);
      EXPECT_TRUE(handle.TextOut("Black", 5, 4, 4, win::TA_TOP, &kBox, 0, Font(), 1, 0, 0, 0));
      std::set<std::uint32_t> values = Values(surface);
      values.erase(white);
      ASSERT_EQ(values.size(), 1u);
      win::COLORREF ink = 0;
      // Finds the first inked pixel. The break leaves only the inner loop, and the ink == 0
      // condition ends the outer one once a colour has been read.
      for (int y = 0; y < 40 && ink == 0; ++y)
        for (int x = 0; x < 120; ++x)
          if (GetRaw(surface, x, y) != white) {
            surface.GetPixel(x, y, &ink);
            break;
          }
      // Never the transparent zero: red 8 above 8 bits, the black index's colour at 8 bits.
      EXPECT_NE(*values.begin(), 0u);
      // A COLORREF keeps red in the lowest byte, so red 8 is 0x000008 here although the raw 32-bit
      // pixel is 0x080000. The mask drops the flags byte that 8-bit reads carry.
      if (bpp > 8) EXPECT_EQ(ink & 0xFFFFFF, 0x000008u);
      else EXPECT_EQ(ink & 0xFFFFFF, surface.GetPaletteColor(surface.GetBlackIndex()) & 0xFFFFFF);
      win::DeleteObject(m_font);
      // Font() runs again in the next round and would lose this handle. Clearing it also keeps
      // TearDown from deleting the last font twice.
      m_font = nullptr;
    }
  }
}

TEST_F(SurfaceText, XorOntoADibSectionGoesThroughItsWorkSurface) {
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, 1, 0);
  cSurfaceHandle handle;
  ASSERT_NE(handle.Create(120, 40, prototype), nullptr);
  cSurface& surface = *handle.GetSurface();
  surface.FillRect(0, 0, 120, 40, win::RGB(255, 0, 255));
  EXPECT_TRUE(handle.TextOut("XOR", 3, 10, 6, win::TA_TOP, &kBox, win::RGB(255, 0, 0), Font(), 1, DRAW_XOR, 0, 0));
  // Under the text 0xFF00FF ^ 0xFF0000 leaves 0x0000FF. No third value may appear, so the work
  // surface must not leave its own background on the picture.
  EXPECT_EQ(Values(surface), (std::set<std::uint32_t>{0xFF00FF, 0x0000FF}));
}

TEST_F(SurfaceText, TheHandleForwardsTheTextCalls) {
  cSurfaceHandle handle;
  handle.Attach(new cTextDibSurface(120, 40, 32, nullptr));
  // With the origin added, text at y = 4 would land at 54, below the 40 rows, and the blue
  // expected below would be missing.
  handle.SetOrigin(50, 50);  // not applied to text
  FillRaw(*handle.GetSurface(), 0xFFFFFF);
  EXPECT_TRUE(handle.TextOut("Hi", 2, 4, 4, win::TA_TOP, &kBox, win::RGB(0, 0, 255), Font(), 1, 0, 0, 0));
  EXPECT_EQ(Values(*handle.GetSurface()), (std::set<std::uint32_t>{0xFFFFFF, 0x0000FF}));
  win::RECT rect = kBox;
  // DT_CALCRECT only measures, and the positive answer shows that the handle passes the surface's
  // result back.
  EXPECT_GT(handle.DrawText("Hi", 2, &rect, win::DT_CALCRECT, 0, m_font, 1, 0, 0, 0, 0, 0, 8), 0);
}

}  // namespace
