/*
 * Runs the combo box from one Combo record per window, which hangs on the window as a property
 * from WM_NCCREATE to WM_NCDESTROY. The items and the selection live in a list box window, so most
 * CB_ messages are passed on as LB_ messages and the field is then redrawn from the list. Keys
 * from the control, its edit and its dropped list meet in OnKey. DropDown notes the selection and
 * gives the list the capture, ComboListProc follows the mouse, and CloseUp either keeps the choice
 * or puts the noted one back. The classes must be registered before a control is created.
 */
#include "platform/controls/combobox.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/controls/control_classes.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/listbox.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/input_injection.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/system_metrics.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {

namespace {

using namespace win;

constexpr const char* kStateProperty = "ComboBoxState";
// On the list: the combo box it belongs to.
constexpr const char* kOwnerProperty = "ComboBoxOwner";
constexpr BYTE kF4 = 0x73;
// The field's frame: a two-pixel sunken edge and one pixel inside it.
constexpr int kFieldInset = 3;

enum class Kind { kSimple, kDropDown, kDropDownList };

// Belongs to the control's window and is deleted in its WM_NCDESTROY. Code that calls out to other
// windows therefore checks IsWindow before it touches the record again. The font is only borrowed:
// it is stored and selected here, not deleted.
struct Combo {
  Kind kind = Kind::kSimple;
  HWND edit = nullptr;
  HWND list = nullptr;
  HFONT font = nullptr;
  int field_item = 15;     // the height inside the field's frame
  int drop_height = 100;   // the dropped list's height (the simple kind: the list's)
  int dropped_width = 0;   // the least width of the dropped list
  // CloseUp restores this on a cancel and compares with it on a pick, so choosing the same item
  // again sends no CBN_SELCHANGE. -1 stands for no selection.
  int committed = -1;      // the selection when the list dropped
  bool dropped = false;
  bool focused = false;    // the focus is in the control or one of its parts
  // Set around the control's own SetWindowPos calls, so that the WM_SIZE they cause does not make
  // FitHeight take the new height for a request.
  bool resizing = false;
  // While this is set, OnCommand drops the edit's EN_CHANGE, and the parent gets no CBN_EDITCHANGE
  // for text that was not typed.
  bool setting_text = false;  // the control itself sets the edit's text
};

Combo* StateOf(HWND hwnd) { return static_cast<Combo*>(GetProp(hwnd, kStateProperty)); }
HWND OwnerOf(HWND list) { return static_cast<HWND>(GetProp(list, kOwnerProperty)); }

// The two low bits are a number, not two flags, so they are compared as a whole. A style with
// neither bit set counts as the simple kind.
Kind KindOf(DWORD style) {
  switch (style & 3) {
    case CBS_DROPDOWN: return Kind::kDropDown;
    case CBS_DROPDOWNLIST: return Kind::kDropDownList;
    default: return Kind::kSimple;
  }
}

// With the starting field_item of 15 this is 15 + 2 * 3 = 21 pixels.
int FieldHeight(const Combo& c) { return c.field_item + 2 * kFieldInset; }
int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

int Width(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r.right;
}

// Without a list, as before WM_CREATE or after WM_DESTROY has dropped the handle, the answer is
// CB_ERR. LB_ERR and CB_ERR are both -1, so a list box error can go back to the caller unchanged.
LRESULT ToList(const Combo& c, UINT message, WPARAM wparam, LPARAM lparam) {
  return c.list ? SendMessage(c.list, message, wparam, lparam) : CB_ERR;
}
int Current(const Combo& c) { return static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0)); }

