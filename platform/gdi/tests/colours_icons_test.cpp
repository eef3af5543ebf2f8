// Palettes, system colours, icons and the display-mode seam.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/display_modes.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using namespace win;
using gdi_test::Format;
using gdi_test::Section;

// The red values equal the entry numbers, so a lookup result can be read directly as a distance
// check. The second half follows the palette's life through selection, deferred deletion and its
// final end.
TEST(Palettes, CreationSelectionAndNearestEntries) {
  LOGPALETTE log{};
  log.palVersion = PALETTE_VERSION;
  log.palNumEntries = 300;  // clamped to 256
  for (int i = 0; i < 256; ++i) log.palPalEntry[i] = {static_cast<BYTE>(i), 0, 0, 0};
  log.palPalEntry[7] = {200, 0, 0, 0};  // the same as entry 200
  HPALETTE palette = CreatePalette(&log);
  ASSERT_NE(palette, nullptr);
  WORD count = 0;
  // For a palette, GetObjectA hands back the entry count as a WORD, which shows that the clamped
  // count was stored and not the 300 asked for.
  GetObjectA(palette, sizeof count, &count);
  EXPECT_EQ(count, 256);
  // Entries 7 and 200 both hold red 200 and match exactly, so this fails if the search lets a
  // later equal match replace an earlier one.
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(200, 0, 0)), 7u) << "ties go to the lowest index";
  // Entry 101 differs by 3 in green alone, while 100 and 102 differ by 1 in red as well, so 101 is
  // the nearest.
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(101, 3, 0)), 101u);
  log.palNumEntries = 0;
  EXPECT_EQ(CreatePalette(&log), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE old = SelectPalette(dc, palette, TRUE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 0u) << "the desktop is not a palette device";
  PALETTEENTRY entries[20];
  EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 20, entries), 0u);
  // Deleting a selected palette reports success, yet the handle stays valid until SelectPalette
  // puts the old one back; only then does its type read as 0.
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GetObjectType(palette), OBJ_PAL) << "selected: its deletion waits";
  EXPECT_EQ(SelectPalette(dc, old, FALSE), palette);
  EXPECT_EQ(GetObjectType(palette), 0u);
  DeleteDC(dc);
  // The handle is dead by now, and a lookup through it gives CLR_INVALID rather than an index.
  EXPECT_EQ(GetNearestPaletteIndex(palette, 0), CLR_INVALID);
}

