/*
 * Links a window's frame to its menus: it measures and paints the menu bar and turns mouse or
 * keyboard input into a request for the modal menu loop. Painting stores the bar's rectangle per
 * window, and GetBarGeometry answers that rectangle or derives one before the first paint. The
 * selection is kept in the same entry, so a repaint shows it again. Layout and drawing work on a
 * snapshot of the items, after the menu lock taken here is released.
 */
#include "platform/window/menu_bar.h"

#include "platform/window/device_context.h"
#include "platform/window/menu.h"
#include "platform/window/menu_layout.h"
#include "platform/window/menu_objects.h"
#include "platform/window/menu_system.h"
#include "platform/window/menu_tracking.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform::menu {

// Gives the bar's rectangle relative to the window's corner, with `origin` as that corner on the
// screen. False means there is no bar or no such window.
bool GetBarGeometry(win::HWND window, BarGeometry* geometry) {
  geometry->menu = WindowBar(window);
  if (!geometry->menu) return false;
  KernelLock kernel(KernelMutex());
  wm::WindowRecord* w = wm::FindWindowLocked(window);
  if (!w) return false;
  geometry->origin = wm::WindowOriginOnScreenLocked(w);
  MenuLock lock(MenuMutex());
  const WindowMenus& menus = WindowMenusLocked()[window];
  if (menus.bar_rect_known) {
    geometry->rect = menus.bar_rect;
    return true;
  }
  // Not painted yet: the bar lies inside the frame, under the caption, above the client edges.
  const wm::Insets in = wm::FrameInsets(w->style, w->ex_style & ~(win::WS_EX_CLIENTEDGE | win::WS_EX_STATICEDGE), false);
  const int width = w->rect.right - w->rect.left;
  // One row is assumed until a paint supplies the real rectangle. With insets of 4 on both sides
  // and a window 200 wide, the bar runs from x 4 to 196.
  geometry->rect = {in.left, in.top, width - in.right, in.top + metrics::kMenuBar};
  return true;
}

// Stores the selection first, because PaintMenuBar reads it back from the window's entry instead
// of taking it as an argument. The lock scope ends before that call, which locks for itself.
void ShowBarSelection(win::HWND window, int item, bool open) {
  {
    MenuLock lock(MenuMutex());
    WindowMenus& menus = WindowMenusLocked()[window];
    menus.bar_selected = item;
    menus.bar_open = open;
  }
  BarGeometry bar;
  if (!GetBarGeometry(window, &bar)) return;
  if (win::HDC dc = win::GetWindowDC(window)) {
    win::PaintMenuBar(window, dc, bar.rect);
    win::ReleaseDC(window, dc);
  }
}

}  // namespace platform::menu

namespace win {

using platform::menu::MenuLock;
using platform::menu::MenuMutex;

int MenuBarHeight(HWND window, int width) {
  const HMENU bar = platform::menu::WindowBar(window);
  if (!bar) return 0;
  const platform::menu::MenuSnapshot snap = platform::menu::SnapshotOf(bar);
  if (!snap.valid) return 0;
  // The layout wraps by the left and right edges alone, so a height of 0 does no harm.
  const platform::menu::BarLayout layout = platform::menu::LayoutBar(snap, {0, 0, width, 0});
  return layout.rows * platform::metrics::kMenuBar;
}

void PaintMenuBar(HWND window, HDC window_dc, const RECT& bar) {
  const HMENU menu = platform::menu::WindowBar(window);
  if (!menu) return;
  int selected = -1;
  bool open = false;
  {
    MenuLock lock(MenuMutex());
    platform::menu::WindowMenus& menus = platform::menu::WindowMenusLocked()[window];
    // Remembered for GetBarGeometry, which from now on prefers it to its own estimate.
    menus.bar_rect = bar;
    menus.bar_rect_known = true;
    selected = menus.bar_selected;
    open = menus.bar_open;
  }
  const platform::menu::MenuSnapshot snap = platform::menu::SnapshotOf(menu);
  if (!snap.valid) return;
  const platform::menu::BarLayout layout = platform::menu::LayoutBar(snap, bar);
  platform::menu::PaintBar(window_dc, snap, layout, bar, selected, open);
}

void TrackMenuBarFromMouse(HWND window, POINT screen) {
  const int item = platform::menu::BarItemAt(window, screen);
  // A press beside the items starts no loop.
  if (item < 0) return;
  platform::menu::TrackRequest request;
  request.owner = window;
  request.bar_mode = true;
  request.bar_item = item;
  request.open_bar_item = true;
  UINT_PTR picked = 0;
  platform::menu::RunMenuLoop(request, &picked);
}

void TrackMenuBarFromKeyboard(HWND window, char mnemonic) {
  platform::menu::TrackRequest request;
  request.owner = window;
  request.bar_mode = true;
  request.bar_item = 0;
  if (mnemonic) {
    const int item = platform::menu::BarItemWithMnemonic(window, static_cast<unsigned char>(mnemonic));
    if (item < 0) return;
    const HMENU bar = platform::menu::WindowBar(window);
    // Asked by position, since a popup item on the bar has no command id to search for.
    const UINT state = GetMenuState(bar, static_cast<UINT>(item), MF_BYPOSITION);
    if (!(state & MF_POPUP)) {
      // A command on the bar itself is picked at once.
      if (!(state & (MF_GRAYED | MF_DISABLED))) {
        // The command id travels in the low word of the parameter, so its low 16 bits are what the
        // window receives.
        PostMessage(window, WM_COMMAND, LOWORD(GetMenuItemID(bar, item)), 0);
        return;
      }
    } else {
      request.open_bar_item = true;
      request.select_first = true;
    }
    // A greyed command reaches this line as well: the loop then starts with it selected and
    // nothing opened.
    request.bar_item = item;
  }
  UINT_PTR picked = 0;
  platform::menu::RunMenuLoop(request, &picked);
}

void TrackSystemMenu(HWND window, POINT screen, bool from_keyboard) {
  platform::menu::TrackRequest request;
  request.owner = window;
  request.menu = platform::menu::SystemMenuOf(window, true);
  if (!request.menu) return;
  request.system = true;
  request.flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON;
  request.at = screen;
  // Opened from the keyboard, the menu needs a first highlighted item for the arrow keys to start
  // from.
  request.select_first = from_keyboard;
  UINT_PTR picked = 0;
  platform::menu::RunMenuLoop(request, &picked);
}

}  // namespace win
