/*
 * Backs script menus with Windows menus and keeps a record of each item beside them. A member call
 * resolves its item value to a position or command id, changes the Windows menu first and then the
 * matching record, so that record index and menu position stay in step. The records make it
 * possible to build a menu anew when Windows has destroyed its handle along with a parent. Command
 * ids are held and released under the process lock. A pick arrives as WM_COMMAND, and
 * DispatchMenuCommand posts it to the nearest handler up the chain of parents.
 */
#include "gui/menu_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/members/menu_members.h"
#include "gui/menu_command_ids.h"
#include "gui/window_class.h"
#include "platform/window/activation.h"
#include "platform/window/cursor_position.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/dispatch.h"
#include "platform/window/menu.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace {

// Passed as the first argument of New Menu, this value asks for a menu bar; the statics below
// offer it to scripts as well.
constexpr std::uint32_t kWindowMenu = 0xCDEF0001u;
// Values below this (and -1) name an item by position; the others are command ids.
constexpr std::uint32_t kFirstCommandValue = 9000;
constexpr win::DWORD kPopupOwnerStyle = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW
constexpr win::DWORD kToolWindow = 0x80;            // WS_EX_TOOLWINDOW

CIBaseClassImpl* MakeMenu(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIMenu(interpreter, descriptor);
}

template <std::uint32_t Value>
void MenuConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 18 to 27 in order.
const StaticMemberFunction kMenuStatics[] = {
    &MenuConstant<4>, &MenuConstant<0>, &MenuConstant<8>, &MenuConstant<32>,         &MenuConstant<0>,
    &MenuConstant<16>, &MenuConstant<0>, &MenuConstant<2>, &MenuConstant<0xCDEF0001>, &MenuConstant<0xCDEF0003>,
};
// An entry's place in the table decides which member id it answers, so one dropped or added by
// accident would shift the constants after it.
static_assert(std::size(kMenuStatics) == 10);

bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

CIMenu* MenuOf(const CValue* value) {
  return value->IsObjectOfClass(kClassMenu) ? dynamic_cast<CIMenu*>(value->GetObject()) : nullptr;
}

// A null text becomes empty, and a longer one is cut by bytes at kLongestText, so the Windows menu
// and the record get the same text.
std::string Cut(const char* text) {
  std::string s = text != nullptr ? text : "";
  if (s.size() > CIMenu::kLongestText) s.resize(CIMenu::kLongestText);
  return s;
}

// The fill clears the rest of a longer text the record held before, which matters when ModifyItem
// reuses a record.
void CopyText(CIMenu::ItemRecord& record, const std::string& text) {
  std::memset(record.text, 0, sizeof record.text);
  std::memcpy(record.text, text.data(), std::min(text.size(), CIMenu::kLongestText));
}

// The id table is shared beyond one interpreter, so each change to it is made under the process
// lock. The guard covers just this call.
void HoldId(std::uint32_t id) {
  ProcessLockGuard guard;
  MenuCommandIds().Hold(id);
}

void ReleaseId(std::uint32_t id) {
  ProcessLockGuard guard;
  MenuCommandIds().Release(id);
}

win::LRESULT PopupOwnerProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  auto* menu = reinterpret_cast<CIMenu*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
  // The menu pointer is stored only after CreateWindowEx returns, so the messages sent during
  // creation arrive with null here and get the default treatment.
  if (menu == nullptr || menu->Run().IsTearingDown()) return win::DefWindowProc(window, message, wparam, lparam);
  if (message == win::WM_NCDESTROY) {
    // NCDESTROY is the last message of a window's life; from here on the menu can no longer be
    // reached through it.
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
  } else if (message == win::WM_COMMAND && DispatchMenuCommand(menu->Run(), wparam, lparam)) {
    return 0;
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

// Registered once per process; a failure is tried again by the next Menu.
bool g_popupOwnerRegistered = false;

void RegisterPopupOwnerClass() {
  if (g_popupOwnerRegistered) return;
  win::WNDCLASSEX c{};
  c.cbSize = sizeof(c);
  c.style = 0x28;  // CS_DBLCLKS, CS_OWNDC
  c.lpfnWndProc = &PopupOwnerProc;
  c.lpszClassName = kPopupOwnerClassName;
  g_popupOwnerRegistered = win::RegisterClassEx(&c) != 0;
}

}  // namespace

