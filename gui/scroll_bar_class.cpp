/*
 * Implements a script object that drives either a scroll bar control with its own window or one of
 * a Window's frame bars. m_control separates the two: a frame bar borrows its Window's handle, so
 * its position, size, visibility and coordinates are worked out from the parent and the system
 * metrics. Scroll messages go to the parent, so CreateBar puts ParentHook on it; the hook finds
 * the bar, and OnScrollMessage moves the thumb and posts the script's handler. Construct serves
 * bars made by a script, AttachFrameScrollBar serves frame bars, and both meet in CreateBar.
 */
#include "gui/scroll_bar_class.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "graphics/surface/gdi_helpers.h"
#include "gui/window_class.h"
#include "platform/controls/scrollbar.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/cursor_position.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace {

constexpr std::uint32_t kScrollBarTag = 0xAAD00000u;
// The second attribute group: HORZ adds nothing (SBS_HORZ), VERT adds SBS_VERT.
constexpr std::uint32_t kScrollBarTable[] = {0x0, 0x1, 0xFFFFFFFFu};
constexpr std::uint32_t kScrollBarStyle = 0x44000000u;  // WS_CHILD | WS_CLIPSIBLINGS

CIBaseClassImpl* MakeScrollBar(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIScrollBar(interpreter, descriptor);
}

// Each value gets a function of its own because the table of statics holds plain function
// pointers. Values above 0x7FFFFFFF reach the script as negative integers: 0xAAD00001 becomes
// -1429209087.
template <std::uint32_t Value>
void ScrollBarConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 44 to 70: the ten shared window constants, then the class's own.
const StaticMemberFunction kStatics[] = {
    &ScrollBarConstant<0xDEB20000u>, &ScrollBarConstant<0xDEB00001u>, &ScrollBarConstant<0xDEB10002u>,
    &ScrollBarConstant<0xDEB00003u>, &ScrollBarConstant<0xDEB00004u>, &ScrollBarConstant<0xDEB20005u>,
    &ScrollBarConstant<0xDEB00006u>, &ScrollBarConstant<1>,           &ScrollBarConstant<2>,
    &ScrollBarConstant<4>,
    &ScrollBarConstant<0xAAD00000u>,  // HORZ
    &ScrollBarConstant<0xAAD00001u>,  // VERT
    &ScrollBarConstant<8>,            // ENDSCROLL
    &ScrollBarConstant<6>,            // LEFT
    &ScrollBarConstant<7>,            // RIGHT
    &ScrollBarConstant<0>,            // LINELEFT
    &ScrollBarConstant<1>,            // LINERIGHT
    &ScrollBarConstant<2>,            // PAGELEFT
    &ScrollBarConstant<3>,            // PAGERIGHT
    &ScrollBarConstant<4>,            // THUMBPOSITION
    &ScrollBarConstant<5>,            // THUMBTRACK
    &ScrollBarConstant<7>,            // BOTTOM
    &ScrollBarConstant<1>,            // LINEDOWN
    &ScrollBarConstant<0>,            // LINEUP
    &ScrollBarConstant<3>,            // PAGEDOWN
    &ScrollBarConstant<2>,            // PAGEUP
    &ScrollBarConstant<6>,            // TOP
};

CIWindow* WindowOf(win::HWND window) { return dynamic_cast<CIWindow*>(GetWindowObject(window)); }

}  // namespace

CIScrollBar::CIScrollBar(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, kScrollBarStyle, 0);
  AddAttributeGroup(kScrollBarTable, kScrollBarTag);
}

// For a frame bar the low bit of m_style is the kind, because CreateBar overwrote the style with 0
// or 1.
int CIScrollBar::BarKind() const {
  if (m_control) return win::SB_CTL;
  return (m_style & 0x1) ? win::SB_VERT : win::SB_HORZ;
}

void CIScrollBar::Construct() {
  m_defaultColours = 1;
  // Both sizes start as missing so that, after parsing, a size the script gave can be told from
  // one it left out.
  m_width = MISSING_INT;
  m_height = MISSING_INT;
  ParseWindowArguments(0x4000058Fu, nullptr, 0, m_run.GetArgumentCount());
  // Without a height, the single size given is the length along the bar and the thickness comes
  // from the system. A width of 200 with VERT becomes a height of 200; with no size at all the
  // length is 100.
  if (m_height == MISSING_INT) {
    const std::int32_t given = m_width == MISSING_INT ? 100 : m_width;
    if (m_style & win::SBS_VERT) {
      m_height = given;
      m_width = win::GetSystemMetrics(win::SM_CXVSCROLL);
    } else {
      m_width = given;
      m_height = win::GetSystemMetrics(win::SM_CYHSCROLL);
    }
  }
  if (m_width == MISSING_INT) m_width = 100;
  CreateBar(nullptr, 0);
}

