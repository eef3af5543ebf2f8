/*
 * Serves the window procedure of push buttons, check boxes, radio buttons, group boxes and
 * owner-drawn buttons. A ButtonState hangs on the window as a property from WM_NCCREATE to
 * WM_NCDESTROY; input and focus messages change it, and SetPushed and SetCheck ask for drawing
 * only when the value differs. A press begins with the mouse capture or the Space key, and its
 * release runs Click, which updates the automatic kinds before it tells the parent. The kind is
 * read from the window style for each message, so nothing here caches it.
 */
#include "platform/controls/button.h"

#include <algorithm>
#include <string>

#include "platform/controls/control_classes.h"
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
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {

namespace {

constexpr const char* kStateProperty = "#ButtonState";
constexpr int kMarkSize = 13;  // the square of a check box or radio button
constexpr int kMarkGap = 4;    // between the square and the text

// The state of one button, owned by its window. pushed is only the look; tracking and space record
// what holds the button down, and a release counts as a click only while the matching one is set.
struct ButtonState {
  win::WPARAM check = win::BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the left button went down on it and it holds the capture
  bool space = false;     // Space went down while it had the focus
  // Null means the stock GUI font. The button only borrows the font and does not delete it.
  win::HFONT font = nullptr;
};

// Null for a window without the property, which lets ClearGroup pass over siblings that are not
// buttons.
ButtonState* StateOf(win::HWND hwnd) { return static_cast<ButtonState*>(win::GetProp(hwnd, kStateProperty)); }

win::DWORD StyleOf(win::HWND hwnd) { return static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE)); }
// The kinds are numbers within the type bits, not separate flags, so the masked value is compared
// with ==.
win::DWORD KindOf(win::HWND hwnd) { return StyleOf(hwnd) & win::BS_TYPEMASK; }

bool IsCheckKind(win::DWORD kind) { return kind == win::BS_CHECKBOX || kind == win::BS_AUTOCHECKBOX; }
bool IsRadioKind(win::DWORD kind) { return kind == win::BS_RADIOBUTTON || kind == win::BS_AUTORADIOBUTTON; }

// Radio buttons, owner-drawn buttons and BS_NOTIFY buttons tell a double click apart.
bool NotifiesDoubleClick(win::HWND hwnd) {
  const win::DWORD kind = KindOf(hwnd);
  return (StyleOf(hwnd) & win::BS_NOTIFY) || IsRadioKind(kind) || kind == win::BS_OWNERDRAW;
}

// The check mark has no bit here, because SetCheck leaves owner-drawn buttons alone.
win::UINT ItemState(win::HWND hwnd, const ButtonState& s) {
  win::UINT state = 0;
  if (s.pushed) state |= win::ODS_SELECTED;
  if (!win::IsWindowEnabled(hwnd)) state |= win::ODS_DISABLED;
  if (s.focused) state |= win::ODS_FOCUS;
  return state;
}

void SendDrawItem(win::HWND hwnd, win::HDC dc, win::UINT action, const ButtonState& s) {
  win::HWND parent = win::GetParent(hwnd);
  if (!parent) return;
  win::DRAWITEMSTRUCT item{};
  item.CtlType = win::ODT_BUTTON;
  item.CtlID = static_cast<win::UINT>(win::GetWindowLongPtr(hwnd, win::GWLP_ID));
  item.itemAction = action;
  item.itemState = ItemState(hwnd, s);
  item.hwndItem = hwnd;
  item.hDC = dc;
  win::GetClientRect(hwnd, &item.rcItem);
  // SendMessage returns after the parent has handled the message, so the item can live on this
  // stack; the parent must not keep its address.
  win::SendMessage(parent, win::WM_DRAWITEM, item.CtlID, reinterpret_cast<win::LPARAM>(&item));
}

