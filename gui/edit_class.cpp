// CIEdit: creation with its subclassing procedure and parent hook, its members and its end.
#include "gui/edit_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/file_handles.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/number_text.h"
#include "engine/foundation/result_code.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/edit_members.h"
#include "engine/services/app_container.h"
#include "gui/window_class.h"
#include "platform/controls/edit_messages.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/system/char_case.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace {

// The Edit's attribute group: MULTILINE .. ALIGNRIGHT set these style bits.
constexpr std::uint32_t kEditAttributeTag = 0xAAD00000u;
// Eleven entries stand before the closing 0xFFFFFFFF, as many as there are constants from
// 0xAAD00000 to 0xAAD0000A in kStatics. An attribute added to one list needs its place in the
// other.
constexpr std::uint32_t kEditStyleTable[] = {0x4, 0x80, 0x40, 0x800, 0x20, 0x8, 0x10, 0x100, 0x1, 0, 0x2, 0xFFFFFFFFu};
constexpr std::uint32_t kInsertCanUndo = 0x89AF0001u;
// The upper 16 bits shared by the 0x89AF constants. InsertTextMember uses them to tell an option
// from an arbitrary number.
constexpr std::uint32_t kButtonGroup = 0x89AF0000u;
// LoadText takes no more than an edit control holds.
constexpr std::uint32_t kLargestText = 0x7FFFFFFEu;

// The EDIT class's own procedure, for windows that have no Edit object (any more).
win::WNDPROC g_classProcedure = nullptr;

// Answers null instead of throwing when memory runs out, so the caller has to check.
CIBaseClassImpl* MakeEdit(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIEdit(interpreter, descriptor);
}

// One instantiation per constant. The cast keeps the bit pattern, so a value such as 0xDEB20000
// reaches the script as a negative integer.
template <std::uint32_t Value>
void EditConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 82 to 106 in order.
const StaticMemberFunction kStatics[] = {
    &EditConstant<0xDEB20000>, &EditConstant<0xDEB00001>, &EditConstant<0xDEB10002>, &EditConstant<0xDEB00003>,
    &EditConstant<0xDEB00004>, &EditConstant<0xDEB20005>, &EditConstant<0xDEB00006>, &EditConstant<1>,
    &EditConstant<2>,          &EditConstant<4>,          &EditConstant<0xAAD00000>, &EditConstant<0xAAD00001>,
    &EditConstant<0xAAD00002>, &EditConstant<0xAAD00003>, &EditConstant<0xAAD00004>, &EditConstant<0xAAD00005>,
    &EditConstant<0xAAD00006>, &EditConstant<0xAAD00007>, &EditConstant<0xAAD00008>, &EditConstant<0xAAD00009>,
    &EditConstant<0xAAD0000A>, &EditConstant<0x89AF0001>, &EditConstant<0x89AF0002>, &EditConstant<0x89AF0003>,
    &EditConstant<0x89AF0001>,
};
// Ties the table to the id range: 25 entries make kEditFirstStaticId 81, and entry 0 answers id
// 82. Adding or dropping a constant without moving the ids stops the build here.
static_assert(std::size(kStatics) == 106 - kEditFirstStaticId);

// The cast yields null when the window's object is of another class, so callers can pass the
// handle of whichever control sent a message and test the result.
CIEdit* EditOf(win::HWND window) { return dynamic_cast<CIEdit*>(GetWindowObject(window)); }

// Sees every message of an Edit's window before the control: mouse buttons become events.
win::LRESULT EditWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  CIEdit* edit = EditOf(window);
  // The previous procedure is null until Create has stored it and again once Destroy has cleared
  // it; calling through it at those times would crash.
  if (edit == nullptr || edit->GetPreviousProcedure() == nullptr) {
    // The control keeps its own state until WM_NCDESTROY, with or without an Edit.
    if (g_classProcedure != nullptr) return win::CallWindowProc(g_classProcedure, window, message, wparam, lparam);
    // Reached only while no Edit has yet been subclassed, since the first successful Create fills
    // g_classProcedure for good.
    return win::DefWindowProc(window, message, wparam, lparam);
  }
  switch (message) {
    case win::WM_LBUTTONDOWN: case win::WM_LBUTTONUP: case win::WM_LBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN: case win::WM_MBUTTONUP: case win::WM_MBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN: case win::WM_RBUTTONUP: case win::WM_RBUTTONDBLCLK:
      edit->QueueMouseEvent(message, lparam);
      break;
    default:
      break;
  }
  // Mouse messages are passed on as well: the script event is an addition, and the control still
  // needs the click to move its caret, select text and take the focus.
  return win::CallWindowProc(edit->GetPreviousProcedure(), window, message, wparam, lparam);
}

