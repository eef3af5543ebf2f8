// The window class "3DKMainClass" of every script Window and its procedure: the modal filter, the
// controls' hooks, the saver's input rule, then the Window's own handling of each message.
#include <algorithm>
#include <mutex>

#include "engine/interpreter/interpreter.h"
#include "gui/menu_class.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface_class.h"
#include "platform/controls/control_classes.h"
#include "platform/window/window_text.h"
#include "platform/window/capture.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/file_drop.h"
#include "platform/window/non_client_input.h"
#include "platform/window/window_region.h"
#include "platform/window/window_messages.h"
#include "gui/window_class.h"
#include "gui/window_constants.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/device_context.h"
#include "platform/window/activation.h"
#include "platform/window/cursor_position.h"
#include "platform/window/device_context.h"
#include "platform/window/window_properties.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/message_queue.h"
#include "platform/window/painting.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace {

using winvalues::WM_SYSCOLORCHANGE;
using winvalues::WM_QUERYNEWPALETTE;
using winvalues::WM_PALETTECHANGED;

// The cast to a signed 16-bit value keeps coordinates negative when the pointer is left of or
// above the client area, as happens while the mouse is captured. An lparam of 0x0005FFFE gives x
// -2 here and y 5 from SignedHigh.
std::int32_t SignedLow(win::LPARAM v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::int32_t SignedHigh(win::LPARAM v) { return static_cast<std::int16_t>((static_cast<std::uint32_t>(v) >> 16) & 0xFFFF); }

win::LRESULT MainClassWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  return ScriptWindowProc(window, message, wparam, lparam);
}

// Messages that a window loses while another one is modal. Only button presses and commands are
// listed; releases, mouse moves and key messages still reach the window.
bool IsSwallowedWhileModal(win::UINT message) {
  switch (message) {
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCMBUTTONDOWN:
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_COMMAND:
    case win::WM_SYSCOMMAND:
      return true;
    default:
      return false;
  }
}

// Input that goes to the host window without further checks. WM_MOUSEMOVE is left out because it
// counts only when the cursor has really moved, which ScriptWindowProc tests itself.
bool IsSaverInput(win::UINT message) {
  switch (message) {
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCMBUTTONDOWN:
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The script class is registered once per process and the outcome is kept, so a failed first
// attempt is not repeated and later calls return the same 0. The control classes are requested on
// every call.
int RegisterScriptWindowClass() {
  platform::controls::RegisterControlClasses();
  static std::once_flag once;
  static int registered = 0;
  std::call_once(once, [] {
    win::WNDCLASSEX c{};
    c.cbSize = sizeof(c);
    // Without CS_DBLCLKS the system would send no double-click messages and the m_onDblClick
    // handlers would never run. CS_OWNDC gives each window a device context that keeps its
    // selected objects between uses.
    c.style = 0x28;  // CS_DBLCLKS, CS_OWNDC
    c.lpfnWndProc = &MainClassWindowProc;
    // The system expects a colour index plus one here, so that index 0 differs from a null brush.
    // HandleMessage erases by itself, so this brush matters only when WM_ERASEBKGND goes to
    // DefWindowProc.
    c.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::intptr_t>(win::COLOR_WINDOW + 1));
    c.lpszClassName = kMainWindowClassName;
    c.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    c.hIcon = win::LoadIcon(nullptr, win::MakeIntResource(win::kProgramIconId));
    c.hIconSm = c.hIcon;
    registered = win::RegisterClassEx(&c) != 0 ? 1 : 0;
  });
  return registered;
}

// The order of the stages decides who sees a message: modal filter, hooks, host forwarding, then
// HandleMessage. A handle without a script object, or one whose interpreter is absent or
// resetting, gets default handling, so no script event is raised then.
win::LRESULT ScriptWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  auto* window_object = dynamic_cast<CIWindow*>(GetWindowObject(window));
  if (window_object == nullptr) return win::DefWindowProc(window, message, wparam, lparam);
  auto* run = static_cast<CInterpretor*>(window_object->GetInterpreter());
  if (run == nullptr || run->IsResetInProgress()) return win::DefWindowProc(window, message, wparam, lparam);
  const std::vector<win::HWND>& modal = GetModalWindowStack();
  // The front entry is the one window that keeps its input; every other script window is filtered.
  if (!modal.empty() && modal.front() != window) {
    // This answer both refuses activation and discards the click, so the blocked window cannot
    // come to the front.
    if (message == win::WM_MOUSEACTIVATE) return win::MA_NOACTIVATEANDEAT;
    if (IsSwallowedWhileModal(message)) return 0;
  }
  win::LRESULT hooked = 0;
  // A hook that claims the message ends processing here, so neither the host window nor the
  // script's handlers see it.
  if (window_object->RunHooks(window, message, wparam, lparam, &hooked)) return hooked;
  InterpreterThreadRecord* record = run->GetThreadRecord();
  if (record != nullptr && record->hostFlag && record->setupMode == 0 &&
      window_object->GetHostWindow() != nullptr) {
    bool forward = IsSaverInput(message);
    if (message == win::WM_MOUSEMOVE) {
      // The message carries client coordinates while the reference cursor is held in screen
      // coordinates, so the point is converted first. Windows can send WM_MOUSEMOVE without real
      // movement, and the comparison filters those out.
      win::POINT p{SignedLow(lparam), SignedHigh(lparam)};
      win::ClientToScreen(window, &p);
      forward = window_object->ReferenceCursorDiffers(p);
    }
    if (forward) {
      // The host gets the original parameters, with any coordinates still relative to this window.
      // The message then takes the default path, so the script gets no event for it.
      win::PostMessage(window_object->GetHostWindow(), message, wparam, lparam);
      return win::DefWindowProc(window, message, wparam, lparam);
    }
  }
  return window_object->HandleMessage(window, message, wparam, lparam);
}