std::int32_t CMenuContainer::AttachMenu(CIMenu* menu) {
  m_attachedMenu = menu;
  return 1;
}

void CMenuContainer::DetachMenu(CIMenu* menu) {
  // The stored pointer is cleared only when it is this menu, so a newer one attached meanwhile
  // stays. The given menu is cut loose in both cases.
  if (m_attachedMenu == menu) m_attachedMenu = nullptr;
  if (menu != nullptr) menu->BecomeUnattached();
}

CIMenu::CIMenu(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      m_run(interpreter),
      m_privateData(CValue::InitForInterpreter(interpreter.Services())) {}

CIMenu::~CIMenu() { m_attachedMenu = nullptr; }

// A Window as first argument, or the bar constant, gives a menu bar; anything else gives a popup
// menu. The handle is made here and not in the constructor because the choice depends on the
// script's arguments.
void CIMenu::Construct() {
  RegisterPopupOwnerClass();
  const std::int32_t count = m_run.GetArgumentCount();
  const CValue* first = count > 0 ? m_run.GetArgument(0) : nullptr;
  CIWindow* window = first != nullptr && first->IsObjectOfClass(kClassWindow) ? dynamic_cast<CIWindow*>(first->GetObject()) : nullptr;
  const bool bar = window != nullptr ||
                   (first != nullptr && first->GetKind() == ValueKind::Integer &&
                    static_cast<std::uint32_t>(first->GetInt()) == kWindowMenu);
  m_handle = bar ? win::CreateMenu() : win::CreatePopupMenu();
  if (m_handle == nullptr) return;
  if (window != nullptr) {
    // Parent and flag are set before Create, so the menu already counts as attached when it is
    // handed to the window below.
    m_parent = window;
    m_attached = 1;
  }
  Create();
  if (window != nullptr) {
    window->AttachMenu(this);
    RedrawMenuBar();
  }
}

// From here on the handle goes with the parent, so Destroy leaves it alone while m_attached is
// set.
void CIMenu::AttachTo(CIBaseClassImpl* parent) {
  m_parent = parent;
  m_attached = 1;
}

// Windows destroys a submenu's handle when the item holding it is deleted or replaced, so the menu
// needs a new handle before it can be used again. The parent is cleared first, and the records
// supply the contents.
void CIMenu::BecomeUnattached() {
  m_attached = 0;
  m_parent = nullptr;
  Rebuild();
}

// Makes a popup menu from the records, whatever kind the menu was before. Command ids are reused,
// so those a script has kept still name the same items. If no menu can be made, the old handle
// stays in place.
void CIMenu::Rebuild() {
  win::HMENU fresh = win::CreatePopupMenu();
  if (fresh == nullptr) return;
  for (ItemRecord& record : m_records) {
    const win::UINT state = (record.checked ? win::MF_CHECKED : 0u) |
                            (record.disabled ? win::MF_GRAYED | win::MF_DISABLED : 0u);
    if (record.separator) {
      win::AppendMenuA(fresh, win::MF_SEPARATOR, 0, "");
    } else if (record.submenu && record.sub != nullptr) {
      // Submenus go first, because their old handles went down with the parent's and the item
      // below needs a live one.
      record.sub->Rebuild();
      win::AppendMenuA(fresh, win::MF_POPUP | state, reinterpret_cast<win::UINT_PTR>(record.sub->m_handle), record.text);
    } else {
      win::AppendMenuA(fresh, win::MF_STRING | state, record.command, record.text);
    }
  }
  m_handle = fresh;
}

void CIMenu::RedrawMenuBar() {
  // Climbs from submenu to parent until something that is not a menu is reached. Only a window has
  // a bar to redraw, so a free popup menu ends here without effect.
  CIBaseClassImpl* current = m_parent;
  while (auto* menu = dynamic_cast<CIMenu*>(current)) current = menu->m_parent;
  if (auto* window = dynamic_cast<CIWindow*>(current)) window->RedrawMenuBar();
}

void CIMenu::Destroy() {
  // In a running script the neighbours are told and stay usable: the parent drops this menu, and
  // the submenus become free menus of their own. During teardown the links are only cut, as
  // rebuilding menus about to go would be wasted.
  if (!m_run.IsTearingDown()) {
    if (m_parent != nullptr) {
      // The parent's DetachMenu ends in BecomeUnattached, so afterwards m_parent is null,
      // m_attached is 0 and m_handle is a new popup menu, which is destroyed further down.
      if (auto* container = dynamic_cast<CMenuContainer*>(m_parent)) container->DetachMenu(this);
    }
    // Submenus still held (this menu goes without its dependants when it is collected) are
    // attached to nothing from now on.
    for (ItemRecord& record : m_records)
      if (record.submenu && record.sub != nullptr) std::exchange(record.sub, nullptr)->BecomeUnattached();
  } else {
    // The run's teardown destroys every object in turn: none may reach this one afterwards.
    if (auto* container = dynamic_cast<CMenuContainer*>(m_parent)) container->ForgetMenu(this);
    if (auto* parent = dynamic_cast<CIMenu*>(m_parent)) {
      for (ItemRecord& record : parent->m_records)
        if (record.sub == this) record.sub = nullptr;
    }
    for (ItemRecord& record : m_records)
      if (record.sub != nullptr) record.sub->m_parent = nullptr;
  }
  // DestroyMenu takes the submenus' handles with it. The submenus released above have rebuilt
  // themselves by now and no longer depend on those.
  if (!m_attached && m_handle != nullptr) win::DestroyMenu(m_handle);
  m_handle = nullptr;
  // Each plain record holds its command id once, so the ids are given back before the records are
  // cleared.
  for (const ItemRecord& record : m_records)
    if (!record.separator && !record.submenu) ReleaseId(record.command);
  m_records.clear();
  m_onSelectItem = nullptr;
  m_privateData.SetInt(0);
  CIBaseClassImpl::Destroy();
  delete this;
}

// A menu goes with its parent. It is only marked here, not destroyed, and true reports that the
// deleted object concerned it.
bool CIMenu::OnObjectDeleted(CIBaseClassImpl* object) {
  if (object == nullptr || object != m_parent) return false;
  MarkForDeletion();
  return true;
}

void CIMenu::DetachMenu(CIMenu* submenu) {
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    if (!m_records[i].submenu || m_records[i].sub != submenu) continue;
    RemoveRecord(i);
    // The record's index serves as the position because records and items share one order. One
    // pass is enough: CheckSubmenu refuses a menu that is already attached, so it sits in one
    // place at most.
    win::DeleteMenu(m_handle, static_cast<win::UINT>(i), win::MF_BYPOSITION);
    RedrawMenuBar();
    break;
  }
  if (m_attachedMenu == submenu) m_attachedMenu = nullptr;
  if (submenu != nullptr) submenu->BecomeUnattached();
}

