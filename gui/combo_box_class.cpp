/*
 * Gives scripts a drop-down list control built on the system combo box. Member calls arrive by
 * number in CallMember, which passes the shared range to the base class and turns the rest into
 * CB_ messages or stored event handlers. Events travel the other way: the control notifies its
 * parent window, so Create puts a hook there that finds the object from the window handle and
 * posts the handler the script assigned. The list content lives in the system control alone, so
 * content members have nothing to act on until the window exists.
 */
#include "gui/combo_box_class.h"

#include <iterator>
#include <new>
#include <string>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "gui/window_class.h"
#include "platform/controls/combobox.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

namespace {

// The low digits of a constant with this tag follow the order of the table below: 0xAAD00002 is
// SIMPLE, and entry 2, counted from zero, is its style bit 0x1. Keep the table and the constants
// in step.
constexpr std::uint32_t kComboBoxTag = 0xAAD00000u;
// NOINTEGRALHEIGHT, AUTOHSCROLL, SIMPLE, DROPDOWN, DROPDOWNLIST, DISABLENOSCROLL, SORT.
constexpr std::uint32_t kComboBoxTable[] = {0x400, 0x40, 0x1, 0x2, 0x3, 0x800, 0x100, 0xFFFFFFFFu};
constexpr std::uint32_t kComboBoxStyle = 0x44000000u;  // WS_CHILD, WS_CLIPSIBLINGS

// Yields null when memory runs out. The object must come from new, because Destroy ends with
// delete this.
CIBaseClassImpl* MakeComboBox(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIComboBox(interpreter, descriptor);
}

// One instance per value lets the table hold plain function pointers. Values with the top bit set
// reach the script as negative numbers: 0xAAD00000 becomes -1429209088.
template <std::uint32_t Value>
void ComboBoxConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 72 to 88: the ten shared window constants, then the class's own.
const StaticMemberFunction kStatics[] = {
    &ComboBoxConstant<0xDEB20000u>, &ComboBoxConstant<0xDEB00001u>, &ComboBoxConstant<0xDEB10002u>,
    &ComboBoxConstant<0xDEB00003u>, &ComboBoxConstant<0xDEB00004u>, &ComboBoxConstant<0xDEB20005u>,
    &ComboBoxConstant<0xDEB00006u>, &ComboBoxConstant<1>,           &ComboBoxConstant<2>,
    &ComboBoxConstant<4>,
    &ComboBoxConstant<0xAAD00000u>,  // NOINTEGRALHEIGHT
    &ComboBoxConstant<0xAAD00001u>,  // AUTOHSCROLL
    &ComboBoxConstant<0xAAD00002u>,  // SIMPLE
    &ComboBoxConstant<0xAAD00003u>,  // DROPDOWN
    &ComboBoxConstant<0xAAD00004u>,  // DROPDOWNLIST
    &ComboBoxConstant<0xAAD00005u>,  // DISABLENOSCROLL
    &ComboBoxConstant<0xAAD00006u>,  // SORT
};

}  // namespace

CIComboBox::CIComboBox(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, kComboBoxStyle, 0);
  AddAttributeGroup(kComboBoxTable, kComboBoxTag);
}

// The window class has to be registered before a window of it can be created. The hook is added
// only once the window exists and has a parent to receive its notifications.
std::int32_t CIComboBox::Create() {
  platform::controls::RegisterComboBoxClass();
  if (CreateControlWindow(platform::controls::kComboBoxClass, nullptr, this, nullptr,
                          kCreateKeepChild | kCreateSetProperty) != nullptr &&
      m_parent != nullptr) {
    m_parent->AddMessageHook(&CIComboBox::ParentHook);
  }
  return CIChildWindow::Create();
}

// The hook is removed while the object is still whole; during a reset the parent is not touched.
// Nothing may use the object after this call.
void CIComboBox::Destroy() {
  if (!m_run.IsResetInProgress() && m_parent != nullptr) m_parent->RemoveMessageHook(&CIComboBox::ParentHook);
  CIChildWindow::Destroy();
  delete this;
}