// Hooks run in list order until one sets handled. Each call overwrites *result, so the value is
// meaningful only when the method returns true.
bool CIWindow::RunHooks(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam,
                        win::LRESULT* result) {
  std::int32_t handled = 0;
  const std::vector<WindowMessageHook> hooks = m_hooks;  // a hook may change the list
  for (WindowMessageHook hook : hooks) {
    *result = hook(&handled, window, message, wparam, lparam);
    if (handled) return true;
  }
  return false;
}

// Looks the handle up again and compares the entry with this object. HandleMessage asks this after
// RunHousekeeping, when the window may already have been destroyed.
bool CIWindow::StillAlive(win::HWND window) const { return GetWindowObject(window) == this; }

// A null handler means there is nothing to run for the event, and the call does nothing. The
// object itself is passed as the handler's first argument.
void CIWindow::PostSimple(const BlockRecord* handler) {
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  m_run.PostEvent(handler, this, &self);
}

// Carries a pair of integers after the object: x and y for a move, width and height for a resize.
void CIWindow::Post2(const BlockRecord* handler, std::int32_t a, std::int32_t b) {
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  CValue va(m_run.Services(), a), vb(m_run.Services(), b);
  m_run.PostEvent(handler, this, &self, &va, &vb);
}

// Passes up to three integers after the object, with null pointers for those beyond count. With
// count 1, as for the wheel, only v[0] is passed. The array is read only up to count, so values
// may be null when count is 0.
void CIWindow::Queue(const BlockRecord* handler, std::int32_t count, const std::int32_t* values) {
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  CValue v[3] = {CValue(m_run.Services(), count > 0 ? values[0] : 0), CValue(m_run.Services(), count > 1 ? values[1] : 0),
                 CValue(m_run.Services(), count > 2 ? values[2] : 0)};
  m_run.QueueEvent(handler, &self, count > 0 ? &v[0] : nullptr, count > 1 ? &v[1] : nullptr,
                   count > 2 ? &v[2] : nullptr);
}

// The handler receives x, y and button in this order, with x and y relative to the client area.
void CIWindow::RaiseMouseButtonEvent(const BlockRecord* handler, std::int32_t button, win::LPARAM lparam) {
  const std::int32_t values[3] = {SignedLow(lparam), SignedHigh(lparam), button};
  Queue(handler, 3, values);
}

bool CIWindow::ReferenceCursorDiffers(win::POINT screen) const {
  return screen.x != m_referenceCursor.x || screen.y != m_referenceCursor.y;
}

