/*
 * Turns cursor and icon handles into plain pixel descriptions for a display back-end. A window's
 * icon is first picked from its record under the kernel lock, then described by the same code as a
 * cursor, since both are read as icon images.
 */
#include "platform/window/cursor_shape.h"

#include "platform/gdi/icons.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/cursor_position.h"
#include "platform/window/wm_state.h"

namespace platform {

bool DescribeCursor(win::HCURSOR cursor, CursorShape* shape) {
  gdi::IconImage image;
  if (!cursor || !shape || !gdi::GetIconImage(reinterpret_cast<win::HICON>(cursor), &image)) return false;
  shape->standard_id = StandardCursorId(cursor);
  shape->width = image.width;
  shape->height = image.height;
  shape->hot_x = image.hot_x;
  shape->hot_y = image.hot_y;
  shape->argb = std::move(image.argb);
  return true;
}

bool DescribeWindowIcon(win::HWND window, win::HICON* icon, CursorShape* shape) {
  win::HICON chosen = nullptr;
  {
    KernelLock lock(KernelMutex());
    const wm::WindowRecord* w = wm::FindWindowLocked(window);
    if (!w) return false;
    chosen = w->big_icon ? w->big_icon : w->small_icon;
    if (!chosen && w->window_class) chosen = w->window_class->icon ? w->window_class->icon : w->window_class->small_icon;
  }
  // Written even when the icon is null or can no longer be read, so the handle alone does not mean
  // success; the result does.
  if (icon) *icon = chosen;
  return DescribeCursor(reinterpret_cast<win::HCURSOR>(chosen), shape);
}

win::HCURSOR CurrentDesktopCursor() {
  if (!CursorShown()) return nullptr;
  win::HCURSOR cursor = win::GetCursor();
  if (!cursor) return nullptr;
  gdi::IconImage image;
  // The image is fetched only to learn whether the handle still works.
  if (gdi::GetIconImage(reinterpret_cast<win::HICON>(cursor), &image)) return cursor;
  // A destroyed cursor leaves the arrow.
  return win::LoadCursor(nullptr, win::IDC_ARROW);
}

}  // namespace platform