win::LRESULT CIComboBox::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Without a window the answer is CB_ERR, which is -1, so queries report failure and changes are
  // dropped, not kept for later.
  if (m_window == nullptr) return win::CB_ERR;
  return win::SendMessage(m_window, message, wparam, lparam);
}

std::int32_t CIComboBox::Int(std::int32_t index, std::int32_t missing) {
  return m_run.IsArgumentMissing(index) ? missing : m_run.GetIntArgument(index);
}

// Takes text and index in either order, so ("Red", 3) and (3, "Red") give the same result. A
// defaulted argument leaves the caller's preset value alone, and the return value tells only
// whether a text was found.
bool CIComboBox::TextAndIndex(const char** text, std::int32_t* index) {
  bool has_text = false;
  for (std::int32_t i = 0; i < 2 && i < m_run.GetArgumentCount(); ++i) {
    CValue* value = m_run.GetArgument(i);
    if (value->IsDefault()) continue;
    if (value->GetKind() == ValueKind::String) {
      *text = value->GetStringOrEmpty();
      has_text = true;
    } else {
      *index = value->GetInt();
    }
  }
  return has_text;
}

void CIComboBox::ItemText(std::int32_t index, CValue* out) {
  const win::LRESULT length = Send(win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(index), 0);
  if (length < 0) {
    out->SetString("");
    return;
  }
  // CB_GETLBTEXTLEN does not count the closing zero that CB_GETLBTEXT writes. For "Red" the length
  // is 3, the buffer holds 4, and the resize drops the extra one.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  Send(win::CB_GETLBTEXT, static_cast<win::WPARAM>(index), reinterpret_cast<win::LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(length));
  out->SetString(buffer.c_str());
}

void CIComboBox::Post(const BlockRecord* handler) {
  // Null means the script assigned no handler for this event.
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  m_run.PostEvent(handler, this, &self);
}