// Shows a change of the pushed look or the focus: owner-drawn buttons are asked at once for that
// part of the drawing, the others repaint when their thread gets to it.
void ShowChange(win::HWND hwnd, win::UINT action) {
  ButtonState* s = StateOf(hwnd);
  if (!s) return;
  if (KindOf(hwnd) == win::BS_OWNERDRAW) {
    // A hidden owner-drawn button needs no drawing now: its next paint sends the whole current
    // state with ODA_DRAWENTIRE.
    if (!win::IsWindowVisible(hwnd)) return;
    win::HDC dc = win::GetDC(hwnd);
    if (!dc) return;
    SendDrawItem(hwnd, dc, action, *s);
    win::ReleaseDC(hwnd, dc);
    return;
  }
  win::InvalidateRect(hwnd, nullptr, win::TRUE);
}

void SetPushed(win::HWND hwnd, bool pushed) {
  ButtonState* s = StateOf(hwnd);
  // WM_MOUSEMOVE calls this for each move during a press; stopping at an equal value avoids a
  // redraw per move.
  if (!s || s->pushed == pushed) return;
  // Stored before ShowChange, since an owner-drawn button passes the new state to its parent
  // within that call.
  s->pushed = pushed;
  ShowChange(hwnd, win::ODA_SELECT);
}

void SetCheck(win::HWND hwnd, win::WPARAM check) {
  ButtonState* s = StateOf(hwnd);
  const win::DWORD kind = KindOf(hwnd);
  if (!s || !(IsCheckKind(kind) || IsRadioKind(kind))) return;
  // Two states are kept: any value other than 0, such as 2, is stored as BST_CHECKED.
  check = check != 0 ? win::BST_CHECKED : win::BST_UNCHECKED;
  if (s->check == check) return;
  s->check = check;
  win::InvalidateRect(hwnd, nullptr, win::TRUE);
}

// The automatic radio buttons of the window's WS_GROUP group other than itself: from the nearest
// sibling at or before it that starts a group, up to the next one that does.
void ClearGroup(win::HWND hwnd) {
  win::HWND parent = win::GetParent(hwnd);
  if (!parent) return;
  win::HWND first = hwnd;
  // For siblings A, B, C, D, E with WS_GROUP on A and D, a click on C walks back to A, clears A
  // and B and stops at D. When no earlier sibling has the style, the group begins at the first
  // sibling.
  while (!(StyleOf(first) & win::WS_GROUP)) {
    win::HWND previous = win::GetWindow(first, win::GW_HWNDPREV);
    if (!previous) break;
    first = previous;
  }
  for (win::HWND w = first; w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
    // The first window usually carries WS_GROUP itself and must not end the loop it starts.
    if (w != first && (StyleOf(w) & win::WS_GROUP)) break;
    if (w != hwnd && StateOf(w) && KindOf(w) == win::BS_AUTORADIOBUTTON) SetCheck(w, win::BST_UNCHECKED);
  }
}

void Click(win::HWND hwnd) {
  ButtonState* s = StateOf(hwnd);
  if (!s) return;
  const win::DWORD kind = KindOf(hwnd);
  // The check changes before the parent hears of the click, so a parent that asks with BM_GETCHECK
  // gets the new value. For the kinds that are not automatic, the check is left to the parent.
  if (kind == win::BS_AUTOCHECKBOX) SetCheck(hwnd, s->check == win::BST_CHECKED ? win::BST_UNCHECKED : win::BST_CHECKED);
  if (kind == win::BS_AUTORADIOBUTTON) {
    SetCheck(hwnd, win::BST_CHECKED);
    ClearGroup(hwnd);
  }
  // Comes last because the parent may destroy the button in its handler; the state is not touched
  // after it.
  NotifyParent(hwnd, win::BN_CLICKED);
}

