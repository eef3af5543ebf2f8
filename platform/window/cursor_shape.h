// What a display back-end needs to show the cursor: the shape of the cursor in use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace platform {

struct CursorShape {
  int standard_id = 0;  // the IDC_ value of a loaded standard cursor, 0 for a made one
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<std::uint32_t> argb;  // width x height, top row first, premultiplied no
};

// The shape of `cursor`; false for a null or destroyed cursor.
bool DescribeCursor(win::HCURSOR cursor, CursorShape* shape);

// The icon a top-level window shows in its frame and task bar: its WM_SETICON big icon, else its
// small one, else its class's icon, else the class's small icon. Its handle goes to `icon`; false
// when it has none, or when that one has been destroyed (no icon then).
bool DescribeWindowIcon(win::HWND window, win::HICON* icon, CursorShape* shape);

// The cursor the desktop shows now (null: none), and whether ShowCursor's count shows it.
win::HCURSOR CurrentDesktopCursor();

}  // namespace platform
