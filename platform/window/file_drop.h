// Files dropped on the desktop by a display back-end or a test driver.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Drops the files (host paths) at the cursor: one WM_DROPFILES to the window under the cursor
// that accepts files, or its nearest ancestor that does. False when no window takes them.
bool InjectDrop(const std::vector<std::string>& host_paths);

}  // namespace platform
