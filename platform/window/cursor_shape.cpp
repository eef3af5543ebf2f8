#include "platform/window/cursor_shape.h"

namespace platform {

bool DescribeCursor(win::HCURSOR, CursorShape*) { return false; }
win::HCURSOR CurrentDesktopCursor() { return nullptr; }

}  // namespace platform