// Colours are written as 0x00BBGGRR, so 0x800000 is dark blue and 0x00E1FFFF a pale yellow. Index
// 25 lies inside the table but has no colour, whereas -1 and 31 lie just outside its 31 entries;
// all three read as 0.
TEST(SystemColours, TheClassicSchemeAndItsBrushes) {
  struct Case {
    int index;
    COLORREF colour;
  } cases[] = {{COLOR_BTNFACE, 0xC0C0C0},   {COLOR_BTNSHADOW, 0x808080}, {COLOR_BTNHIGHLIGHT, 0xFFFFFF},
               {COLOR_3DDKSHADOW, 0},       {COLOR_WINDOW, 0xFFFFFF},    {COLOR_HIGHLIGHT, 0x800000},
               {COLOR_INFOBK, 0x00E1FFFF},  {COLOR_BACKGROUND, 0x808000}, {25, 0},
               {-1, 0},                     {31, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  // The brushes are built once and kept, so asking twice must give the same handle.
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  // DeleteObject reports success on a system brush but leaves it alive; the GetObjectA call below
  // proves it by still reading the colour.
  EXPECT_TRUE(DeleteObject(face));
  LOGBRUSH lb{};
  ASSERT_NE(GetObjectA(face, sizeof lb, &lb), 0) << "never deleted";
  EXPECT_EQ(lb.lbColor, 0xC0C0C0u);
  EXPECT_EQ(GetSysColorBrush(31), nullptr);
}

// Opacity comes from the mask alone, as the colour section's fourth bytes are all zero. The same
// mask and colour bitmaps then serve a cursor, and a mask without a colour bitmap follows.
TEST(Icons, RgbaImagesTransparentWhereTheMaskIsSet) {
  // A 4 x 2 image: mask bits 1 0 0 1 / 0 0 0 0 (rows padded to 16 bits).
  const BYTE mask_bits[4] = {0x90, 0x00, 0x00, 0x00};
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, mask_bits);
  Section colour(Format::k32, 4, 2);
  for (int x = 0; x < 4; ++x) {
    colour.Set(x, 0, 0x00102030u + static_cast<std::uint32_t>(x));
    colour.Set(x, 1, 0x00FF0000u);
  }
  // The hot spot given here is 0, 0, yet an icon ignores it and takes half its size: 4 / 2 = 2 and
  // 2 / 2 = 1.
  ICONINFO info{TRUE, 0, 0, mask, colour.bitmap};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  platform::gdi::IconImage image;
  ASSERT_TRUE(platform::gdi::GetIconImage(icon, &image));
  EXPECT_TRUE(image.is_icon);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.hot_x, 2) << "an icon's hot spot is its centre";
  EXPECT_EQ(image.hot_y, 1);
  // Mask bits 1 0 0 1 clear the alpha of pixels 0 and 3 in the top row but leave their colour in
  // place; the unmasked pixels get alpha FF.
  const std::vector<std::uint32_t> expected = {0x00102030, 0xFF102031, 0xFF102032, 0x00102033,
                                               0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  EXPECT_EQ(image.argb, expected);
  // A cursor keeps its hot spot inside the image.
  ICONINFO cursor_info{FALSE, 9, 1, mask, colour.bitmap};
  HICON cursor = CreateIconIndirect(&cursor_info);
  ASSERT_TRUE(platform::gdi::GetIconImage(cursor, &image));
  EXPECT_FALSE(image.is_icon);
  // The requested x of 9 is limited to the last column, 4 - 1 = 3.
  EXPECT_EQ(image.hot_x, 3);
  EXPECT_EQ(image.hot_y, 1);
  EXPECT_TRUE(DestroyCursor(reinterpret_cast<HCURSOR>(cursor)));
  // DestroyCursor has already ended this handle, so a second destroy through the icon call must
  // fail.
  EXPECT_FALSE(DestroyIcon(cursor));
  // Without a colour bitmap the mask holds the AND bits over the XOR bits.
  const BYTE mono_bits[4] = {0x80, 0x00, 0x40, 0x00};  // AND 1 0 over XOR 0 1
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, mono_bits);
  ICONINFO mono_info{TRUE, 0, 0, mono, nullptr};
  HICON mono_icon = CreateIconIndirect(&mono_info);
  ASSERT_TRUE(platform::gdi::GetIconImage(mono_icon, &image));
  // The two rows of the mono bitmap are two masks stacked, so the image is half as high as the
  // bitmap.
  EXPECT_EQ(image.height, 1);
  // AND 1 with XOR 0 gives a transparent black pixel, AND 0 with XOR 1 an opaque white one.
  EXPECT_EQ(image.argb, (std::vector<std::uint32_t>{0x00000000, 0xFFFFFFFF}));
  EXPECT_TRUE(DestroyIcon(mono_icon));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(platform::gdi::GetIconImage(icon, &image));
  ICONINFO missing{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&missing), nullptr);
  DeleteObject(mask);
  DeleteObject(mono);
}

// A back-end that lists two modes and switches between them.
class TwoModes : public platform::gdi::DisplayModeBackend {
 public:
  // Returning false past index 1 is what ends the enumeration.
  bool GetMode(DWORD n, platform::gdi::DisplayMode* mode) override {
    if (n > 1) return false;
    *mode = n == 0 ? platform::gdi::DisplayMode{1024, 768, 32, 60} : platform::gdi::DisplayMode{640, 480, 16, 60};
    return true;
  }
  // A null mode means the default of 1024 x 768 at 32 bits. Any other request must match a listed
  // mode in width, height and depth, or it is refused before the current screen mode is touched.
  LONG ChangeMode(const platform::gdi::DisplayMode* mode, DWORD) override {
    ++changes;
    platform::gdi::DisplayMode m{1024, 768, 32, 60};
    if (mode) {
      if (!(mode->width == 640 && mode->height == 480 && mode->bits_per_pixel == 16) &&
          !(mode->width == 1024 && mode->height == 768 && mode->bits_per_pixel == 32)) {
        return DISP_CHANGE_BADMODE;
      }
      m = *mode;
    }
    // The back-end itself must record the new mode; the device capabilities read later in the test
    // follow from it.
    platform::gdi::SetCurrentScreenMode(m);
    return DISP_CHANGE_SUCCESSFUL;
  }
  int changes = 0;
};