void CIScrollBar::CreateBar(win::HWND window, std::int32_t kind) {
  // When a Window's handle is adopted, m_control and m_style have to be set before SetInfo runs
  // below, since BarKind reads them to choose which bar is addressed.
  if (window != nullptr) {
    m_control = 0;
    m_style = static_cast<std::uint32_t>(kind);
    m_extendedStyle = 0;
    m_parent = WindowOf(window);
  }
  m_backColour = GetCachedSysColor(win::COLOR_SCROLLBAR);
  ReplaceBrush(win::GetSysColorBrush(win::COLOR_SCROLLBAR), false);
  platform::controls::RegisterScrollBarClass();
  const std::uint32_t flags = window != nullptr ? 0 : (kCreateKeepChild | kCreateSetProperty);
  // On failure the bar gets no hook and no range, and Create is not called.
  if (CreateControlWindow(platform::controls::kScrollBarClass, nullptr, this, window, flags) == nullptr) return;
  if (m_parent != nullptr) m_parent->AddMessageHook(&CIScrollBar::ParentHook);
  // Range 0 to 100 with a page of 1 lets the thumb reach every value, as the highest position is
  // 100 - (1 - 1) = 100. SIF_DISABLENOSCROLL disables a bar with nothing to scroll instead of
  // hiding it.
  SetInfo(win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS | win::SIF_DISABLENOSCROLL, 0, 100, 1, 0);
  Create();
}

// The mask says which of the numbers count, so callers pass 0 for the rest. Without a window the
// call does nothing.
void CIScrollBar::SetInfo(std::uint32_t mask, std::int32_t min, std::int32_t max, std::int32_t page,
                          std::int32_t pos) {
  if (m_window == nullptr) return;
  win::SCROLLINFO info{sizeof(win::SCROLLINFO), mask, min, max, static_cast<win::UINT>(page), pos, 0};
  win::SetScrollInfo(m_window, BarKind(), &info, 1);
}

void CIScrollBar::Destroy() {
  // During a reset the parent is left alone. Otherwise the hook comes off, and the Window's slot
  // is cleared only if it still names this bar, so another bar put there is not lost.
  if (!m_run.IsResetInProgress() && m_parent != nullptr) {
    m_parent->RemoveMessageHook(&CIScrollBar::ParentHook);
    if (!m_control) {
      const std::int32_t kind = BarKind();
      if (m_parent->GetFrameBar(kind) == this) m_parent->SetFrameBar(kind, nullptr);
    }
  }
  // A frame bar's window is the Window's own: the base must not destroy it.
  if (!m_control) m_window = nullptr;
  CIChildWindow::Destroy();
  delete this;
}

// Once a colour is set, ParentHook starts to answer the parent's colour message for this bar;
// until then it leaves that message unanswered.
void CIScrollBar::ApplyBackColor(win::COLORREF colour) {
  CIChildWindow::ApplyBackColor(colour);
  m_defaultColours = 0;
}

// A vertical frame bar sits at the Window's right edge: in a Window 300 wide with bars 17 wide it
// begins at 283. A horizontal one begins at 0.
std::int32_t CIScrollBar::QueryX() {
  if (m_control) return m_x;
  if (BarKind() == win::SB_VERT && m_parent != nullptr)
    return m_parent->QueryWidth() - win::GetSystemMetrics(win::SM_CXVSCROLL);
  return 0;
}

std::int32_t CIScrollBar::QueryY() {
  if (m_control) return m_y;
  if (BarKind() == win::SB_HORZ && m_parent != nullptr)
    return m_parent->QueryHeight() - win::GetSystemMetrics(win::SM_CYHSCROLL);
  return 0;
}

std::int32_t CIScrollBar::QueryWidth() {
  if (m_control) return m_width;
  if (BarKind() == win::SB_VERT) return win::GetSystemMetrics(win::SM_CXVSCROLL);
  return m_parent != nullptr ? m_parent->QueryWidth() : 0;
}

std::int32_t CIScrollBar::QueryHeight() {
  if (m_control) return m_height;
  if (BarKind() == win::SB_HORZ) return win::GetSystemMetrics(win::SM_CYHSCROLL);
  return m_parent != nullptr ? m_parent->QueryHeight() : 0;
}

