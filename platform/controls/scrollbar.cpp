/*
 * Turns the window messages of a bar control into calls on the shared scroll:: model under SB_CTL,
 * which does the painting and tracking, so no state is kept here. A press takes the mouse capture
 * and begins a track, moves and timer ticks feed it, and the button's release or the loss of the
 * capture ends it. Keys bypass the model: they go straight to the parent as scroll requests.
 */
#include "platform/controls/scrollbar.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/capture.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {
namespace {

using namespace win;

// The casts to short keep coordinates signed: with the mouse captured, a point 5 pixels left of
// the bar arrives as 0xFFFB and must become -5, not 65531.
POINT ScreenPoint(HWND hwnd, LPARAM lparam) {
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(hwnd, &p);
  return p;
}

void PaintBar(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  HBRUSH shaft = nullptr;
  if (HWND parent = GetParent(hwnd)) {
    shaft = reinterpret_cast<HBRUSH>(
        SendMessage(parent, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  scroll::Snapshot s;
  // The parent's handler for the colour request has run by now and may have destroyed the bar, so
  // the handle is tested again before the model is read. EndPaint still follows, to pair with
  // BeginPaint.
  if (IsWindow(hwnd) && scroll::Take(hwnd, SB_CTL, &s)) {
    const bool vertical = (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & SBS_VERT) != 0;
    scroll::Paint(dc, client, vertical, s, IsWindowEnabled(hwnd) != FALSE, shaft);
  }
  EndPaint(hwnd, &ps);
}

// The keys of a focused bar: the request it sends its parent, or -1 for other keys.
int KeyRequest(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return -1;
  }
}

// A key down sends its request, the key's release SB_ENDSCROLL; the bar does not move itself.
LRESULT OnKey(HWND hwnd, WPARAM key, bool down) {
  const int request = KeyRequest(key);
  HWND parent = GetParent(hwnd);
  if (request < 0 || !parent || !IsWindowEnabled(hwnd)) return 0;
  const bool vertical = (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & SBS_VERT) != 0;
  SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(down ? request : SB_ENDSCROLL, 0),
              reinterpret_cast<LPARAM>(hwnd));
  return 0;
}

}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: PaintBar(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(hwnd);
      scroll::BeginTrack(hwnd, SB_CTL, ScreenPoint(hwnd, lparam));
      // BeginTrack can return with no track running, or with the window gone. The capture taken
      // above is then given back, provided this window still holds it.
      if (IsWindow(hwnd) && !scroll::IsTracking(hwnd, SB_CTL) && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEMOVE:
      if (scroll::IsTracking(hwnd, SB_CTL)) scroll::TrackMove(hwnd, SB_CTL, ScreenPoint(hwnd, lparam));
      return 0;
    case WM_LBUTTONUP:
      if (scroll::IsTracking(hwnd, SB_CTL)) scroll::EndTrack(hwnd, SB_CTL);
      if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // lparam is the window gaining the capture; a bar that captures again for itself must not
      // end its own track.
      if (reinterpret_cast<HWND>(lparam) != hwnd && scroll::IsTracking(hwnd, SB_CTL)) scroll::EndTrack(hwnd, SB_CTL);
      return 0;
    case WM_TIMER:
      if (wparam == scroll::kRepeatTimer) {
        scroll::TrackTimer(hwnd, SB_CTL);
        return 0;
      }
      break;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_KEYDOWN: return OnKey(hwnd, wparam, true);
    case WM_KEYUP: return OnKey(hwnd, wparam, false);
    default: break;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

bool RegisterScrollBarClass() {
  WNDCLASS wc{};
  // With this style the second of two quick presses arrives as WM_LBUTTONDBLCLK, which
  // ScrollBarProc therefore treats as another press.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ScrollBarProc;
  wc.lpszClassName = kScrollBarClass;
  return RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform::controls