// On the parent Window: the notifications and colour requests of its Edits.
win::LRESULT EditHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_COMMAND) {
    // For a control's notification lparam holds the control's window and the high word of wparam
    // the code. Commands from menus and from other controls find no Edit and leave handled as it
    // was.
    CIEdit* edit = EditOf(reinterpret_cast<win::HWND>(lparam));
    if (edit == nullptr) return 0;
    const BlockRecord* const* handler = edit->HandlerOfNotification(win::HIWORD(wparam));
    if (handler == nullptr) return 0;
    // A known notification counts as handled even when the script has set no handler; only the
    // event is left out.
    if (*handler != nullptr) edit->PostOwnEvent(*handler);
    *handled = 1;
    return 0;
  }
  // A read-only or disabled edit control asks for its colours with WM_CTLCOLORSTATIC, an editable
  // one with WM_CTLCOLOREDIT. Both are needed for the Edit to keep its colours after SetReadOnly.
  if (message == win::WM_CTLCOLOREDIT || message == win::WM_CTLCOLORSTATIC) {
    CIEdit* edit = EditOf(reinterpret_cast<win::HWND>(lparam));
    if (edit == nullptr) return 0;
    auto dc = reinterpret_cast<win::HDC>(wparam);
    win::SetTextColor(dc, edit->GetTextColour());
    // With OPAQUE the cells behind the characters are filled with the background colour set next;
    // the brush returned below covers the rest of the control.
    win::SetBkMode(dc, win::OPAQUE);
    win::SetBkColor(dc, edit->GetBackColour());
    *handled = 1;
    // Windows paints with this brush after the hook has returned and does not free it, so it has
    // to outlive the call and stays the Edit's to manage.
    return reinterpret_cast<win::LRESULT>(edit->GetBackgroundBrush());
  }
  return 0;
}

bool IsString(const CValue* value) { return value->GetKind() == ValueKind::String; }

// The run-time library's reading of a decimal integer, held to the 32-bit limits.
std::int32_t ReadSaturatedInt(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // At most one sign is read, and reading stops at the first character that is not a digit: "
  // -12px" gives -12, while "px" and "" give 0.
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Holding the value at 2147483648 in every round keeps the next multiplication far inside 64
    // bits, however many digits follow. That limit is one above the largest positive result
    // because the negative side needs it.
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  // For "9999999999" the loop ends at 2147483648, which becomes 2147483647 here; with a minus sign
  // the line above answers -2147483648.
  return value > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<std::int32_t>(value);
}

}  // namespace

// Sets only the defaults for position, size and style. There is no window before Create, and until
// then the members that go through Send have no effect on a control.
CIEdit::CIEdit(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, 0x44800000u, 0);
  AddAttributeGroup(kEditStyleTable, kEditAttributeTag);
}

// The subclassing and the parent hook are undone in Destroy, not here, so an Edit that has been
// created must end through Destroy.
CIEdit::~CIEdit() = default;

// The order matters: the window class must be registered before the window is made, and the window
// must exist before its procedure can be replaced. If no window comes about, subclassing and hook
// are skipped and the base class still gives the answer.
std::int32_t CIEdit::Create() {
  platform::controls::RegisterEditClass();
  CreateControlWindow(platform::controls::kEditClassName, nullptr, this, nullptr, kCreateKeepChild | kCreateSetProperty);
  if (m_window != nullptr) {
    // The returned old procedure is what makes the control work as an edit control. EditWindowProc
    // forwards to it and Destroy puts it back.
    m_previousProcedure = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(m_window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&EditWindowProc)));
    // The first Edit's former procedure is the window class's own. It is kept beyond that Edit's
    // life so that EditWindowProc can serve windows whose object is gone.
    if (g_classProcedure == nullptr) g_classProcedure = m_previousProcedure;
    // Each Edit adds the hook once here and Destroy removes it once; the two calls have to stay
    // paired.
    if (m_parent != nullptr) m_parent->AddMessageHook(&EditHook);
  }
  return CIChildWindow::Create();
}

