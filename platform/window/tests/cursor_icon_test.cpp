// Cursors and icons: the standard ones, made ones with their hot spots, drawing, the desktop's
// cursor as a display back-end sees it, and what destroying one leaves.
#include <vector>

#include "platform/base/last_error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/cursor_position.h"
#include "platform/window/cursor_shape.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/device_context.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Counts cursor changes and top-level window changes separately, so a test can tell after each
// step whether the back-end was told, and how often.
class CountingBackend : public DesktopBackend {
 public:
  void TopLevelWindowChanged(HWND) override { ++window_changes; }
  void TopLevelWindowDestroyed(HWND) override {}
  void CursorChanged() override { ++changes; }
  int changes = 0;
  int window_changes = 0;
};

using CursorsAndIcons = WindowTest;

// A 32 x 32 cursor: opaque black in the top-left 8 x 8, transparent elsewhere.
HCURSOR MakeCursor(int hot_x, int hot_y) {
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down, so pixel (x, y) is at index y * 32 +
  // x.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* mask_bits = nullptr;
  void* colour_bits = nullptr;
  HBITMAP mask = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &mask_bits, nullptr, 0);
  HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &colour_bits, nullptr, 0);
  auto* m = static_cast<std::uint32_t*>(mask_bits);
  for (int y = 0; y < 32; ++y) {
    // In the mask 0 means opaque and white means transparent. The colour bitmap is left as
    // created, and the tests count on it being black.
    for (int x = 0; x < 32; ++x) m[y * 32 + x] = (x < 8 && y < 8) ? 0 : 0xFFFFFF;
  }
  // FALSE asks for a cursor, which is what makes the hot spot count; an icon would ignore it.
  ICONINFO ii{FALSE, static_cast<DWORD>(hot_x), static_cast<DWORD>(hot_y), mask, colour};
  HICON made = CreateIconIndirect(&ii);
  // CreateIconIndirect makes its own copies, so both bitmaps still belong to this function and are
  // deleted here.
  DeleteObject(mask);
  DeleteObject(colour);
  return reinterpret_cast<HCURSOR>(made);
}

TEST_F(CursorsAndIcons, StandardCursorsAndIconsAreSharedAndDescribed) {
  const CHAR* cursors[] = {IDC_ARROW, IDC_IBEAM,  IDC_WAIT,   IDC_CROSS,  IDC_UPARROW, IDC_SIZENWSE,
                           IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO};
  for (const CHAR* id : cursors) {
    HCURSOR c = LoadCursor(nullptr, id);
    ASSERT_NE(c, nullptr);
    // Loading a standard cursor twice gives the same shared handle, so callers may compare handles
    // and must not destroy them.
    EXPECT_EQ(LoadCursor(nullptr, id), c);
    CursorShape shape;
    ASSERT_TRUE(DescribeCursor(c, &shape));
    // A standard name is a small number cast to a pointer, and casting it back gives the id that
    // the shape reports.
    EXPECT_EQ(shape.standard_id, static_cast<int>(reinterpret_cast<std::uintptr_t>(id)));
    EXPECT_EQ(shape.width, 32);
    EXPECT_EQ(shape.argb.size(), 32u * 32u);
  }
  CursorShape arrow;
  DescribeCursor(LoadCursor(nullptr, IDC_ARROW), &arrow);
  EXPECT_EQ(arrow.hot_x, 0);
  EXPECT_EQ(arrow.hot_y, 0);
  EXPECT_EQ(LoadCursor(nullptr, MakeIntResource(1)), nullptr);
  // 1814 is ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(GetLastError(), 1814u);
  for (const CHAR* id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO}) {
    HICON i = LoadIcon(nullptr, id);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, id), i);
  }
  EXPECT_NE(LoadIcon(reinterpret_cast<HINSTANCE>(std::intptr_t{0x400000}), MakeIntResource(kProgramIconId)), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, MakeIntResource(7)), nullptr);
}