// Values below 9000, and -1, are positions; the rest are command ids. In a menu of three items, 1
// gives position 1 with record 1, 5 gives position 5 with record -1, and 9002 is looked up among
// the plain records. A record of -1 tells callers that there is nothing to update on their side.
CIMenu::ItemRef CIMenu::Resolve(std::uint32_t value) const {
  if (value < kFirstCommandValue || value == 0xFFFFFFFFu) {
    const std::int32_t record = value < m_records.size() ? static_cast<std::int32_t>(value) : -1;
    return {value, win::MF_BYPOSITION, record, true};
  }
  return {value, win::MF_BYCOMMAND, FindPlainRecord(value), false};
}

std::int32_t CIMenu::FindPlainRecord(std::uint32_t id) const {
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const ItemRecord& r = m_records[i];
    // Separators and submenus carry no command id of their own, so they are passed over.
    if (!r.separator && !r.submenu && r.command == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Turns the item to insert before into a record index. Without one, or when it has no record here,
// the new record goes to the end.
std::size_t CIMenu::PlacementOf(const ItemRef& ref, bool missing) const {
  if (missing || ref.record < 0) return m_records.size();
  return static_cast<std::size_t>(ref.record);
}

void CIMenu::PlaceRecord(std::size_t index, const ItemRecord& record) {
  m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_records.size())), record);
  // The record's hold on its id begins here and ends in RemoveRecord, ModifyItem or Destroy;
  // separators and submenus take no part in it.
  if (!record.separator && !record.submenu) HoldId(record.command);
}

void CIMenu::RemoveRecord(std::size_t index) {
  if (index >= m_records.size()) return;
  const ItemRecord& record = m_records[index];
  // Comes before the erase, after which the reference would no longer name this record.
  if (!record.separator && !record.submenu) ReleaseId(record.command);
  m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
}

