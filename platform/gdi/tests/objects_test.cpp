// The handle table, stock objects, selection, deferred deletion and the DC defaults.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdi_table.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"

namespace {

using namespace win;

// The table holds handles that name no live object, and each is put through the same four object
// calls. The later part uses a live handle of the wrong kind, a pen passed as a DC, and then a DC
// that has been deleted.
TEST(GdiObjects, StaleDeletedAndWrongKindHandlesFailWithInvalidHandle) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  ASSERT_NE(brush, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteObject(brush));
  HBRUSH other = CreateSolidBrush(0);  // may take the deleted brush's slot, never its handle
  EXPECT_NE(other, brush);
  struct Case {
    const char* what;
    HGDIOBJ handle;
  };
  // The misaligned value is odd, while the one never made is a multiple of 4, so they differ in
  // form as well as in number. The fourth value has only bit 36 set; cut to 32 bits it would look
  // like the null handle.
  const Case cases[] = {
      {"deleted", brush},
      {"never made", reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x7FFF0004})},
      {"misaligned", reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x00100005})},
      {"beyond 32 bits", reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x1000000000})},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset in every round, so that the code read below comes from this SelectObject and not from
    // the round before.
    SetLastError(0);
    EXPECT_EQ(SelectObject(dc, c.handle), nullptr);
    // Read directly after the selection, before the next calls can set the error again.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetObjectA(c.handle, 0, nullptr), 0);
    EXPECT_FALSE(DeleteObject(c.handle));
    EXPECT_EQ(GetObjectType(c.handle), 0u);
  }
  SetLastError(0);
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(pen))) << "a pen is not a DC";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(pen), other), nullptr);
  EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(pen), BITSPIXEL), 0);
  // The refusal must leave the DC alive, which the successful DeleteDC on the next line shows.
  EXPECT_FALSE(DeleteObject(dc)) << "DCs go with DeleteDC";
  EXPECT_TRUE(DeleteDC(dc));
  // The handle is now stale, so a second deletion and a drawing call both fail.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
  // Neither the pen nor the second brush was ever selected successfully, so no deselection has to
  // come first.
  DeleteObject(pen);
  DeleteObject(other);
}

// Deleting a stock object reports success but has no effect, so code that deletes whatever it had
// selected needs no special case for stock objects.
TEST(GdiObjects, StockObjectsAreNeverDeleted) {
  for (int index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, DEFAULT_PALETTE}) {
    SCOPED_TRACE(index);
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, nullptr);
    // Repeated calls give the same handle; other tests rely on this when they compare a DC's
    // current object with a stock one.
    EXPECT_EQ(GetStockObject(index), stock);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_NE(GetObjectType(stock), 0u) << "still there";
  }
  EXPECT_EQ(GetStockObject(9), nullptr);
  LOGBRUSH white{};
  // The return value is the number of bytes written, so it is compared with the size of the
  // structure.
  ASSERT_EQ(GetObjectA(GetStockObject(WHITE_BRUSH), sizeof white, &white), static_cast<int>(sizeof white));
  EXPECT_EQ(white.lbStyle, BS_SOLID);
  EXPECT_EQ(white.lbColor, 0xFFFFFFu);
  LOGPEN null_pen{};
  GetObjectA(GetStockObject(NULL_PEN), sizeof null_pen, &null_pen);
  EXPECT_EQ(null_pen.lopnStyle, PS_NULL);
  // A palette is described by a single WORD, its number of entries, and not by a structure as pens
  // and brushes are.
  WORD entries = 0;
  GetObjectA(GetStockObject(DEFAULT_PALETTE), sizeof entries, &entries);
  EXPECT_EQ(entries, 20);
}