// Cursor hot spots are clamped into the 3 x 2 image: 9, 9 becomes 2, 1 and -4 becomes 0. The icon
// case ignores its 0, 0 and gets the centre, 3 / 2 = 1 and 2 / 2 = 1.
TEST(Icons, MadeStraightFromAnImage) {
  struct Case {
    bool is_icon;
    int width, height, hot_x, hot_y;
    int want_hot_x, want_hot_y;
  } cases[] = {{false, 3, 2, 1, 1, 1, 1}, {false, 3, 2, 9, 9, 2, 1}, {false, 3, 2, -4, 0, 0, 0}, {true, 3, 2, 0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.is_icon << " " << c.hot_x << "," << c.hot_y);
    platform::gdi::IconImage image;
    image.is_icon = c.is_icon;
    image.width = c.width;
    image.height = c.height;
    image.hot_x = c.hot_x;
    image.hot_y = c.hot_y;
    // Any alpha but 0 is opaque; transparent pixels keep their colour as CreateIconIndirect's do.
    image.argb = {0xFF102030u, 0x01405060u, 0x00708090u, 0x80FFFFFFu, 0, 0x7F000001u};
    HICON icon = platform::gdi::CreateIconFromImage(image);
    ASSERT_NE(icon, nullptr);
    platform::gdi::IconImage back;
    ASSERT_TRUE(platform::gdi::GetIconImage(icon, &back));
    EXPECT_EQ(back.argb, (std::vector<std::uint32_t>{0xFF102030u, 0xFF405060u, 0x00708090u, 0xFFFFFFFFu, 0, 0xFF000001u}));
    EXPECT_EQ(back.is_icon, c.is_icon);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.hot_x, c.want_hot_x);
    EXPECT_EQ(back.hot_y, c.want_hot_y);
    EXPECT_TRUE(DestroyIcon(icon));
  }
  platform::gdi::IconImage bad;
  EXPECT_EQ(platform::gdi::CreateIconFromImage(bad), nullptr);  // empty
  bad.width = 2;
  bad.height = 2;
  // A 2 x 2 image needs four pixels and gets three.
  bad.argb.assign(3, 0);
  EXPECT_EQ(platform::gdi::CreateIconFromImage(bad), nullptr);  // fewer pixels than its size
}

// Screen format and back-end are global, so the test sets a known start and puts both back at the
// end.
TEST(DisplayModes, EntryPointsOverTheBackEndSeam) {
  platform::gdi::SetScreenFormat(1024, 768, 32);
  TwoModes backend;
  platform::gdi::SetDisplayModeBackend(&backend);
  DEVMODE mode{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 1, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 640u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 2, &mode));
  // The failed enumeration above must leave the structure alone, since this request still relies
  // on the 640 x 480 values read for index 1.
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &mode));
  // The registry settings keep the original mode while the screen runs at 640 x 480.
  EXPECT_EQ(mode.dmPelsWidth, 1024u);
  mode.dmPelsWidth = 800;
  mode.dmFields = DM_PELSWIDTH;
  // A width of 800 matches neither listed mode, whatever the fields not flagged are taken to be.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_BADMODE);
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  // The DC was created while the screen was 640 wide, so its capabilities are read from the
  // current mode and not fixed at creation.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  DeleteDC(dc);
  // The back-end lives on this test's stack and must be detached before it goes out of scope.
  platform::gdi::SetDisplayModeBackend(nullptr);
  platform::gdi::SetScreenFormat(1024, 768, 32);
}

}  // namespace