// Refuses a menu that already has a place, then climbs from this menu to the root looking for the
// submenu. If A holds B, then putting A into B climbs from B to A and finds it. Such a ring would
// send Rebuild and the climbing loops round without end.
void CIMenu::CheckSubmenu(CIMenu* submenu) {
  if (submenu->IsAttached()) m_run.RaiseError(ScriptError::MENU_ATTACHED);
  for (CIBaseClassImpl* current = this; current != nullptr;) {
    if (current == submenu) m_run.RaiseError(ScriptError::MENU_INSIDE_ITSELF);
    auto* menu = dynamic_cast<CIMenu*>(current);
    current = menu != nullptr ? menu->m_parent : nullptr;
  }
}

void CIMenu::InsertItem() {
  CValue* result = m_run.ResultCell();
  std::int32_t at = 0;
  CIMenu* submenu = MenuOf(m_run.GetArgument(0));
  // With a submenu in front, the text and the position each move one argument to the right.
  if (submenu != nullptr) at = 1;
  const CValue* textValue = m_run.GetArgument(at);
  if (m_run.IsArgumentMissing(at) || textValue->GetKind() != ValueKind::String)
    m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  const std::string text = Cut(textValue->GetString());
  const bool missing = m_run.IsArgumentMissing(at + 1) != 0;
  const ItemRef ref = missing ? ItemRef{0xFFFFFFFFu, win::MF_BYCOMMAND, -1, false}
                              : Resolve(static_cast<std::uint32_t>(m_run.GetIntArgument(at + 1)));
  // Worked out before the insertion, while records and menu still have the same length. A script
  // gets 1 or 0 for a submenu, and the new command id or 0 for a plain item.
  const std::size_t place = PlacementOf(ref, missing);
  ItemRecord record;
  CopyText(record, text);
  if (submenu != nullptr) {
    CheckSubmenu(submenu);
    const win::BOOL inserted = win::InsertMenuA(m_handle, ref.item, ref.flags | win::MF_POPUP,
                                                reinterpret_cast<win::UINT_PTR>(submenu->m_handle), text.c_str());
    if (inserted) {
      // The submenu is attached only once Windows has accepted it; after a refusal it stays free
      // and can be inserted elsewhere.
      submenu->AttachTo(this);
      record.submenu = 1;
      record.sub = submenu;
      PlaceRecord(place, record);
      RedrawMenuBar();
    }
    result->SetInt(inserted ? 1 : 0);
    return;
  }
  std::uint32_t id;
  {
    ProcessLockGuard guard;
    // The lock is held just for taking the id, not during the menu calls below. An id of 0 means
    // that none was given out.
    id = MenuCommandIds().Take();
  }
  if (id == 0 || !win::InsertMenuA(m_handle, ref.item, ref.flags | win::MF_STRING, id, text.c_str())) {
    result->SetInt(0);
    return;
  }
  record.command = id;
  PlaceRecord(place, record);
  RedrawMenuBar();
  result->SetInt(static_cast<std::int32_t>(id));
}