// The system activates only top-level windows, so a child's caption has to be switched by hand:
// the former active sibling is told to draw itself inactive, then this one active. A window
// without a parent is left alone.
void CIWindow::ActivateAsChild() {
  if (m_parent == nullptr) return;
  CIWindow* previous = m_parent->m_activeChild;
  if (previous != nullptr && previous != this && previous->GetWindowHandle() != nullptr)
    win::PostMessage(previous->GetWindowHandle(), win::WM_NCACTIVATE, 0, 0);
  m_parent->m_activeChild = this;
  win::PostMessage(m_window, win::WM_NCACTIVATE, 1, 0);
  win::POINT p{};
  win::GetCursorPos(&p);
  win::ScreenToClient(m_window, &p);
  // The result is the window itself when no visible child lies under the cursor, and null when the
  // cursor is outside it. In both cases the focus stays where it is.
  win::HWND under = win::ChildWindowFromPointEx(m_window, p, win::CWP_SKIPINVISIBLE);
  if (under != nullptr && under != m_window) win::SetFocus(under);
}

void CIWindow::ChildShown(bool shown) {
  if (m_parent == nullptr) return;
  if (shown) {
    ActivateAsChild();
    return;
  }
  // Clearing the entry first means that ActivateAsChild finds no previous window and posts no
  // deactivation to the one being hidden.
  if (m_parent->m_activeChild == this) m_parent->m_activeChild = nullptr;
  // The first visible sibling in the parent's list takes over. Children that are not script
  // windows or have no handle are passed over.
  for (CIChildWindow* sibling : m_parent->m_children) {
    auto* other = dynamic_cast<CIWindow*>(sibling);
    if (other == nullptr || other == this || other->GetWindowHandle() == nullptr) continue;
    if (!win::IsWindowVisible(other->GetWindowHandle())) continue;
    other->ActivateAsChild();
    break;
  }
}