// A frame bar's handle is the Window's, so the bar's offset is taken off to count from the bar:
// 290 in the Window is 7 in a bar that begins at 283.
std::int32_t CIScrollBar::QueryXMouse() {
  if (m_control) return CIChildWindow::QueryXMouse();
  return CIChildWindow::QueryXMouse() - QueryX();
}

std::int32_t CIScrollBar::QueryYMouse() {
  if (m_control) return CIChildWindow::QueryYMouse();
  return CIChildWindow::QueryYMouse() - QueryY();
}

// Used for frame bars only. Going to the screen, the bar's origin is added before the conversion;
// coming back, it is subtracted after it. With the client area at screen x 500 and the bar at 283,
// 5 becomes 788, and 788 becomes 5 again.
std::int32_t CIScrollBar::Coordinate(bool toScreen, bool horizontal) {
  if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const std::int32_t origin = horizontal ? QueryX() : QueryY();
  std::int32_t v = m_run.GetIntArgument(0);
  if (toScreen) v += origin;
  win::POINT p{horizontal ? v : 0, horizontal ? 0 : v};
  if (m_window != nullptr) {
    if (toScreen) {
      win::ClientToScreen(m_window, &p);
    } else {
      win::ScreenToClient(m_window, &p);
    }
  }
  const std::int32_t out = horizontal ? p.x : p.y;
  return toScreen ? out : out - origin;
}

std::int32_t CIScrollBar::ClientToScreenX() {
  return m_control ? CIChildWindow::ClientToScreenX() : Coordinate(true, true);
}
std::int32_t CIScrollBar::ScreenToClientX() {
  return m_control ? CIChildWindow::ScreenToClientX() : Coordinate(false, true);
}
std::int32_t CIScrollBar::ClientToScreenY() {
  return m_control ? CIChildWindow::ClientToScreenY() : Coordinate(true, false);
}
std::int32_t CIScrollBar::ScreenToClientY() {
  return m_control ? CIChildWindow::ScreenToClientY() : Coordinate(false, false);
}

// Ids 1 to 37 go to the shared members, after a frame bar has had its exceptions; 38 to 42 read
// the position and set the range, position, page and handler.
void CIScrollBar::CallMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id >= 1 && id <= 37) {
    if (!m_control) {
      switch (id) {
        // Members that would move, size, show, hide, re-order, retitle, enable or focus the
        // window act on the whole Window: a frame bar leaves them alone.
        case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 13: case 15: case 17: case 34:
          return;
        case 7: {
          // A frame bar counts as visible when its Window is visible and still has the style bit
          // for that bar.
          const auto style = static_cast<std::uint32_t>(win::GetWindowLong(m_window, win::GWL_STYLE));
          const std::uint32_t bit = BarKind() == win::SB_VERT ? win::WS_VSCROLL : win::WS_HSCROLL;
          result->SetInt(m_window != nullptr && win::IsWindowVisible(m_window) && (style & bit) ? 1 : 0);
          return;
        }
        case 14: {
          platform::scroll::Snapshot s;
          // An enabled Window is not enough: the bar's own state must be readable, not disabled,
          // and must not have both arrows turned off.
          const bool enabled = m_window != nullptr && win::IsWindowEnabled(m_window) &&
                               platform::scroll::Take(m_window, BarKind(), &s) && !s.disabled &&
                               s.disabled_arrows != win::ESB_DISABLE_BOTH;
          result->SetInt(enabled ? 1 : 0);
          return;
        }
        default: break;
      }
    }
    CallSharedMember(id);
    return;
  }
  switch (id) {
    case 38: result->SetInt(m_window != nullptr ? win::GetScrollPos(m_window, BarKind()) : 0); return;
    case 39: {
      const std::int32_t a = m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0);
      const std::int32_t b = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
      // The ends may come in either order: 100 and 0 give the range 0 to 100.
      SetInfo(win::SIF_RANGE | win::SIF_DISABLENOSCROLL, std::min(a, b), std::max(a, b), 0, 0);
      return;
    }
    case 40:
      SetInfo(win::SIF_POS | win::SIF_DISABLENOSCROLL, 0, 0, 0,
              m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0));
      return;
    case 41:
      // With no argument the page stays as it is, unlike the position above, which goes to 0.
      if (m_run.IsArgumentMissing(0)) return;
      SetInfo(win::SIF_PAGE | win::SIF_DISABLENOSCROLL, 0, 0, m_run.GetIntArgument(0), 0);
      return;
    case 42: m_onScroll = m_run.ReadHandlerAssignment(); return;
    default: return;
  }
}