// DeleteObject succeeds on a selected object but only marks it. The handle keeps working in its DC
// until another object is selected in its place, and that selection ends it.
TEST(GdiObjects, DeletingASelectedObjectWaitsForItsDeselection) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  // The previous objects are kept because selecting them again is what completes the two deletions
  // further down.
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  ASSERT_NE(old_bitmap, nullptr);
  ASSERT_EQ(old_brush, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP) << "still selected";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  // PATCOPY paints with the brush into the bitmap, so this one call uses both objects while their
  // deletion is pending.
  EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 8, PATCOPY)) << "and usable";
  HDC second = CreateCompatibleDC(dc);
  // Several DCs may normally share a brush, so the refusal here comes from the pending deletion
  // and not from the selection in the first DC.
  EXPECT_EQ(SelectObject(second, brush), nullptr) << "a pending deletion takes no new selection";
  // The call still returns the bitmap's handle as the previous object although the bitmap ends
  // within it. The handle is good for comparison only.
  EXPECT_EQ(SelectObject(dc, old_bitmap), bitmap);
  EXPECT_EQ(GetObjectType(bitmap), 0u) << "gone with its deselection";
  EXPECT_EQ(SelectObject(dc, old_brush), brush);
  EXPECT_EQ(GetObjectType(brush), 0u);
  DeleteDC(second);
  DeleteDC(dc);
}

// Unlike brushes, a bitmap belongs to at most one DC at a time. The test moves one bitmap between
// two DCs and checks when it becomes free again.
TEST(GdiObjects, ABitmapIsSelectedIntoOneMemoryDcAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(a, bitmap);
  ASSERT_NE(old, nullptr);
  SetLastError(0);
  EXPECT_EQ(SelectObject(b, bitmap), nullptr);
  // The previous object of this selection is the bitmap itself, so the call returns its own
  // argument and not null.
  EXPECT_EQ(SelectObject(a, bitmap), bitmap) << "selecting it again keeps it";
  SelectObject(a, old);
  // Deselection from the first DC is enough to free the bitmap for the second.
  EXPECT_NE(SelectObject(b, bitmap), nullptr);
  EXPECT_TRUE(DeleteDC(b)) << "deleting a DC ends its selections";
  // The bitmap was still selected in the deleted DC. That it can be selected here shows that
  // DeleteDC released it without deleting it.
  EXPECT_NE(SelectObject(a, bitmap), nullptr);
  SelectObject(a, old);
  DeleteObject(bitmap);
  DeleteDC(a);
}

TEST(GdiObjects, ANewMemoryDcHasTheDefaults) {
  // The screen format outlives the test, so the last line sets 1024 by 768 at 32 bits again for
  // the tests that follow.
  platform::gdi::SetScreenFormat(800, 600, 16);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  // Each setter returns the value it replaces, so passing a different value reads the default
  // without a getter.
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkColor(dc, 0), 0xFFFFFFu);
  EXPECT_EQ(SetTextColor(dc, 0xFF), 0u);
  EXPECT_EQ(SetTextAlign(dc, 8), TA_TOP | TA_LEFT);
  EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
  // Starts at 1,1 so that the zeros below prove the call wrote the point.
  POINT origin{1, 1};
  EXPECT_TRUE(GetWindowOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  // The device values follow the screen format set above, not the 1 by 1 bitmap selected in the
  // DC. The unknown index 999 gives 0, and so does the palette size at 16 bits per pixel.
  struct Cap {
    int index, value;
  } caps[] = {{HORZRES, 800},       {VERTRES, 600},    {BITSPIXEL, 16},  {PLANES, 1},
              {LOGPIXELSX, 96},     {LOGPIXELSY, 96},  {SIZEPALETTE, 0}, {999, 0}};
  for (const Cap& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB, 0);
  // Its compatible bitmaps take the format of the bitmap selected in it.
  HBITMAP mono = CreateCompatibleBitmap(dc, 10, 10);
  // BITSPIXEL was 16 for this DC, yet the bitmap gets 1 bit per pixel, because the monochrome
  // default bitmap is still selected.
  GetObjectA(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(mono);
  DeleteDC(dc);
  platform::gdi::SetScreenFormat(1024, 768, 32);
}

// A placeholder DC supplies format and size to the objects made from it. Drawing to it or from it
// reports success, so callers need no separate path.
TEST(GdiObjects, PlaceholderDcsGiveTheDesktopsFormatAndIgnoreDrawing) {
  platform::gdi::SetScreenFormat(640, 480, 16);
  HDC screen = platform::gdi::CreatePlaceholderDC(640, 480);
  ASSERT_NE(screen, nullptr);
  // DeleteDC refuses it and leaves it usable; DestroyLayerDC below is the call that ends it.
  EXPECT_FALSE(DeleteDC(screen)) << "its owner ends it";
  HBITMAP compatible = CreateCompatibleBitmap(screen, 3, 2);
  BITMAP bm{};
  GetObjectA(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 16);
  // Three pixels of 2 bytes make 6, which is already a multiple of 2. Rows padded to 4 bytes, as
  // in a DIB section, would take 8.
  EXPECT_EQ(bm.bmWidthBytes, 6);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 16);
  EXPECT_TRUE(PatBlt(screen, 0, 0, 10, 10, WHITENESS));
  EXPECT_TRUE(BitBlt(memory, 0, 0, 1, 1, screen, 0, 0, SRCCOPY));
  RECT box{};
  // The clip box is the size given at creation.
  EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 640);
  EXPECT_EQ(box.bottom, 480);
  DeleteDC(memory);
  DeleteObject(compatible);
  EXPECT_TRUE(platform::gdi::DestroyLayerDC(screen));
  // A destroyed DC answers 0 and no longer 640.
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 0);
  platform::gdi::SetScreenFormat(1024, 768, 32);
}

