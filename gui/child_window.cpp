/*
 * Gives script controls their common life: arguments become fields, the fields become a platform
 * window, and later changes are collected and applied together. ParseWindowArguments fills
 * position, size, styles, text and parent; CreateControlWindow uses them; Create then joins the
 * parent and drops the text, so it has to come last. After that, members reached through
 * CallSharedMember either act on the window at once or set pending flags and mark the object
 * dirty, and Refresh carries the flags out and resets them. Destroy takes down window, brush and
 * parent link in that order.
 */
#include "gui/child_window.h"

#include <string>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface_class.h"
#include "gui/fonts/font_class.h"
#include "gui/menu_class.h"
#include "platform/window/window_text.h"
#include "platform/window/capture.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/file_drop.h"
#include "platform/window/non_client_input.h"
#include "platform/window/window_region.h"
#include "platform/window/window_messages.h"
#include "gui/window_class.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/cursor_position.h"
#include "platform/window/device_context.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/activation.h"
#include "platform/window/painting.h"

namespace {

// CreateControlWindow sets this property, GetWindowObject reads it and DestroyOwnWindow removes
// it, so the three have to use the same name.
constexpr const char* kObjectProperty = "iobj";
constexpr win::UINT kSetFont = 0x0030;  // WM_SETFONT
// A colour value with 2 in its high byte asks GDI for the nearest entry of the palette on devices
// that have one.
constexpr std::uint32_t kPaletteRelative = 0x2000000u;
// The low sixteen bits of an attribute constant are the index here, and the four bits above them
// choose the word the bit goes to. NOBORDER, 0xDEB20000, is entry 0 in word 2, so it sets 0x2 in
// the options; TABSTOP, 0xDEB00001, sets 0x10000 in the style. The order must therefore match the
// script constants. The last entry ends the table.
constexpr std::uint32_t kStandardTable[] = {0x2, 0x10000, 0x20000, 0x200000, 0x100000, 0x1, 0x800000, 0xFFFFFFFFu};

// The caller owns the new brush and has to delete it.
win::HBRUSH SolidBrush(win::COLORREF colour) { return win::CreateSolidBrush(colour | kPaletteRelative); }

bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

// Scripts hold red in the high byte and the platform in the low one, so a platform red of 0x0000FF
// is 0xFF0000 for the script.
win::COLORREF ToScript(win::COLORREF colour) { return SwapRedBlue(colour); }

}  // namespace

CIBaseClassImpl* GetWindowObject(win::HWND window) {
  if (window == nullptr) return nullptr;
  // The cast is right only because the property is set from a CIBaseClassImpl pointer. With
  // several base classes, storing a pointer of a derived type could give another address.
  return static_cast<CIBaseClassImpl*>(win::GetProp(window, kObjectProperty));
}

