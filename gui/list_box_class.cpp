/*
 * Puts a script object over the Windows list box control: member calls become LB_ messages, and
 * the control's notifications become script events. CallMember reads the arguments, goes through
 * Send and stores the reply in the interpreter's result cell. In the other direction the control
 * reports to its parent window, where ParentHook finds the list box again and posts the matching
 * handler. The items live in the control, so before the window exists queries get LB_ERR or a
 * value derived from it.
 */
#include "gui/list_box_class.h"

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "gui/window_class.h"
#include "platform/controls/listbox.h"
#include "platform/gdi/device_context.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace {

// The constants 0xAAD00000 to 0xAAD00007 count along the table below: SORT is 0xAAD00005, and
// position 5 holds 0x2, the LBS_SORT bit. Position 6 holds 0 and has no constant, so keep it when
// adding styles, or USETABSTOPS moves off position 7.
constexpr std::uint32_t kListBoxTag = 0xAAD00000u;
// DISABLENOSCROLL, EXTENDEDSEL, MULTIPLESEL, NOINTEGRALHEIGHT, NOSEL, SORT, (none), USETABSTOPS.
constexpr std::uint32_t kListBoxTable[] = {0x1000, 0x800, 0x8, 0x100, 0x4000, 0x2, 0, 0x80, 0xFFFFFFFFu};
// LBS_NOTIFY has to stay: without it the control sends no selection or double-click notifications,
// and ParentHook would have nothing to post for them.
constexpr std::uint32_t kListBoxStyle = 0x44800001u;  // WS_CHILD, WS_CLIPSIBLINGS, WS_BORDER, LBS_NOTIFY

CIBaseClassImpl* MakeListBox(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIListBox(interpreter, descriptor);
}

// The statics table holds plain function pointers that get only the interpreter, so each constant
// needs a function of its own. Values such as 0xDEB20000 become negative in the signed result with
// their bits unchanged.
template <std::uint32_t Value>
void ListBoxConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 75 to 91: the ten shared window constants, then the class's own.
const StaticMemberFunction kStatics[] = {
    &ListBoxConstant<0xDEB20000u>, &ListBoxConstant<0xDEB00001u>, &ListBoxConstant<0xDEB10002u>,
    &ListBoxConstant<0xDEB00003u>, &ListBoxConstant<0xDEB00004u>, &ListBoxConstant<0xDEB20005u>,
    &ListBoxConstant<0xDEB00006u>, &ListBoxConstant<1>,           &ListBoxConstant<2>,
    &ListBoxConstant<4>,
    &ListBoxConstant<0xAAD00000u>,  // DISABLENOSCROLL
    &ListBoxConstant<0xAAD00001u>,  // EXTENDEDSEL
    &ListBoxConstant<0xAAD00002u>,  // MULTIPLESEL
    &ListBoxConstant<0xAAD00003u>,  // NOINTEGRALHEIGHT
    &ListBoxConstant<0xAAD00004u>,  // NOSEL
    &ListBoxConstant<0xAAD00005u>,  // SORT
    &ListBoxConstant<0xAAD00007u>,  // USETABSTOPS
};

}  // namespace

CIListBox::CIListBox(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, kListBoxStyle, 0);
  AddAttributeGroup(kListBoxTable, kListBoxTag);
}

// The window class must be registered before the window is made. A list box sends its
// notifications and colour requests to its parent, so the hook goes there, and only when the
// window was made and a parent exists. The base Create runs in either case.
std::int32_t CIListBox::Create() {
  platform::controls::RegisterListBoxClass();
  if (CreateControlWindow(platform::controls::kListBoxClass, nullptr, this, nullptr,
                          kCreateKeepChild | kCreateSetProperty) != nullptr &&
      m_parent != nullptr) {
    m_parent->AddMessageHook(&CIListBox::ParentHook);
  }
  return CIChildWindow::Create();
}

void CIListBox::Destroy() {
  // While a reset is in progress the parent is not touched at all. Otherwise the hook comes off
  // before the base class lets go of the window.
  if (!m_run.IsResetInProgress() && m_parent != nullptr) m_parent->RemoveMessageHook(&CIListBox::ParentHook);
  CIChildWindow::Destroy();
  // Must stay last, since no member may be used after it.
  delete this;
}