TEST(GdiObjects, GetObjectDescribesPensBrushesAndBitmaps) {
  HPEN pen = CreatePen(PS_INSIDEFRAME, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  // A null buffer asks for the size that is needed and copies nothing.
  EXPECT_EQ(GetObjectA(pen, 0, nullptr), static_cast<int>(sizeof lp));
  EXPECT_EQ(GetObjectA(pen, 2, &lp), 0) << "too small";
  ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_INSIDEFRAME);
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(CreatePen(1, 1, 0), nullptr) << "only solid, null and inside-frame pens";
  HBITMAP mask = CreateBitmap(24, 5, 1, 1, nullptr);
  BITMAP bm{};
  GetObjectA(mask, sizeof bm, &bm);
  // 24 pixels of 1 bit fill 3 bytes, rounded up to 4.
  EXPECT_EQ(bm.bmWidthBytes, 4) << "16-bit aligned rows";
  EXPECT_EQ(bm.bmBits, nullptr);
  DIBSECTION ds{};
  // The buffer has room for a DIBSECTION but only the BITMAP part is reported, so the return value
  // tells the two kinds of bitmap apart.
  EXPECT_EQ(GetObjectA(mask, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP))) << "not a DIB section";
  EXPECT_EQ(CreateBitmap(2, 2, 1, 8, nullptr), nullptr) << "one bit per pixel only";
  // 32768 is one more than the largest signed 16-bit number.
  EXPECT_EQ(CreateBitmap(32768, 1, 1, 1, nullptr), nullptr);
  DeleteObject(mask);
  DeleteObject(pen);
}

// Halves round away from zero: 10 * 3 / 4 is 7.5 and gives 8, and -10 / 4 is -2.5 and gives -3.
// The product needs more than 32 bits, as 0x7FFFFFFF * 2 / 2 must come back whole. A zero divisor
// or a result beyond 32 bits, such as 0x40000000 * 4, gives -1.
TEST(GdiObjects, MulDivRoundsToNearest) {
  struct Case {
    int a, b, c, result;
  } cases[] = {{10, 3, 4, 8},        {10, 1, 4, 3},           {-10, 1, 4, -3},      {7, 1, 2, 4},
               {-7, 1, 2, -4},       {7, 1, -2, -4},          {5, 5, 0, -1},        {0x40000000, 4, 1, -1},
               {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {12, 96, 72, 16}, {-12, 96, 72, -16}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

TEST(GdiObjects, DisplayModesWithoutABackEndListTheOneCurrentMode) {
  platform::gdi::SetScreenFormat(800, 600, 16);
  DEVMODE mode{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
  // The structure was passed in zeroed, so its size is filled in by the call.
  EXPECT_EQ(mode.dmSize, 156);
  EXPECT_EQ(mode.dmPelsWidth, 800u);
  EXPECT_EQ(mode.dmBitsPerPel, 16u);
  // Failure at index 1 is how a caller that counts upwards finds the end of the list.
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 1, &mode));
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmPelsHeight, 600u);
  DEVMODE other{};
  other.dmSize = sizeof other;
  other.dmFields = 0x001C0000;
  other.dmPelsWidth = 800;
  other.dmPelsHeight = 600;
  other.dmBitsPerPel = 16;
  EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_SUCCESSFUL);
  // Only the depth differs from the current mode, which is enough for a refusal.
  other.dmBitsPerPel = 32;
  EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_BADMODE);
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  platform::gdi::SetScreenFormat(1024, 768, 32);
}

}  // namespace