// Ends the Edit and frees it, so neither the caller nor code after the last line may use the
// object again. The old procedure is restored first, while both the window handle and the
// procedure are still known.
void CIEdit::Destroy() {
  if (m_previousProcedure != nullptr && m_window != nullptr) {
    win::SetWindowLongPtr(m_window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_previousProcedure));
  }
  // Should EditWindowProc still run for this object, the null sends it down the class procedure's
  // path.
  m_previousProcedure = nullptr;
  // While the whole run is being torn down the parent is left alone; otherwise the hook must go
  // before the base class ends the control.
  if (!m_run.IsTearingDown() && m_parent != nullptr) m_parent->RemoveMessageHook(&EditHook);
  CIChildWindow::Destroy();
  delete this;
}

// Answers 1 only for a multi-line Edit that is not a tab stop, where the Tab key belongs to the
// text. A single-line Edit, or one marked as a tab stop, answers 0.
std::int32_t CIEdit::ConsumesTab() { return (m_style & win::ES_MULTILINE) != 0 && IsTabStop() == 0 ? 1 : 0; }

// Maps the nine button messages to three handlers and a button constant. The second press of a
// double click arrives as a DBLCLK message, so it reaches OnDblClick and not OnMouseDown.
void CIEdit::QueueMouseEvent(win::UINT message, win::LPARAM lparam) {
  const BlockRecord* handler = nullptr;
  std::int32_t button = LEFTBUTTON;
  switch (message) {
    case win::WM_LBUTTONDOWN: handler = m_onMouseDown; break;
    case win::WM_LBUTTONUP: handler = m_onMouseUp; break;
    case win::WM_LBUTTONDBLCLK: handler = m_onDblClick; break;
    case win::WM_MBUTTONDOWN: handler = m_onMouseDown, button = MIDDLEBUTTON; break;
    case win::WM_MBUTTONUP: handler = m_onMouseUp, button = MIDDLEBUTTON; break;
    case win::WM_MBUTTONDBLCLK: handler = m_onDblClick, button = MIDDLEBUTTON; break;
    case win::WM_RBUTTONDOWN: handler = m_onMouseDown, button = RIGHTBUTTON; break;
    case win::WM_RBUTTONUP: handler = m_onMouseUp, button = RIGHTBUTTON; break;
    case win::WM_RBUTTONDBLCLK: handler = m_onDblClick, button = RIGHTBUTTON; break;
    default: return;
  }
  // Without a handler no values are built and nothing is queued.
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  // The coordinates are signed 16-bit halves of lparam, relative to the control's client area.
  // While the mouse is captured they can lie outside it: a low word of 0xFFFB gives x = -5.
  CValue x(m_run.Services(), win::GET_X_LPARAM(lparam)), y(m_run.Services(), win::GET_Y_LPARAM(lparam));
  CValue which(m_run.Services(), button);
  // The handler receives the Edit, x, y and the button, in this order.
  m_run.QueueEvent(handler, &self, &x, &y, &which);
}

// Answers the address of the handler field, not its value, so that EditHook can tell two cases
// apart: null means an unknown code, and a pointer to a null field means a known event without a
// handler.
const BlockRecord* const* CIEdit::HandlerOfNotification(win::WORD code) const {
  switch (code) {
    case win::EN_CHANGE: return &m_onTextChanged;
    case win::EN_SETFOCUS: return &m_onSetFocus;
    case win::EN_KILLFOCUS: return &m_onKillFocus;
    case win::EN_MAXTEXT: return &m_onMaxTextReached;
    case win::EN_HSCROLL: return &m_onHorizontalScroll;
    case win::EN_VSCROLL: return &m_onVerticalScroll;
    default: return nullptr;
  }
}