void CIMenu::InsertItemSeparator() {
  const bool missing = m_run.IsArgumentMissing(0) != 0;
  const ItemRef ref = missing ? ItemRef{0xFFFFFFFFu, win::MF_BYCOMMAND, -1, false}
                              : Resolve(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
  if (!win::InsertMenuA(m_handle, ref.item, ref.flags | win::MF_SEPARATOR, 0, nullptr)) return;
  ItemRecord record;
  record.separator = 1;
  CopyText(record, "SEPARATOR");
  // The record marks a separator and keeps command 0, so no id is held for it. The menu was
  // changed first: a refused insertion returns above without a record.
  PlaceRecord(PlacementOf(ref, missing), record);
  RedrawMenuBar();
}

// The first flag chooses between the check mark and the enabled state, the second gives the new
// value. The state goes into the record too, since Rebuild has no other source for it.
void CIMenu::SetItemState(bool check, bool on) {
  if (m_run.IsArgumentMissing(0)) return;
  const ItemRef ref = Resolve(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
  if (check) {
    win::CheckMenuItem(m_handle, ref.item, ref.flags | (on ? win::MF_CHECKED : win::MF_UNCHECKED));
  } else {
    win::EnableMenuItem(m_handle, ref.item, ref.flags | (on ? win::MF_ENABLED : win::MF_GRAYED | win::MF_DISABLED));
  }
  if (ref.record < 0) return;
  ItemRecord& record = m_records[static_cast<std::size_t>(ref.record)];
  if (check) {
    record.checked = on ? 1 : 0;
  } else {
    record.disabled = on ? 0 : 1;
  }
}

void CIMenu::CheckRadioItem() {
  // All three arguments are needed, and -1 is refused in each, although other members take it as a
  // position.
  for (std::int32_t i = 0; i < 3; ++i)
    if (m_run.IsArgumentMissing(i) || m_run.GetIntArgument(i) == -1) return;
  const auto first = static_cast<std::uint32_t>(m_run.GetIntArgument(0));
  const auto last = static_cast<std::uint32_t>(m_run.GetIntArgument(1));
  const auto checked = static_cast<std::uint32_t>(m_run.GetIntArgument(2));
  if (first < kFirstCommandValue) {
    // The range must be all positions or all command ids; a mixture changes nothing.
    if (last >= kFirstCommandValue || checked >= kFirstCommandValue) return;
    // With first 1, last 3 and checked 2, records 1 to 3 become 0, 1 and 0. The second bound keeps
    // a large last from running past the records.
    for (std::uint32_t i = first; i <= last && i < m_records.size(); ++i) m_records[i].checked = i == checked ? 1 : 0;
    win::CheckMenuRadioItem(m_handle, first, last, checked, win::MF_BYPOSITION);
    return;
  }
  if (last < kFirstCommandValue || checked < kFirstCommandValue) return;
  // Every plain record whose id lies in the range, rather than every id of the range.
  for (ItemRecord& record : m_records) {
    if (record.separator || record.submenu || record.command < first || record.command > last) continue;
    record.checked = record.command == checked ? 1 : 0;
  }
  win::CheckMenuRadioItem(m_handle, first, last, checked, win::MF_BYCOMMAND);
}

void CIMenu::DeleteItem() {
  if (m_run.IsArgumentMissing(0)) return;
  const ItemRef ref = Resolve(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
  win::DeleteMenu(m_handle, ref.item, ref.flags);
  RedrawMenuBar();
  if (ref.record < 0) return;
  // Read before RemoveRecord erases the entry that holds the pointer. The submenu is cut loose at
  // the very end, since DeleteMenu has destroyed its handle and it must build another.
  CIMenu* submenu = m_records[static_cast<std::size_t>(ref.record)].submenu ? m_records[static_cast<std::size_t>(ref.record)].sub : nullptr;
  RemoveRecord(static_cast<std::size_t>(ref.record));
  if (submenu != nullptr) submenu->BecomeUnattached();
}

// The item comes first; after it a text and a submenu may stand in either order, or a text alone.
// Checks that can raise an error run before the Windows menu is touched.
void CIMenu::ModifyItem() {
  if (m_run.IsArgumentMissing(0)) return;
  const auto value = static_cast<std::uint32_t>(m_run.GetIntArgument(0));
  const ItemRef ref = Resolve(value);
  // ModifyMenuA sets the id anew along with the text, so an item named by position needs its
  // present id looked up to keep it.
  const std::uint32_t id = ref.byPosition ? win::GetMenuItemID(m_handle, static_cast<int>(value)) : value;
  CIMenu* submenu = MenuOf(m_run.GetArgument(1));
  const char* text = nullptr;
  bool haveText = false;
  if (submenu == nullptr && !m_run.IsArgumentMissing(1)) {
    text = m_run.GetArgument(1)->GetString();
    haveText = true;
  }
  // A submenu in third place needs its text in second place; a submenu in second place takes the
  // text from the third.
  if (submenu == nullptr && MenuOf(m_run.GetArgument(2)) != nullptr) {
    submenu = MenuOf(m_run.GetArgument(2));
    if (!haveText) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  } else if (!haveText) {
    if (m_run.IsArgumentMissing(2) || m_run.GetArgument(2)->IsNullString())
      m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
    text = m_run.GetArgument(2)->GetString();
    haveText = true;
  }
  if (text == nullptr) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  const std::string cut = Cut(text);
  if (submenu != nullptr) CheckSubmenu(submenu);
  const win::BOOL modified =
      win::ModifyMenuA(m_handle, ref.item, ref.flags | (submenu != nullptr ? win::MF_POPUP : win::MF_STRING),
                       submenu != nullptr ? reinterpret_cast<win::UINT_PTR>(submenu->m_handle) : id, cut.c_str());
  if (modified && submenu != nullptr) submenu->AttachTo(this);
  RedrawMenuBar();
  // A refused change leaves the item, and so its record, as it was.
  if (!modified || ref.record < 0) return;
  ItemRecord& record = m_records[static_cast<std::size_t>(ref.record)];
  // Remembered before the record is overwritten, since the submenu displaced by the change has to
  // be cut loose afterwards.
  CIMenu* old = record.submenu ? record.sub : nullptr;
  if (!record.separator && !record.submenu) ReleaseId(record.command);
  if (submenu != nullptr) {
    record.separator = 0;
    record.submenu = 1;
    record.sub = submenu;
    record.command = 0;
    // The call above passed no state flags for the new submenu item, so the record starts
    // unchecked and enabled too.
    record.checked = 0;
    record.disabled = 0;
  } else {
    record.separator = 0;
    record.submenu = 0;
    record.sub = nullptr;
    record.command = id;
    HoldId(id);
  }
  CopyText(record, cut);
  // Last, when the record no longer points to it: the old submenu's handle went with the replaced
  // item, and it builds a new one.
  if (old != nullptr) old->BecomeUnattached();
}

void CIMenu::GetItemString() {
  if (m_run.IsArgumentMissing(0)) return;
  const ItemRef ref = Resolve(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
  // The first call only asks for the length, without the ending zero. For "Open" it is 4, so the
  // buffer takes 5 bytes and is cut to the 4 copied. A missing item gives an empty text.
  const int length = win::GetMenuStringA(m_handle, ref.item, nullptr, 0, ref.flags);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    const int copied = win::GetMenuStringA(m_handle, ref.item, text.data(), length + 1, ref.flags);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  }
  m_run.ResultCell()->SetString(text.c_str());
}

void CIMenu::OpenPopupMenu() {
  const std::int32_t count = m_run.GetArgumentCount();
  for (std::int32_t i = 0; i < count; ++i)
    if (m_run.IsArgumentMissing(i) || !IsNumber(m_run.GetArgument(i))) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  win::POINT at{};
  win::UINT flags = 0;
  // Two or more arguments give the screen position, and the rest are joined as flags: (100, 50, 4,
  // 32) opens at 100, 50 with flags 36. With fewer than two the mouse position is used.
  if (count >= 2) {
    at.x = m_run.GetIntArgument(0);
    at.y = m_run.GetIntArgument(1);
    for (std::int32_t i = 2; i < count; ++i) flags |= static_cast<win::UINT>(m_run.GetIntArgument(i));
  } else {
    win::GetCursorPos(&at);
  }
  // The pick goes to the owner as WM_COMMAND: an active window that is not one of the run's
  // Windows (the sound layer's hidden one) would drop it, so that owner is made here as well.
  win::HWND owner = win::GetActiveWindow();
  if (owner != nullptr && dynamic_cast<CIWindow*>(GetWindowObject(owner)) == nullptr) owner = nullptr;
  win::HWND own = nullptr;
  if (owner == nullptr) {
    RegisterPopupOwnerClass();
    win::RECT desktop{};
    GetVirtualDesktopRect(&desktop);
    // The owner is a visible window, so it is placed beyond the top left corner: with the desktop
    // at 0, 0 it covers -100 to -50 both ways. The tool window style keeps it off the taskbar.
    own = win::CreateWindowEx(kToolWindow, kPopupOwnerClassName, kPopupOwnerTitle, kPopupOwnerStyle, desktop.left - 100,
                              desktop.top - 100, 50, 50, nullptr, nullptr, nullptr, nullptr);
    if (own == nullptr) return;
    win::SetWindowLongPtr(own, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    owner = own;
  }
  {
    ModalLoopScope modal(m_run);
    win::TrackPopupMenu(m_handle, flags, at.x, at.y, 0, owner, nullptr);
  }
  if (own == nullptr) return;
  win::MSG message{};
  // The pick is posted to the owner's queue, so it may still be waiting when the menu closes.
  // Destroying the window first would lose it.
  while (win::PeekMessage(&message, own, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&message);
    win::DispatchMessage(&message);
  }
  win::DestroyWindow(own);
}

void CIMenu::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<MenuMember>(member_id)) {
    case MenuMember::InsertItem:
      InsertItem();
      return;
    case MenuMember::InsertItemSeparator:
      InsertItemSeparator();
      return;
    case MenuMember::CheckItem:
      SetItemState(true, true);
      return;
    case MenuMember::UnCheckItem:
      SetItemState(true, false);
      return;
    case MenuMember::CheckRadioItem:
      CheckRadioItem();
      return;
    case MenuMember::EnableItem:
      SetItemState(false, true);
      return;
    case MenuMember::DisableItem:
      SetItemState(false, false);
      return;
    case MenuMember::IsChecked:
    case MenuMember::IsEnabled: {
      if (m_run.IsArgumentMissing(0)) return;
      const ItemRef ref = Resolve(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
      // Both queries ask Windows for the state and do not use the record. An item counts as
      // enabled only when neither the grayed nor the disabled bit is set.
      const win::UINT state = win::GetMenuState(m_handle, ref.item, ref.flags);
      if (static_cast<MenuMember>(member_id) == MenuMember::IsChecked) {
        result->SetInt((state & win::MF_CHECKED) != 0 ? 1 : 0);
      } else {
        result->SetInt((state & (win::MF_GRAYED | win::MF_DISABLED)) == 0 ? 1 : 0);
      }
      return;
    }
    case MenuMember::DeleteItem:
      DeleteItem();
      return;
    case MenuMember::ModifyItem:
      ModifyItem();
      return;
    case MenuMember::GetItemString:
      GetItemString();
      return;
    case MenuMember::OnSelectItem:
      m_onSelectItem = m_run.ReadHandlerAssignment();
      return;
    case MenuMember::OpenPopupMenu:
      OpenPopupMenu();
      return;
    case MenuMember::SetPrivateData:
      if (m_run.GetArgumentCount() >= 1) m_privateData.AssignWithInterpreter(m_run.Services(), *m_run.GetArgument(0));
      return;
    case MenuMember::GetPrivateData:
      result->Assign(m_privateData);
      return;
    default:
      return;
  }
}

// Looks through the menus of the run for the record that holds the id. True means that the id
// belongs to one of them, even if no handler was found and nothing was posted.
bool DispatchMenuCommand(CInterpretor& run, win::WPARAM wparam, win::LPARAM lparam) {
  // A command from a menu has 0 in the high word of wparam and in lparam. Notifications from
  // controls carry a window in lparam and are left to others.
  if (wparam > 0xFFFF || lparam != 0) return false;
  const auto id = static_cast<std::uint32_t>(wparam & 0xFFFF);
  std::int32_t cursor = run.FirstInstanceId(kClassMenu);
  while (cursor != 0) {
    auto* menu = dynamic_cast<CIMenu*>(run.NextInstance(kClassMenu, cursor));
    if (menu == nullptr) continue;
    const std::vector<CIMenu::ItemRecord>& records = menu->GetRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
      const CIMenu::ItemRecord& r = records[i];
      if (r.separator || r.submenu || r.command != id) continue;
      CIMenu* current = menu;
      // Climbs to the nearest menu with a handler. If a bar has one and its submenu has none,
      // picking the submenu's item 9001 at index 1 runs the bar's handler with the submenu, 1 and
      // 9001.
      while (current->GetSelectHandler() == nullptr) {
        auto* parent = dynamic_cast<CIMenu*>(current->GetParent());
        if (parent == nullptr) break;
        current = parent;
      }
      if (current->GetSelectHandler() != nullptr) {
        CValue holder(static_cast<CIBaseClassImpl*>(menu));
        CValue index(run.Services(), static_cast<std::int32_t>(i));
        CValue command(run.Services(), static_cast<std::int32_t>(id));
        // The target is the menu whose handler was found, while the first argument is the menu
        // that holds the item; the two differ when the handler was found further up.
        run.PostEvent(current->GetSelectHandler(), current, &holder, &index, &command);
      }
      return true;
    }
  }
  return false;
}

// Until this has run, scripts cannot make a Menu: it ties the class id to MakeMenu and to the
// table of constants.
void RegisterMenuClass() {
  ScriptClassEntry entry;
  entry.create = &MakeMenu;
  entry.firstStaticId = kMenuFirstStaticId;
  entry.statics = kMenuStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kMenuStatics));
  RegisterScriptClass(kClassMenu, entry);
}
