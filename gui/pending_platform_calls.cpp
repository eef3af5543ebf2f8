/*
 * Keeps window state in two places: the caption sits in the window manager's record and is touched
 * under the kernel lock, while the enabled state is just the WS_DISABLED bit of the style word. A
 * handle that names no window gives 0 or an empty string.
 */
#include "gui/pending_platform_calls.h"

#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace pending {

win::BOOL SetWindowTextA(win::HWND window, const char* text) {
  using namespace platform::wm;
  using platform::KernelLock;
  using platform::KernelMutex;
  KernelLock lock(KernelMutex());
  WindowRecord* record = FindWindowLocked(window);
  if (record == nullptr) return 0;
  // A null text is stored as an empty caption, since a std::string cannot be built from null.
  record->text = text != nullptr ? text : "";
  return 1;
}

std::string GetWindowTextA(win::HWND window) {
  using namespace platform::wm;
  using platform::KernelLock;
  using platform::KernelMutex;
  KernelLock lock(KernelMutex());
  const WindowRecord* record = FindWindowLocked(window);
  // The copy is made before the lock's destructor runs.
  return record != nullptr ? record->text : std::string();
}

win::BOOL EnableWindow(win::HWND window, win::BOOL enable) {
  if (!win::IsWindow(window)) return 0;
  const auto style = static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE));
  const win::BOOL wasDisabled = (style & win::WS_DISABLED) != 0;
  const win::DWORD wanted = enable ? (style & ~win::WS_DISABLED) : (style | win::WS_DISABLED);
  // Written back only when the bit really changes.
  if (wanted != style) win::SetWindowLong(window, win::GWL_STYLE, static_cast<win::LONG>(wanted));
  return wasDisabled;
}

win::BOOL IsWindowEnabled(win::HWND window) {
  if (!win::IsWindow(window)) return 0;
  return (static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE)) & win::WS_DISABLED) == 0;
}

}  // namespace pending