bool Inside(win::HWND hwnd, win::LPARAM lparam) {
  win::RECT client{};
  win::GetClientRect(hwnd, &client);
  const int x = win::GET_X_LPARAM(lparam), y = win::GET_Y_LPARAM(lparam);
  // The right and bottom edges lie outside: a client 75 wide accepts x from 0 to 74. During
  // capture the coordinates can be negative, which the lower bounds turn away.
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// Ends a press without a click. The capture is left to the caller, as WM_CAPTURECHANGED comes here
// when it is already lost.
void EndTracking(win::HWND hwnd, ButtonState& s) {
  s.tracking = false;
  SetPushed(hwnd, false);
}

// ---- painting

win::UINT TextAlignment(win::DWORD style, win::UINT centred) {
  // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves as the mask for both. With
  // neither bit set the caller's default applies: centred for push buttons, left for check boxes
  // and radio buttons.
  switch (style & win::BS_CENTER) {
    case win::BS_LEFT: return win::DT_LEFT;
    case win::BS_RIGHT: return win::DT_RIGHT;
    case win::BS_CENTER: return win::DT_CENTER;
    default: return centred;
  }
}

// Text in the context's colour, or greyed with a light copy below and to the right.
void DrawLabel(win::HDC dc, const std::string& text, win::RECT rect, win::UINT format, bool enabled) {
  if (text.empty()) return;
  const int count = static_cast<int>(text.size());
  if (enabled) {
    win::DrawTextA(dc, text.c_str(), count, &rect, format);
    return;
  }
  // The light copy is drawn first so that the grey text covers it where they overlap.
  const win::COLORREF before = win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
  win::RECT shifted{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
  win::DrawTextA(dc, text.c_str(), count, &shifted, format);
  win::SetTextColor(dc, win::GetSysColor(win::COLOR_GRAYTEXT));
  win::DrawTextA(dc, text.c_str(), count, &rect, format);
  win::SetTextColor(dc, before);
}

// DT_CALCRECT measures without drawing, and the alignment is then worked out here. In an area from
// 20 to 120, a text 40 wide starts at 20 + (100 - 40) / 2 = 50 when centred and at 120 - 40 = 80
// when right-aligned. The height is centred whatever the format says.
win::RECT TextBounds(win::HDC dc, const std::string& text, const win::RECT& area, win::UINT format) {
  win::RECT measured = area;
  win::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, format | win::DT_CALCRECT);
  const int width = measured.right - measured.left, height = measured.bottom - measured.top;
  int left = area.left;
  if (format & win::DT_CENTER) left = area.left + (area.right - area.left - width) / 2;
  if (format & win::DT_RIGHT) left = area.right - width;
  const int top = area.top + (area.bottom - area.top - height) / 2;
  return {left, top, left + width, top + height};
}

void PaintPush(win::HWND hwnd, win::HDC dc, const ButtonState& s, const win::RECT& client) {
  const win::DWORD style = StyleOf(hwnd);
  const bool enabled = win::IsWindowEnabled(hwnd);
  win::HBRUSH brush = ControlBrush(hwnd, dc, win::WM_CTLCOLORBTN, win::COLOR_BTNTEXT);
  win::FillRect(dc, &client, brush);
  win::RECT face = client;
  if ((style & win::BS_TYPEMASK) == win::BS_DEFPUSHBUTTON) {
    // The default button wears one more dark ring.
    win::HBRUSH frame = win::GetSysColorBrush(win::COLOR_WINDOWFRAME);
    // Four strips one pixel thick; the face then shrinks by one on each side, from 75 by 23 to 73
    // by 21, so the frame control does not paint over the ring.
    const win::RECT sides[4] = {{face.left, face.top, face.right, face.top + 1},
                                {face.left, face.bottom - 1, face.right, face.bottom},
                                {face.left, face.top, face.left + 1, face.bottom},
                                {face.right - 1, face.top, face.right, face.bottom}};
    for (const win::RECT& side : sides) win::FillRect(dc, &side, frame);
    face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  }
  win::UINT state = win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT;
  if (s.pushed) state |= win::DFCS_PUSHED;
  if (!enabled) state |= win::DFCS_INACTIVE;
  // DFCS_ADJUSTRECT makes this call shrink face to the inside of the frame, and the text and focus
  // rectangle below are placed in what remains.
  win::DrawFrameControl(dc, &face, win::DFC_BUTTON, state);
  win::RECT text_area = face;
  // The label moves one pixel down and right while pushed. The focus rectangle is taken from face
  // and so stays where it is.
  if (s.pushed) text_area = {text_area.left + 1, text_area.top + 1, text_area.right + 1, text_area.bottom + 1};
  const std::string text = wm::WindowText(hwnd);
  const win::UINT format = TextAlignment(style, win::DT_CENTER) | win::DT_VCENTER | win::DT_SINGLELINE;
  win::SetBkMode(dc, win::TRANSPARENT);
  DrawLabel(dc, text, text_area, format, enabled);
  if (s.focused) {
    win::RECT focus{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    win::DrawFocusRect(dc, &focus);
  }
}

void PaintMark(win::HWND hwnd, win::HDC dc, const ButtonState& s, const win::RECT& client) {
  const win::DWORD style = StyleOf(hwnd);
  const bool enabled = win::IsWindowEnabled(hwnd);
  win::HBRUSH brush = ControlBrush(hwnd, dc, win::WM_CTLCOLORSTATIC, win::COLOR_WINDOWTEXT);
  win::FillRect(dc, &client, brush);
  const bool mark_right = (style & win::BS_LEFTTEXT) != 0;
  // The square is centred in the height: in a client 21 high it starts at (21 - 13) / 2 = 4 and
  // ends at 17.
  const int top = client.top + (client.bottom - client.top - kMarkSize) / 2;
  const int left = mark_right ? client.right - kMarkSize : client.left;
  win::RECT mark{left, top, left + kMarkSize, top + kMarkSize};
  win::UINT state = IsRadioKind(style & win::BS_TYPEMASK) ? win::DFCS_BUTTONRADIO : win::DFCS_BUTTONCHECK;
  if (s.check == win::BST_CHECKED) state |= win::DFCS_CHECKED;
  if (s.pushed) state |= win::DFCS_PUSHED;
  if (!enabled) state |= win::DFCS_INACTIVE;
  win::DrawFrameControl(dc, &mark, win::DFC_BUTTON, state);
  win::RECT text_area = client;
  if (mark_right) {
    text_area.right -= kMarkSize + kMarkGap;
  } else {
    // Without BS_LEFTTEXT the text begins 13 + 4 = 17 pixels in; with it, the same width is taken
    // from the right.
    text_area.left += kMarkSize + kMarkGap;
  }
  const std::string text = wm::WindowText(hwnd);
  const win::UINT format = TextAlignment(style, win::DT_LEFT) | win::DT_VCENTER | win::DT_SINGLELINE;
  win::SetBkMode(dc, win::TRANSPARENT);
  DrawLabel(dc, text, text_area, format, enabled);
  if (s.focused && !text.empty()) {
    win::RECT focus = TextBounds(dc, text, text_area, format);
    // One pixel of air around the text, cut at the client edges so that a long label does not push
    // the rectangle out of the window.
    focus = {std::max(focus.left - 1, client.left), std::max(focus.top - 1, client.top),
             std::min(focus.right + 1, client.right), std::min(focus.bottom + 1, client.bottom)};
    win::DrawFocusRect(dc, &focus);
  }
}

// An etched frame whose top line runs through the middle of the caption; the inside is left
// alone, so the controls within it show through.
void PaintGroup(win::HWND hwnd, win::HDC dc, const win::RECT& client) {
  const bool enabled = win::IsWindowEnabled(hwnd);
  win::HBRUSH brush = ControlBrush(hwnd, dc, win::WM_CTLCOLORSTATIC, win::COLOR_WINDOWTEXT);
  win::TEXTMETRICA metrics{};
  win::GetTextMetricsA(dc, &metrics);
  const int text_height = metrics.tmHeight;
  win::RECT frame = client;
  // With a text height of 16 the top line lies at 8, the middle of the caption.
  frame.top += text_height / 2;
  win::DrawEdge(dc, &frame, win::EDGE_ETCHED, win::BF_RECT);
  const std::string text = wm::WindowText(hwnd);
  if (text.empty()) return;
  win::RECT caption{client.left + 8, client.top, client.right - 8, client.top + text_height};
  caption = TextBounds(dc, text, caption, win::DT_LEFT | win::DT_SINGLELINE);
  // Only the horizontal extent of the measurement is kept; the caption always fills the strip at
  // the top of the client.
  caption.top = client.top;
  caption.bottom = client.top + text_height;
  win::RECT back{caption.left - 2, caption.top, std::min(caption.right + 2, client.right - 2), caption.bottom};
  // Clears the etched line behind the caption, two pixels wider on either side, so this has to
  // come after DrawEdge and before the label.
  win::FillRect(dc, &back, brush);
  win::SetBkMode(dc, win::TRANSPARENT);
  DrawLabel(dc, text, caption, win::DT_LEFT | win::DT_SINGLELINE, enabled);
}

void Paint(win::HWND hwnd, win::HDC dc, const ButtonState& s) {
  win::RECT client{};
  win::GetClientRect(hwnd, &client);
  const win::DWORD kind = KindOf(hwnd);
  if (kind == win::BS_OWNERDRAW) {
    SendDrawItem(hwnd, dc, win::ODA_DRAWENTIRE, s);
    return;
  }
  // Selected before any branch runs, as PaintGroup and TextBounds measure with the font in the
  // context. The old font goes back at the end so that the borrowed one does not stay selected.
  win::HGDIOBJ old_font = win::SelectObject(dc, s.font ? s.font : win::GetStockObject(win::DEFAULT_GUI_FONT));
  if (IsCheckKind(kind) || IsRadioKind(kind)) {
    PaintMark(hwnd, dc, s, client);
  } else if (kind == win::BS_GROUPBOX) {
    PaintGroup(hwnd, dc, client);
  } else {
    PaintPush(hwnd, dc, s, client);
  }
  if (old_font) win::SelectObject(dc, old_font);
}

}  // namespace

win::LRESULT ButtonProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_NCCREATE) {
    // Set before the default handling, so messages sent during it already find the state.
    win::SetProp(hwnd, kStateProperty, new ButtonState);
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  ButtonState* s = StateOf(hwnd);
  if (message == win::WM_NCDESTROY) {
    // From here s points to freed memory, so the branch returns without using it.
    delete static_cast<ButtonState*>(win::RemoveProp(hwnd, kStateProperty));
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when there is no state
  // yet.
  if (!s) return win::DefWindowProc(hwnd, message, wparam, lparam);
  const win::DWORD kind = KindOf(hwnd);
  switch (message) {
    case win::WM_NCHITTEST:
      // Lets the mouse through to the controls that the frame surrounds.
      if (kind == win::BS_GROUPBOX) return win::HTTRANSPARENT;
      break;
    case win::WM_ERASEBKGND: return 1;  // WM_PAINT covers the whole button
    case win::WM_PAINT: {
      win::PAINTSTRUCT paint{};
      win::HDC dc = win::BeginPaint(hwnd, &paint);
      if (dc) Paint(hwnd, dc, *s);
      win::EndPaint(hwnd, &paint);
      return 0;
    }
    case win::WM_SETTEXT: {
      const win::LRESULT answer = win::DefWindowProc(hwnd, message, wparam, lparam);
      // Follows the default handling, which stores the text; painting reads it back from the
      // window.
      win::InvalidateRect(hwnd, nullptr, win::TRUE);
      return answer;
    }
    case win::WM_ENABLE:
      if (!wparam && s->tracking) {
        // Disabling during a mouse press cancels it. tracking is cleared before the release, so
        // the WM_CAPTURECHANGED that follows finds nothing to end.
        EndTracking(hwnd, *s);
        win::ReleaseCapture();
      }
      s->space = false;
      win::InvalidateRect(hwnd, nullptr, win::TRUE);
      return 0;
    case win::WM_SETFONT:
      s->font = reinterpret_cast<win::HFONT>(wparam);
      // The low word of lparam is the sender's wish for an immediate redraw.
      if (win::LOWORD(static_cast<std::uintptr_t>(lparam))) win::InvalidateRect(hwnd, nullptr, win::TRUE);
      return 0;
    case win::WM_GETFONT: return reinterpret_cast<win::LRESULT>(s->font);
    case win::WM_SETFOCUS:
      s->focused = true;
      ShowChange(hwnd, win::ODA_FOCUS);
      if (StyleOf(hwnd) & win::BS_NOTIFY) NotifyParent(hwnd, win::BN_SETFOCUS);
      return 0;
    case win::WM_KILLFOCUS:
      s->focused = false;
      // The key's release will go to another window, so the press ends here without a click.
      if (s->space) {
        s->space = false;
        SetPushed(hwnd, false);
      }
      ShowChange(hwnd, win::ODA_FOCUS);
      if (StyleOf(hwnd) & win::BS_NOTIFY) NotifyParent(hwnd, win::BN_KILLFOCUS);
      return 0;
    case win::WM_LBUTTONDBLCLK:
      if (kind == win::BS_GROUPBOX) return 0;
      // No press starts in this case: the button-up that follows finds tracking false and sends no
      // BN_CLICKED.
      if (NotifiesDoubleClick(hwnd)) {
        NotifyParent(hwnd, win::BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];  // a second click
    case win::WM_LBUTTONDOWN:
      if (kind == win::BS_GROUPBOX) return 0;
      if (win::GetFocus() != hwnd) win::SetFocus(hwnd);
      // SetFocus runs handlers of this and other windows, which may disable or destroy the button,
      // so its state is looked up again before use.
      if (!win::IsWindow(hwnd) || !win::IsWindowEnabled(hwnd)) return 0;
      s = StateOf(hwnd);
      if (!s) return 0;
      // The capture brings moves and the release here even when the pointer has left the button.
      win::SetCapture(hwnd);
      s->tracking = true;
      SetPushed(hwnd, true);
      return 0;
    case win::WM_MOUSEMOVE:
      // Dragging off the button lifts it and dragging back presses it again; the press itself
      // lasts until the release.
      if (s->tracking) SetPushed(hwnd, Inside(hwnd, lparam));
      return 0;
    case win::WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      const bool inside = Inside(hwnd, lparam);
      s->tracking = false;  // so the capture's release below does not end it twice
      win::ReleaseCapture();
      SetPushed(hwnd, false);
      // A release outside cancels the press. Click runs after all use of s, because the parent may
      // destroy the button in answer.
      if (inside) Click(hwnd);
      return 0;
    }
    case win::WM_CAPTURECHANGED:
      if (s->tracking) EndTracking(hwnd, *s);
      return 0;
    case win::WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; the space flag lets only the first one through.
      if (wparam == win::VK_SPACE && kind != win::BS_GROUPBOX && !s->space) {
        s->space = true;
        SetPushed(hwnd, true);
      }
      return 0;
    case win::WM_KEYUP:
      if (wparam == win::VK_SPACE && s->space) {
        s->space = false;
        SetPushed(hwnd, false);
        Click(hwnd);
      }
      return 0;
    case win::BM_GETCHECK: return (IsCheckKind(kind) || IsRadioKind(kind)) ? static_cast<win::LRESULT>(s->check) : 0;
    case win::BM_SETCHECK:
      SetCheck(hwnd, wparam);
      return 0;
    case win::BM_GETSTATE:
      // The parts use separate bits: checked, pushed and focused together give 1 + 4 + 8 = 13.
      return static_cast<win::LRESULT>(s->check) | (s->pushed ? win::BST_PUSHED : 0) | (s->focused ? win::BST_FOCUS : 0);
    case win::BM_SETSTATE:
      // Changes the look alone: neither tracking nor space is set, so no click can follow from it.
      SetPushed(hwnd, wparam != 0);
      return 0;
    case win::BM_CLICK:
      if (kind == win::BS_GROUPBOX || !win::IsWindowEnabled(hwnd)) return 0;
      // Plays a whole press at the client's top left corner, which counts as inside unless the
      // client is empty. The button takes the focus and notifies its parent as for a real click,
      // all before this message returns.
      win::SendMessage(hwnd, win::WM_LBUTTONDOWN, 0, 0);
      win::SendMessage(hwnd, win::WM_LBUTTONUP, 0, 0);
      return 0;
    default: break;
  }
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace platform::controls
