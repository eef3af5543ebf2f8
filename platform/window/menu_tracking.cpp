/*
 * Runs the modal loop behind menu bars, popup menus and system menus. RunMenuLoop sets up a
 * Tracker, which opens the first popup or selects a bar item, then takes messages from the
 * thread's queue and turns keys and mouse events into selections, opened submenus, a pick or a
 * dismissal. The open popups form a stack, levels_, in which each entry is the submenu of the one
 * before it. The pick is recorded during the loop and delivered to the owner after the popups are
 * closed. The remaining functions hit-test a bar, match its mnemonics and start a popup loop for
 * programs.
 */
#include "platform/window/menu_tracking.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/menu.h"
#include "platform/window/menu_layout.h"
#include "platform/window/menu_objects.h"
#include "platform/window/menu_system.h"
#include "platform/window/message_queue.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/dispatch.h"
#include "platform/window/system_metrics.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::menu {
namespace {

constexpr const char* kPopupClass = "#32768";
constexpr win::UINT kWmNcHitTest = 0x0084;
constexpr win::UINT kWmMouseActivate = 0x0021;
constexpr win::UINT kWmNcMouseFirst = 0x00A0;
constexpr win::UINT kWmNcMouseLast = 0x00A9;
constexpr win::LRESULT kHitClient = 1;
constexpr win::LRESULT kNoActivate = 3;
constexpr win::BYTE kVkF10 = 0x79;

// One popup of the loop.
struct Level {
  win::HMENU menu = nullptr;
  MenuSnapshot snap;
  PopupLayout layout;
  win::HWND window = nullptr;
  // In screen coordinates, whereas layout.items count from the popup's top left corner; hit tests
  // subtract this corner first.
  win::RECT screen{};
  int selected = -1;
  int open_item = -1;  // the item whose submenu is the next level
};

win::LRESULT PopupProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case kWmNcHitTest: return kHitClient;
    // Clicking a popup must not take activation away from the owner window.
    case kWmMouseActivate: return kNoActivate;
    case win::WM_ERASEBKGND: return 1;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(hwnd, &ps);
      // Null before Open has stored the level and after CloseFrom has cleared it. BeginPaint and
      // EndPaint still run then, as they validate the window; without them WM_PAINT would keep
      // coming.
      const auto* level = reinterpret_cast<const Level*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
      if (dc && level) PaintPopup(dc, level->snap, level->layout, level->selected);
      win::EndPaint(hwnd, &ps);
      return 0;
    }
    default: return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
}

void RegisterPopupClass() {
  win::WNDCLASS c{};
  c.lpfnWndProc = PopupProc;
  c.lpszClassName = kPopupClass;
  win::RegisterClass(&c);  // already registered: nothing to do
}

// The virtual screen need not start at zero: with a left edge of -1920 and a width of 3840, the
// right edge is 1920.
win::RECT DesktopRect() {
  const int x = win::GetSystemMetrics(win::SM_XVIRTUALSCREEN);
  const int y = win::GetSystemMetrics(win::SM_YVIRTUALSCREEN);
  return {x, y, x + win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN), y + win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN)};
}

