// The surface layer's GDI functions: the copy through a DIB, the cached system colours, screen
// modes, icons, the GDI palette of a shared palette and the memory kind's bits in files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/file_handles.h"
#include "graphics/surface/dib_section_surface.h"
#include "graphics/surface/gdi_helpers.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/system_colours.h"
#include "platform/system/scratch_folder.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "surface_test_util.h"

namespace {

// The cast holds because kind 2 yields DIB-section surfaces. CreateCompatible makes a new surface
// that the caller owns, while the prototype itself is only borrowed.
std::unique_ptr<cDibSectionSurface> Section(int bpp, int w, int h) {
  cSurfaceHandle* p = nullptr;
  GetPrototypeSurface(&p, bpp, 2, 0);
  return std::unique_ptr<cDibSectionSurface>(static_cast<cDibSectionSurface*>(p->GetSurface()->CreateCompatible(w, h)));
}

// The fit uses one scale for both directions, the smaller of 100/200 and 100/100. A 200 x 100
// source therefore lands as 100 x 50 in the 100 x 100 target.
TEST_F(GraphicsTest, CopyDCThroughDIBFitsTheSourceAspect) {
  auto source = Section(32, 200, 100), target = Section(32, 100, 100);
  FillRaw(*source, 0x00FF8000);
  FillRaw(*target, 0x00000001);
  // The closing pair 0, 1 asks for the fit; the later call with 1, 0 fills the whole destination.
  ASSERT_EQ(CopyDCThroughDIB(source->GetDC(), target->GetDC(), 0, 0, 0, 0, 200, 100, 100, 100, 0, 1), 1);
  // 100 x 50 drawn: the rest stays.
  EXPECT_EQ(GetRaw(*target, 0, 0), 0x00FF8000u);
  // Row 49 is the last drawn row and row 50 the first untouched one, so an error of one row in
  // either direction fails here.
  EXPECT_EQ(GetRaw(*target, 99, 49), 0x00FF8000u);
  EXPECT_EQ(GetRaw(*target, 99, 50), 0x00000001u);
  // Without fit the whole destination is drawn.
  ASSERT_EQ(CopyDCThroughDIB(source->GetDC(), target->GetDC(), 0, 0, 0, 0, 200, 100, 100, 100, 1, 0), 1);
  EXPECT_EQ(GetRaw(*target, 99, 99), 0x00FF8000u);
  // A size below 1 answers 0 before anything is divided by it.
  struct Case {
    // Source width and height, then destination width and height. Each case makes exactly one of
    // the four too small.
    int sw, sh, dw, dh;
  } cases[] = {{0, 100, 100, 100}, {200, 0, 100, 100}, {200, 100, 0, 100}, {200, 100, 100, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CopyDCThroughDIB(source->GetDC(), target->GetDC(), 0, 0, 0, 0, c.sw, c.sh, c.dw, c.dh, 0, 1), 0);
  }
}

// The copy goes through an intermediate DIB, so its result depends on the depth of the desktop as
// well as on the two surfaces.
TEST_F(GraphicsTest, CopyDCThroughDIBAtTheScreensDepth) {
  auto eight = Section(8, 4, 4), deep = Section(32, 4, 4);
  FillRaw(*eight, 249);  // red in the default palette
  // The DIB has the screen's depth: 32 bits here.
  ASSERT_EQ(CopyDCThroughDIB(eight->GetDC(), deep->GetDC(), 0, 0, 0, 0, 4, 4, 4, 4, 0, 0), 1);
  EXPECT_EQ(GetRaw(*deep, 3, 3), 0x00FF0000u);
  // On an 8-bit screen the DIB is 8-bit, and its colours are a palette realised in the destination
  // for the copy; the destination keeps its own palette afterwards.
  platform::headless::ResetDesktop(1024, 768, 8);
  // Cleared so that the red found below can only come from the second copy.
  FillRaw(*deep, 0);
  win::HDC target = deep->GetDC();
  // The palette selected in the DC is noted before the copy, because the copy selects one of its
  // own for a while and has to put this one back.
  win::HGDIOBJ before = win::GetCurrentObject(target, win::OBJ_PAL);
  ASSERT_EQ(CopyDCThroughDIB(eight->GetDC(), target, 0, 0, 0, 0, 4, 4, 4, 4, 0, 0), 1);
  EXPECT_EQ(GetRaw(*deep, 0, 0), 0x00FF0000u);
  EXPECT_EQ(win::GetCurrentObject(target, win::OBJ_PAL), before);
  // The desktop is shared state, so the 8-bit screen is not left behind for the next test.
  platform::headless::ResetDesktop();
}

TEST_F(GraphicsTest, CachedSystemColours) {
  platform::headless::ResetDesktop(1024, 768, 32);
  EXPECT_EQ(GetCachedSysColor(win::COLOR_INFOBK), 0x00E1FFFFu);
  // The answers come from a stored table, so the test refills it after a change of desktop before
  // it checks colours that depend on the depth.
  RefreshSysColorCache();
  // Index 25 lies between COLOR_INFOBK (24) and COLOR_HOTLIGHT (26) and has no colour assigned.
  EXPECT_EQ(GetCachedSysColor(25), 0u);
  EXPECT_EQ(GetCachedSysColor(30), win::GetSysColor(30)) << "beyond the cache";
  EXPECT_EQ(GetCachedSysColor(-1), 0u) << "negative indices ask the system too";
  EXPECT_EQ(GetCachedSysColor(1000), 0u);
  // On a 16-bit desktop the cache holds the colours as the desktop stores them.
  platform::headless::ResetDesktop(1024, 768, 16);
  RefreshSysColorCache();
  // A COLORREF holds blue, green and red from the high byte down. At 5-6-5, blue E1 loses its low
  // three bits and becomes E0, green FF becomes FC and red FF becomes F8.
  EXPECT_EQ(GetCachedSysColor(win::COLOR_INFOBK), 0x00E0FCF8u);
  // C0 has only its two top bits set, so cutting it to five or six bits changes nothing.
  EXPECT_EQ(GetCachedSysColor(win::COLOR_BTNFACE), 0x00C0C0C0u);
  EXPECT_EQ(GetCachedSysColor(30), win::GetSysColor(30)) << "not through the desktop";
  platform::headless::ResetDesktop(1024, 768, 32);
  RefreshSysColorCache();
  EXPECT_EQ(GetCachedSysColor(win::COLOR_INFOBK), 0x00E1FFFFu);
}

// Lists two modes and switches among them, or back to the first.
class TwoModes : public platform::gdi::DisplayModeBackend {
 public:
  static constexpr platform::gdi::DisplayMode kModes[2] = {{1024, 768, 32, 60}, {640, 480, 16, 60}};
  // Answering false past index 1 is what ends an enumeration of the modes.
  bool GetMode(win::DWORD n, platform::gdi::DisplayMode* mode) override {
    if (n > 1) return false;
    *mode = kModes[n];
    return true;
  }
  // A null mode means going back to the first entry. Only size and depth are compared, and nothing
  // is changed unless an entry matches.
  win::LONG ChangeMode(const platform::gdi::DisplayMode* mode, win::DWORD) override {
    const platform::gdi::DisplayMode m = mode ? *mode : kModes[0];
    for (const auto& k : kModes) {
      if (k.width == m.width && k.height == m.height && k.bits_per_pixel == m.bits_per_pixel) {
        // Publishing the mode here is what lets EnumDisplaySettingsA, and so Current(), report the
        // switch.
        platform::gdi::SetCurrentScreenMode(k);
        return win::DISP_CHANGE_SUCCESSFUL;
      }
    }
    return win::DISP_CHANGE_BADMODE;
  }
};

win::DEVMODE Current() {
  win::DEVMODE m{};
  // Win32 expects the caller to fill in dmSize before the structure is passed.
  m.dmSize = sizeof m;
  win::EnumDisplaySettingsA(nullptr, win::ENUM_CURRENT_SETTINGS, &m);
  return m;
}

// The user value carries the address of the caller's string, which has to outlive the enumeration.
// Returning 1 asks for the next mode.
int CollectMode(const DisplayModeInfo* mode, std::uintptr_t user) {
  auto* seen = reinterpret_cast<std::string*>(user);
  *seen += std::to_string(mode->width) + "x" + std::to_string(mode->height) + "x" + std::to_string(mode->bpp) + " ";
  return 1;
}

// The order matters: a refused switch, two successful ones, then a single restore. The place and
// style of the window must be saved at the first successful switch and left alone by the second.
TEST_F(GraphicsTest, ScreenModesSwitchAndComeBack) {
  platform::headless::ResetDesktop(1024, 768, 32);
  TwoModes backend;
  platform::gdi::SetDisplayModeBackend(&backend);
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.lpszClassName = "ModeTest";
  win::RegisterClass(&wc);
  win::HWND window = win::CreateWindowEx(0, "ModeTest", "", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 10, 20, 300,
                                         200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Kept as the reference for both the refused switch and the final restore.
  const win::LONG style = win::GetWindowLong(window, win::GWL_STYLE);
  auto s = Section(32, 4, 4);
  std::string seen;
  EXPECT_EQ(s->EnumDisplayModes(&CollectMode, reinterpret_cast<std::uintptr_t>(&seen)), 0);
  EXPECT_EQ(seen, "1024x768x32 640x480x16 ");

  EXPECT_EQ(s->SetDisplayMode(window, 800, 600, 32), 0) << "a mode the back-end does not have";
  EXPECT_EQ(win::GetWindowLong(window, win::GWL_STYLE), style) << "the window changes only after a switch succeeded";
  ASSERT_EQ(s->SetDisplayMode(window, 640, 480, 16), 1);
  EXPECT_EQ(Current().dmPelsWidth, 640u);
  const auto full = static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE));
  // Comparing the masked value with the mask itself requires all of these bits to be set, not just
  // one of them.
  EXPECT_EQ(full & 0x86000000u, 0x86000000u);
  EXPECT_EQ(full & win::WS_CAPTION, 0u);
  win::RECT r{};
  win::GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 640);
  // The window already covers the screen here. If this second switch saved the state again, the
  // restore below would bring back 640 x 480 instead of the original mode.
  ASSERT_EQ(s->SetDisplayMode(window, 640, 480, 16), 1);
  EXPECT_EQ(s->DisplayModeChanged(), 1);
  // Another surface of the family can take the state over.
  auto other = Section(32, 2, 2);
  // Only the record of the change is copied; the restore below is still done through the first
  // surface.
  other->CopyDisplayState(s.get());
  EXPECT_EQ(other->DisplayModeChanged(), 1);
  // One restore brings back the mode, the place and the style from before the first switch.
  EXPECT_NE(s->RestoreDisplayMode(window), 0);
  EXPECT_EQ(Current().dmPelsWidth, 1024u);
  EXPECT_EQ(Current().dmBitsPerPel, 32u);
  win::GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // The window was created at x = 10 with a width of 300, so its right edge returns to 310.
  EXPECT_EQ(r.right, 310);
  EXPECT_EQ(win::GetWindowLong(window, win::GWL_STYLE), style) << "also after two switches";
  EXPECT_EQ(s->DisplayModeChanged(), 0);
  EXPECT_EQ(s->RestoreDisplayMode(window), 0) << "nothing left to restore";
  win::DestroyWindow(window);
  // The back-end is a local object, so it has to be unregistered before this function returns and
  // leaves a dangling pointer.
  platform::gdi::SetDisplayModeBackend(nullptr);
  platform::headless::ResetDesktop();
}