win::LRESULT CIScrollBar::ParentHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                     win::LPARAM lparam) {
  if (message == win::WM_HSCROLL || message == win::WM_VSCROLL) {
    // A nonzero lparam is the handle of a scroll bar control; zero means one of the window's own
    // bars, found through its slot. Returning with handled untouched leaves the message unclaimed.
    if (lparam != 0) return OnScrollMessage(handled, GetWindowObject(reinterpret_cast<win::HWND>(lparam)), wparam);
    CIWindow* owner = WindowOf(window);
    if (owner == nullptr) return 0;
    CIBaseClassImpl* bar = owner->GetFrameBar(message == win::WM_VSCROLL ? win::SB_VERT : win::SB_HORZ);
    if (bar == nullptr) return 0;
    return OnScrollMessage(handled, bar, wparam);
  }
  if (message == win::WM_CTLCOLORSCROLLBAR) {
    auto* bar = dynamic_cast<CIScrollBar*>(GetWindowObject(reinterpret_cast<win::HWND>(lparam)));
    if (bar == nullptr || bar->m_defaultColours) return 0;
    auto dc = reinterpret_cast<win::HDC>(wparam);
    win::SetTextColor(dc, bar->GetTextColour());
    win::SetBkMode(dc, win::OPAQUE);
    win::SetBkColor(dc, bar->GetBackColour());
    *handled = 1;
    return reinterpret_cast<win::LRESULT>(bar->GetBackgroundBrush());
  }
  return 0;
}

win::LRESULT CIScrollBar::OnScrollMessage(std::int32_t* handled, CIBaseClassImpl* object, win::WPARAM wparam) {
  auto* bar = dynamic_cast<CIScrollBar*>(object);
  if (bar == nullptr || bar->m_window == nullptr) return 0;
  win::HWND window = bar->m_window;
  const int kind = bar->BarKind();
  // The low word is the scroll code and the high word the thumb position: 0x00280005 is code 5,
  // THUMBTRACK, at position 40.
  const std::int32_t code = static_cast<std::int32_t>(wparam & 0xFFFF);
  std::int32_t position = 0;
  if (code == win::SB_THUMBPOSITION || code == win::SB_THUMBTRACK) {
    position = static_cast<std::int32_t>((wparam >> 16) & 0xFFFF);
    win::SetScrollPos(window, kind, position, 1);
  } else {
    win::SCROLLINFO info{sizeof(win::SCROLLINFO), win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS | win::SIF_TRACKPOS,
                         0, 0, 0, 0, 0};
    win::GetScrollInfo(window, kind, &info);
    position = info.nPos;
    // Left and right share the codes of up and down, so horizontal bars need no cases of their
    // own. Codes not listed, such as ENDSCROLL, keep the current position.
    switch (code) {
      case win::SB_LINEUP: position = info.nPos - 1; break;
      case win::SB_LINEDOWN: position = info.nPos + 1; break;
      case win::SB_PAGEUP: position = info.nPos - static_cast<std::int32_t>(info.nPage); break;
      case win::SB_PAGEDOWN: position = info.nPos + static_cast<std::int32_t>(info.nPage); break;
      case win::SB_TOP: position = info.nMin; break;
      case win::SB_BOTTOM: position = info.nMax; break;
      default: break;
    }
    win::SetScrollPos(window, kind, position, 1);
    // Read back because the system holds the position within the range. With range 0 to 100 and
    // page 10 the highest is 91, so a page down from 85 asks for 95 and the script is told 91.
    position = win::GetScrollPos(window, kind);
  }
  // Taken out of the bar now, so the housekeeping call at the end does not have to read the bar.
  CInterpretor& run = bar->m_run;
  if (bar->m_onScroll != nullptr) {
    CValue self(static_cast<CIBaseClassImpl*>(bar));
    CValue vp(run.Services(), position), vc(run.Services(), code);
    run.PostEvent(bar->m_onScroll, bar, &self, &vp, &vc);
  }
  *handled = 1;
  // The handler may delete the bar or its Window: nothing of either is touched after this.
  run.RunHousekeeping();
  return 0;
}

// Skips Construct, since there are no script arguments to parse. ParentHook finds the bar only
// through the Window's frame bar slot, which is not filled in this function.
CIScrollBar* AttachFrameScrollBar(CInterpretor& interpreter, CIWindow* window, std::int32_t kind) {
  auto* bar = new (std::nothrow) CIScrollBar(interpreter, interpreter.GetClassDescriptor(kClassScrollBar));
  if (bar == nullptr) return nullptr;
  bar->CreateBar(window->GetWindowHandle(), kind);
  return bar;
}

void RegisterScrollBarClass() {
  ScriptClassEntry entry;
  entry.create = &MakeScrollBar;
  entry.firstStaticId = 43;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassScrollBar, entry);
}
