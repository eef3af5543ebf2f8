/*
 * Presents the up-down control to scripts, optionally tied to an Edit, its buddy, that shows the
 * number. Construct looks for the buddy among the script's arguments and CreateWithBuddy makes the
 * control, adopts it and hooks the parent Window. CallMember turns member numbers into UDM_
 * messages, and ParentHook turns the parent's scroll messages into the script's event. m_buddy
 * mirrors the control's own buddy and has to follow it, because deleting that object marks the
 * Spin for deletion too.
 */
#include "gui/spin_class.h"

#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "gui/window_class.h"
#include "platform/controls/updown.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace {

// Tag plus index into kSpinTable gives a style constant: 0xAAD00002 stands for entry 2, 0x8,
// ALIGNLEFT. A new style has to take the same place in the table and in kStatics.
constexpr std::uint32_t kSpinTag = 0xAAD00000u;
// WRAP, ALIGNRIGHT, ALIGNLEFT, ARROWKEYS, HORZ, NOTHOUSANDS.
constexpr std::uint32_t kSpinTable[] = {0x1, 0x4, 0x8, 0x20, 0x40, 0x80, 0xFFFFFFFFu};
constexpr std::uint32_t kSpinStyle = 0x44000000u;  // WS_CHILD, WS_CLIPSIBLINGS

CIBaseClassImpl* MakeSpin(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISpin(interpreter, descriptor);
}

// The template makes a separate function for each number, as the table holds bare function
// pointers with no room for a value.
template <std::uint32_t Value>
void SpinConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 53 to 68: the ten shared window constants, then the class's own.
const StaticMemberFunction kStatics[] = {
    &SpinConstant<0xDEB20000u>, &SpinConstant<0xDEB00001u>, &SpinConstant<0xDEB10002u>, &SpinConstant<0xDEB00003u>,
    &SpinConstant<0xDEB00004u>, &SpinConstant<0xDEB20005u>, &SpinConstant<0xDEB00006u>, &SpinConstant<1>,
    &SpinConstant<2>,           &SpinConstant<4>,
    &SpinConstant<0xAAD00000u>,  // WRAP
    &SpinConstant<0xAAD00001u>,  // ALIGNRIGHT
    &SpinConstant<0xAAD00002u>,  // ALIGNLEFT
    &SpinConstant<0xAAD00003u>,  // ARROWKEYS
    &SpinConstant<0xAAD00004u>,  // HORZ
    &SpinConstant<0xAAD00005u>,  // NOTHOUSANDS
};

// Null for no object and for any class but Edit, so callers can pass on whatever the script
// supplied.
CIChildWindow* AsEdit(CIBaseClassImpl* object) {
  if (object == nullptr || object->GetClassId() != kClassEdit) return nullptr;
  return dynamic_cast<CIChildWindow*>(object);
}

// UDM_GETACCEL is sent twice: with a count of 0 it only tells how many entries there are, then it
// fills a vector of that size. Without a window the table is empty.
std::vector<win::UDACCEL> ReadTable(win::HWND spin) {
  if (spin == nullptr) return {};
  const auto n = static_cast<std::size_t>(win::SendMessage(spin, win::UDM_GETACCEL, 0, 0));
  std::vector<win::UDACCEL> table(n);
  if (n > 0) win::SendMessage(spin, win::UDM_GETACCEL, n, reinterpret_cast<win::LPARAM>(table.data()));
  return table;
}

}  // namespace

CISpin::CISpin(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, kSpinStyle, 0);
  AddAttributeGroup(kSpinTable, kSpinTag);
}

void CISpin::Construct() {
  CValue* extras[kMaxWindowExtras] = {};
  ParseWindowArguments(0x400005AFu, extras, 0, m_run.GetArgumentCount());
  CIChildWindow* buddy = nullptr;
  // The extras are packed from the front, so the first null ends the search. Values that are not
  // objects, and objects other than an Edit, are passed over; if several Edits are given, the last
  // becomes the buddy.
  for (CValue* extra : extras) {
    if (extra == nullptr) break;
    if (extra->GetKind() != ValueKind::Object) continue;
    if (CIChildWindow* edit = AsEdit(extra->GetObject())) buddy = edit;
  }
  CreateWithBuddy(buddy);
}

