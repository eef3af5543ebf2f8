// What a display back-end reads of a back store: the pixels, and only the area drawing touched.
#include "platform/window/store_access.h"

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/device_context.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Reads a window's store through one token kept for the whole test, so each read reports what
// changed since the previous one.
class StoreAccessTest : public WindowTest {
 protected:
  // The touched area the next read reports.
  RECT Touched(HWND hwnd, bool* new_store = nullptr) {
    // No real touched area has these values, so a callback that never ran shows up as a mismatch
    // in the caller.
    RECT touched{-1, -1, -1, -1};
    const bool read = ReadStoreChanges(hwnd, &token_, [&](const StoreView& v) {
      touched = v.touched;
      if (new_store) *new_store = v.new_store;
    });
    EXPECT_TRUE(read);
    return touched;
  }
  // Zero until the first read. It is passed by address and carried from read to read, which lets a
  // store seen before be told from a new one.
  std::uintptr_t token_ = 0;
};

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST_F(StoreAccessTest, AReadSeesOnlyWhatDrawingTouchedSinceTheLastOne) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 10, 20, 200, 100);
  bool fresh = false;
  // The area is in store coordinates, so it starts at 0, 0 although the window stands at 10, 20.
  ExpectRect(Touched(w, &fresh), 0, 0, 200, 100);
  EXPECT_TRUE(fresh) << "a new store counts whole";
  Touched(w);
  // Nothing was drawn since the last read, which gives an empty rectangle while the read itself
  // still succeeds.
  ExpectRect(Touched(w, &fresh), 0, 0, 0, 0);
  EXPECT_FALSE(fresh);

  HDC dc = GetDC(w);
  HBRUSH brush = CreateSolidBrush(0x123456);
  const RECT fill{5, 6, 25, 16};
  FillRect(dc, &fill, brush);
  ExpectRect(Touched(w), 5, 6, 25, 16);

  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 50, 50);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 100, 50, 30, 20, memory, 0, 0, SRCCOPY);
  SetPixel(dc, 3, 4, 0xFF);
  // Several drawings are reported as one bounding box: the blit covers 100 to 130 by 50 to 70 and
  // the pixel is at (3, 4), so together they give 3, 4, 130, 70.
  ExpectRect(Touched(w), 3, 4, 130, 70);
  // Drawing past the store is cut to it.
  BitBlt(dc, 190, 90, 50, 50, memory, 0, 0, SRCCOPY);
  // The blit would reach 190 + 50 = 240 and 90 + 50 = 140, past the 200 by 100 store.
  ExpectRect(Touched(w), 190, 90, 200, 100);
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteObject(brush);
  ReleaseDC(w, dc);
}

TEST_F(StoreAccessTest, ChildWindowsDrawInTheirTopLevelWindowsCoordinates) {
  HWND top = Make("Top", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make("Child", WS_CHILD | WS_VISIBLE, 40, 30, 100, 100, top);
  // Uses up the new store's first report, which covers the whole window and would hide the small
  // fill below.
  Touched(top);
  HDC dc = GetDC(child);
  HBRUSH brush = CreateSolidBrush(0x00FF00);
  const RECT fill{0, 0, 10, 10};
  FillRect(dc, &fill, brush);
  DeleteObject(brush);
  ReleaseDC(child, dc);
  // The child's fill at 0, 0 appears shifted by the child's position of 40, 30 in the store of its
  // top-level window.
  ExpectRect(Touched(top), 40, 30, 50, 40);
  EXPECT_FALSE(ReadStoreChanges(child, &token_, [](const StoreView&) {})) << "only top-level windows have stores";
}

TEST_F(StoreAccessTest, AResizedWindowHasANewStore) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Touched(w);
  SetWindowPos(w, nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
  bool fresh = false;
  int width = 0;
  ASSERT_TRUE(ReadStoreChanges(w, &token_, [&](const StoreView& v) {
    fresh = v.new_store;
    width = v.width;
    // Growing from 100 by 100 reports the whole new area, not just the added strips, since a
    // back-end has no earlier pixels of this store.
    ExpectRect(v.touched, 0, 0, 150, 120);
    EXPECT_NE(v.top, nullptr) << "32-bit pixels are read in place";
  }));
  EXPECT_TRUE(fresh);
  EXPECT_EQ(width, 150);
}

}  // namespace
}  // namespace platform::testing