// Without a window the answer is LB_ERR, which is -1, so callers meet the same value as for a
// request the control refused.
win::LRESULT CIListBox::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (m_window == nullptr) return win::LB_ERR;
  return win::SendMessage(m_window, message, wparam, lparam);
}

std::int32_t CIListBox::Int(std::int32_t index, std::int32_t missing) {
  return m_run.IsArgumentMissing(index) ? missing : m_run.GetIntArgument(index);
}

// Tells the two arguments apart by kind, not by place: ("x", 3) and (3, "x") give the same result.
// An output without an argument is left alone, so callers set their defaults first. Arguments
// after the second are ignored, and the result says only whether a text was found.
bool CIListBox::TextAndIndex(const char** text, std::int32_t* index) {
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

// 0x808 joins LBS_MULTIPLESEL (0x8) and LBS_EXTENDEDSEL (0x800). The style is read from the live
// window, and either bit means that the multiple-selection messages apply.
bool CIListBox::IsMultiple() {
  if (m_window == nullptr) return false;
  return (static_cast<std::uint32_t>(win::GetWindowLong(m_window, win::GWL_STYLE)) & 0x808u) != 0;
}

void CIListBox::ItemText(std::int32_t index, CValue* out) {
  const win::LRESULT length = Send(win::LB_GETTEXTLEN, static_cast<win::WPARAM>(index), 0);
  if (length < 0) {
    out->SetString("");
    return;
  }
  // LB_GETTEXTLEN leaves out the ending zero that LB_GETTEXT writes. For "abc" the length is 3,
  // the buffer takes 4 bytes and is cut back to 3 afterwards.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  Send(win::LB_GETTEXT, static_cast<win::WPARAM>(index), reinterpret_cast<win::LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(length));
  out->SetString(buffer.c_str());
}

std::int32_t CIListBox::ItemRect(std::int32_t part) {
  win::RECT r{};
  // An index the control refuses answers 0.
  if (Send(win::LB_GETITEMRECT, static_cast<win::WPARAM>(Int(0, 0)), reinterpret_cast<win::LPARAM>(&r)) == win::LB_ERR)
    return 0;
  // Parts 0 and 1 are the left and top edges, 2 the width and 3 the height. A rectangle from (2,
  // 16) to (98, 32) gives 2, 16, 96 and 16.
  switch (part) {
    case 0: return r.left;
    case 1: return r.top;
    case 2: return r.right - r.left;
    default: return r.bottom - r.top;
  }
}

// A null handler means the script assigned none, and nothing is queued. The list box is both the
// target of the event and its argument.
void CIListBox::Post(const BlockRecord* handler) {
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  m_run.PostEvent(handler, this, &self);
}

void CIListBox::CallMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  // The step through the 32-bit UINT keeps -1 at 0xFFFFFFFF where WPARAM has 64 bits, instead of
  // spreading the sign over the upper half.
  auto wp = [](std::int32_t v) { return static_cast<win::WPARAM>(static_cast<win::UINT>(v)); };
  switch (id) {
    case 38: Send(win::LB_RESETCONTENT, 0, 0); return;
    case 39: {
      if (m_run.IsArgumentMissing(0)) {
        result->SetInt(-1);
        return;
      }
      const char* text = m_run.GetStringArgument(0);
      result->SetInt(static_cast<std::int32_t>(Send(win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text ? text : ""))));
      return;
    }
    case 40: {
      const char* text = nullptr;
      std::int32_t index = -1;
      if (!TextAndIndex(&text, &index)) {
        result->SetInt(-1);
        return;
      }
      // An omitted position becomes -1, which LB_INSERTSTRING takes as the end of the list.
      if (index == MISSING_INT) index = -1;
      result->SetInt(static_cast<std::int32_t>(Send(win::LB_INSERTSTRING, wp(index), reinterpret_cast<win::LPARAM>(text))));
      return;
    }
    case 41:
      if (!m_run.IsArgumentMissing(0)) Send(win::LB_DELETESTRING, wp(m_run.GetIntArgument(0)), 0);
      return;
    case 42: {
      if (IsMultiple()) {
        // LB_SETSEL takes the on/off flag in wparam and the item in lparam, so the script's second
        // argument goes first. The flag defaults to 1, which selects.
        Send(win::LB_SETSEL, wp(Int(1, 1)), Int(0, 0));
        return;
      }
      if (m_run.IsArgumentMissing(0)) return;
      Send(win::LB_SETCURSEL, wp(m_run.GetIntArgument(0)), 0);
      // The control tells nothing of a selection made by program: the class posts the event.
      Post(m_onSelChanged);
      return;
    }
    case 43: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETCURSEL, 0, 0))); return;
    case 44: {
      if (IsMultiple()) {
        // LB_GETSELCOUNT answers an error for a single-selection list, so that kind is counted
        // below from its current selection, as 0 or 1. An error here counts as 0.
        const win::LRESULT n = Send(win::LB_GETSELCOUNT, 0, 0);
        result->SetInt(n == -1 ? 0 : static_cast<std::int32_t>(n));
      } else {
        result->SetInt(Send(win::LB_GETCURSEL, 0, 0) != -1 ? 1 : 0);
      }
      return;
    }
    case 45:
      if (m_run.IsArgumentMissing(0)) {
        result->SetString("");
        return;
      }
      ItemText(m_run.GetIntArgument(0), result);
      return;
    case 46: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETCOUNT, 0, 0))); return;
    case 47: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case 48: m_onSelChanged = m_run.ReadHandlerAssignment(); return;
    case 49:
    case 50:
    case 66: {
      const char* text = "";
      // These searches begin behind the given item, so -1 makes them start with the first one.
      // Without a text argument the search runs with an empty text.
      std::int32_t start = -1;
      TextAndIndex(&text, &start);
      if (start == MISSING_INT) start = -1;
      const win::UINT message = id == 49 ? win::LB_FINDSTRING : id == 50 ? win::LB_FINDSTRINGEXACT : win::LB_SELECTSTRING;
      result->SetInt(static_cast<std::int32_t>(Send(message, wp(start), reinterpret_cast<win::LPARAM>(text))));
      return;
    }
    case 51: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETCARETINDEX, 0, 0))); return;
    case 52: Send(win::LB_SETCARETINDEX, wp(Int(0, 0)), 0); return;
    case 53: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETITEMDATA, wp(Int(0, 0)), 0))); return;
    case 54: Send(win::LB_SETITEMDATA, wp(Int(0, 0)), Int(1, 0)); return;
    case 55: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETITEMHEIGHT, 0, 0))); return;
    case 56: Send(win::LB_SETITEMHEIGHT, 0, Int(0, 10) & 0xFFFF); return;
    case 57: result->SetInt(ItemRect(0)); return;
    case 58: result->SetInt(ItemRect(1)); return;
    case 59: result->SetInt(ItemRect(2)); return;
    case 60: result->SetInt(ItemRect(3)); return;
    case 61: {
      if (IsMultiple()) {
        result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETSEL, wp(Int(0, 0)), 0)));
      } else if (m_run.IsArgumentMissing(0)) {
        result->SetInt(0);
      } else {
        // LB_GETSEL is kept for the multiple kinds. A single-selection list compares the asked
        // index with its one current selection.
        result->SetInt(m_run.GetIntArgument(0) == Send(win::LB_GETCURSEL, 0, 0) ? 1 : 0);
      }
      return;
    }
    case 62: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETTEXTLEN, wp(Int(0, 0)), 0))); return;
    case 63: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETTOPINDEX, 0, 0))); return;
    case 64: result->SetInt(static_cast<std::int32_t>(Send(win::LB_SETTOPINDEX, wp(Int(0, 0)), 0))); return;
    case 65: {
      // Packs x into the low word and y into the high word: (5, 20) becomes 0x00140005. In the
      // reply the high word is nonzero when the point lies outside the client area, which the
      // script sees as -1.
      const win::LPARAM point = (Int(0, 0) & 0xFFFF) | ((Int(1, 0) & 0xFFFF) << 16);
      const win::LRESULT reply = Send(win::LB_ITEMFROMPOINT, 0, point);
      result->SetInt(((reply >> 16) & 0xFFFF) != 0 ? -1 : static_cast<std::int32_t>(reply & 0xFFFF));
      return;
    }
    case 67: {
      std::uint32_t first = static_cast<std::uint32_t>(Int(0, 0)), last = static_cast<std::uint32_t>(Int(1, 0));
      // LB_SELITEMRANGE wants the lower index in the low word, so 5 and 2 are sent as 0x00050002.
      if (first > last) std::swap(first, last);
      Send(win::LB_SELITEMRANGE, wp(Int(2, 1)), static_cast<win::LPARAM>((first & 0xFFFF) | ((last & 0xFFFF) << 16)));
      return;
    }
    case 68: Send(win::LB_SETHORIZONTALEXTENT, wp(Int(0, 10)), 0); return;
    case 69: {
      const std::uint32_t quarter = static_cast<std::uint32_t>(platform::controls::kListBaseUnitX) / 4;
      // Tab stops are sent in dialog units, a quarter of the base width each. With a base width of
      // 8 the quarter is 2, and 40 pixels become 20 units. A base width below 4 would make the
      // division below one by zero.
      if (quarter == 0) return;
      std::vector<std::int32_t> stops;
      for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
        if (m_run.IsArgumentMissing(i)) continue;
        stops.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(m_run.GetIntArgument(i)) / quarter));
      }
      // SendMessage returns after the control has handled the message, so the local vector lives
      // long enough. The count is that of the stops kept, as omitted arguments were skipped.
      Send(win::LB_SETTABSTOPS, stops.size(), reinterpret_cast<win::LPARAM>(stops.data()));
      return;
    }
    case 70: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case 71: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case 72: result->SetInt(static_cast<std::int32_t>(Send(win::LB_GETHORIZONTALEXTENT, 0, 0))); return;
    case 73: {
      // Made before the count is asked, so the script gets an empty array when nothing is selected
      // or the list allows one selection only.
      result->MakeArray();
      const win::LRESULT n = Send(win::LB_GETSELCOUNT, 0, 0);
      if (n <= 0) return;
      std::vector<std::int32_t> items(static_cast<std::size_t>(n));
      const win::LRESULT got = Send(win::LB_GETSELITEMS, static_cast<win::WPARAM>(n), reinterpret_cast<win::LPARAM>(items.data()));
      // Runs to the number the control really filled in. An error reply of -1 adds no elements.
      for (win::LRESULT i = 0; i < got; ++i) {
        CValue v(m_run.Services(), items[static_cast<std::size_t>(i)]);
        result->SetArrayValue(static_cast<std::int32_t>(i), &v);
      }
      return;
    }
    default: return;
  }
}