// The standard pictures, pixel for pixel: a hash of each one's pixels and hot spot, and no other
// standard id between them.
TEST_F(CursorsAndIcons, TheStandardPicturesStayAsDrawn) {
  struct Case {
    int id;
    bool cursor;
    std::uint32_t hash;
    // Lets one comparison cover the id, the kind and the hash together.
    bool operator==(const Case&) const = default;
  };
  // In the order the loop below finds them: by rising id, with the cursor before the icon. A new
  // picture has to be entered at its place in that order.
  const std::vector<Case> expected = {
      {32512, true, 0xF03E1BB0u},  {32512, false, 0x13E6060Du}, {32513, true, 0x158E2B76u},
      {32513, false, 0x46C48A5Bu}, {32514, true, 0x3A7FCFB6u},  {32514, false, 0x70A52E54u},
      {32515, true, 0x86B8DAD6u},  {32515, false, 0xAB5B064Fu}, {32516, true, 0x4F9A83E7u},
      {32516, false, 0xB9E74A54u}, {32517, false, 0x92C65C0Cu}, {32642, true, 0xAEC60EBEu},
      {32643, true, 0x61F342DEu},  {32644, true, 0xFB453A3Eu},  {32645, true, 0x3F3026C6u},
      {32646, true, 0xFEA9084Eu},  {32648, true, 0x718B81DAu}};
  std::vector<Case> got;
  // Walks the whole range and not just the listed ids, so a picture that turns up under an
  // unlisted id changes the count and fails the test.
  for (int id = 32512; id <= 32660; ++id) {
    const CHAR* name = reinterpret_cast<const CHAR*>(static_cast<std::uintptr_t>(id));
    for (bool cursor : {true, false}) {
      HICON picture = cursor ? reinterpret_cast<HICON>(LoadCursor(nullptr, name)) : LoadIcon(nullptr, name);
      if (!picture) continue;
      gdi::IconImage image;
      ASSERT_TRUE(gdi::GetIconImage(picture, &image));
      std::uint32_t h = 2166136261u;
      // Each step depends on the hash so far, so moving a pixel changes the result as well as
      // recolouring it.
      for (std::uint32_t p : image.argb) h = (h ^ p) * 16777619u;
      // Packs the hot spot into one number, which is unique while hot_y stays below 64: (3, 5)
      // gives 3 * 64 + 5 = 197.
      h = (h ^ static_cast<std::uint32_t>(image.hot_x * 64 + image.hot_y)) * 16777619u;
      got.push_back({id, cursor, h});
    }
  }
  // Has to stop the test on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Prints the hash that was found in hexadecimal, the form used in the table above.
    EXPECT_EQ(got[i], expected[i]) << got[i].id << (got[i].cursor ? " cursor " : " icon ") << std::hex << got[i].hash;
  }
}

