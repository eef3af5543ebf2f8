// Files dropped on the desktop by a display back-end or a test driver, and the calls a window
// reads them with. A window that accepts files (DragAcceptFiles: WS_EX_ACCEPTFILES) gets one
// WM_DROPFILES whose wParam is an HDROP: the files as Windows paths (platform/system/path_map) and
// the point of the drop. The HDROP lives until DragFinish.
#pragma once

#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace win {

struct HDROP__;
using HDROP = HDROP__*;

void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of files. A null buffer: the length of file `index`. Otherwise copies
// at most size - 1 characters and a 0, and answers the characters copied (0 for a bad index).
UINT DragQueryFileA(HDROP drop, UINT index, CHAR* buffer, UINT size);
// The drop's point in the client coordinates of the window it went to; TRUE when it is inside
// the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

}  // namespace win

namespace platform {

// Drops the files (host paths) at the cursor: one WM_DROPFILES to the window under the cursor
// that accepts files, or its nearest ancestor that does. False when no window takes them (or
// none of the files has a Windows path).
bool InjectDrop(const std::vector<std::string>& host_paths);

}  // namespace platform