// Expects a handler that is not null; EditHook tests it before the call. The Edit itself is the
// event's only argument.
void CIEdit::PostOwnEvent(const BlockRecord* handler) {
  CValue self(static_cast<CIBaseClassImpl*>(this));
  m_run.PostEvent(handler, this, &self);
}

// Without a window every request answers 0 and writes nothing through pointers in its parameters,
// so callers must initialise their output variables.
win::LRESULT CIEdit::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (m_window == nullptr) return 0;
  return win::SendMessage(m_window, message, wparam, lparam);
}

std::int32_t CIEdit::OptionalInt(std::int32_t index, std::int32_t fallback) {
  return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
}

// Ids 1 to 37 are the members shared by the child controls; every other id is looked up among the
// Edit's own.
void CIEdit::CallMember(std::int32_t member_id) {
  if (member_id >= 1 && member_id <= 37) {
    CallSharedMember(member_id);
    return;
  }
  CallOwnMember(member_id);
}

// Most members are one message to the control. Those that command or assign leave the result cell
// alone, as does an unknown id.
void CIEdit::CallOwnMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  auto answer = [&](win::LRESULT value) { result->SetInt(static_cast<std::int32_t>(value)); };
  // The control may report true as any nonzero value; scripts get exactly 1 or 0.
  auto flag = [](win::LRESULT value) { return value != 0 ? 1 : 0; };
  // Start at 0 because Send leaves them untouched when there is no window.
  win::DWORD start = 0, end = 0;
  switch (static_cast<EditMember>(id)) {
    case EditMember::Copy: Send(win::WM_COPY, 0, 0); return;
    case EditMember::Cut: Send(win::WM_CUT, 0, 0); return;
    case EditMember::Paste: Send(win::WM_PASTE, 0, 0); return;
    case EditMember::Undo: Send(win::WM_UNDO, 0, 0); return;
    case EditMember::SetModified: Send(win::EM_SETMODIFY, static_cast<win::WPARAM>(OptionalInt(0, 1)), 0); return;
    case EditMember::GetSelection: GetSelectionMember(); return;
    case EditMember::SetSelection:
      // Without arguments this sends -1 and -1, which removes the selection; a single 0 gives 0
      // and -1, which selects the whole text. The cast through LONG_PTR extends the sign, so -1 is
      // still -1 in a 64-bit parameter.
      Send(win::EM_SETSEL, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, -1))),
           static_cast<win::LPARAM>(OptionalInt(1, -1)));
      return;
    // Replacing the selection with an empty text deletes it, and TRUE keeps the deletion open to
    // Undo.
    case EditMember::DeleteSelection: Send(win::EM_REPLACESEL, win::TRUE, reinterpret_cast<win::LPARAM>("")); return;
    case EditMember::ClearUndoBuffer: Send(win::EM_EMPTYUNDOBUFFER, 0, 0); return;
    case EditMember::SetMaxSize:
      Send(win::EM_LIMITTEXT, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, -1))), 0);
      return;
    case EditMember::GetMaxSize: answer(Send(win::EM_GETLIMITTEXT, 0, 0)); return;
    case EditMember::OnTextChanged: m_onTextChanged = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnSetFocus: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnKillFocus: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnMaxTextReached: m_onMaxTextReached = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnHorizontalScroll: m_onHorizontalScroll = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnVerticalScroll: m_onVerticalScroll = m_run.ReadHandlerAssignment(); return;
    case EditMember::CanUndo: answer(flag(Send(win::EM_CANUNDO, 0, 0))); return;
    case EditMember::GetFirstVisibleLine: answer(Send(win::EM_GETFIRSTVISIBLELINE, 0, 0)); return;
    case EditMember::GetLineContent: GetLineContentMember(); return;
    case EditMember::GetLineCount: answer(Send(win::EM_GETLINECOUNT, 0, 0)); return;
    case EditMember::IsModified: answer(flag(Send(win::EM_GETMODIFY, 0, 0))); return;
    case EditMember::GetStartSelection:
      // The positions are taken through the pointers because the message's return value packs them
      // into 16 bits each, too little for a long text.
      Send(win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
      answer(static_cast<std::int32_t>(start));
      return;
    case EditMember::GetEndSelection:
      Send(win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
      answer(static_cast<std::int32_t>(end));
      return;
    case EditMember::GetLineLength: {
      const win::LRESULT index = Send(win::EM_LINEINDEX, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, 0))), 0);
      answer(Send(win::EM_LINELENGTH, static_cast<win::WPARAM>(index), 0));
      return;
    }
    case EditMember::Scroll:
      Send(win::EM_LINESCROLL, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, 0))),
           static_cast<win::LPARAM>(OptionalInt(1, 0)));
      return;
    case EditMember::ScrollDownOneLine: Send(win::EM_SCROLL, win::SB_LINEDOWN, 0); return;
    case EditMember::ScrollUpOneLine: Send(win::EM_SCROLL, win::SB_LINEUP, 0); return;
    case EditMember::ScrollDownOnePage: Send(win::EM_SCROLL, win::SB_PAGEDOWN, 0); return;
    case EditMember::ScrollUpOnePage: Send(win::EM_SCROLL, win::SB_PAGEUP, 0); return;
    case EditMember::SetReadOnly:
      // The condition covers the whole "or": a missing argument or a nonzero one makes the Edit
      // read-only, and only an explicit 0 makes it editable again.
      Send(win::EM_SETREADONLY, m_run.IsArgumentMissing(0) || m_run.GetIntArgument(0) != 0 ? 1 : 0, 0);
      return;
    case EditMember::SetTabStops: SetTabStopsMember(); return;
    case EditMember::ReplaceSelection: ReplaceSelectionMember(); return;
    case EditMember::GetLineIndexFromCharIndex:
      // An index of -1 asks for the line that holds the caret or the start of the selection; a
      // missing argument asks for character 0.
      answer(Send(win::EM_LINEFROMCHAR, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, 0))), 0));
      return;
    case EditMember::GetCharIndexFromLineIndex:
      answer(Send(win::EM_LINEINDEX, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, 0))), 0));
      return;
    case EditMember::GetInt: GetIntMember(); return;
    case EditMember::GetFloat: GetFloatMember(); return;
    case EditMember::OnMouseDown: m_onMouseDown = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnMouseUp: m_onMouseUp = m_run.ReadHandlerAssignment(); return;
    case EditMember::OnDblClick: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case EditMember::LoadText: LoadTextMember(); return;
    case EditMember::SaveText: SaveTextMember(); return;
    case EditMember::InsertText: InsertTextMember(); return;
    default: return;
  }
}