TEST_F(GraphicsTest, IconsFromSurfaces) {
  struct Case {
    const char* what;
    // A requested width and height of 0 stand for the 32 x 32 default.
    int source_width, source_height, width, height;
    // Right and bottom are exclusive. An image that is too large is shrunk in proportion, then
    // centred with the remainder rounded down: 20 x 10 in 32 x 32 starts at (32 - 20) / 2 = 6 and
    // (32 - 10) / 2 = 11, and 10 x 40 in 20 x 20 becomes 5 x 20 and starts at 15 / 2 = 7.
    int left, top, right, bottom;  // where the image lands
    // Set only for the unscaled images, since a column one pixel wide has no exact place once the
    // image is halved.
    bool edge;                     // its left column (of the transparent colour) is kept
  } cases[] = {
      {"unscaled and centred", 20, 10, 0, 0, 6, 11, 26, 21, true},
      {"a 32 x 32 image fills the icon", 32, 32, 32, 32, 0, 0, 32, 32, true},
      {"shrunk to 32 x 16, 8 rows down", 64, 32, 32, 32, 0, 8, 32, 24, false},
      {"shrunk to 5 x 20, 7 columns in", 10, 40, 20, 20, 7, 0, 12, 20, false},
      {"24 wide: mask rows of 4 bytes", 24, 24, 24, 24, 0, 0, 24, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cSurfaceHandle image;
    cSurfaceHandle* p = nullptr;
    GetPrototypeSurface(&p, 32, 0, 0);
    image.Create(c.source_width, c.source_height, p);
    image.Clear(win::RGB(0, 200, 0));
    // A column of the transparent colour at the image's left edge.
    if (c.edge) image.FillRect(0, 0, 1, c.source_height, win::RGB(255, 0, 255));
    // The third argument is the colour that turns transparent, and the null hot spot makes the
    // result an icon and not a cursor.
    win::HICON icon = image.MakeIcon(c.width, c.height, win::RGB(255, 0, 255), nullptr);
    ASSERT_NE(icon, nullptr);
    platform::gdi::IconImage out;
    ASSERT_TRUE(platform::gdi::GetIconImage(icon, &out));
    EXPECT_TRUE(out.is_icon);
    ASSERT_EQ(out.width, c.width ? c.width : 32);
    ASSERT_EQ(out.height, c.height ? c.height : 32);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        // The pixels are stored row by row without padding; the cast widens the product before it
        // is used as an index.
        const std::uint32_t argb = out.argb[static_cast<std::size_t>(y) * out.width + x];
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        // Both the border around the centred image and the key-coloured column must come out with
        // alpha 0.
        if (!inside || (c.edge && x == c.left)) {
          ASSERT_EQ(argb >> 24, 0u) << x << ", " << y << ": the transparent colour";
        } else {
          // Green 200 is C8 in hexadecimal, and a visible pixel has full alpha.
          ASSERT_EQ(argb, 0xFF00C800u) << x << ", " << y;
        }
      }
    }
    // MakeIcon hands over a new icon each time, so the loop has to destroy it.
    win::DestroyIcon(icon);
  }
  // A cursor keeps its hot spot inside the image.
  cSurfaceHandle image;
  cSurfaceHandle* p = nullptr;
  GetPrototypeSurface(&p, 8, 0, 0);
  image.Create(16, 16, p);
  // Both coordinates lie outside the 16 x 16 image: 40 is pulled back to 15, the last column, and
  // -3 to 0.
  const SurfacePoint hot{40, -3};
  // Passing a hot spot is what makes MakeIcon build a cursor, although the handle type stays
  // HICON.
  win::HICON cursor = image.MakeIcon(16, 16, 0, &hot);
  platform::gdi::IconImage out;
  ASSERT_TRUE(platform::gdi::GetIconImage(cursor, &out));
  EXPECT_FALSE(out.is_icon);
  EXPECT_EQ(out.hot_x, 15);
  EXPECT_EQ(out.hot_y, 0);
  // The object is a cursor, so it goes back through DestroyCursor and needs the cast.
  win::DestroyCursor(reinterpret_cast<win::HCURSOR>(cursor));
  cSurfaceHandle empty;
  // With no surface there is nothing to draw from, and the answer is a null handle.
  EXPECT_EQ(empty.MakeIcon(32, 32, 0, nullptr), nullptr);
}

