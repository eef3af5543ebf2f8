#include "gui/pending_platform_calls.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/window/painting.h"
#include "platform/window/window.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace pending {
namespace {

struct Remembered {
  std::mutex lock;
  win::HWND capture = nullptr;
  std::vector<win::HWND> dropTargets;
};

Remembered& State() {
  static auto* state = new Remembered;
  return *state;
}

}  // namespace

win::BOOL SetWindowTextA(win::HWND window, const char* text) {
  using namespace platform::wm;
  using platform::KernelLock;
  using platform::KernelMutex;
  KernelLock lock(KernelMutex());
  WindowRecord* record = FindWindowLocked(window);
  if (record == nullptr) return 0;
  record->text = text != nullptr ? text : "";
  return 1;
}

std::string GetWindowTextA(win::HWND window) {
  using namespace platform::wm;
  using platform::KernelLock;
  using platform::KernelMutex;
  KernelLock lock(KernelMutex());
  const WindowRecord* record = FindWindowLocked(window);
  return record != nullptr ? record->text : std::string();
}

win::BOOL EnableWindow(win::HWND window, win::BOOL enable) {
  if (!win::IsWindow(window)) return 0;
  const auto style = static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE));
  const win::BOOL wasDisabled = (style & win::WS_DISABLED) != 0;
  const win::DWORD wanted = enable ? (style & ~win::WS_DISABLED) : (style | win::WS_DISABLED);
  if (wanted != style) win::SetWindowLong(window, win::GWL_STYLE, static_cast<win::LONG>(wanted));
  return wasDisabled;
}

win::BOOL IsWindowEnabled(win::HWND window) {
  if (!win::IsWindow(window)) return 0;
  return (static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE)) & win::WS_DISABLED) == 0;
}

win::HWND SetCapture(win::HWND window) {
  Remembered& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  win::HWND previous = s.capture;
  s.capture = window;
  return previous;
}

win::BOOL ReleaseCapture() {
  Remembered& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.capture = nullptr;
  return 1;
}

win::HWND GetCapture() {
  Remembered& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.capture != nullptr && !win::IsWindow(s.capture)) s.capture = nullptr;
  return s.capture;
}

std::int32_t SetWindowRgn(win::HWND window, win::HRGN region, win::BOOL redraw) {
  if (!win::IsWindow(window)) {
    if (region != nullptr) win::DeleteObject(region);
    return 0;
  }
  if (region != nullptr) win::DeleteObject(region);
  if (redraw) win::InvalidateRect(window, nullptr, 1);
  return 1;
}

win::BOOL FlashWindow(win::HWND window, win::BOOL) { return win::IsWindow(window) ? 1 : 0; }

void DragAcceptFiles(win::HWND window, win::BOOL accept) {
  Remembered& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = std::find(s.dropTargets.begin(), s.dropTargets.end(), window);
  if (accept && it == s.dropTargets.end()) s.dropTargets.push_back(window);
  if (!accept && it != s.dropTargets.end()) s.dropTargets.erase(it);
}

bool AcceptsDrops(win::HWND window) {
  Remembered& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return std::find(s.dropTargets.begin(), s.dropTargets.end(), window) != s.dropTargets.end();
}

win::HWND ChildWindowFromPointEx(win::HWND parent, win::POINT point) {
  using namespace platform::wm;
  using platform::KernelLock;
  using platform::KernelMutex;
  KernelLock lock(KernelMutex());
  const WindowRecord* record = FindWindowLocked(parent);
  if (record == nullptr) return nullptr;
  for (const WindowRecord* child : record->children) {
    if (!(child->style & win::WS_VISIBLE)) continue;
    if (point.x >= child->rect.left && point.x < child->rect.right && point.y >= child->rect.top &&
        point.y < child->rect.bottom)
      return child->hwnd;
  }
  return parent;
}

}  // namespace pending