TEST_F(CursorsAndIcons, MadeCursorsKeepTheirHotSpotAndDrawOnlyTheirOpaquePixels) {
  HCURSOR c = MakeCursor(3, 5);
  CursorShape shape;
  ASSERT_TRUE(DescribeCursor(c, &shape));
  EXPECT_EQ(shape.standard_id, 0);
  EXPECT_EQ(shape.hot_x, 3);
  EXPECT_EQ(shape.hot_y, 5);
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64);
  HDC dc = GetDC(w);
  RECT all{0, 0, 64, 64};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Stretched from 32 to 64 pixels, so each cursor pixel covers 2 x 2 window pixels starting at
  // (10, 10).
  EXPECT_TRUE(DrawIconEx(dc, 10, 10, reinterpret_cast<HICON>(c), 64, 64, 0, nullptr, DI_NORMAL));  // twice the size
  ReleaseDC(w, dc);
  std::vector<std::uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadWindowStore(w, &px, &width, &height));
  EXPECT_EQ(px[10 * 64 + 10], 0u);
  // Window pixel 25 is 15 into the picture, and 15 / 2 = 7 is still inside the opaque 8.
  EXPECT_EQ(px[25 * 64 + 25], 0u);        // 8 pixels made 16
  // Window pixel 27 is 17 into the picture, and 17 / 2 = 8 is the first transparent one, so the
  // white fill shows through.
  EXPECT_EQ(px[27 * 64 + 27], 0xFFFFFFu);  // transparent: untouched
  EXPECT_FALSE(DrawIconEx(dc, 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
  DestroyCursor(c);
}

TEST_F(CursorsAndIcons, TheBackendHearsOfCursorChangesAndADestroyedCursorLeavesTheArrow) {
  CountingBackend backend;
  SetDesktopBackend(&backend);
  HCURSOR made = MakeCursor(0, 0);
  SetCursor(made);
  EXPECT_EQ(backend.changes, 1);
  SetCursor(made);  // no change
  EXPECT_EQ(backend.changes, 1);
  EXPECT_EQ(CurrentDesktopCursor(), made);
  ShowCursor(FALSE);
  EXPECT_EQ(backend.changes, 2);
  // A hidden cursor is reported as null, although the one that was set is remembered and shown
  // again afterwards.
  EXPECT_EQ(CurrentDesktopCursor(), nullptr);
  ShowCursor(TRUE);
  EXPECT_EQ(backend.changes, 3);
  // Destroyed while it is still the current cursor, which must not leave the desktop with a dead
  // handle.
  DestroyCursor(made);
  EXPECT_EQ(CurrentDesktopCursor(), LoadCursor(nullptr, IDC_ARROW));
  SetCursor(nullptr);
  EXPECT_EQ(CurrentDesktopCursor(), nullptr);
  // The back-end lives on this test's stack, so it is taken out before it goes out of scope.
  SetDesktopBackend(nullptr);
  // Puts the arrow back, because the test has just set the cursor to none.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(CursorsAndIcons, AWindowShowsItsOwnIconsBeforeItsClassIconAndTheBackendHearsOfThem) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &DefWindowProc;
  wc.lpszClassName = "WithIcon";
  wc.hIcon = LoadIcon(nullptr, IDI_WINLOGO);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, "WithIcon", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowEx(0, "WithIcon", "", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
  CountingBackend backend;
  SetDesktopBackend(&backend);
  HICON small_one = reinterpret_cast<HICON>(MakeCursor(0, 0));
  HICON big_one = reinterpret_cast<HICON>(MakeCursor(0, 0));
  struct Step {
    const char* name;
    HWND window;
    WPARAM kind;
    HICON set;  // null: no WM_SETICON
    HICON shown;
    int changes;  // the back-end's count after the step
  };
  // The steps build on each other: icons set earlier stay set and the counts add up. The big icon
  // wins over the small one, and the small one over the class icon.
  const Step steps[] = {
      {"the class icon", w, ICON_BIG, nullptr, wc.hIcon, 0},
      {"a small icon", w, ICON_SMALL, small_one, small_one, 1},
      {"a big icon", w, ICON_BIG, big_one, big_one, 2},
      {"a child's icon is no top-level change", child, ICON_BIG, small_one, small_one, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The windows belong to this thread, so the procedure is called directly and the icon is in
    // place when this returns.
    if (step.set) SendMessage(step.window, WM_SETICON, step.kind, reinterpret_cast<LPARAM>(step.set));
    HICON icon = nullptr;
    CursorShape shape;
    ASSERT_TRUE(DescribeWindowIcon(step.window, &icon, &shape));
    EXPECT_EQ(icon, step.shown);
    EXPECT_EQ(backend.window_changes, step.changes);
    // One value per pixel, which the first and last pixel checks below rely on.
    ASSERT_EQ(shape.argb.size(), std::size_t(shape.width) * shape.height);
  }
  CursorShape shape;
  ASSERT_TRUE(DescribeWindowIcon(w, nullptr, &shape));
  EXPECT_EQ(shape.argb[0], 0xFF000000u);         // opaque black corner
  EXPECT_EQ(shape.argb.back() >> 24, 0u);          // transparent elsewhere
  DestroyIcon(big_one);
  // The small icon and the class icon still exist, but the window does not fall back to them.
  EXPECT_FALSE(DescribeWindowIcon(w, nullptr, &shape));  // a destroyed icon shows none
  EXPECT_FALSE(DescribeWindowIcon(nullptr, nullptr, &shape));
  SetDesktopBackend(nullptr);
  DestroyIcon(small_one);
}

}  // namespace
}  // namespace platform::testing