void CISpin::CreateWithBuddy(CIChildWindow* buddy) {
  m_buddy = buddy;
  win::HWND buddyWindow = buddy != nullptr ? buddy->GetWindowHandle() : nullptr;
  // UDS_SETBUDDYINT makes the control write its position into the buddy's text. The Spin is
  // visible unless the hidden option was given, so the bit is set first and then taken away.
  m_style |= win::WS_VISIBLE | win::UDS_SETBUDDYINT;
  if (m_optionWord & kOptionHidden) m_style &= ~win::WS_VISIBLE;
  win::HWND parent = m_parent != nullptr ? m_parent->GetWindowHandle() : nullptr;
  const std::int32_t x = m_x == MISSING_INT ? 0 : m_x, y = m_y == MISSING_INT ? 0 : m_y;
  // The last three arguments are upper end, lower end and position: a new Spin runs from 0 to 100
  // and stands at 0.
  win::HWND spin = win::CreateUpDownControl(m_style, x, y, m_width, m_height, parent, 0, nullptr, buddyWindow, 100, 0, 0);
  if (spin == nullptr) return;
  // The control exists already, so its handle is passed in, where the Slider passes null to have
  // one made.
  if (CreateControlWindow(platform::controls::kUpDownClass, nullptr, this, spin, kCreateKeepChild | kCreateSetProperty) ==
      nullptr)
    return;
  if (m_parent != nullptr) m_parent->AddMessageHook(&CISpin::ParentHook);
  CIChildWindow::Create();
}

void CISpin::Destroy() {
  // While the interpreter resets, the parent is not touched.
  if (!m_run.IsResetInProgress() && m_parent != nullptr) m_parent->RemoveMessageHook(&CISpin::ParentHook);
  CIChildWindow::Destroy();
  delete this;
}

// The null test matters: a Spin without a buddy holds null in m_buddy, and a null object would
// otherwise match it. Since m_buddy is a bare pointer, the Spin is marked for deletion when its
// buddy goes.
bool CISpin::OnObjectDeleted(CIBaseClassImpl* object) {
  // A Spin goes with its buddy.
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_buddy)) return MarkForDeletion();
  return ForwardOnObjectDeleted(object);
}

// Without a window the answer is 0, so CallMember can ask for the range before it knows whether a
// control exists.
win::LRESULT CISpin::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (m_window == nullptr) return 0;
  return win::SendMessage(m_window, message, wparam, lparam);
}