CIChildWindow::CIChildWindow(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      CIRefresh(&interpreter, false),
      CIFontContainer(interpreter),
      m_run(interpreter),
      m_privateData(CValue::InitForInterpreter(interpreter.Services())) {
  m_textColour = GetCachedSysColor(8);
  m_backColour = GetCachedSysColor(5);
  // The brush is made from the background colour, so that colour has to be set first.
  m_brush = SolidBrush(m_backColour);
  m_brushOwned = 1;
  // The standard group takes the first of the two places, which leaves one for a derived class.
  AddAttributeGroup(kStandardTable, kStandardAttributeTag);
  CIFontContainer::SetFont(GetGuiFont(interpreter));
}

CIChildWindow::~CIChildWindow() {
  m_privateData.SetInt(0);
  // Destroy clears m_brushOwned after deleting the brush, so this acts only on an object that was
  // not taken through Destroy.
  if (m_brushOwned && m_brush != nullptr) win::DeleteObject(m_brush);
  m_brush = nullptr;
}

// Sets what holds when the script gives nothing. Parsed coordinates replace these values, while
// attribute bits are added to the styles, so a default style bit stays set.
void CIChildWindow::SetCreateParams(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                    std::uint32_t style, std::uint32_t extendedStyle) {
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  m_style = style;
  m_extendedStyle = extendedStyle;
}

void CIChildWindow::AddAttributeGroup(const std::uint32_t* table, std::uint32_t tag) {
  // A third group is ignored without an error. The table is kept by pointer, so it has to live as
  // long as the control.
  if (m_groupCount >= 2) return;
  std::int32_t entries = 0;
  while (table[entries] != 0xFFFFFFFFu) ++entries;
  m_groupTables[m_groupCount] = table;
  m_groupTags[m_groupCount] = tag;
  m_groupEntries[m_groupCount] = entries;
  ++m_groupCount;
}

// Translates an attribute constant for a query. With the CheckBox group, 0xAAD00001 has index 1
// and word 0, which gives the bit 0x200 of the style. A constant that fits no group leaves the bit
// at 0, and only a known tag with a bad index or word raises an error.
void CIChildWindow::ResolveAttribute(std::uint32_t constant, std::uint32_t* bit, std::int32_t* word) {
  *bit = 0;
  *word = 0;
  for (std::int32_t k = 0; k < m_groupCount; ++k) {
    if ((constant & 0xFFF00000u) != m_groupTags[k]) continue;
    const std::int32_t index = static_cast<std::int32_t>(constant & 0xFFFF);
    const std::int32_t which = static_cast<std::int32_t>((constant >> 16) & 0xF);
    if (index >= m_groupEntries[k] || which > 3) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    *bit = m_groupTables[k][index];
    *word = which;
    return;
  }
}

// Sorts the arguments by kind, not by place: windows, strings, attribute constants and plain
// numbers may be mixed. A flag in the mask permits a field and is cleared once a text, position or
// size has been taken. What finds no field goes to the extras. The result is the index after the
// last argument looked at.
std::int32_t CIChildWindow::ParseWindowArguments(std::uint32_t flags, CValue** extras, std::int32_t first,
                                                 std::int32_t count) {
  std::int32_t end = first + count;
  if (end > m_run.GetArgumentCount()) end = m_run.GetArgumentCount();
  std::int32_t extraCount = 0;
  const bool sizesFirst = (flags & kParseSizesFirst) != 0;
  auto addExtra = [&](CValue* value) {
    // A class that passes no array accepts no extras, so a surplus argument is an error there.
    if (extras == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    if (extraCount == kMaxWindowExtras - 1) m_run.RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
    extras[extraCount++] = value;
  };
  for (std::int32_t i = first; i < end; ++i) {
    CValue* value = m_run.GetArgument(i);
    const ValueKind kind = value->GetKind();
    // An omitted argument uses up no field; the next number still takes the first free one.
    if (kind == ValueKind::Default) continue;
    if (kind == ValueKind::Object) {
      CIBaseClassImpl* object = value->GetObject();
      auto* window = dynamic_cast<CIWindow*>(object);
      // Needs the parent flag as well: without it a Window is an ordinary extra, like other
      // objects. A second Window is refused.
      if (window != nullptr && (flags & kParseParent) != 0) {
        if (m_parent != nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
        m_parent = window;
        continue;
      }
      addExtra(value);
      continue;
    }
    if (kind == ValueKind::String) {
      if (flags & kParseText) {
        // The first string is the text; clearing the flag sends later strings to the extras, where
        // a Button takes them as names of images.
        m_text = value->GetStringOrEmpty();
        flags &= ~kParseText;
      } else {
        addExtra(value);
      }
      continue;
    }
    if (!IsNumber(value)) {
      addExtra(value);
      continue;
    }
    const auto n = static_cast<std::uint32_t>(value->GetInt());
    bool taken = false;
    // Attribute constants are tried before coordinates, so a number that carries a known tag is
    // not taken for a position. One with a tag but no valid entry, or of a word the mask forbids,
    // is an error.
    for (std::int32_t k = 0; k < m_groupCount && !taken; ++k) {
      if ((n & 0xFFF00000u) != m_groupTags[k]) continue;
      const std::int32_t index = static_cast<std::int32_t>(n & 0xFFFF);
      const std::int32_t which = static_cast<std::int32_t>((n >> 16) & 0xF);
      const std::uint32_t needed = which <= 1 ? kParseStyles : which == 2 ? kParseOptions : kParseExtra;
      if (index >= m_groupEntries[k] || which > 3 || (flags & needed) == 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const std::uint32_t bit = m_groupTables[k][index];
      std::uint32_t* words[4] = {&m_style, &m_extendedStyle, &m_optionWord, &m_extraWord};
      *words[which] |= bit;
      taken = true;
    }
    if (taken) continue;
    // Plain numbers fill the permitted fields in turn. With all four allowed, 10, 20, 80, 25
    // become x, y, width and height, or width, height, x and y when sizes come first. A fifth
    // number is an extra.
    const std::uint32_t order[4] = {sizesFirst ? kParseWidth : kParseX, sizesFirst ? kParseHeight : kParseY,
                                    sizesFirst ? kParseX : kParseWidth, sizesFirst ? kParseY : kParseHeight};
    bool filled = false;
    for (std::uint32_t field : order) {
      if ((flags & field) == 0) continue;
      const auto v = static_cast<std::int32_t>(n);
      if (field == kParseX) m_x = v;
      if (field == kParseY) m_y = v;
      if (field == kParseWidth) m_width = v;
      if (field == kParseHeight) m_height = v;
      flags &= ~field;
      filled = true;
      break;
    }
    if (!filled) addExtra(value);
  }
  if (extras != nullptr) {
    if (extraCount == kMaxWindowExtras - 1) m_run.RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
    extras[extraCount] = nullptr;
  }
  // The current Window is the fallback only when the script named none and the class cannot do
  // without.
  if (m_parent == nullptr && (flags & kParseParentRequired) != 0) {
    m_parent = dynamic_cast<CIWindow*>(m_run.GetCurrentWindow());
    if (m_parent == nullptr) m_run.RaiseError(ScriptError::NO_CURRENT_WINDOW);
  }
  return end;
}

win::HWND CIChildWindow::CreateControlWindow(const char* className, CIBaseClassImpl* menuOwner,
                                             CIBaseClassImpl* object, win::HWND existing,
                                             std::uint32_t createFlags) {
  // A host window, where there is one, takes the place of the parent Window as the platform
  // parent.
  win::HWND parentHandle = m_hostWindow;
  if (parentHandle == nullptr && m_parent != nullptr) parentHandle = m_parent->GetWindowHandle();
  // The platform refuses to create a child window without a parent, so the style is dropped in
  // that case.
  if ((createFlags & kCreateKeepChild) == 0 || parentHandle == nullptr) m_style &= ~win::WS_CHILD;
  auto* menu = dynamic_cast<CIMenu*>(menuOwner);
  win::HMENU menuHandle = menu != nullptr ? menu->GetHandle() : nullptr;
  if (m_optionWord & kOptionHidden) {
    m_style &= ~win::WS_VISIBLE;
  } else {
    m_style |= win::WS_VISIBLE;
  }
  if (m_optionWord & kOptionNoBorder) m_style &= ~win::WS_BORDER;
  // An adopted handle gets neither a new window nor the font set here.
  if (existing != nullptr) {
    m_window = existing;
  } else {
    const std::int32_t x = m_x == MISSING_INT ? 0 : m_x;
    const std::int32_t y = m_y == MISSING_INT ? 0 : m_y;
    // The window is made hidden although m_style keeps WS_VISIBLE, and it appears with the next
    // Refresh. The fields hold the inner size, and the frame is added here: a width of 80 with
    // frames of 2 on each side makes a window 84 wide.
    m_window = win::CreateWindowEx(m_extendedStyle, className, m_text != nullptr ? m_text : "",
                                   m_style & ~win::WS_VISIBLE, x, y, m_width + m_frameLeft + m_frameRight,
                                   m_height + m_frameTop + m_frameBottom, parentHandle, menuHandle, nullptr, object);
    CIFontContainer::SetFont(GetGuiFont(m_run));
    if (m_window != nullptr && GetFont() != nullptr)
      win::SendMessage(m_window, kSetFont, reinterpret_cast<win::WPARAM>(GetFont()->GetHandle()), 1);
  }
  // A handle adopted from the parent itself (a Window's own scroll bar) is the Window's to show;
  // other adopted handles (a movie window) are shown as made ones are.
  const bool parentsOwn = existing != nullptr && existing == parentHandle;
  if (m_window != nullptr && !parentsOwn && (m_style & win::WS_VISIBLE)) {
    // Only notes the wish to be shown; ApplyPendingShow carries it out during Refresh.
    m_showFlags[win::SW_SHOW] = 1;
    m_showFlags[win::SW_HIDE] = 0;
    m_showPending = 1;
    SetDirty();
  }
  if (m_window != nullptr && (createFlags & kCreateSetProperty)) {
    // From here on GetWindowObject finds the object, which the parent's message hooks need.
    // m_propertySet tells DestroyOwnWindow to take the property off again.
    win::SetProp(m_window, kObjectProperty, object);
    m_propertySet = 1;
  }
  return m_window;
}

void CIChildWindow::MeasureText(win::SIZE* size) {
  // The parent's device context serves for measuring because the control's own window does not
  // exist yet when its size is worked out.
  win::HWND parent = m_parent != nullptr ? m_parent->GetWindowHandle() : nullptr;
  win::HDC dc = parent != nullptr ? win::GetDC(parent) : nullptr;
  // Without a parent window to measure on, a fixed size of 10 by 10 stands in.
  if (dc == nullptr) {
    size->cx = 10;
    size->cy = 10;
    return;
  }
  // During construction the text is still in m_text; once Create has dropped it, the window itself
  // is asked. An empty text is measured as one letter, so that the height is that of a line and
  // not 0.
  std::string text = m_text != nullptr ? m_text : platform::wm::WindowText(m_window);
  if (text.empty()) text = "X";
  GetTextExtent(dc, text.c_str(), size);
  win::ReleaseDC(parent, dc);
}

// The last request wins, as earlier ones are cleared. The object is not marked dirty here; callers
// do that with SetDirty.
void CIChildWindow::AskShow(std::int32_t command) {
  for (std::int32_t& flag : m_showFlags) flag = 0;
  m_showFlags[command] = 1;
  m_showPending = 1;
}

void CIChildWindow::ApplyPendingShow() {
  if (m_window == nullptr) return;
  // The index of a flag is the platform's show command itself. Flags are taken in rising order and
  // cleared before use.
  for (std::int32_t k = 0; k < 12; ++k) {
    if (!m_showFlags[k]) continue;
    m_showFlags[k] = 0;
    win::ShowWindow(m_window, k);
    if (k == win::SW_SHOWNORMAL) {
      // Going to topmost and straight back brings the window in front of the other ordinary
      // windows without leaving it topmost.
      win::SetWindowPos(m_window, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
      win::SetWindowPos(m_window, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    }
  }
}

// Applies in one pass what the members have asked for since the last one: show state, then
// position, size and stacking, then styles. Without a window there is nothing to apply, and the
// object just stops being dirty.
void CIChildWindow::Refresh() {
  if (m_window == nullptr) {
    m_dirty = 0;
    return;
  }
  if (m_showPending) ApplyPendingShow();
  bool moved = false;
  if (m_pendingFlags != kNothingPending) {
    win::HWND target = Target();
    const bool zOrder = (m_pendingFlags & win::SWP_NOZORDER) == 0;
    // HWND_TOP is a null handle, so a null m_insertAfter with stacking requested means bring to
    // the front, done through topmost and back.
    const bool wrap = zOrder && m_insertAfter == nullptr;
    if (wrap) win::SetWindowPos(target, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    // A pending change is a cleared SWP_NO bit, so one call does what was asked and leaves the
    // rest: after a move alone, the size bit is still set and the size passed here is ignored.
    win::SetWindowPos(target, m_insertAfter, m_x == MISSING_INT ? 0 : m_x, m_y == MISSING_INT ? 0 : m_y,
                      m_width + m_frameLeft + m_frameRight, m_height + m_frameTop + m_frameBottom, m_pendingFlags);
    if (wrap) win::SetWindowPos(target, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    moved = true;
  }
  // The window keeps its own copy of the styles, so changed ones are written to it before the
  // repaint.
  if (m_styleChanged) win::SetWindowLong(m_window, win::GWL_STYLE, static_cast<win::LONG>(m_style));
  if (m_extendedStyleChanged) {
    win::SetWindowLong(m_window, win::GWL_EXSTYLE, static_cast<win::LONG>(m_extendedStyle));
    // The window is repainted after any refresh except a mere move, resize or restacking with
    // unchanged styles, where the platform takes care of what is uncovered.
    win::InvalidateRect(m_window, nullptr, 1);
  } else if (!moved || m_styleChanged) {
    win::InvalidateRect(m_window, nullptr, 1);
  }
  m_styleChanged = 0;
  m_extendedStyleChanged = 0;
  // All requests are reset together; one left behind would be carried out again by the next
  // Refresh.
  m_insertAfter = nullptr;
  m_showPending = 0;
  for (std::int32_t& flag : m_showFlags) flag = 0;
  m_pendingFlags = kNothingPending;
  m_dirty = 0;
}

void CIChildWindow::ApplySize(std::int32_t width, std::int32_t height, std::int32_t now) {
  m_width = width;
  m_height = height;
  if (now) {
    // The immediate path changes the size alone and leaves the pending flags as they are.
    win::SetWindowPos(Target(), nullptr, 0, 0, width + m_frameLeft + m_frameRight, height + m_frameTop + m_frameBottom,
                      win::SWP_NOMOVE | win::SWP_NOZORDER);
    SetDirty();
    return;
  }
  // A maximised window is first asked to return to its normal state, as the new size is meant for
  // that.
  if (m_window != nullptr && win::IsZoomed(m_window)) SetPendingShow(win::SW_RESTORE);
  m_pendingFlags &= ~win::SWP_NOSIZE;
  SetDirty();
}

void CIChildWindow::ShowWithMode(std::int32_t mode) {
  if (m_window == nullptr) return;
  if (mode == MISSING_INT || mode == 0) {
    AskShow(win::SW_SHOW);
    SetDirty();
  } else if (mode == 1) {
    // Withdraws a pending hide; otherwise the next Refresh would undo the show made now.
    m_showFlags[win::SW_HIDE] = 0;
    win::ShowWindow(m_window, win::SW_SHOW);
    SetDirty();
  } else {
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

std::int32_t CIChildWindow::IsTabStop() {
  if (m_window == nullptr) return 0;
  // Relies on the stored style, but asks the window whether it is visible and enabled, as that can
  // change without this object.
  if ((m_style & win::WS_TABSTOP) == 0) return 0;
  return win::IsWindowVisible(m_window) && win::IsWindowEnabled(m_window) ? 1 : 0;
}

void CIChildWindow::DestroyOwnWindow(bool destroy) {
  win::HWND window = m_window;
  // The handle is cleared and the property removed before the window is destroyed, because
  // DestroyWindow sends messages while it runs and code reached by them must no longer find this
  // object. With false the object only lets go of the window.
  m_window = nullptr;
  if (window == nullptr) return;
  if (m_propertySet) {
    win::RemoveProp(window, kObjectProperty);
    m_propertySet = 0;
  }
  if (destroy) win::DestroyWindow(window);
}

// Deletes the old brush only if this object owns it. With owned false, the caller keeps the new
// one and has to outlast its use here.
void CIChildWindow::ReplaceBrush(win::HBRUSH brush, bool owned) {
  if (m_brushOwned && m_brush != nullptr) win::DeleteObject(m_brush);
  m_brush = brush;
  m_brushOwned = owned ? 1 : 0;
}

void CIChildWindow::Destroy() {
  // The window goes first, since it may still use the brush. The clearing of the ownership mark
  // keeps the destructor from deleting the brush twice.
  DestroyOwnWindow(true);
  if (m_brushOwned && m_brush != nullptr) win::DeleteObject(m_brush);
  m_brush = nullptr;
  m_brushOwned = 0;
  if (m_parent != nullptr) m_parent->RemoveChild(this);
  Unregister();
  CIBaseClassImpl::Destroy();
}

bool CIChildWindow::OnObjectDeleted(CIBaseClassImpl* object) {
  // A control goes with its parent Window; the deletion of other objects does not concern it.
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_parent)) return MarkForDeletion();
  return false;
}

std::int32_t CIChildWindow::Create() {
  if (m_parent != nullptr) m_parent->AddChild(this);
  // m_text points to text held by the script's arguments, so it is dropped once the window has its
  // own copy. Classes therefore have to make their window before they call this.
  m_text = nullptr;
  return CIBaseClassImpl::Create();
}

void CIChildWindow::ConstructControl() {
  ParseWindowArguments(0x400005AFu, nullptr, 0, m_run.GetArgumentCount());
  // Virtual on purpose: it reaches the class's own Create, which makes the window and then comes
  // back to CIChildWindow::Create.
  Create();
}

void CIChildWindow::ApplyColor(win::COLORREF colour) { m_textColour = colour; }

void CIChildWindow::ApplyBackColor(win::COLORREF colour) {
  m_backColour = colour;
  // The brush has to follow the colour, because the area around the text is filled with the brush
  // and the ground behind the letters with m_backColour.
  ReplaceBrush(SolidBrush(colour), true);
}

void CIChildWindow::ApplyFont(CIFont* font) { CIFontContainer::SetFont(font); }

std::int32_t CIChildWindow::QueryXMouse() {
  win::POINT p{};
  win::GetCursorPos(&p);
  // Without a window the position stays in screen coordinates.
  if (m_window != nullptr) win::ScreenToClient(m_window, &p);
  return p.x;
}

std::int32_t CIChildWindow::QueryYMouse() {
  win::POINT p{};
  win::GetCursorPos(&p);
  if (m_window != nullptr) win::ScreenToClient(m_window, &p);
  return p.y;
}

namespace {

// Converts one coordinate, with the other at 0, and returns the same axis. If the client area
// starts at screen x 100, then 30 becomes 130 to the screen and 130 becomes 30 back. Without a
// window the value returns unchanged.
std::int32_t Convert(CInterpretor& run, win::HWND window, bool toScreen, bool horizontal) {
  if (run.IsArgumentMissing(0)) run.RaiseError(ScriptError::BAD_ARGUMENT);
  const std::int32_t v = run.GetIntArgument(0);
  win::POINT p{horizontal ? v : 0, horizontal ? 0 : v};
  if (window != nullptr) {
    if (toScreen) {
      win::ClientToScreen(window, &p);
    } else {
      win::ScreenToClient(window, &p);
    }
  }
  return horizontal ? p.x : p.y;
}

}  // namespace

std::int32_t CIChildWindow::ClientToScreenX() { return Convert(m_run, m_window, true, true); }
std::int32_t CIChildWindow::ScreenToClientX() { return Convert(m_run, m_window, false, true); }
std::int32_t CIChildWindow::ClientToScreenY() { return Convert(m_run, m_window, true, false); }
std::int32_t CIChildWindow::ScreenToClientY() { return Convert(m_run, m_window, false, false); }

win::COLORREF CIChildWindow::ParseColorArguments(win::COLORREF current) {
  const std::int32_t count = m_run.GetArgumentCount();
  // A single argument is a packed script colour with red in the high byte.
  if (count == 1) return SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
  // Otherwise the arguments are red, green and blue, and a missing one keeps its present value.
  // With 0x332211 as the current colour and only green given as 0x80, the result is 0x338011.
  // Values above 255 lose their higher bits.
  std::uint32_t parts[3] = {current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF};
  for (std::int32_t i = 0; i < 3; ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    parts[i] = static_cast<std::uint32_t>(m_run.GetIntArgument(i)) & 0xFF;
  }
  return parts[0] | (parts[1] << 8) | (parts[2] << 16);
}

// The script's first argument decides when it happens: non-zero moves the window now, missing or
// zero leaves it to Refresh. Hosted controls are left where their host has them.
void CIChildWindow::SetZOrder(win::HWND insertAfter) {
  if (m_hostWindow != nullptr || m_window == nullptr) return;
  m_insertAfter = insertAfter;
  const std::int32_t now = m_run.GetIntArgument(0);
  if (now != MISSING_INT && now != 0) {
    const win::UINT flags = win::SWP_NOMOVE | win::SWP_NOSIZE;
    // Bringing to the front needs the step through topmost and back, the same as in Refresh.
    if (insertAfter == nullptr) {
      win::SetWindowPos(m_window, win::HWND_TOPMOST, 0, 0, 0, 0, flags);
      win::SetWindowPos(m_window, win::HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    } else {
      win::SetWindowPos(m_window, insertAfter, 0, 0, 0, 0, flags);
    }
  } else {
    m_pendingFlags &= ~win::SWP_NOZORDER;
  }
  SetDirty();
}

void CIChildWindow::ReadWindowText(CValue* out) {
  win::HWND source = Target();
  if (source == nullptr) {
    out->SetString("");
    return;
  }
  const std::string text = platform::wm::WindowText(source);
  out->SetString(text.c_str());
}

CIFont* BuildFontFromArguments(CInterpretor& run) {
  CValue* first = run.GetArgument(0);
  if (run.GetArgumentCount() > 0 && first->GetKind() == ValueKind::Object) {
    // A Font object passed by the script is used as it is, without a copy, so controls can share
    // one.
    if (auto* font = dynamic_cast<CIFont*>(first->GetObject())) return font;
  }
  CIFont* font = NewFontObject(run);
  if (font == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
  std::string face = "Arial";
  std::int32_t size = 16;
  // Face and size are told apart by kind, so 12 followed by "Arial" means the same as the other
  // order.
  for (std::int32_t i = 0; i < 2; ++i) {
    CValue* value = run.GetArgument(i);
    if (i < run.GetArgumentCount() && value->GetKind() == ValueKind::String) {
      face = value->GetStringOrEmpty();
    } else {
      const std::int32_t n = run.GetIntArgument(i);
      size = n == MISSING_INT ? 16 : n;
    }
  }
  font->SetFaceAndSize(face.c_str(), size);
  return font;
}

// The single entry for the member ids 1 to 37, called from the CallMember of the classes. An id
// outside the table does nothing, so those classes check the range first.
void CIChildWindow::CallSharedMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  // Position, size and text are not changed for a control that sits in a host window or has lost
  // its own.
  const bool hostedOrGone = m_hostWindow != nullptr || m_window == nullptr;
  switch (id) {
    case 1: result->SetInt(QueryX()); return;
    case 2: result->SetInt(QueryY()); return;
    case 3: result->SetInt(QueryWidth()); return;
    case 4: result->SetInt(QueryHeight()); return;
    case 5: ShowWithMode(m_run.GetIntArgument(0)); return;
    case 6: {
      if (m_window == nullptr) return;
      const std::int32_t mode = m_run.GetIntArgument(0);
      if (mode == MISSING_INT || mode == 0) {
        AskShow(win::SW_HIDE);
      } else {
        // Withdraws a pending show, or the next Refresh would bring the window back.
        m_showFlags[win::SW_SHOW] = 0;
        win::ShowWindow(m_window, win::SW_HIDE);
      }
      SetDirty();
      return;
    }
    case 7: result->SetInt(m_window != nullptr && win::IsWindowVisible(m_window) ? 1 : 0); return;
    case 8: {
      if (hostedOrGone) return;
      const std::int32_t x = m_run.GetIntArgument(0), y = m_run.GetIntArgument(1);
      const std::int32_t now = m_run.GetIntArgument(2);
      // The fields are updated in both cases, since a later Refresh positions the window from
      // them. A missing coordinate keeps its value.
      if (x != MISSING_INT) m_x = x;
      if (y != MISSING_INT) m_y = y;
      if (now != MISSING_INT && now != 0) {
        win::SetWindowPos(m_window, nullptr, m_x, m_y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
      } else {
        m_pendingFlags &= ~win::SWP_NOMOVE;
      }
      SetDirty();
      return;
    }
    case 9: {
      if (hostedOrGone) return;
      const std::int32_t w = m_run.GetIntArgument(0), h = m_run.GetIntArgument(1);
      const std::int32_t now = m_run.GetIntArgument(2);
      ApplySize(w == MISSING_INT ? m_width : w, h == MISSING_INT ? m_height : h,
                now == MISSING_INT ? 0 : now);
      return;
    }
    case 10: SetZOrder(win::HWND_BOTTOM); return;
    case 11:
      // Only a control without a parent Window can be made topmost.
      if (m_parent == nullptr) SetZOrder(win::HWND_TOPMOST);
      return;
    case 12:
      if (m_window != nullptr) win::EnableWindow(m_window, 1);
      return;
    case 13:
      if (m_window != nullptr) win::EnableWindow(m_window, 0);
      return;
    case 14: result->SetInt(win::IsWindowEnabled(m_window) ? 1 : 0); return;
    case 15: {
      if (hostedOrGone || m_run.GetArgumentCount() < 1) return;
      const CValue* value = m_run.GetArgument(0);
      if (value->IsDefault()) return;
      const char* text = m_run.GetStringArgument(0);
      // The comparison is by address: the constant marks an argument left out, while equal text
      // from the script is still set.
      if (text == nullptr || text == DEFAULT_STRING_TEXT) return;
      win::SetWindowTextA(m_window, text);
      return;
    }
    case 16: ReadWindowText(result); return;
    case 17: SetZOrder(win::HWND_TOP); return;
    case 18: result->SetInt(QueryXMouse()); return;
    case 19: result->SetInt(QueryYMouse()); return;
    // The present colour goes in as the base for components the script leaves out.
    case 20: ApplyColor(ParseColorArguments(m_textColour)); SetDirty(); return;
    case 21: ApplyBackColor(ParseColorArguments(m_backColour)); SetDirty(); return;
    case 22: result->SetInt(static_cast<std::int32_t>(ToScript(m_textColour))); return;
    case 23: result->SetInt(static_cast<std::int32_t>(ToScript(m_backColour))); return;
    case 24: {
      CIFont* font = BuildFontFromArguments(m_run);
      ApplyFont(font);
      // The window draws with the handle it was last sent, so a new font has to be sent too; the
      // final 1 asks for a redraw at once.
      if (m_window != nullptr) win::SendMessage(m_window, kSetFont, reinterpret_cast<win::WPARAM>(font->GetHandle()), 1);
      SetDirty();
      return;
    }
    case 25: result->SetObject(GetFont()); return;
    case 26:
      if (m_parent != nullptr) {
        result->SetObject(m_parent);
      } else {
        result->SetInt(0);
      }
      return;
    case 27: {
      std::uint32_t bit = 0;
      std::int32_t word = 0;
      ResolveAttribute(static_cast<std::uint32_t>(m_run.GetIntArgument(0)), &bit, &word);
      const std::uint32_t words[4] = {m_style, m_extendedStyle, m_optionWord, m_extraWord};
      // Answers from the stored words, so pending changes count already. An unknown constant has
      // bit 0 and gives 0, which the first test ensures.
      result->SetInt(bit != 0 && (words[word] & bit) == bit ? 1 : 0);
      return;
    }
    case 28:
      if (m_run.GetArgumentCount() >= 1) m_privateData.AssignWithInterpreter(m_run.Services(), *m_run.GetArgument(0));
      return;
    case 29: result->Assign(m_privateData); return;
    case 30: result->SetInt(ClientToScreenX()); return;
    case 31: result->SetInt(ClientToScreenY()); return;
    case 32: result->SetInt(ScreenToClientX()); return;
    case 33: result->SetInt(ScreenToClientY()); return;
    case 34:
      if (m_window != nullptr) win::SetFocus(m_window);
      return;
    case 35: result->SetInt(m_window != nullptr && win::GetFocus() == m_window ? 1 : 0); return;
    case 36: m_onKeyDown = m_run.ReadHandlerAssignment(); return;
    case 37: m_onKeyUp = m_run.ReadHandlerAssignment(); return;
    default: return;
  }
}
