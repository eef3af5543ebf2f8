/*
 * Shows a script's icon in the notification area and turns the mouse messages that come back into
 * script events. Construct sorts its arguments by kind, adds the icon and hooks the owner Window;
 * CallMember stores the handlers and changes the icon or tip later. The hook is a static function
 * without an object of its own, so it looks the icon up in a process-wide list guarded by a lock.
 * An icon is in that list from its constructor until Destroy, which must run for it to leave both
 * the area and the list.
 */
#include "gui/tray_icon_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "gui/bank_image.h"
#include "gui/window_class.h"
#include "platform/gdi/icons.h"
#include "platform/system/os_version.h"
#include "platform/window/cursor_position.h"
#include "platform/window/window_messages.h"

namespace {

// The live TrayIcons and the id counter of new icons, for the whole process.
struct TrayIconList {
  // Guards both the vector and the counter. It is held just for the list work itself, not while
  // script events are raised.
  std::mutex lock;
  std::vector<CITrayIcon*> icons;
  win::UINT nextId = 0;
};

// A local static is built on first use, and the language makes that first use safe when two
// threads arrive together.
TrayIconList& Icons() {
  static TrayIconList list;
  return list;
}

CIBaseClassImpl* MakeTrayIcon(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CITrayIcon(interpreter, descriptor);
}

template <std::uint32_t Value>
void TrayConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 8 to 10 (first static id 7).
const StaticMemberFunction kStatics[] = {&TrayConstant<0x89AF0001u>, &TrayConstant<0x89AF0002u>,
                                         &TrayConstant<0x89AF0003u>};

// Clearing the whole field and copying at most one byte less than its size keeps the text
// terminated however long the tip is. A longer tip is cut, and a null text gives an empty one.
void CopyTip(win::NOTIFYICONDATAA& data, const char* text) {
  std::memset(data.szTip, 0, sizeof data.szTip);
  std::strncpy(data.szTip, text != nullptr ? text : "", sizeof data.szTip - 1);
}

}  // namespace

