/*
 * Keeps the notification icons that programs add and shows them in a row at the desktop's bottom
 * right. Shell_NotifyIconA changes the registry, PaintArea draws it, and DeliverDesktopMouse finds
 * the icon under the cursor and posts the mouse message to its window. An icon's place follows
 * from its index in the registry, and painting and hit-testing share SlotRect so that they agree.
 * One mutex guards the registry; drawing and posting work on copies after it is released.
 */
#include "platform/window/notify_icons.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/base/clock.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

namespace platform::tray {
namespace {

constexpr win::DWORD kDoubleClickMs = 500;

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::vector<Icon>& Registry() {
  static std::vector<Icon> icons;
  return icons;
}

// The caller holds Mutex and keeps holding it while it uses the iterator. Window and id together
// identify an icon.
std::vector<Icon>::iterator FindLocked(win::HWND window, win::UINT id) {
  auto& icons = Registry();
  return std::find_if(icons.begin(), icons.end(), [&](const Icon& i) { return i.window == window && i.id == id; });
}

// Only flagged fields change, so a modify can leave the rest alone. The length is capped at the
// array size less one, so a tip without a terminator is not read past its end.
void Apply(Icon& icon, const win::NOTIFYICONDATAA& data) {
  if (data.uFlags & win::NIF_MESSAGE) icon.callback = data.uCallbackMessage;
  if (data.uFlags & win::NIF_ICON) icon.icon = data.hIcon;
  if (data.uFlags & win::NIF_TIP) icon.tip.assign(data.szTip, strnlen(data.szTip, sizeof data.szTip - 1));
}

bool Post(const Icon& icon, win::UINT message) {
  if (icon.callback == 0 || !win::IsWindow(icon.window)) return false;
  return win::PostMessage(icon.window, icon.callback, icon.id, static_cast<win::LPARAM>(message)) != 0;
}

}  // namespace

std::vector<Icon> Icons() {
  std::lock_guard lock(Mutex());
  return Registry();
}

// Slots fill from the right: slot 0 ends at w and slot 1 at w - kSlot. Deleting an icon moves the
// later ones one slot to the right.
win::RECT SlotRect(int slot, int w, int h) {
  const int left = w - kSlot * (slot + 1);
  return {left, h - kSlot, left + kSlot, h};
}

bool DeliverDesktopMouse(int x, int y, int w, int h, win::UINT message) {
  Icon target;
  {
    std::lock_guard lock(Mutex());
    const auto& icons = Registry();
    bool found = false;
    for (std::size_t k = 0; k < icons.size() && !found; ++k) {
      const win::RECT r = SlotRect(static_cast<int>(k), w, h);
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        target = icons[k];
        found = true;
      }
    }
    if (!found) return false;
    // A second press of the same button on the same icon within the double-click time.
    static win::UINT last_message = 0, last_id = 0;
    static win::HWND last_window = nullptr;
    static win::DWORD last_time = 0;
    const bool press = message == win::WM_LBUTTONDOWN || message == win::WM_RBUTTONDOWN || message == win::WM_MBUTTONDOWN;
    if (press) {
      // The unsigned subtraction below stays right when the tick count wraps: 0x10 - 0xFFFFFFF0 is
      // 0x20, 32 ms.
      const win::DWORD now = win::GetTickCount();
      if (last_message == message && last_window == target.window && last_id == target.id &&
          now - last_time <= kDoubleClickMs) {
        // The same offset of 2 turns each of the three presses into its double click, such as
        // WM_RBUTTONDOWN 0x204 into 0x206. Clearing last_message makes a third quick press a
        // single one.
        message += win::WM_LBUTTONDBLCLK - win::WM_LBUTTONDOWN;
        last_message = 0;
      } else {
        last_message = message;
        last_window = target.window;
        last_id = target.id;
        last_time = now;
      }
    }
  }
  // The click counts as taken even if nothing could be posted, as with an icon that has no
  // callback.
  Post(target, message);
  return true;
}

bool SendIconMouse(win::HWND window, win::UINT id, win::UINT message) {
  Icon target;
  {
    std::lock_guard lock(Mutex());
    auto it = FindLocked(window, id);
    if (it == Registry().end()) return false;
    target = *it;
  }
  return Post(target, message);
}

// Called with the window manager's lock held (the desktop's composition): takes only the area's.
void PaintArea(win::HDC dc, int w, int h) {
  const std::vector<Icon> icons = Icons();
  for (std::size_t k = 0; k < icons.size(); ++k) {
    const win::RECT r = SlotRect(static_cast<int>(k), w, h);
    win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_3DFACE));
    // The icon, 16 x 16, centred in its slot.
    if (icons[k].icon) win::DrawIconEx(dc, r.left + 2, r.top + 2, icons[k].icon, 16, 16, 0, nullptr, win::DI_NORMAL);
  }
}

void Reset() {
  std::lock_guard lock(Mutex());
  Registry().clear();
}

}  // namespace platform::tray

namespace win {

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
  if (!data || !data->hWnd) return FALSE;
  // Asked before the area's lock: the desktop draws the area with the window manager's lock held.
  const bool window_exists = IsWindow(data->hWnd) != FALSE;
  std::lock_guard lock(platform::tray::Mutex());
  auto& icons = platform::tray::Registry();
  auto it = platform::tray::FindLocked(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      // A second add for the same window and id fails; NIM_MODIFY changes an existing icon.
      if (it != icons.end() || !window_exists) return FALSE;
      platform::tray::Icon icon;
      icon.window = data->hWnd;
      icon.id = data->uID;
      platform::tray::Apply(icon, *data);
      icons.push_back(std::move(icon));
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == icons.end()) return FALSE;
      platform::tray::Apply(*it, *data);
      return TRUE;
    case NIM_DELETE:
      if (it == icons.end()) return FALSE;
      icons.erase(it);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace win