// The right and bottom edges are outside, so a point on the border of two adjoining items belongs
// to one of them.
bool Holds(const win::RECT& r, win::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool IsMouseMessage(win::UINT m) {
  return (m >= win::WM_MOUSEMOVE && m <= win::WM_MBUTTONDBLCLK) || (m >= kWmNcMouseFirst && m <= kWmNcMouseLast);
}

// Client and non-client mouse messages alike, as move, press or release of a button.
enum class MouseAction { kMove, kPress, kRelease, kOther };
MouseAction ActionOf(win::UINT m, bool* right) {
  // The non-client messages stand in the same order as the client ones, so shifting the range is
  // enough: 0x00A1, a left press on the frame, becomes 0x0201, WM_LBUTTONDOWN.
  if (m >= kWmNcMouseFirst && m <= kWmNcMouseLast) m = m - kWmNcMouseFirst + win::WM_MOUSEMOVE;
  *right = m == win::WM_RBUTTONDOWN || m == win::WM_RBUTTONUP || m == win::WM_RBUTTONDBLCLK;
  switch (m) {
    case win::WM_MOUSEMOVE: return MouseAction::kMove;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONDBLCLK: return MouseAction::kPress;
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP:
    case win::WM_MBUTTONUP: return MouseAction::kRelease;
    default: return MouseAction::kOther;
  }
}

// Per thread, since each thread reads its own message queue; it refuses a second menu loop inside
// a running one.
thread_local bool t_in_menu_loop = false;

class Tracker {
 public:
  explicit Tracker(const TrackRequest& r) : request_(r) {}
  ~Tracker() { CloseFrom(0); }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  bool Start() {
    RegisterPopupClass();
    if (request_.bar_mode) {
      if (!GetBarGeometry(request_.owner, &bar_)) return false;
      bar_snap_ = SnapshotOf(bar_.menu);
      if (!bar_snap_.valid || bar_snap_.items.empty()) return false;
      bar_layout_ = LayoutBar(bar_snap_, bar_.rect);
      // With three items, -1 becomes 0 and 5 becomes 2. The check for an empty bar has to come
      // first, as the range would otherwise end at -1.
      const int item = std::clamp(request_.bar_item, 0, static_cast<int>(bar_snap_.items.size()) - 1);
      SelectBar(item, request_.open_bar_item, request_.select_first);
      return true;
    }
    // An anchor without width or height, so flipping the popup to the other side in Open turns it
    // about the point itself.
    const win::RECT anchor{request_.at.x, request_.at.y, request_.at.x, request_.at.y};
    return Open(request_.menu, anchor, Placement::kPoint, request_.select_first);
  }

  void Run() {
    bool idle_sent = false;
    while (!done_) {
      // Tested again for each message, because a handler run by the previous one may have
      // destroyed the owner.
      if (!win::IsWindow(request_.owner)) break;
      win::MSG msg;
      if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        // The owner hears of idleness once per quiet spell. The queue is then looked at again
        // before the wait in GetMessage, since the owner's handler may have taken time or posted
        // something; the next message taken starts a new spell.
        if (!idle_sent) {
          idle_sent = true;
          const win::HWND top = levels_.empty() ? nullptr : levels_.back()->window;
          win::SendMessage(request_.owner, win::WM_ENTERIDLE, win::MSGF_MENU, reinterpret_cast<win::LPARAM>(top));
          continue;
        }
        const win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
          quit_ = true;
          quit_code_ = static_cast<int>(msg.wParam);
          break;
        }
        if (got < 0) break;
      }
      idle_sent = false;
      // PeekMessage hands WM_QUIT out as an ordinary message, while GetMessage reports it by
      // returning 0, so both ways of leaving are covered.
      if (msg.message == win::WM_QUIT) {
        quit_ = true;
        quit_code_ = static_cast<int>(msg.wParam);
        break;
      }
      Handle(msg);
    }
  }

  void Finish() {
    CloseFrom(0);
    if (request_.bar_mode) ShowBarSelection(request_.owner, -1, false);
    // The loop has consumed the quit message, so it is posted again for the program's own message
    // loop to end on.
    if (quit_) win::PostQuitMessage(quit_code_);
  }

  bool has_pick() const { return has_pick_; }
  win::UINT_PTR pick() const { return pick_; }

 private:
  enum class Placement { kPoint, kBarItem, kSubmenu };

  // Popups.

  bool Open(win::HMENU menu, const win::RECT& anchor, Placement placement, bool select_first) {
    // A menu that is gone or empty, or a window that can't be created, returns false with levels_
    // unchanged.
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->snap = SnapshotOf(menu);
    if (!level->snap.valid || level->snap.items.empty()) return false;
    level->layout = LayoutPopup(level->snap);
    const int w = level->layout.width, h = level->layout.height;
    const win::RECT desk = DesktopRect();
    int x = anchor.left, y = anchor.top;
    switch (placement) {
      case Placement::kPoint:
        if (request_.flags & win::TPM_RIGHTALIGN) x -= w;
        else if (request_.flags & win::TPM_CENTERALIGN) x -= w / 2;
        if (request_.flags & win::TPM_BOTTOMALIGN) y -= h;
        else if (request_.flags & win::TPM_VCENTERALIGN) y -= h / 2;
        // Flips to the other side of the point when the popup would cross the edge, unless the
        // alignment has already moved it. On a desktop ending at 1920, a popup 200 wide asked for
        // at 1900 goes to 1700.
        if (x + w > desk.right && x == anchor.left) x = anchor.left - w;
        if (y + h > desk.bottom && y == anchor.top) y = anchor.top - h;
        break;
      case Placement::kBarItem:
        y = anchor.bottom;
        // A bar's popup hangs below its item and goes above it when the bottom of the desktop is
        // too near.
        if (y + h > desk.bottom) y = anchor.top - h;
        break;
      case Placement::kSubmenu:
        // Overlaps the parent by the frame's width: a parent ending at 300 puts the submenu at
        // 297. If that doesn't fit, it goes to the left with the same overlap, so a parent
        // starting at 500 and a width of 150 give 353.
        x = anchor.right - kPopupFrame;
        y = anchor.top - kPopupFrame;
        if (x + w > desk.right) x = anchor.left - w + kPopupFrame;
        break;
    }
    // The left and top limits are applied last, so a popup larger than the desktop still shows its
    // top left corner.
    x = std::max(std::min(x, desk.right - w), desk.left);
    y = std::max(std::min(y, desk.bottom - h), desk.top);
    level->screen = {x, y, x + w, y + h};
    level->window = win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW, kPopupClass, "", win::WS_POPUP, x,
                                        y, w, h, request_.owner, nullptr, nullptr, nullptr);
    if (!level->window) return false;
    // The address stays good when the level moves into levels_, because the unique_ptr changes
    // hands and the Level itself stays where it is.
    win::SetWindowLongPtr(level->window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(level.get()));
    if (select_first) level->selected = Next(*level, -1, 1);
    levels_.push_back(std::move(level));
    win::ShowWindow(levels_.back()->window, win::SW_SHOWNOACTIVATE);
    Repaint(*levels_.back());
    return true;
  }

  // Closes the popups from the deepest up to and including index `first`; 0 closes them all. A
  // level leaves the stack before its window is destroyed, so code running during the destruction
  // finds the stack consistent.
  void CloseFrom(std::size_t first) {
    while (levels_.size() > first) {
      std::unique_ptr<Level> level = std::move(levels_.back());
      levels_.pop_back();
      if (level->window && win::IsWindow(level->window)) {
        // The window must forget the level before it is freed, or a late paint would read freed
        // memory.
        win::SetWindowLongPtr(level->window, win::GWLP_USERDATA, 0);
        win::DestroyWindow(level->window);
      }
    }
    // The level now on top has no submenu showing, so the same item can be opened again.
    if (!levels_.empty()) levels_.back()->open_item = -1;
  }

  void Repaint(const Level& level) {
    if (!win::IsWindow(level.window)) return;
    if (win::HDC dc = win::GetDC(level.window)) {
      PaintPopup(dc, level.snap, level.layout, level.selected);
      win::ReleaseDC(level.window, dc);
    }
  }

  // The next selectable item from `from` in direction `step` (wrapping); -1 when none.
  static int Next(const Level& level, int from, int step) {
    // With a separator in the middle of three items, going down from 0 passes 1 and returns 2;
    // going up from 0 wraps to 2. From -1 the search starts at the end it is moving away from.
    // Greyed items count as selectable and are stopped at.
    const int n = static_cast<int>(level.snap.items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
      i = from < 0 && k == 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
      if (IsSelectable(level.snap.items[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
  }

  void Select(std::size_t depth, int item) {
    Level& level = *levels_[depth];
    // Going back to the item whose submenu is open keeps that submenu. The reference survives the
    // call, as only deeper levels are closed.
    if (level.open_item >= 0 && level.open_item != item) CloseFrom(depth + 1);
    if (level.selected == item) return;
    level.selected = item;
    Repaint(level);
  }

  bool OpensSubmenu(const Level& level, int item) const {
    if (item < 0) return false;
    const MenuItem& it = level.snap.items[static_cast<std::size_t>(item)];
    return it.submenu && IsEnabled(it);
  }

  void OpenSubmenu(std::size_t depth, bool select_first) {
    Level& level = *levels_[depth];
    // Mouse moves arrive here again and again over the same item; an open submenu is left as it is
    // instead of being rebuilt each time.
    if (!OpensSubmenu(level, level.selected) || level.open_item == level.selected) return;
    CloseFrom(depth + 1);
    const win::RECT item = level.layout.items[static_cast<std::size_t>(level.selected)];
    // Spans the parent popup's full width and the item's height, in screen coordinates, so the
    // submenu lands beside the parent on either side.
    const win::RECT anchor{level.screen.left, level.screen.top + item.top, level.screen.right, level.screen.top + item.bottom};
    const win::HMENU submenu = level.snap.items[static_cast<std::size_t>(level.selected)].submenu;
    const int opened = level.selected;
    // Marked as open only on success; Open adds to levels_, so the parent is reached by index
    // again.
    if (Open(submenu, anchor, Placement::kSubmenu, select_first)) levels_[depth]->open_item = opened;
  }

  // Picks the item, or opens it when it has a submenu; greyed items stay as they are.
  void Activate(std::size_t depth) {
    Level& level = *levels_[depth];
    if (level.selected < 0) return;
    const MenuItem& it = level.snap.items[static_cast<std::size_t>(level.selected)];
    if (!IsEnabled(it) || !IsSelectable(it)) return;
    if (it.submenu) {
      OpenSubmenu(depth, true);
      return;
    }
    Pick(it.id);
  }

  // Only records the choice and ends the loop. RunMenuLoop tells the owner once the popups are
  // gone.
  void Pick(win::UINT_PTR id) {
    has_pick_ = true;
    pick_ = id;
    done_ = true;
  }

  // The bar.

  void SelectBar(int item, bool open, bool select_first) {
    // Popups of the previous bar item go first, since the bar has at most one chain of them open.
    // If the new popup can't be opened, the item stays selected but not open.
    CloseFrom(0);
    bar_selected_ = item;
    bar_open_ = false;
    if (open && item >= 0) {
      const MenuItem& it = bar_snap_.items[static_cast<std::size_t>(item)];
      if (it.submenu && IsEnabled(it)) {
        const win::RECT r = bar_layout_.items[static_cast<std::size_t>(item)];
        const win::RECT anchor{bar_.origin.x + r.left, bar_.origin.y + r.top, bar_.origin.x + r.right,
                               bar_.origin.y + r.bottom};
        bar_open_ = Open(it.submenu, anchor, Placement::kBarItem, select_first);
      } else {
        bar_open_ = true;  // a plain bar item is drawn pushed while the button is down on it
      }
    }
    ShowBarSelection(request_.owner, bar_selected_, bar_open_);
  }

  void StepBar(int step, bool open) {
    const int n = static_cast<int>(bar_snap_.items.size());
    // Adding n keeps the left operand from going negative: with three items, a step of -1 from 0
    // gives 2.
    SelectBar((bar_selected_ + step + n) % n, open, true);
  }

  int BarHit(win::POINT p) const {
    for (std::size_t i = 0; i < bar_layout_.items.size(); ++i) {
      win::RECT r = bar_layout_.items[i];
      r = {r.left + bar_.origin.x, r.top + bar_.origin.y, r.right + bar_.origin.x, r.bottom + bar_.origin.y};
      if (Holds(r, p)) return static_cast<int>(i);
    }
    return -1;
  }

  // Input.

  void Handle(const win::MSG& msg) {
    // Keys and mouse messages stay in the loop, so the owner doesn't act on them while a menu is
    // up. Other messages are dispatched, which keeps painting and timers going.
    switch (msg.message) {
      case win::WM_KEYDOWN:
      case win::WM_SYSKEYDOWN: OnKey(static_cast<win::BYTE>(msg.wParam)); return;
      case win::WM_KEYUP:
      case win::WM_SYSKEYUP:
      case win::WM_CHAR:
      case win::WM_SYSCHAR:
      case win::WM_MOUSEWHEEL: return;
      default: break;
    }
    if (IsMouseMessage(msg.message)) {
      OnMouse(msg.message, msg.pt);
      return;
    }
    win::DispatchMessage(&msg);
  }

  void OnMouse(win::UINT message, win::POINT p) {
    bool right = false;
    const MouseAction action = ActionOf(message, &right);
    // The deepest popup under the point.
    for (std::size_t d = levels_.size(); d-- > 0;) {
      Level& level = *levels_[d];
      if (!Holds(level.screen, p)) continue;
      int item = -1;
      const win::POINT local{p.x - level.screen.left, p.y - level.screen.top};
      for (std::size_t i = 0; i < level.layout.items.size(); ++i) {
        if (Holds(level.layout.items[i], local) && IsSelectable(level.snap.items[i])) item = static_cast<int>(i);
      }
      if (action == MouseAction::kRelease) {
        // The right button picks in a plain popup only if the caller asked for it with
        // TPM_RIGHTBUTTON; bars and system menus accept it too. Releasing on a submenu's item, a
        // greyed item, a separator or the frame leaves the menu open.
        if (item >= 0 && (!right || (request_.flags & win::TPM_RIGHTBUTTON) || request_.bar_mode || request_.system)) {
          Select(d, item);
          const MenuItem& it = level.snap.items[static_cast<std::size_t>(item)];
          if (!it.submenu && IsEnabled(it)) Pick(it.id);
        }
        return;
      }
      if (action == MouseAction::kOther) return;
      // Over a separator or the frame, the selection and any open submenu stay.
      if (item < 0) return;
      Select(d, item);
      OpenSubmenu(d, false);
      return;
    }
    if (request_.bar_mode) {
      const int item = BarHit(p);
      if (item >= 0) {
        if (action == MouseAction::kPress) {
          // A press on the item that is already open closes the menu; on another item it opens
          // that one.
          if (bar_open_ && item == bar_selected_) {
            done_ = true;
          } else {
            SelectBar(item, true, false);
          }
        } else if (action == MouseAction::kMove) {
          // Moving along the bar carries the open state with it: with a popup down, the
          // neighbour's popup replaces it, otherwise just the selection follows.
          if (item != bar_selected_) SelectBar(item, bar_open_, false);
        } else if (action == MouseAction::kRelease && item == bar_selected_) {
          const MenuItem& it = bar_snap_.items[static_cast<std::size_t>(item)];
          if (!it.submenu && IsEnabled(it)) Pick(it.id);
        }
        return;
      }
    }
    if (action == MouseAction::kPress) done_ = true;  // a press outside the menus dismisses them
  }

  void OnKey(win::BYTE vk) {
    if (vk == win::VK_MENU || vk == kVkF10) {
      done_ = true;
      return;
    }
    // Happens in bar mode only: a popup loop starts with one level and ends when that level would
    // be closed by a key.
    if (levels_.empty()) {
      OnBarKey(vk);
      return;
    }
    const std::size_t top = levels_.size() - 1;
    // CloseFrom and StepBar below free this level, so their cases return without using it again.
    Level& level = *levels_[top];
    switch (vk) {
      case win::VK_ESCAPE:
        // Escape goes back one step: from a submenu to its parent, from a bar's popup to the bar
        // with the item still selected, and from a lone popup out of the loop.
        if (levels_.size() > 1) {
          CloseFrom(top);
        } else if (request_.bar_mode) {
          SelectBar(bar_selected_, false, false);
        } else {
          done_ = true;
        }
        return;
      case win::VK_DOWN: Select(top, Next(level, level.selected, 1)); return;
      case win::VK_UP: Select(top, Next(level, level.selected, -1)); return;
      case win::VK_RIGHT:
        // Without a submenu to open, Right moves on to the next bar item and opens its popup; Left
        // does the reverse once it has no submenu left to close.
        if (OpensSubmenu(level, level.selected)) {
          OpenSubmenu(top, true);
        } else if (request_.bar_mode) {
          StepBar(1, true);
        }
        return;
      case win::VK_LEFT:
        if (levels_.size() > 1) {
          CloseFrom(top);
        } else if (request_.bar_mode) {
          StepBar(-1, true);
        }
        return;
      case win::VK_RETURN: Activate(top); return;
      default: break;
    }
    const int match = MnemonicMatch(level.snap, level.selected, vk);
    if (match < 0) return;
    Select(top, match);
    // When several items share the letter, the key only moves the selection to the next of them,
    // and Return picks.
    if (unique_match_) Activate(top);
  }

  void OnBarKey(win::BYTE vk) {
    switch (vk) {
      case win::VK_ESCAPE: done_ = true; return;
      case win::VK_LEFT: StepBar(-1, false); return;
      case win::VK_RIGHT: StepBar(1, false); return;
      case win::VK_DOWN:
      case win::VK_UP:
      case win::VK_RETURN: {
        // The index is in range: Start clamps the first selection, and later ones come from
        // wrapping steps, hits or mnemonic matches.
        const MenuItem& it = bar_snap_.items[static_cast<std::size_t>(bar_selected_)];
        if (it.submenu) {
          SelectBar(bar_selected_, true, true);
        } else if (vk == win::VK_RETURN && IsEnabled(it)) {
          Pick(it.id);
        }
        return;
      }
      default: break;
    }
    const int match = MnemonicMatch(bar_snap_, bar_selected_, vk);
    if (match < 0) return;
    const MenuItem& it = bar_snap_.items[static_cast<std::size_t>(match)];
    // A unique plain item is picked at once. A unique item with a submenu is opened, and a shared
    // mnemonic just moves the selection.
    if (unique_match_ && !it.submenu && IsEnabled(it)) {
      Pick(it.id);
      return;
    }
    SelectBar(match, unique_match_, true);
  }

  // The item after `from` whose mnemonic is the key; notes whether it is the only one.
  int MnemonicMatch(const MenuSnapshot& snap, int from, win::BYTE vk) {
    // Virtual key codes of letters and digits equal their upper case ASCII codes, so they compare
    // directly with MnemonicOf. For other keys unique_match_ keeps its old value; callers test for
    // -1 before they read it.
    const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (!letter) return -1;
    const int n = static_cast<int>(snap.items.size());
    int found = -1, count = 0;
    for (int k = 1; k <= n; ++k) {
      // Starts after the current item and ends with it: from 2 among four items the order is 3, 0,
      // 1, 2, so repeated presses cycle through equal mnemonics. From -1 it starts at 0.
      const int i = ((from < 0 ? -1 : from) + k + n) % n;
      if (MnemonicOf(snap.items[static_cast<std::size_t>(i)]) != vk) continue;
      if (found < 0) found = i;
      ++count;
    }
    unique_match_ = count == 1;
    return found;
  }

  TrackRequest request_;
  // Held by pointer because each popup window keeps the address of its level.
  std::vector<std::unique_ptr<Level>> levels_;
  BarGeometry bar_;
  MenuSnapshot bar_snap_;
  BarLayout bar_layout_;
  int bar_selected_ = -1;
  bool bar_open_ = false;
  bool unique_match_ = false;
  bool done_ = false;
  bool has_pick_ = false;
  win::UINT_PTR pick_ = 0;
  bool quit_ = false;
  int quit_code_ = 0;
};

}  // namespace

// False means no loop was run. True covers a dismissed menu as well, with *picked left at 0.
bool RunMenuLoop(const TrackRequest& request, win::UINT_PTR* picked) {
  *picked = 0;
  if (t_in_menu_loop || !win::IsWindow(request.owner)) return false;
  t_in_menu_loop = true;
  struct Leave {
    // Clears the flag on each return after this point, including a failed Start.
    ~Leave() { t_in_menu_loop = false; }
  } leave;
  bool has_pick = false;
  win::UINT_PTR id = 0;
  {
    // The scope ends the tracker, and with it the popups, before the owner is told of the pick.
    Tracker tracker(request);
    if (!tracker.Start()) return false;
    tracker.Run();
    tracker.Finish();
    has_pick = tracker.has_pick();
    id = tracker.pick();
  }
  if (!has_pick) return true;
  *picked = id;
  // The caller takes the id itself, so the owner gets no message.
  if (request.flags & win::TPM_RETURNCMD) return true;
  if (request.system) {
    // A system command is sent and has been handled on return, while a menu command is posted and
    // arrives later through the queue. WM_COMMAND carries the low 16 bits of the id, so 0x12345
    // arrives as 0x2345.
    win::SendMessage(request.owner, win::WM_SYSCOMMAND, id, 0);
  } else {
    win::PostMessage(request.owner, win::WM_COMMAND, win::LOWORD(id), 0);
  }
  return true;
}

int BarItemAt(win::HWND window, win::POINT screen) {
  BarGeometry bar;
  if (!GetBarGeometry(window, &bar)) return -1;
  const MenuSnapshot snap = SnapshotOf(bar.menu);
  const BarLayout layout = LayoutBar(snap, bar.rect);
  // Moves the point into the bar's coordinates, where BarHit moves the rectangles to the screen
  // instead.
  const win::POINT local{screen.x - bar.origin.x, screen.y - bar.origin.y};
  for (std::size_t i = 0; i < layout.items.size(); ++i) {
    if (Holds(layout.items[i], local)) return static_cast<int>(i);
  }
  return -1;
}

int BarItemWithMnemonic(win::HWND window, unsigned char mnemonic) {
  const win::HMENU bar = WindowBar(window);
  // Without a bar the snapshot is empty, so the loop finds nothing and the result is -1.
  const MenuSnapshot snap = SnapshotOf(bar);
  if (mnemonic >= 'a' && mnemonic <= 'z') mnemonic = static_cast<unsigned char>(mnemonic - 32);
  for (std::size_t i = 0; i < snap.items.size(); ++i) {
    if (MnemonicOf(snap.items[i]) == mnemonic) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace platform::menu

namespace win {

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (GetMenuItemCount(menu) <= 0 || !IsWindow(owner)) return FALSE;
  platform::menu::TrackRequest request;
  request.owner = owner;
  request.menu = menu;
  request.flags = flags;
  request.at = {x, y};
  UINT_PTR picked = 0;
  if (!platform::menu::RunMenuLoop(request, &picked)) return FALSE;
  // With TPM_RETURNCMD the result is the picked id, and 0 if the menu was dismissed. Without it
  // the result says that the menu was shown, whether or not something was picked.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(picked);
  return TRUE;
}

}  // namespace win