// LB_GETTEXT writes a terminating null, so the buffer is one byte longer than the text and is cut
// back afterwards. A negative length, the list's error answer, gives an empty string.
std::string ItemText(const Combo& c, int index) {
  const LRESULT length = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  ToList(c, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The field shows the selected item: the edit's text, or the drawn field of the drop-down list.
void ShowSelection(HWND hwnd, Combo& c) {
  // The flag is raised only for the SetWindowTextA call, because the edit reports the change while
  // that call runs. An empty item text clears the edit.
  if (c.edit) {
    const std::string text = ItemText(c, Current(c));
    c.setting_text = true;
    SetWindowTextA(c.edit, text.c_str());
    c.setting_text = false;
    if (GetFocus() == c.edit) SendMessage(c.edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Notify(HWND hwnd, WORD code) { NotifyParent(hwnd, code); }

// Lays out the parts for the control's current size.
void Layout(HWND hwnd, Combo& c) {
  // For a width of 120 the simple kind's edit is 120 - 2 * 3 = 114 wide, and the drop-down's is
  // narrower by the arrow button. The popup list is not placed here: DropDown does that each time
  // it opens.
  const int w = Width(hwnd), field = FieldHeight(c);
  if (c.kind == Kind::kSimple) {
    if (c.edit) SetWindowPos(c.edit, nullptr, kFieldInset, kFieldInset, std::max(0, w - 2 * kFieldInset), c.field_item,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{};
    GetClientRect(hwnd, &r);
    if (c.list) SetWindowPos(c.list, nullptr, 0, field, w, std::max(0, static_cast<int>(r.bottom) - field),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (c.edit) SetWindowPos(c.edit, nullptr, kFieldInset, kFieldInset,
                           std::max(0, w - 2 * kFieldInset - ButtonWidth()), c.field_item, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The drop-down kinds are as high as their field; a height asked for beyond that is the list's.
void FitHeight(HWND hwnd, Combo& c) {
  // A control created 150 high with a 21 pixel field keeps 150 - 21 = 129 as drop_height and
  // shrinks to 21. A height below the field's is raised to it and leaves drop_height alone. The
  // simple kind keeps its full height, since its list is part of it.
  if (c.kind == Kind::kSimple || c.resizing) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  const int height = r.bottom - r.top;
  if (height == FieldHeight(c)) return;
  if (height > FieldHeight(c)) c.drop_height = height - FieldHeight(c);
  c.resizing = true;
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  c.resizing = false;
}

// Ends a drop: with pick the highlighted item stays chosen, without it the selection from before
// the drop comes back. Calling it on a closed list does nothing.
void CloseUp(HWND hwnd, Combo& c, bool pick) {
  if (!c.dropped) return;
  // Must come before the capture is released. Releasing it sends WM_CAPTURECHANGED to the list,
  // and ComboListProc, still seeing a dropped list, would cancel the choice that is being picked
  // here.
  c.dropped = false;
  if (GetCapture() == c.list) ReleaseCapture();
  ShowWindow(c.list, SW_HIDE);
  if (!IsWindow(hwnd)) return;
  const int chosen = Current(c);
  if (!pick) {
    // A committed value of -1 clears the selection again. A cancel tells the parent nothing, since
    // the selection ends as it began.
    ToList(c, LB_SETCURSEL, static_cast<WPARAM>(c.committed), 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  ShowSelection(hwnd, c);
  // With 2 committed, choosing 4 notifies and choosing 2 does not. The field is updated first, so
  // the parent already reads the new text when it handles the message.
  if (chosen != c.committed) Notify(hwnd, CBN_SELCHANGE);
}

void DropDown(HWND hwnd, Combo& c) {
  if (c.kind == Kind::kSimple || c.dropped || !c.list) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  // The list is at least as wide as the control: a dropped_width of 80 under a control 120 wide
  // gives 120.
  const int width = std::max(c.dropped_width, static_cast<int>(r.right - r.left));
  const int item = std::max(1, static_cast<int>(ToList(c, LB_GETITEMHEIGHT, 0, 0)));
  // Leaves room for one item and the one-pixel border above and below it. With a drop_height of 0
  // and items 15 high the list is 17 high.
  const int height = std::max(c.drop_height, item + 2);
  // The selection must be noted before the list can move it. The dropped flag is set before the
  // list is shown, so ComboListProc treats the list as open from its first message on.
  c.committed = Current(c);
  c.dropped = true;
  SetWindowPos(c.list, HWND_TOPMOST, r.left, r.bottom, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (c.committed >= 0) ToList(c, LB_SETTOPINDEX, static_cast<WPARAM>(c.committed), 0);
  // With the capture the list also receives presses outside itself, which is how a click elsewhere
  // closes it.
  SetCapture(c.list);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Steps the selection by a key while the list is closed (or the simple list); answers whether the
// key was one of the stepping keys.
bool StepKey(HWND hwnd, Combo& c, WPARAM key) {
  const int n = static_cast<int>(ToList(c, LB_GETCOUNT, 0, 0));
  const int cur = Current(c);
  // A page is one item less than fits, so one stays in view as a guide: 100 / 15 = 6, less 1,
  // gives 5. Both std::max calls keep the divisor and the step at 1 or more.
  const int page = std::max(1, c.drop_height / std::max(1, static_cast<int>(ToList(c, LB_GETITEMHEIGHT, 0, 0))) - 1);
  int target = cur;
  switch (key) {
    // With no selection, Up goes to the first item. Down gets there too, since -1 + 1 = 0.
    case VK_UP: target = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: target = cur + 1; break;
    case VK_PRIOR: target = cur - page; break;
    case VK_NEXT: target = cur + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    default: return false;
  }
  // An empty list still uses up the key. The return also keeps std::clamp from getting an upper
  // bound of -1 below its lower bound of 0, which is undefined.
  if (n == 0) return true;
  // Steps stop at the ends instead of wrapping: from item 8 of 10 a page of 5 aims at 13 and lands
  // on 9.
  target = std::clamp(target, 0, n - 1);
  if (c.dropped) {
    // Only the highlight moves; Return or a click picks it.
    ToList(c, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    return true;
  }
  // A step that is stopped at an end changes nothing, so the parent is not notified.
  if (target == cur) return true;
  ToList(c, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
  ShowSelection(hwnd, c);
  Notify(hwnd, CBN_SELCHANGE);
  return true;
}

// The keys the control handles, from itself or from its edit; answers whether it did.
bool OnKey(HWND hwnd, Combo& c, UINT message, WPARAM key) {
  const bool alt = message == WM_SYSKEYDOWN;
  // F4 and Alt with Up or Down open and close the list of the drop-down kinds. Closing it this way
  // keeps the highlighted item, as Return does.
  if (c.kind != Kind::kSimple && (key == kF4 || (alt && (key == VK_DOWN || key == VK_UP)))) {
    if (c.dropped) {
      CloseUp(hwnd, c, true);
    } else {
      DropDown(hwnd, c);
    }
    return true;
  }
  if (alt) return false;
  // Only an open list takes Escape and Return. With the list closed they reach StepKey, which
  // answers false, so the caller passes them on.
  if (c.dropped && (key == VK_ESCAPE || key == VK_RETURN)) {
    CloseUp(hwnd, c, key == VK_RETURN);
    return true;
  }
  return StepKey(hwnd, c, key);
}

// The focus moved to `now`: the control tells its parent when it enters or leaves the control.
bool InFamily(HWND hwnd, const Combo& c, HWND now) {
  // The null test is needed because c.edit is null for the drop-down list: without it, no focus at
  // all would count as focus on the edit.
  return now != nullptr && (now == hwnd || now == c.edit || now == c.list);
}
// The flag makes the control and its parts count as one: moving the focus between them sends no
// second CBN_SETFOCUS.
void FocusIn(HWND hwnd, Combo& c) {
  if (c.focused) return;
  c.focused = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, CBN_SETFOCUS);
}
void FocusOut(HWND hwnd, Combo& c) {
  if (InFamily(hwnd, c, GetFocus())) return;
  CloseUp(hwnd, c, false);
  // IsWindow must be asked first, because c is gone when the window is. Closing the list calls out
  // to other windows before this point.
  if (!IsWindow(hwnd) || !c.focused) return;
  c.focused = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, CBN_KILLFOCUS);
}

// The edit's own window procedure, which OnCreate stores on the edit before putting ComboEditProc
// in its place.
WNDPROC EditProcOf(HWND edit) {
  return reinterpret_cast<WNDPROC>(GetProp(edit, "ComboEditProc"));
}

// The combo box's edit: the stepping and dropping keys go to the control first.
LRESULT ComboEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  // Read before WM_NCDESTROY removes the property below, because that last message still has to
  // reach the edit's own procedure.
  WNDPROC base = EditProcOf(edit);
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    HWND combo = GetParent(edit);
    if (Combo* c = combo ? StateOf(combo) : nullptr) {
      // A handled key ends here, so Up and Down change the selection instead of moving the caret.
      // Keys that OnKey refuses go on to the edit.
      if (OnKey(combo, *c, message, wparam)) return 0;
    }
  }
  if (message == WM_NCDESTROY) {
    RemoveProp(edit, "ComboEditProc");
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
  }
  return base ? CallWindowProc(base, edit, message, wparam, lparam) : DefWindowProc(edit, message, wparam, lparam);
}

// Sets the field to the font's height plus a pixel above and below: a 13 pixel font gives 15.
// Without a DC or metrics the old value stays. The old font is selected back before the DC is
// released.
void MeasureFont(HWND hwnd, Combo& c) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, c.font ? c.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  if (GetTextMetricsA(dc, &tm)) c.field_item = std::max<int>(1, tm.tmHeight + 2);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

// Builds the edit, if the kind has one, and then the list. An answer of -1 makes the creation of
// the window fail.
LRESULT OnCreate(HWND hwnd, Combo& c) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  c.kind = KindOf(style);
  RECT r{};
  GetClientRect(hwnd, &r);
  if (c.kind != Kind::kDropDownList) {
    const DWORD edit_style = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    // The 10 by 10 size is only a placeholder, since Layout places the edit at the end of
    // OnCreate.
    c.edit = CreateWindowEx(0, kEditClassName, "", edit_style, 0, 0, 10, 10, hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kComboEditId)), nullptr, nullptr);
    if (!c.edit) return -1;
    // Stored before the procedure is swapped, so ComboEditProc finds the edit's own procedure from
    // its first message on.
    SetProp(c.edit, "ComboEditProc", reinterpret_cast<HANDLE>(GetWindowLongPtr(c.edit, GWLP_WNDPROC)));
    SetWindowLongPtr(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc));
  }
  // Only the simple list notifies the control, through OnCommand. A dropped list has its mouse and
  // keys handled in ComboListProc and needs no notifications.
  DWORD list_style = WS_BORDER | WS_VSCROLL | (c.kind == Kind::kSimple ? LBS_NOTIFY : 0);
  if (style & CBS_SORT) list_style |= LBS_SORT;
  if (style & CBS_DISABLENOSCROLL) list_style |= LBS_DISABLENOSCROLL;
  // The dropped list is sized to the control's wish; the simple one fills what the field leaves.
  list_style |= LBS_NOINTEGRALHEIGHT;
  if (c.kind == Kind::kSimple) {
    c.list = CreateWindowEx(0, kComboListClass, "", WS_CHILD | WS_VISIBLE | list_style, 0, FieldHeight(c), r.right,
                            std::max(0, static_cast<int>(r.bottom) - FieldHeight(c)), hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kComboListId)), nullptr, nullptr);
  } else {
    c.drop_height = std::max(0, static_cast<int>(r.bottom) - FieldHeight(c));
    // A popup, so that it can reach beyond the control and its parent. It is created without
    // WS_VISIBLE and stays hidden until DropDown shows it.
    c.list = CreateWindowEx(WS_EX_TOPMOST, kComboListClass, "", WS_POPUP | list_style, 0, 0, r.right,
                            std::max(1, c.drop_height), hwnd, nullptr, nullptr, nullptr);
  }
  if (!c.list) return -1;
  // ComboListProc finds the control through this property. Messages sent while the list is being
  // created come before it and go straight to ListBoxProc.
  SetProp(c.list, kOwnerProperty, hwnd);
  FitHeight(hwnd, c);
  Layout(hwnd, c);
  return 0;
}

void Paint(HWND hwnd, Combo& c) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  HBRUSH face = ControlBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_WINDOWTEXT);
  // The window is checked again after the brush has been asked for, because c would be gone with
  // it.
  if (!IsWindow(hwnd)) return;
  FillRect(dc, &client, face);
  RECT field{0, 0, client.right, FieldHeight(c)};
  win::FillRect(dc, &field, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT edge = field;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (c.kind != Kind::kSimple) {
    const int b = ButtonWidth();
    // The button sits inside the two-pixel edge. In a control 120 wide with a 17 pixel button it
    // runs from 120 - 2 - 17 = 101 to 118.
    RECT button{field.right - 2 - b, 2, field.right - 2, field.bottom - 2};
    DrawArrowButton(dc, button, 1, c.dropped, enabled);
  }
  if (c.kind == Kind::kDropDownList) {
    RECT text{kFieldInset, kFieldInset, client.right - kFieldInset - ButtonWidth(), kFieldInset + c.field_item};
    // An open list shows the highlight itself, so the field has it only while the list is closed.
    const bool highlight = c.focused && !c.dropped && enabled;
    if (highlight) {
      win::FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, c.font ? c.font : GetStockObject(DEFAULT_GUI_FONT));
    const std::string shown = ItemText(c, Current(c));
    RECT inner = text;
    inner.left += 2;
    DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &inner, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
    if (highlight) DrawFocusRect(dc, &text);
  }
  EndPaint(hwnd, &ps);
}

LRESULT OnPress(HWND hwnd, Combo& c, LPARAM lparam) {
  if (c.kind == Kind::kSimple) return 0;
  const int x = static_cast<short>(LOWORD(lparam));
  // The same left edge as the button drawn in Paint, so a change to one must be made to the other.
  const bool on_button = x >= Width(hwnd) - 2 - ButtonWidth();
  // With an edit only the arrow opens the list. The drop-down list kind opens from a press
  // anywhere in the control.
  if (c.kind == Kind::kDropDown && !on_button) return 0;
  HWND focus_to = c.edit ? c.edit : hwnd;
  if (GetFocus() != focus_to) SetFocus(focus_to);
  // Moving the focus notifies the parent, whose handler may destroy the control, so c is used
  // again only after this check.
  if (!IsWindow(hwnd)) return 0;
  if (c.dropped) {
    CloseUp(hwnd, c, false);
  } else {
    DropDown(hwnd, c);
  }
  return 0;
}

// The child notifications: the edit's become the control's, the simple list's change the field.
LRESULT OnCommand(HWND hwnd, Combo& c, WPARAM wparam, LPARAM lparam) {
  const auto from = reinterpret_cast<HWND>(lparam);
  const WORD code = HIWORD(wparam);
  // The null test keeps a message with no sender, as from a menu, from matching a control that has
  // no edit.
  if (from && from == c.edit) {
    switch (code) {
      case EN_SETFOCUS: FocusIn(hwnd, c); break;
      case EN_KILLFOCUS: FocusOut(hwnd, c); break;
      case EN_CHANGE:
        if (!c.setting_text) Notify(hwnd, CBN_EDITCHANGE);
        break;
      default: break;
    }
    return 0;
  }
  if (from && from == c.list && c.kind == Kind::kSimple) {
    switch (code) {
      case LBN_SELCHANGE:
        // The list has already moved its selection. The field follows before the parent is told,
        // so the parent reads the new text.
        ShowSelection(hwnd, c);
        Notify(hwnd, CBN_SELCHANGE);
        break;
      case LBN_DBLCLK: Notify(hwnd, CBN_DBLCLK); break;
      case LBN_SETFOCUS:
        // The field keeps the focus; the list only took it for the click.
        FocusIn(hwnd, c);
        break;
      case LBN_KILLFOCUS: FocusOut(hwnd, c); break;
      default: break;
    }
  }
  return 0;
}

// Answers the CB_ messages, most of them from the list. Changes made through them send no
// CBN_SELCHANGE or CBN_EDITCHANGE; only what the user does is reported.
LRESULT Message(HWND hwnd, Combo& c, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case CB_ADDSTRING: return ToList(c, LB_ADDSTRING, 0, lparam);
    case CB_INSERTSTRING: return ToList(c, LB_INSERTSTRING, wparam, lparam);
    case CB_DELETESTRING: {
      const LRESULT left = ToList(c, LB_DELETESTRING, wparam, 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return left;
    }
    case CB_RESETCONTENT:
      ToList(c, LB_RESETCONTENT, 0, 0);
      ShowSelection(hwnd, c);
      return CB_OKAY;
    case CB_GETCOUNT: return ToList(c, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return Current(c);
    case CB_SETCURSEL: {
      const LRESULT answer = ToList(c, LB_SETCURSEL, wparam, 0);
      ShowSelection(hwnd, c);
      return answer;
    }
    case CB_GETLBTEXT:
      if (!lparam) return CB_ERR;
      return ToList(c, LB_GETTEXT, wparam, lparam);
    case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wparam, 0);
    case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wparam, lparam);
    case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wparam, lparam);
    case CB_SELECTSTRING: {
      const LRESULT found = ToList(c, LB_SELECTSTRING, wparam, lparam);
      // A failed search leaves the field alone, including text typed into the edit.
      if (found >= 0) ShowSelection(hwnd, c);
      return found;
    }
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
      if (wparam) {
        DropDown(hwnd, c);
      } else {
        CloseUp(hwnd, c, false);
      }
      return TRUE;
    case CB_LIMITTEXT:
      if (!c.edit) return CB_ERR;
      SendMessage(c.edit, EM_LIMITTEXT, wparam, 0);
      return TRUE;
    case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wparam, 0);
    case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wparam, lparam);
    case CB_GETTOPINDEX: return ToList(c, LB_GETTOPINDEX, 0, 0);
    // The list's answer is reduced to the two values that a combo box gives for this message.
    case CB_SETTOPINDEX: return ToList(c, LB_SETTOPINDEX, wparam, 0) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_GETHORIZONTALEXTENT: return ToList(c, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT: ToList(c, LB_SETHORIZONTALEXTENT, wparam, 0); return 0;
    case CB_GETITEMHEIGHT:
      // Index -1 means the field and 0 means the list's items, which share one height. Other
      // indexes are refused.
      if (static_cast<int>(wparam) == -1) return c.field_item;
      return wparam == 0 ? ToList(c, LB_GETITEMHEIGHT, 0, 0) : CB_ERR;
    case CB_SETITEMHEIGHT: {
      const int h = LOWORD(lparam);
      if (h <= 0 || h > 255) return CB_ERR;
      if (static_cast<int>(wparam) != -1) return wparam == 0 ? ToList(c, LB_SETITEMHEIGHT, 0, h) : CB_ERR;
      RECT r{};
      GetWindowRect(hwnd, &r);
      // Must be worked out before field_item changes, because FieldHeight depends on it. A simple
      // control 150 high with a 21 pixel field has a list part of 129; a new item height of 20
      // makes the field 26 and the window 155. The drop-down kinds get the field's height alone.
      const int list_part = c.kind == Kind::kSimple ? (r.bottom - r.top) - FieldHeight(c) : 0;
      c.field_item = h;
      c.resizing = true;
      SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(c) + std::max(0, list_part),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      c.resizing = false;
      Layout(hwnd, c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    }
    case CB_GETDROPPEDWIDTH: {
      RECT r{};
      GetWindowRect(hwnd, &r);
      return std::max(c.dropped_width, static_cast<int>(r.right - r.left));
    }
    case CB_SETDROPPEDWIDTH: {
      // Takes effect at the next drop. The answer is the width the list would then get, which is
      // not less than the control's own.
      c.dropped_width = std::max(0, static_cast<int>(wparam));
      RECT r{};
      GetWindowRect(hwnd, &r);
      return std::max(c.dropped_width, static_cast<int>(r.right - r.left));
    }
    default: return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

// The list a combo box drops (or shows below its field): while dropped it holds the capture; the
// press, drag and release pick from it, and a press anywhere else closes it.
LRESULT ComboListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND combo = OwnerOf(list);
  Combo* c = combo ? StateOf(combo) : nullptr;
  // A closed, simple or ownerless list behaves as a plain list box. A closed popup still refuses
  // activation, so that the focus stays in the control.
  if (!c || !c->dropped) {
    if (c && c->kind != Kind::kSimple && message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return ListBoxProc(list, message, wparam, lparam);
  }
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  RECT client{};
  GetClientRect(list, &client);
  // The capture brings in points outside the list, which may be negative. That is why the
  // coordinates are read as signed 16-bit values.
  const bool inside = p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom;
  // A nonzero high word in the hit means that the point is outside the client area, and the
  // highlight then stays where it is.
  auto highlight = [&] {
    const LRESULT hit = ListBoxProc(list, LB_ITEMFROMPOINT, 0, lparam);
    if (HIWORD(hit) == 0) ListBoxProc(list, LB_SETCURSEL, LOWORD(hit), 0);
  };
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      if (inside) highlight();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press only moves the highlight; the choice is made on release, so the user can still
      // drag to another item.
      if (inside) {
        highlight();
        return 0;
      }
      POINT screen = p;
      // Captured presses arrive in client coordinates, while the window rectangles compared below
      // are in screen coordinates.
      ClientToScreen(list, &screen);
      RECT window{}, field{};
      GetWindowRect(list, &window);
      GetWindowRect(combo, &field);
      const bool on_list = screen.x >= window.left && screen.x < window.right && screen.y >= window.top &&
                           screen.y < window.bottom;
      if (on_list) {
        // The list's own scroll bar: tracked as without the capture, which comes back after.
        ReleaseCapture();
        if (!IsWindow(list)) return 0;
        // With the capture a press on the scroll bar arrives as a client press. The hit test finds
        // the part under it and the press is sent again as a non-client one.
        const LRESULT hit = SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        SendMessage(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        if (IsWindow(list) && c == StateOf(combo) && c->dropped) SetCapture(list);
        return 0;
      }
      CloseUp(combo, *c, false);
      return 0;
    }
    case WM_LBUTTONUP:
      // A release outside the list does nothing. The release that ends the opening click on the
      // field therefore leaves the list open.
      if (inside) {
        const LRESULT hit = ListBoxProc(list, LB_ITEMFROMPOINT, 0, lparam);
        if (HIWORD(hit) == 0) {
          ListBoxProc(list, LB_SETCURSEL, LOWORD(hit), 0);
          CloseUp(combo, *c, true);
        }
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != list) CloseUp(combo, *c, false);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      OnKey(combo, *c, message, wparam);
      return 0;
    default: return ListBoxProc(list, message, wparam, lparam);
  }
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The property is the only owner of this record. Messages that come before WM_NCCREATE find no
    // state and go to DefWindowProc.
    auto* c = new Combo;
    SetProp(hwnd, kStateProperty, c);
    MeasureFont(hwnd, *c);
    return DefWindowProc(hwnd, message, wparam, lparam);
  }
  Combo* c = StateOf(hwnd);
  if (!c) return DefWindowProc(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_CREATE: return OnCreate(hwnd, *c);
    case WM_DESTROY:
      // The dropped list is a popup, not a child: it goes with the control, as it is shown (the
      // desktop's last picture is taken as the first top-level window goes).
      c->dropped = false;
      if (c->list && GetCapture() == c->list) ReleaseCapture();
      if (c->list && c->kind != Kind::kSimple) {
        HWND list = c->list;
        // Cleared before the list is destroyed, so a message that reaches the control meanwhile
        // gets CB_ERR instead of using a dying window. Removing the owner property likewise cuts
        // the list off from this record. A simple list is a child and goes with its parent.
        c->list = nullptr;
        RemoveProp(list, kOwnerProperty);
        DestroyWindow(list);
      }
      return 0;
    case WM_NCDESTROY:
      // Removed before the record is deleted, so that later lookups get null instead of a dangling
      // pointer.
      RemoveProp(hwnd, kStateProperty);
      delete c;
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_PAINT: Paint(hwnd, *c); return 0;
    // Paint fills the whole client area itself, so erasing it first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      // FitHeight may resize the window and so bring a nested WM_SIZE. Layout then works from the
      // final size.
      FitHeight(hwnd, *c);
      Layout(hwnd, *c);
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wparam);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wparam, lparam);
      if (c->list) SendMessage(c->list, WM_SETFONT, wparam, lparam);
      if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_SETTEXT:
      if (c->edit) {
        c->setting_text = true;
        const LRESULT done = SendMessage(c->edit, WM_SETTEXT, wparam, lparam);
        c->setting_text = false;
        return done;
      } else {
        // Without an edit, setting the text means choosing the item with exactly that text,
        // searched from the start of the list. If there is none, the selection stays and the
        // answer is CB_ERR.
        const LRESULT found = lparam ? ToList(*c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lparam) : CB_ERR;
        if (found < 0) return CB_ERR;
        ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessage(c->edit, message, wparam, lparam);
      const std::string text = ItemText(*c, Current(*c));
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      if (!lparam || wparam == 0) return 0;
      // The size in wParam includes the terminating null: with room for 5, "Orange" is cut to
      // "Oran" and the answer is 4.
      const std::size_t n = std::min(text.size(), static_cast<std::size_t>(wparam) - 1);
      text.copy(reinterpret_cast<char*>(lparam), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, static_cast<BOOL>(wparam));
      if (c->list) EnableWindow(c->list, static_cast<BOOL>(wparam));
      if (!wparam) CloseUp(hwnd, *c, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SHOWWINDOW:
      if (!wparam) CloseUp(hwnd, *c, false);
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_SETFOCUS:
      if (c->edit) {
        // The focus is handed on to the edit. CBN_SETFOCUS is then sent through the edit's
        // EN_SETFOCUS, not from here.
        SetFocus(c->edit);
        if (IsWindow(hwnd) && GetFocus() == c->edit) SendMessage(c->edit, EM_SETSEL, 0, -1);
        return 0;
      }
      FocusIn(hwnd, *c);
      return 0;
    // This also comes when the control hands the focus to its own edit; FocusOut ignores a move
    // that stays within the control.
    case WM_KILLFOCUS: FocusOut(hwnd, *c); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnPress(hwnd, *c, lparam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKey(hwnd, *c, message, wparam)) return 0;
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_CHAR:
      if (c->kind == Kind::kDropDownList && wparam > ' ') {
        const char letter[2] = {static_cast<char>(wparam), '\0'};
        const int from = Current(*c);
        // The search starts after the current item and wraps round, so pressing the same letter
        // again steps through the items that begin with it.
        const LRESULT found = ToList(*c, LB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(letter));
        // If the current item is the only match, the search comes back to it and nothing is sent.
        // While the list is open only the highlight moves, and CloseUp notifies later.
        if (found >= 0 && found != Current(*c)) {
          ToList(*c, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
          if (!c->dropped) {
            ShowSelection(hwnd, *c);
            Notify(hwnd, CBN_SELCHANGE);
          }
        }
      }
      return 0;
    case WM_COMMAND: return OnCommand(hwnd, *c, wparam, lparam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // The parent colours the parts as it colours the control.
      if (HWND parent = GetParent(hwnd)) {
        // The control's own handle replaces the part's, so the parent recognises the window it
        // created. A zero answer falls back to the default colours.
        if (LRESULT brush = SendMessage(parent, message, wparam, reinterpret_cast<LPARAM>(hwnd))) return brush;
      }
      return DefWindowProc(hwnd, message, wparam, lparam);
    default: return Message(hwnd, *c, message, wparam, lparam);
  }
}

// Null for a window without combo box state and for the drop-down list kind, which has no edit.
HWND ComboEdit(HWND combo) {
  Combo* c = StateOf(combo);
  return c ? c->edit : nullptr;
}

// Null before the list is created, and for the drop-down kinds again once WM_DESTROY has run.
HWND ComboList(HWND combo) {
  Combo* c = StateOf(combo);
  return c ? c->list : nullptr;
}

// Draws a button with an arrow made of one-pixel lines. Directions 0 and 1 point up and down, 2
// and 3 left and right. An empty rectangle draws nothing.
void DrawArrowButton(HDC dc, const RECT& rect, int direction, bool pushed, bool enabled) {
  RECT r = rect;
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (pushed) {
    win::FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  const int shift = pushed ? 1 : 0;
  const int side = std::min(r.right - r.left, r.bottom - r.top);
  // The arrow is a quarter of the shorter side deep: a button of 17 by 15 gives 15 / 4 = 3 lines,
  // 1, 3 and 5 pixels long.
  const int rows = std::max(1, side / 4);
  // Right and bottom lie just outside the rectangle, hence the -1. A pushed button moves its arrow
  // one pixel right and down.
  const int cx = (r.left + r.right - 1) / 2 + shift, cy = (r.top + r.bottom - 1) / 2 + shift;
  HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (int i = 0; i < rows; ++i) {
    const int along = direction == 0 || direction == 2 ? i : rows - 1 - i;
    RECT line{};
    if (direction < 2) {
      const int y = cy - rows / 2 + along;
      line = {cx - i, y, cx + i + 1, y + 1};
    } else {
      const int x = cx - rows / 2 + along;
      line = {x, cy - i, x + 1, cy + i + 1};
    }
    win::FillRect(dc, &line, brush);
  }
}

// Registers the list box and edit classes that the parts rely on, then the two classes of its own.
// A class that already exists counts as success, so a repeated call does no harm.
bool RegisterComboBoxClass() {
  bool all = RegisterListBoxClass();
  WNDCLASS list{};
  list.style = CS_DBLCLKS;
  list.lpfnWndProc = &ComboListProc;
  list.lpszClassName = kComboListClass;
  all = (RegisterClass(&list) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) && all;
  // The call stands before && so that it still runs after an earlier failure; the other way round
  // it would be skipped.
  all = RegisterEditClass() && all;
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ComboBoxProc;
  wc.lpszClassName = kComboBoxClass;
  return (RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) && all;
}

}  // namespace platform::controls