CITrayIcon::CITrayIcon(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {
  TrayIconList& list = Icons();
  std::lock_guard guard(list.lock);
  list.icons.push_back(this);
}

// Returns false when the argument is no surface with pixels. When the icon cannot be made it
// returns true and keeps the old m_icon, so true does not mean that the icon changed. The old
// handle is destroyed only once a new one exists.
bool CITrayIcon::IconFromArgument(std::int32_t index) {
  CValue* value = m_run.GetArgument(index);
  auto* surface = value->GetKind() == ValueKind::Object ? dynamic_cast<CISurface*>(value->GetObject()) : nullptr;
  if (surface == nullptr || surface->GetPixels() == nullptr) return false;
  win::HICON icon = surface->GetPixels()->MakeIcon(16, 16, 0, nullptr);
  if (icon == nullptr) return true;
  if (m_icon != nullptr) win::DestroyIcon(m_icon);
  m_icon = icon;
  return true;
}

void CITrayIcon::Construct() {
  m_run.SelectScriptModule();
  // The low byte of the version is the major number. Below 4 the object is still created, but
  // without an icon in the area, and the later members test m_supported before they call the
  // shell.
  m_supported = (win::GetVersion() & 0xFF) >= 4 ? 1 : 0;
  if (!m_supported) {
    Create();
    return;
  }
  bool tipGiven = false;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
    CValue* value = m_run.GetArgument(i);
    if (value->GetKind() == ValueKind::Object && dynamic_cast<CISurface*>(value->GetObject()) != nullptr) {
      if (m_icon != nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      IconFromArgument(i);
      continue;
    }
    if (value->GetKind() == ValueKind::Object && dynamic_cast<CIWindow*>(value->GetObject()) != nullptr) {
      if (m_owner != nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      m_owner = dynamic_cast<CIWindow*>(value->GetObject());
      continue;
    }
    // The first string is the tip and a later one names a bank image: with 'Mail', 'Letter' the
    // tip is Mail and the icon is the element Letter. A number goes straight to the bank, tip or
    // not.
    if (value->GetKind() == ValueKind::String && !tipGiven) {
      CopyTip(m_data, value->GetStringOrEmpty());
      tipGiven = true;
      continue;
    }
    if (value->IsDefault()) {
      if (tipGiven) continue;
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
    // An image element of the bank by name or number; one that is not there, or no image, gives no
    // icon.
    if (m_icon != nullptr || (value->GetKind() != ValueKind::String && value->GetKind() != ValueKind::Integer &&
                              value->GetKind() != ValueKind::Real))
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    if (CElement* found = m_run.FindBankElement(*value, BANK_TYPE_IMAGE, 0)) {
      BankImage image(found);
      if (image.Failed()) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
      if (image.Pixels() != nullptr) m_icon = image.Pixels()->MakeIcon(16, 16, 0, nullptr);
    }
  }
  if (m_owner == nullptr) m_owner = dynamic_cast<CIWindow*>(m_run.GetCurrentWindow());
  // The code below uses m_owner unchecked, so it relies on RaiseError not coming back.
  if (m_owner == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  m_data.cbSize = 88;
  m_data.hWnd = m_owner->GetWindowHandle();
  {
    TrayIconList& list = Icons();
    std::lock_guard guard(list.lock);
    // Ids count up from 0 over the whole process and are not handed back, so an icon made later
    // does not take the id of one just removed. The counter is shared, hence the lock.
    m_data.uID = list.nextId++;
  }
  m_data.uFlags = win::NIF_MESSAGE | (tipGiven ? win::NIF_TIP : 0u) | (m_icon != nullptr ? win::NIF_ICON : 0u);
  m_data.uCallbackMessage = kTrayIconMessage;
  m_data.hIcon = m_icon;
  m_added = win::Shell_NotifyIconA(win::NIM_ADD, &m_data) != 0;
  // One hook per owner: the hook finds every icon by its id.
  m_owner->RemoveMessageHook(&CITrayIcon::MessageHook);
  // Together with the removal before it this keeps the hook listed once on a Window that owns
  // several icons. A second entry would run the hook twice for one message.
  m_owner->AddMessageHook(&CITrayIcon::MessageHook);
  Create();
}

// uFlags tells the shell which fields to take from m_data, so the caller fills the field first and
// passes just its flag. Window handle and id stay from Construct and name the icon.
void CITrayIcon::Modify(win::UINT flags) {
  m_data.uFlags = flags;
  win::Shell_NotifyIconA(win::NIM_MODIFY, &m_data);
}

void CITrayIcon::CallMember(std::int32_t id) {
  switch (id) {
    case 1: m_onMouseMove = m_run.ReadHandlerAssignment(); return;
    case 2: m_onMouseDown = m_run.ReadHandlerAssignment(); return;
    case 3: m_onMouseUp = m_run.ReadHandlerAssignment(); return;
    case 4: m_onMouseDblClick = m_run.ReadHandlerAssignment(); return;
    case 5:
      if (!m_supported || m_run.GetArgumentCount() < 1) return;
      if (IconFromArgument(0) && m_icon != nullptr) {
        m_data.hIcon = m_icon;
        Modify(win::NIF_ICON);
      }
      return;
    case 6: {
      // An absent argument leaves the tip as it is.
      if (m_run.IsArgumentMissing(0)) return;
      CValue* value = m_run.GetArgument(0);
      if (value->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      CopyTip(m_data, value->GetStringOrEmpty());
      // The tip is stored in m_data even where the area is not supported; just the call to the
      // shell is left out.
      if (m_supported) Modify(win::NIF_TIP);
      return;
    }
    default: return;
  }
}

// The icon cannot outlive its owner, since the owner's window receives its messages, so the end of
// the owner marks the icon for deletion too.
bool CITrayIcon::OnObjectDeleted(CIBaseClassImpl* object) {
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_owner)) return MarkForDeletion();
  return false;
}

// The icon leaves the area while m_data still names it, then its handle is freed. It leaves the
// list before delete, because MessageHook would otherwise find a dead object there.
void CITrayIcon::Destroy() {
  if (m_supported && m_added) win::Shell_NotifyIconA(win::NIM_DELETE, &m_data);
  if (m_icon != nullptr) win::DestroyIcon(m_icon);
  m_icon = nullptr;
  {
    TrayIconList& list = Icons();
    std::lock_guard guard(list.lock);
    list.icons.erase(std::remove(list.icons.begin(), list.icons.end(), this), list.icons.end());
  }
  CIBaseClassImpl::Destroy();
  delete this;
}

win::LRESULT CITrayIcon::MessageHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                     win::LPARAM lparam) {
  if (message != kTrayIconMessage) return 0;
  CITrayIcon* icon = nullptr;
  {
    TrayIconList& list = Icons();
    std::lock_guard guard(list.lock);
    for (CITrayIcon* candidate : list.icons) {
      // Id and window must both match. An icon that is not constructed yet has id 0 like the first
      // real one, but its window is null, so it is not taken for it.
      if (candidate->m_data.uID == wparam && candidate->m_data.hWnd == window) icon = candidate;
    }
  }
  if (icon == nullptr) return 0;
  *handled = 1;
  // lparam carries the mouse message and no position, so the position is read from the cursor. The
  // handlers therefore get screen coordinates, not client ones.
  win::POINT at{};
  win::GetCursorPos(&at);
  CInterpretor& run = icon->m_run;
  CValue self(static_cast<CIBaseClassImpl*>(icon));
  CValue x(run.Services(), at.x), y(run.Services(), at.y);
  const auto mouse = static_cast<win::UINT>(lparam);
  if (mouse == win::WM_MOUSEMOVE) {
    if (icon->m_onMouseMove != nullptr) run.PostEvent(icon->m_onMouseMove, icon, &self, &x, &y);
    return 0;
  }
  std::int32_t button = 0;
  const BlockRecord* handler = nullptr;
  // One row per button: down, up, double click, then the button constant the script sees.
  // WM_RBUTTONUP matches the second column of the second row, which picks m_onMouseUp and button
  // 0x89AF0003.
  const win::UINT kinds[3][4] = {{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, 0x89AF0001u},
                                 {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, win::WM_RBUTTONDBLCLK, 0x89AF0003u},
                                 {win::WM_MBUTTONDOWN, win::WM_MBUTTONUP, win::WM_MBUTTONDBLCLK, 0x89AF0002u}};
  for (const auto& kind : kinds) {
    if (mouse == kind[0]) handler = icon->m_onMouseDown;
    if (mouse == kind[1]) handler = icon->m_onMouseUp;
    if (mouse == kind[2]) handler = icon->m_onMouseDblClick;
    if (mouse == kind[0] || mouse == kind[1] || mouse == kind[2]) button = static_cast<std::int32_t>(kind[3]);
  }
  // Reached for a message outside the table as well as for an event without a handler. The flag is
  // already set by then, so the Window does not see the message in either case.
  if (handler == nullptr) return 0;
  CValue b(run.Services(), button);
  run.QueueEvent(handler, &self, &x, &y, &b);
  return 0;
}

void RegisterTrayIconClass() {
  ScriptClassEntry entry;
  entry.create = &MakeTrayIcon;
  // Static ids start one above this number, so kStatics[0] answers to id 8. The order of the table
  // is therefore part of the interface.
  entry.firstStaticId = 7;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassTrayIcon, entry);
}
