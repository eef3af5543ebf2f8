/*
 * Reads and moves the desktop's cursor and keeps the count that decides whether it shows; a
 * programmed move takes the same path as mouse input, so windows get their messages.
 */
#include "platform/window/cursor_position.h"

#include <algorithm>
#include <atomic>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/desktop_input.h"
#include "platform/window/wm_state.h"

namespace platform {
namespace {

std::atomic<int> g_display_count{0};

}  // namespace

bool CursorShown() { return g_display_count.load() >= 0; }

}  // namespace platform

namespace win {

BOOL GetCursorPos(POINT* point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = platform::DesktopCursor();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  const int width = platform::wm::ScreenWidth(), height = platform::wm::ScreenHeight();
  // On an 800 wide screen x = 900 becomes 799. The inner max keeps the upper bound at 0 for a
  // screen without size, since clamp needs low <= high.
  platform::InjectDesktopMouseMove(std::clamp(x, 0, std::max(width - 1, 0)), std::clamp(y, 0, std::max(height - 1, 0)));
  return TRUE;
}

int ShowCursor(BOOL show) {
  const int count = show ? ++platform::g_display_count : --platform::g_display_count;
  if (count == 0 || count == -1) platform::NotifyCursorChanged();  // whether it shows may have changed
  return count;
}

}  // namespace win