void CISpin::CallMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  auto answer = [&](win::LRESULT v) { result->SetInt(static_cast<std::int32_t>(v)); };
  // UDM_GETRANGE packs the upper end in the low word and the lower end in the high word: 0 to 100
  // comes back as 0x00000064. Members 38 to 40 take it apart.
  const auto range = static_cast<std::uint32_t>(Send(win::UDM_GETRANGE, 0, 0));
  switch (id) {
    case 38: {
      // Missing ends keep the current ones; the ends are ordered by their signed values.
      std::int32_t a = m_run.IsArgumentMissing(0) ? static_cast<std::int32_t>(range >> 16) : m_run.GetIntArgument(0);
      std::int32_t b = m_run.IsArgumentMissing(1) ? static_cast<std::int32_t>(range & 0xFFFF) : m_run.GetIntArgument(1);
      if (a > b) std::swap(a, b);
      // The upper end goes first, into the low word. Arguments 20 and 5 are swapped to a = 5 and b
      // = 20 and sent as 0x00050014.
      Send(win::UDM_SETRANGE, 0, win::MAKELPARAM(b, a));
      return;
    }
    case 39: answer(static_cast<std::int32_t>(range >> 16)); return;
    case 40: answer(static_cast<std::int32_t>(range & 0xFFFF)); return;
    case 41:
      if (!m_run.IsArgumentMissing(0)) Send(win::UDM_SETPOS, 0, win::MAKELPARAM(m_run.GetIntArgument(0), 0));
      return;
    case 42: answer(static_cast<std::int32_t>(static_cast<std::uint32_t>(Send(win::UDM_GETPOS, 0, 0)))); return;
    case 43: {
      if (m_run.GetArgumentCount() < 1) return;
      CValue* value = m_run.GetArgument(0);
      CIChildWindow* edit = value->GetKind() == ValueKind::Object ? AsEdit(value->GetObject()) : nullptr;
      if (edit == nullptr || m_window == nullptr) return;
      // Kept in step with the control, since OnObjectDeleted compares against this pointer.
      m_buddy = edit;
      // The bit goes on first, so that the new buddy shows the position at once.
      const auto style = static_cast<std::uint32_t>(win::GetWindowLong(m_window, win::GWL_STYLE));
      if ((style & win::UDS_SETBUDDYINT) == 0) {
        m_style |= win::UDS_SETBUDDYINT;
        win::SetWindowLong(m_window, win::GWL_STYLE, static_cast<win::LONG>(style | win::UDS_SETBUDDYINT));
      }
      Send(win::UDM_SETBUDDY, reinterpret_cast<win::WPARAM>(edit->GetWindowHandle()), 0);
      return;
    }
    case 44: {
      // The control is asked instead of trusting m_buddy, which is then brought into line with the
      // answer. A buddy window with no script object behind it counts as none and gives 0.
      auto buddyWindow = reinterpret_cast<win::HWND>(Send(win::UDM_GETBUDDY, 0, 0));
      CIBaseClassImpl* object = buddyWindow != nullptr ? GetWindowObject(buddyWindow) : nullptr;
      if (object == nullptr) {
        m_buddy = nullptr;
        result->SetInt(0);
        return;
      }
      m_buddy = dynamic_cast<CIChildWindow*>(object);
      result->SetObject(object);
      return;
    }
    case 45: {
      // Without an increment or without seconds there is no entry to add.
      if (m_run.IsArgumentMissing(0) || m_run.IsArgumentMissing(1) || m_window == nullptr) return;
      const auto increment = static_cast<win::UINT>(m_run.GetIntArgument(0));
      const auto seconds = static_cast<win::UINT>(m_run.GetIntArgument(1));
      // UDM_SETACCEL replaces the whole table and expects it sorted by seconds, so the new entry
      // is put in its place in a copy. With entries at 0, 2 and 5 seconds, a new one at 3 goes to
      // index 2; one at 2 goes to index 1, before the entry already there.
      std::vector<win::UDACCEL> table = ReadTable(m_window);
      std::size_t at = 0;
      while (at < table.size() && table[at].nSec < seconds) ++at;
      table.insert(table.begin() + static_cast<std::ptrdiff_t>(at), win::UDACCEL{seconds, increment});
      Send(win::UDM_SETACCEL, table.size(), reinterpret_cast<win::LPARAM>(table.data()));
      return;
    }
    case 46: {
      if (m_run.IsArgumentMissing(0) || m_window == nullptr) return;
      std::vector<win::UDACCEL> table = ReadTable(m_window);
      if (table.empty()) return;
      const auto match = static_cast<win::UINT>(m_run.IsArgumentMissing(1) ? MISSING_INT : m_run.GetIntArgument(1));
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].nSec != match && table[i].nInc != match) continue;
        // One entry goes per call. The return below is needed, because after the erase index i
        // already means the following entry.
        table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
        Send(win::UDM_SETACCEL, table.size(), reinterpret_cast<win::LPARAM>(table.data()));
        return;
      }
      return;
    }
    case 47: {
      const std::vector<win::UDACCEL> table = ReadTable(m_window);
      // The table becomes a flat array of pairs, seconds at even and increments at odd indexes:
      // entries of 0 s by 1 and 2 s by 5 give 0, 1, 2, 5. An empty table gives an empty array.
      result->MakeArray();
      for (std::size_t i = 0; i < table.size(); ++i) {
        CValue seconds(m_run.Services(), static_cast<std::int32_t>(table[i].nSec));
        CValue increment(m_run.Services(), static_cast<std::int32_t>(table[i].nInc));
        result->SetArrayValue(static_cast<std::int32_t>(2 * i), &seconds);
        result->SetArrayValue(static_cast<std::int32_t>(2 * i + 1), &increment);
      }
      return;
    }
    case 48: answer(Send(win::UDM_GETACCEL, 0, 0)); return;
    case 49:
      if (!m_run.IsArgumentMissing(0)) Send(win::UDM_SETBASE, static_cast<win::WPARAM>(m_run.GetIntArgument(0)), 0);
      return;
    case 50: answer(Send(win::UDM_GETBASE, 0, 0)); return;
    case 51: m_onScroll = m_run.ReadHandlerAssignment(); return;
    default: return;
  }
}

// Shared by the Spins of a parent: lparam tells which control sent the message, and one that is
// not a Spin is left for others.
win::LRESULT CISpin::ParentHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                                win::LPARAM lparam) {
  if (message != win::WM_HSCROLL && message != win::WM_VSCROLL) return 0;
  auto* spin = dynamic_cast<CISpin*>(GetWindowObject(reinterpret_cast<win::HWND>(lparam)));
  if (spin == nullptr) return 0;
  if (spin->m_onScroll != nullptr) {
    CInterpretor& run = spin->m_run;
    CValue self(static_cast<CIBaseClassImpl*>(spin));
    // The up-down control puts its position in the high word, so no query is needed: a wparam of
    // 0x00190004 gives 25. The low word is not passed on.
    CValue position(run.Services(), static_cast<std::int32_t>((wparam >> 16) & 0xFFFF));
    run.PostEvent(spin->m_onScroll, spin, &self, &position);
  }
  *handled = 1;
  return 0;
}

void RegisterSpinClass() {
  ScriptClassEntry entry;
  entry.create = &MakeSpin;
  // The id before the first constant; the 16 entries of kStatics follow as 53 to 68.
  entry.firstStaticId = 52;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassSpin, entry);
}