// One function serves every list box of a parent, since lparam of both messages carries the
// control's window. Other controls fail the cast and are left to the parent, with handled
// untouched.
win::LRESULT CIListBox::ParentHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                                   win::LPARAM lparam) {
  if (message != win::WM_COMMAND && message != win::WM_CTLCOLORLISTBOX) return 0;
  auto* list = dynamic_cast<CIListBox*>(GetWindowObject(reinterpret_cast<win::HWND>(lparam)));
  if (list == nullptr) return 0;
  if (message == win::WM_CTLCOLORLISTBOX) {
    auto dc = reinterpret_cast<win::HDC>(wparam);
    win::SetTextColor(dc, list->GetTextColour());
    win::SetBkMode(dc, win::OPAQUE);
    win::SetBkColor(dc, list->GetBackColour());
    *handled = 1;
    // The reply to a colour request must be the brush for the background; the text colours were
    // set on the control's context just before.
    return reinterpret_cast<win::LRESULT>(list->GetBackgroundBrush());
  }
  const BlockRecord* handler = nullptr;
  // The high word of wparam is the notification code and the low word the control's id: 0x00010005
  // is code 1, LBN_SELCHANGE, from control 5.
  switch ((wparam >> 16) & 0xFFFF) {
    case win::LBN_SELCHANGE: handler = list->m_onSelChanged; break;
    case win::LBN_DBLCLK: handler = list->m_onDblClick; break;
    case win::LBN_SETFOCUS: handler = list->m_onSetFocus; break;
    case win::LBN_KILLFOCUS: handler = list->m_onKillFocus; break;
    default: return 0;
  }
  // The four known codes count as handled even when the script assigned no handler.
  list->Post(handler);
  *handled = 1;
  return 0;
}

void RegisterListBoxClass() {
  ScriptClassEntry entry;
  entry.create = &MakeListBox;
  entry.firstStaticId = 74;
  entry.statics = kStatics;
  // Taken from the table, so a constant added there is counted here without a change.
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassListBox, entry);
}