void CIComboBox::CallMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  // Going through UINT keeps the upper half of a 64-bit WPARAM clear: -1 is sent as 0xFFFFFFFF.
  auto wp = [](std::int32_t v) { return static_cast<win::WPARAM>(static_cast<win::UINT>(v)); };
  auto answer = [&](win::LRESULT v) { result->SetInt(static_cast<std::int32_t>(v)); };
  switch (id) {
    case 38: Send(win::CB_RESETCONTENT, 0, 0); return;
    case 39: {
      if (m_run.IsArgumentMissing(0)) {
        result->SetInt(-1);
        return;
      }
      const char* text = m_run.GetStringArgument(0);
      answer(Send(win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text ? text : "")));
      return;
    }
    case 40: {
      const char* text = nullptr;
      std::int32_t index = -1;
      if (!TextAndIndex(&text, &index)) {
        result->SetInt(-1);
        return;
      }
      // Index -1 makes CB_INSERTSTRING append at the end of the list; unlike CB_ADDSTRING, it does
      // not sort.
      if (index == MISSING_INT) index = -1;
      answer(Send(win::CB_INSERTSTRING, wp(index), reinterpret_cast<win::LPARAM>(text)));
      return;
    }
    case 41:
      if (!m_run.IsArgumentMissing(0)) Send(win::CB_DELETESTRING, wp(m_run.GetIntArgument(0)), 0);
      return;
    case 42:
      if (!m_run.IsArgumentMissing(0)) Send(win::CB_SETCURSEL, wp(m_run.GetIntArgument(0)), 0);
      return;
    case 43: answer(Send(win::CB_GETCURSEL, 0, 0)); return;
    case 44:
      if (m_run.IsArgumentMissing(0)) {
        result->SetString("");
        return;
      }
      ItemText(m_run.GetIntArgument(0), result);
      return;
    case 45: answer(Send(win::CB_GETCOUNT, 0, 0)); return;
    case 46: m_onSelChanged = m_run.ReadHandlerAssignment(); return;
    case 47: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case 48: m_onEditChanged = m_run.ReadHandlerAssignment(); return;
    case 49: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case 50: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case 51:
    case 52:
    case 62: {
      const char* text = "";
      std::int32_t start = -1;
      TextAndIndex(&text, &start);
      // A start of -1 searches the whole list from the top.
      if (start == MISSING_INT) start = -1;
      const win::UINT message = id == 51 ? win::CB_FINDSTRING : id == 52 ? win::CB_FINDSTRINGEXACT : win::CB_SELECTSTRING;
      const win::LRESULT reply = Send(message, wp(start), reinterpret_cast<win::LPARAM>(text));
      // CB_SELECTSTRING also selects the match; its reply is not passed to the script.
      if (id != 62) answer(reply);
      return;
    }
    case 53: answer(Send(win::CB_GETDROPPEDSTATE, 0, 0)); return;
    case 54:
      if (!m_run.IsArgumentMissing(0)) Send(win::CB_LIMITTEXT, wp(m_run.GetIntArgument(0)), 0);
      return;
    case 55: answer(Send(win::CB_GETITEMDATA, wp(Int(0, 0)), 0)); return;
    case 56: Send(win::CB_SETITEMDATA, wp(Int(0, 0)), Int(1, 0)); return;
    case 57: answer(Send(win::CB_GETLBTEXTLEN, wp(Int(0, 0)), 0)); return;
    case 58: answer(Send(win::CB_GETTOPINDEX, 0, 0)); return;
    case 59: answer(Send(win::CB_SETTOPINDEX, wp(Int(0, 0)), 0)); return;
    case 60: Send(win::CB_SHOWDROPDOWN, 1, 0); return;
    case 61: Send(win::CB_SHOWDROPDOWN, 0, 0); return;
    case 63: answer(Send(win::CB_GETHORIZONTALEXTENT, 0, 0)); return;
    case 64: Send(win::CB_SETHORIZONTALEXTENT, wp(Int(0, 10)), 0); return;
    case 65: answer(Send(win::CB_GETITEMHEIGHT, 0, 0)); return;
    case 66: Send(win::CB_SETITEMHEIGHT, 0, Int(0, 10) & 0xFFFF); return;
    // Item index -1 addresses the selection field, while the two members above use 0 for the list
    // items.
    case 67: answer(Send(win::CB_GETITEMHEIGHT, wp(-1), 0)); return;
    case 68: Send(win::CB_SETITEMHEIGHT, wp(-1), Int(0, 15) & 0xFFFF); return;
    case 69: answer(Send(win::CB_GETDROPPEDWIDTH, 0, 0)); return;
    case 70: Send(win::CB_SETDROPPEDWIDTH, wp(Int(0, 10)), 0); return;
    default: return;
  }
}

win::LRESULT CIComboBox::ParentHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                                    win::LPARAM lparam) {
  // The parent receives WM_COMMAND from its other controls too, so the cast below filters out
  // senders that are not combo boxes.
  if (message != win::WM_COMMAND) return 0;
  auto* combo = dynamic_cast<CIComboBox*>(GetWindowObject(reinterpret_cast<win::HWND>(lparam)));
  if (combo == nullptr) return 0;
  const BlockRecord* handler = nullptr;
  // The high word holds the notification code and the low word the control id: 0x00010005 is code
  // 1, CBN_SELCHANGE, from control 5. A listed code counts as handled even when no handler is
  // assigned.
  switch ((wparam >> 16) & 0xFFFF) {
    case win::CBN_SELCHANGE: handler = combo->m_onSelChanged; break;
    case win::CBN_DBLCLK: handler = combo->m_onDblClick; break;
    case win::CBN_SETFOCUS: handler = combo->m_onSetFocus; break;
    case win::CBN_KILLFOCUS: handler = combo->m_onKillFocus; break;
    case win::CBN_EDITCHANGE: handler = combo->m_onEditChanged; break;
    default: return 0;
  }
  combo->Post(handler);
  *handled = 1;
  return 0;
}

void RegisterComboBoxClass() {
  ScriptClassEntry entry;
  entry.create = &MakeComboBox;
  entry.firstStaticId = 71;
  entry.statics = kStatics;
  // Taken from the array, so the count follows when a constant is added.
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassComboBox, entry);
}