void CIEdit::GetSelectionMember() {
  CValue* result = m_run.ResultCell();
  win::DWORD start = 0, end = 0;
  Send(win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
  // Equal positions mean that there is only a caret. The same test covers the missing window,
  // where both stay 0.
  if (end <= start || m_window == nullptr) {
    result->SetString("");
    return;
  }
  const std::string text = platform::wm::WindowText(m_window);
  // The end is exclusive: in "hello" the positions 1 and 3 give "el". The size test is needed
  // because substr throws when the start lies beyond the text, whereas an end beyond it is merely
  // cut.
  result->SetString(start < text.size() ? text.substr(start, end - start).c_str() : "");
}

// The whole line, as far as EM_GETLINE copied it.
void CIEdit::GetLineContentMember() {
  CValue* result = m_run.ResultCell();
  const win::LRESULT index = Send(win::EM_LINEINDEX, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, 0))), 0);
  // A negative answer is raised to 0 first, as it would turn into a huge buffer size once cast to
  // unsigned.
  const auto length = static_cast<std::size_t>(std::max<win::LRESULT>(0, Send(win::EM_LINELENGTH, static_cast<win::WPARAM>(index), 0)));
  // The extra three bytes leave room for the 16-bit size that EM_GETLINE reads from the buffer's
  // start, even when the line is empty, and for a zero at the end.
  std::vector<char> buffer(length + 3, '\0');
  // The size must fit a WORD, so a longer buffer is announced as 65535 instead of wrapping round
  // to a small number. For the line "cde" the buffer and the announced size are both 6.
  const auto room = static_cast<win::WORD>(buffer.size() > 0xFFFF ? 0xFFFF : buffer.size());
  std::memcpy(buffer.data(), &room, sizeof room);
  const win::LRESULT copied = Send(win::EM_GETLINE, static_cast<win::WPARAM>(OptionalInt(0, 0)), reinterpret_cast<win::LPARAM>(buffer.data()));
  // EM_GETLINE adds no terminator, so the count it returns decides how much of the buffer is text,
  // and never more than the measured length is kept.
  const std::size_t kept = std::min(length, static_cast<std::size_t>(std::max<win::LRESULT>(0, copied)));
  result->SetString(std::string(buffer.data(), kept).c_str());
}