// The palette creates its GDI object at the first request and keeps it. Callers get a borrowed
// handle that they must not delete and that ends with the last reference to the palette.
TEST_F(GraphicsTest, GdiPalettesOfSharedPalettes) {
  win::LOGPALETTE log = MakeLogPalette({win::RGB(1, 2, 3)});
  cPalette* palette = AcquirePalette(&log);
  win::HPALETTE gdi = GetPaletteGdiHandle(palette);
  ASSERT_NE(gdi, nullptr);
  EXPECT_EQ(GetPaletteGdiHandle(palette), gdi) << "made once";
  EXPECT_EQ(win::GetNearestPaletteIndex(gdi, win::RGB(255, 255, 20)), 20u);
  EXPECT_EQ(GetPaletteGdiHandle(nullptr), nullptr);
  ReleasePalette(palette);
  // GetObjectType answers 0 for a handle that no longer names an object.
  EXPECT_EQ(win::GetObjectType(gdi), 0u) << "deleted with its palette";
}

TEST_F(GraphicsTest, MemorySurfaceBitsRoundTripThroughAFile) {
  win::paths::ScratchFolder folder;
  ASSERT_TRUE(folder.IsReady());
  const std::string name = folder.PathOf("bits.raw");
  auto written = MakeSurface(16, 5, 3);
  // Every pixel gets its own value, for example 0x2005 at (4, 2), so swapped rows or a wrong pitch
  // would show in the comparison.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetRaw(*written, x, y, static_cast<std::uint32_t>(0x1000 * y + x + 1));
  FileHandle out = CreateFileHandle(name.c_str());
  ASSERT_NE(out, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(written->SaveBits(out), 1);
  // Closed before the file is opened again, so that the reading starts from a finished file.
  CloseFileHandle(out);
  auto read = MakeSurface(16, 5, 3);
  FileHandle in = OpenFileHandle(name.c_str(), FILE_OPEN_READ);
  ASSERT_NE(in, win::INVALID_HANDLE_VALUE);
  // Five 16-bit pixels take 10 bytes, padded to 12. Three such rows make 36 bytes, so the file
  // holds the rows with their padding and no header.
  EXPECT_EQ(GetFileLength(in), 3u * 12u) << "pitch x height";
  EXPECT_EQ(read->LoadBits(in), 1);
  // The first load left the position at the end of the file. The comparison below also shows that
  // this failed load did not disturb the pixels.
  EXPECT_EQ(read->LoadBits(in), 0) << "nothing left to read";
  CloseFileHandle(in);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetRaw(*read, x, y), GetRaw(*written, x, y));
  // Other kinds keep the base behaviour.
  auto section = Section(16, 5, 3);
  EXPECT_EQ(section->SaveBits(in), 0);
}

}  // namespace