// A case that breaks still gets default processing after its script event; a case that returns has
// settled the message itself.
win::LRESULT CIWindow::HandleMessage(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_DESTROY: {
      // The system is already destroying the handle, so the ownership mark is cleared before the
      // object is deleted.
      m_ownsWindow = 0;
      // This flag and the interpreter reference are taken out before DeleteObject, because the
      // object may no longer exist afterwards. Nothing below that call may read a member.
      const bool hosted = m_hostWindow != nullptr;
      CInterpretor& run = m_run;
      run.DeleteObject(this);
      run.StopIfNoWindows();
      if (hosted) win::RemoveProp(window, "iobj");
      if (CIBaseClassImpl* active = GetWindowObject(win::GetActiveWindow())) run.SetCurrentWindow(active);
      return 0;
    }
    case win::WM_MOVE: {
      // The client origin is converted to screen coordinates, or to the parent's client
      // coordinates for a child, and the frame offsets are then subtracted. With m_frameLeft 8 and
      // m_frameTop 31, an origin at 108, 131 is reported as 100, 100.
      win::POINT p{0, 0};
      win::ClientToScreen(window, &p);
      if (m_parent != nullptr && (m_style & win::WS_CHILD) && m_parent->GetWindowHandle() != nullptr)
        win::ScreenToClient(m_parent->GetWindowHandle(), &p);
      Post2(m_onMove, p.x - m_frameLeft, p.y - m_frameTop);
      break;
    }
    case win::WM_SIZE:
      // Minimising would report a useless size, so neither the script nor the surface is told.
      // Otherwise width is the low word and height the high word: 0x01E00280 means 640 by 480.
      if (wparam != win::SIZE_MINIMIZED) {
        const std::int32_t w = static_cast<std::int32_t>(lparam & 0xFFFF);
        const std::int32_t h = static_cast<std::int32_t>((lparam >> 16) & 0xFFFF);
        Post2(m_onSize, w, h);
        if (m_surface != nullptr) m_surface->OnOwnerResized(w, h);
      }
      break;
    case win::WM_ACTIVATE:
      // The high word holds the minimised state, so only the low word is compared. Deactivation
      // leaves the current window unchanged.
      if ((wparam & 0xFFFF) == win::WA_ACTIVE || (wparam & 0xFFFF) == win::WA_CLICKACTIVE) m_run.SetCurrentWindow(this);
      break;
    case win::WM_SETFOCUS:
      m_run.SetCurrentWindow(this);
      Queue(m_onSetFocus, 0, nullptr);
      break;
    case win::WM_KILLFOCUS:
      Queue(m_onKillFocus, 0, nullptr);
      break;
    case win::WM_PAINT: {
      // Without a surface, DefWindowProc validates the update region. With one, BeginPaint does
      // so; otherwise WM_PAINT would keep coming.
      if (m_surface == nullptr) break;
      win::PAINTSTRUCT paint{};
      win::HDC dc = win::BeginPaint(window, &paint);
      if (dc != nullptr) {
        win::HPALETTE palette = m_surface->GetGdiPalette();
        win::HPALETTE previous = nullptr;
        if (palette != nullptr) {
          // The palette must be selected and realized before drawing for the surface's colours to
          // map correctly. The last argument selects it as a background palette, and the previous
          // one is put back before EndPaint.
          previous = win::SelectPalette(dc, palette, 1);
          win::RealizePalette(dc);
        }
        m_surface->PaintToWindow(dc, &paint.rcPaint, nullptr);
        if (previous != nullptr) win::SelectPalette(dc, previous, 1);
      }
      win::EndPaint(window, &paint);
      return 0;
    }
    case win::WM_CLOSE:
      if (win::GetCapture() == window) win::ReleaseCapture();
      win::DestroyWindow(window);
      return 0;
    case win::WM_ERASEBKGND: {
      // Returning 1 reports the background as erased, which stops default erasing. With no brush,
      // the old pixels therefore stay until the next paint.
      if (win::IsIconic(window)) return 1;
      win::HDC dc = reinterpret_cast<win::HDC>(wparam);
      win::RECT r{};
      win::GetClientRect(window, &r);
      if (dc != nullptr && m_brush != nullptr) win::FillRect(dc, &r, m_brush);
      return 1;
    }
    case WM_SYSCOLORCHANGE:
      RefreshSysColorCache();
      break;
    case win::WM_SHOWWINDOW:
      ChildShown(wparam != 0);
      break;
    case win::WM_MOUSEACTIVATE:
      ActivateAsChild();
      break;
    case win::WM_SETCURSOR:
      // The low word is the hit-test code. Returning 1 keeps DefWindowProc from restoring the
      // class cursor; over borders and the caption the default still picks the cursor.
      if ((lparam & 0xFFFF) == win::HTCLIENT && m_cursor != nullptr) {
        win::SetCursor(m_cursor);
        return 1;
      }
      break;
    case win::WM_DISPLAYCHANGE:
      if (m_onDisplayChange != nullptr) {
        CValue self(static_cast<CIBaseClassImpl*>(this));
        CValue bits(m_run.Services(), static_cast<std::int32_t>(wparam));
        CValue w(m_run.Services(), static_cast<std::int32_t>(lparam & 0xFFFF));
        CValue h(m_run.Services(), static_cast<std::int32_t>((lparam >> 16) & 0xFFFF));
        m_run.PostEvent(m_onDisplayChange, this, &self, &bits, &w, &h);
      }
      break;
    case win::WM_CHAR:
      OnInputChar(static_cast<std::uint32_t>(wparam));
      break;
    case win::WM_COMMAND:
      if (DispatchMenuCommand(m_run, wparam, lparam)) return 0;
      break;
    case win::WM_SYSCOMMAND: {
      // The system uses the low four bits internally, so they must be masked off before comparing.
      // A double click on the caption arrives as 0xF032 and becomes 0xF030, SC_MAXIMIZE.
      const win::WPARAM code = wparam & 0xFFF0;
      if (code == win::SC_MINIMIZE) PostSimple(m_onMinimize);
      if (code == win::SC_MAXIMIZE) PostSimple(m_onMaximize);
      // Other commands go on to DefWindowProc, which carries them out. SC_CLOSE does not, since
      // the default would send WM_CLOSE and destroy the window even when m_autoClose is off.
      if (code != win::SC_CLOSE) break;
      PostSimple(m_onClose);
      if (m_autoClose) {
        m_run.RunHousekeeping();
        // Housekeeping may have removed the window, so this test has to come before any further
        // use of it.
        if (!StillAlive(window)) return 0;
        if (win::GetCapture() == window) win::ReleaseCapture();
        win::DestroyWindow(window);
      }
      return 0;
    }
    case win::WM_MOUSEMOVE: {
      const std::int32_t values[2] = {SignedLow(lparam), SignedHigh(lparam)};
      Queue(m_onMouseMove, 2, values);
      break;
    }
    case win::WM_LBUTTONDOWN: RaiseMouseButtonEvent(m_onMouseDown, LEFTBUTTON, lparam); break;
    case win::WM_LBUTTONUP: RaiseMouseButtonEvent(m_onMouseUp, LEFTBUTTON, lparam); break;
    case win::WM_LBUTTONDBLCLK: RaiseMouseButtonEvent(m_onDblClick, LEFTBUTTON, lparam); break;
    case win::WM_RBUTTONDOWN: RaiseMouseButtonEvent(m_onMouseDown, RIGHTBUTTON, lparam); break;
    case win::WM_RBUTTONUP: RaiseMouseButtonEvent(m_onMouseUp, RIGHTBUTTON, lparam); break;
    case win::WM_RBUTTONDBLCLK: RaiseMouseButtonEvent(m_onDblClick, RIGHTBUTTON, lparam); break;
    case win::WM_MBUTTONDOWN: RaiseMouseButtonEvent(m_onMouseDown, MIDDLEBUTTON, lparam); break;
    case win::WM_MBUTTONUP: RaiseMouseButtonEvent(m_onMouseUp, MIDDLEBUTTON, lparam); break;
    case win::WM_MBUTTONDBLCLK: RaiseMouseButtonEvent(m_onDblClick, MIDDLEBUTTON, lparam); break;
    case win::WM_MOUSEWHEEL: {
      // The wheel distance is the signed high word, 120 for one notch away from the user. A notch
      // towards the user arrives as 0xFF88 and gives -120.
      const std::int32_t values[1] = {static_cast<std::int16_t>((wparam >> 16) & 0xFFFF)};
      Queue(m_onMouseWheel, 1, values);
      break;
    }
    case win::WM_SIZING: {
      auto* rect = reinterpret_cast<win::RECT*>(lparam);
      if (rect == nullptr) return 1;
      // The limits are applied to the system's rectangle first, so the size reported below is the
      // one the window will really get.
      ClampSizingRect(wparam, rect);
      win::RECT outer{}, client{};
      win::GetWindowRect(window, &outer);
      win::GetClientRect(window, &client);
      // The drag rectangle includes the frame, but scripts are given client sizes. An outer size
      // of 416 by 339 with a 400 by 300 client makes the frame 16 by 39, so a drag to 516 by 439
      // reports 500 by 400.
      const std::int32_t frameW = (outer.right - outer.left) - client.right;
      const std::int32_t frameH = (outer.bottom - outer.top) - client.bottom;
      const std::int32_t w = (rect->right - rect->left) - frameW;
      const std::int32_t h = (rect->bottom - rect->top) - frameH;
      // WM_SIZING repeats during a drag; the event is posted only when the client size differs
      // from the last one stored.
      if (w != m_width || h != m_height) {
        m_width = w;
        m_height = h;
        Post2(m_onSize, w, h);
        m_run.RunHousekeeping();
        if (!StillAlive(window)) return 1;
        if (m_surface != nullptr) m_surface->OnOwnerResized(w, h);
      }
      return 1;
    }
    case win::WM_DROPFILES: {
      auto drop = reinterpret_cast<win::HDROP>(wparam);
      if (m_onDropFile != nullptr) {
        win::POINT at{};
        win::DragQueryPoint(drop, &at);
        // The index 0xFFFFFFFF asks for the number of files instead of a name. Each file then
        // raises its own event, all with the same drop point in client coordinates.
        const win::UINT count = win::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (win::UINT i = 0; i < count; ++i) {
          char name[261] = {};
          win::DragQueryFileA(drop, i, name, sizeof(name));
          CValue self(static_cast<CIBaseClassImpl*>(this));
          CValue file(m_run.Services(), name, false);
          CValue x(m_run.Services(), static_cast<std::int32_t>(at.x)), y(m_run.Services(), static_cast<std::int32_t>(at.y));
          m_run.QueueEvent(m_onDropFile, &self, &file, &x, &y);
        }
      }
      // Frees the system's drop data, also when no handler is set. It must follow the last name
      // query.
      win::DragFinish(drop);
      return 1;
    }
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      if (m_surface != nullptr && m_surface->GetGdiPalette() != nullptr) {
        win::HDC dc = win::GetDC(window);
        // For WM_PALETTECHANGED the palette is selected as background, so the window adapts to the
        // colours another one has set. For WM_QUERYNEWPALETTE it may claim the foreground. A
        // repaint follows only if realizing changed some entries.
        win::HPALETTE previous = win::SelectPalette(dc, m_surface->GetGdiPalette(), message == WM_PALETTECHANGED);
        if (win::RealizePalette(dc) > 0) win::InvalidateRect(window, nullptr, 1);
        win::SelectPalette(dc, previous, 1);
        win::ReleaseDC(window, dc);
      }
      return 1;
    default:
      break;
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}