void CIEdit::SetTabStopsMember() {
  const std::int32_t count = m_run.GetArgumentCount();
  // Tested before the window, so a call without arguments is an error even when there is no
  // control to set.
  if (count == 0) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  if (m_window == nullptr) return;
  // The width of a character: the control's font's average, the system font's without one.
  auto font = reinterpret_cast<win::HGDIOBJ>(Send(win::WM_GETFONT, 0, 0));
  win::HDC dc = win::GetDC(m_window);
  // A null answer to WM_GETFONT means that the control draws in the system font. The old font is
  // kept because it must be selected back before the device context is released.
  win::HGDIOBJ old = win::SelectObject(dc, font != nullptr ? font : win::GetStockObject(win::SYSTEM_FONT));
  win::TEXTMETRICA metrics{};
  win::GetTextMetricsA(dc, &metrics);
  win::SelectObject(dc, old);
  win::ReleaseDC(m_window, dc);
  const auto width = static_cast<std::uint32_t>(metrics.tmAveCharWidth);
  // Guards the division below.
  if (width == 0) return;
  std::vector<int> stops;
  try {
    stops.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    // The script gives pixels, but the control counts in dialog units, a quarter of the average
    // character width each. With an average width of 8, 40 pixels become 40 * 4 / 8 = 20 units;
    // fractions are dropped.
    stops.push_back(static_cast<int>(static_cast<std::uint32_t>(m_run.GetIntArgument(i)) * 4u / width));
  }
  // Missing arguments were skipped, so the count comes from the list and not from the argument
  // count. A single stop is repeated at that distance, and an empty list brings back the control's
  // default stops.
  Send(win::EM_SETTABSTOPS, stops.size(), reinterpret_cast<win::LPARAM>(stops.data()));
}

// The text and the can-undo flag in either order: a first argument that is not a text is the flag,
// and a second that is not a text sets the flag again.
void CIEdit::ReplaceSelectionMember() {
  const char* text = nullptr;
  std::int32_t canUndo = 1;
  CValue* first = m_run.GetArgument(0);
  if (IsString(first)) text = first->GetStringOrEmpty();
  else canUndo = m_run.GetIntArgument(0) != 0 ? 1 : 0;
  CValue* second = m_run.GetArgument(1);
  // For (0, "x") the first argument clears the flag and the second brings the text without
  // touching it; for ("x", 0) the flag is set here. With "x" alone the missing second argument
  // leaves the change undoable.
  if (IsString(second)) text = second->GetStringOrEmpty();
  else canUndo = m_run.IsArgumentMissing(1) || m_run.GetIntArgument(1) != 0 ? 1 : 0;
  Send(win::EM_REPLACESEL, static_cast<win::WPARAM>(canUndo), reinterpret_cast<win::LPARAM>(text != nullptr ? text : ""));
}

// Takes one text and any number of option constants in any order, and inserts the text without
// overwriting what is selected.
void CIEdit::InsertTextMember() {
  const char* text = nullptr;
  bool haveText = false;
  std::uint32_t options = 0;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    CValue* argument = m_run.GetArgument(i);
    if (IsString(argument)) {
      // A second text is an error, since there would be no telling which one to insert.
      if (haveText) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      haveText = true;
      text = argument->GetStringOrEmpty();
      continue;
    }
    if (argument->GetKind() == ValueKind::Object && argument->GetObject() == nullptr) continue;  // a null text
    const auto value = static_cast<std::uint32_t>(argument->GetInt());
    // Only numbers from the 0x89AF group pass; a plain 1 is refused even though its low bit equals
    // the undo bit.
    if ((value & 0xFFFF0000u) != kButtonGroup) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    options |= value;
  }
  // No option at all means an insertion that can be undone.
  if (options == 0) options = kInsertCanUndo;
  win::DWORD start = 0, end = 0;
  Send(win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
  // A start of -1 drops the selection; without this step EM_REPLACESEL would overwrite the
  // selected text.
  Send(win::EM_SETSEL, static_cast<win::WPARAM>(-1), static_cast<win::LPARAM>(start));
  // The whole pattern is compared because the options share their upper bits. 0x89AF0002 masked
  // with 0x89AF0001 leaves 0x89AF0000, so that insertion cannot be undone, whereas 0x89AF0003
  // passes.
  Send(win::EM_REPLACESEL, (options & kInsertCanUndo) == kInsertCanUndo ? 1 : 0,
       reinterpret_cast<win::LPARAM>(text != nullptr ? text : ""));
}

void CIEdit::GetIntMember() {
  char buffer[64] = {};
  // The limit of 62 includes the terminator, so at most 61 characters are read, and the zeroed
  // buffer reads as 0 when there is no window.
  if (m_window != nullptr) win::GetWindowTextA(m_window, buffer, 62);
  m_run.ResultCell()->SetInt(ReadSaturatedInt(buffer));
}

void CIEdit::GetFloatMember() {
  char buffer[64] = {};
  if (m_window != nullptr) win::GetWindowTextA(m_window, buffer, 62);
  // Reads the same first 61 characters as GetIntMember, but through the number reader for
  // floating-point text.
  m_run.ResultCell()->SetFloat(ReadNumberText(buffer));
}

void CIEdit::LoadTextMember() {
  CValue* result = m_run.ResultCell();
  // The failure answer is set first, so every early return below reports 0.
  result->SetInt(0);
  if (m_run.IsArgumentMissing(0)) return;
  const char* name = m_run.GetArgument(0)->GetStringOrEmpty();
  std::unique_ptr<CInputStream> stream;
  // A run with a container takes the text from its resources and does not fall back to the disk;
  // only a run without one opens the name as a file.
  if (CAppContainer* container = m_run.GetContainer()) {
    stream.reset(container->OpenResource(name, 1, 1));
  } else {
    auto file = std::make_unique<CFileInputStream>();
    if (file->OpenFile(name) == RESULT_OK) stream = std::move(file);
  }
  if (!stream) return;
  const std::uint32_t length = stream->Size();
  // An empty source counts as a failure and leaves the control's text as it was, as does one
  // larger than the control can hold.
  if (length < 1 || length > kLargestText) return;
  std::string text;
  try {
    text.resize(length);
  } catch (const std::bad_alloc&) {
    return;
  }
  std::uint32_t count = 0;
  const ResultCode read = stream->Read(text.data(), length, &count);
  // Reaching the end of the data early is acceptable; the next line then cuts the text to the
  // bytes that really arrived.
  if (read != RESULT_OK && read != RESULT_END_OF_DATA) return;
  text.resize(count);
  // The text is handed over as a zero-terminated string, so a zero byte in the data ends what the
  // control shows.
  if (m_window != nullptr) win::SetWindowTextA(m_window, text.c_str());
  result->SetInt(1);
}

void CIEdit::SaveTextMember() {
  CValue* result = m_run.ResultCell();
  // As in LoadTextMember, 0 stands until the text has been written.
  result->SetInt(0);
  if (m_run.IsArgumentMissing(0)) return;
  const char* path = m_run.GetArgument(0)->GetStringOrEmpty();
  FileHandle file = CreateFileHandle(path);
  if (file == win::INVALID_HANDLE_VALUE) return;
  const std::string text = m_window != nullptr ? platform::wm::WindowText(m_window) : std::string();
  // An empty text has nothing to write and counts as success. The result is kept in a variable so
  // that the file is closed on both outcomes before the answer is given.
  const bool written = text.empty() || WriteFileBlock(file, text.data(), static_cast<std::uint32_t>(text.size())) == RESULT_OK;
  CloseFileHandle(file);
  result->SetInt(written ? 1 : 0);
}

void RegisterEditClass() {
  ScriptClassEntry entry;
  entry.create = &MakeEdit;
  // The table is indexed from the id after this one, so the two fields and kStatics must change
  // together.
  entry.firstStaticId = kEditFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassEdit, entry);
}
