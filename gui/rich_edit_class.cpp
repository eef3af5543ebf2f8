// CIRichEdit: the library count, creation with the OLE callback, the subclass procedure and parent
// hook, the members and the end.
#include "gui/rich_edit_class.h"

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
#include "engine/interpreter/script_thread.h"
#include "engine/members/rich_edit_members.h"
#include "engine/services/app_container.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "gui/window_class.h"
#include "platform/controls/richedit_messages.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/system/module.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace {

constexpr std::uint32_t kRichAttributeTag = 0xAAD00000u;
// Style word entries 0-9, then the option word's AUTOURLDETECT, HIDEDISABLEDSTATE, MULTILEVELUNDO.
constexpr std::uint32_t kRichStyleTable[] = {0x2000, 0x4000, 0x100, 0x1, 0x0, 0x2, 0x80, 0x40, 0x800, 0x20,
                                             0x4, 0x8, 0x10, 0xFFFFFFFFu};
// These bits are no window styles. Create turns them into control messages, a text mode or the
// m_hideDisabled flag.
constexpr std::uint32_t kOptionAutoUrl = 0x4, kOptionHideDisabled = 0x8, kOptionMultiLevelUndo = 0x10;
// The high half marks a stream format constant, and ReadStreamFormat refuses integers that lack
// it.
constexpr std::uint32_t kFormatGroup = 0x89AF0000u;
constexpr std::uint32_t kFormatText = 0x1;
constexpr std::int32_t kDefaultUndoLimit = 100;
// Leaves one byte for the closing zero in the 32-byte face name of CHARFORMATA.
constexpr std::size_t kFaceLength = 31;

// The process's rich edit library, under the process-wide lock.
struct RichEditLibrary {
  // Loaded by the first RichEdit and freed with the last one.
  win::HMODULE module = nullptr;
  // Raised in the constructor and lowered in Destroy, even if no library could be loaded, so that
  // the two stay paired.
  std::int32_t count = 0;
  // 1 after RICHED20.DLL was tried, 0 after the fallback to RICHED32.DLL. It keeps its value when
  // the library is freed, so it means something only together with module.
  std::int32_t version2 = 0;
};
RichEditLibrary g_library;

// The control's class procedure, for windows that have no RichEdit (any more).
win::WNDPROC g_classProcedure = nullptr;

CIBaseClassImpl* MakeRichEdit(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIRichEdit(interpreter, descriptor);
}

template <std::uint32_t Value>
void RichConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 116 to 145 in order.
const StaticMemberFunction kStatics[] = {
    &RichConstant<0xDEB20000>, &RichConstant<0xDEB00001>, &RichConstant<0xDEB10002>, &RichConstant<0xDEB00003>,
    &RichConstant<0xDEB00004>, &RichConstant<0xDEB20005>, &RichConstant<0xDEB00006>, &RichConstant<1>,
    &RichConstant<2>,          &RichConstant<4>,          &RichConstant<0xAAD00000>, &RichConstant<0xAAD00001>,
    &RichConstant<0xAAD00002>, &RichConstant<0xAAD00003>, &RichConstant<0xAAD00004>, &RichConstant<0xAAD00005>,
    &RichConstant<0xAAD00006>, &RichConstant<0xAAD00007>, &RichConstant<0xAAD00008>, &RichConstant<0xAAD00009>,
    &RichConstant<0x80000004>, &RichConstant<0x80000002>, &RichConstant<0x89AF0001>, &RichConstant<0x89AF0002>,
    &RichConstant<0x89AF0003>, &RichConstant<0xAAD2000A>, &RichConstant<0xAAD2000B>, &RichConstant<0x89AF0001>,
    &RichConstant<0x89AF0002>, &RichConstant<0xAAD2000C>,
};
// The table goes by position, so an entry put in the middle would shift the ids after it. The 30
// entries for ids 116 to 145 need a first static id of 115, one below the first constant.
static_assert(std::size(kStatics) == 145 - kRichEditFirstStaticId);

// Null both for a window without an object and for one whose object is of another class, so the
// callers test the answer before using it.
CIRichEdit* RichEditOf(win::HWND window) { return dynamic_cast<CIRichEdit*>(GetWindowObject(window)); }

// Swaps red and blue and drops the top byte, between the script's 0xRRGGBB and the COLORREF order
// 0x00BBGGRR: 0xFF8000 becomes 0x0080FF. It is its own inverse, so it serves for setting and for
// reading colours.
win::COLORREF Swapped(win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Falls back to 96 and so is above 0 in any case, which lets the character height members divide
// by it.
int ScreenDpi() {
  win::HDC dc = win::GetDC(nullptr);
  const int dpi = dc != nullptr ? win::GetDeviceCaps(dc, win::LOGPIXELSY) : 96;
  if (dc != nullptr) win::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Memory behind EDITSTREAM: a counter, a bounded writer and a reader.
struct MemoryStream {
  // CopyOut writes to data and CopyIn reads from source. Both keep position at or below capacity,
  // while CountBytes uses position alone.
  char* data = nullptr;
  const char* source = nullptr;
  std::size_t position = 0, capacity = 0;
};

// Claims to have taken all bytes without storing any, so the control streams to the end and
// position holds the size needed.
win::DWORD CountBytes(win::DWORD_PTR cookie, win::BYTE*, win::LONG count, win::LONG* done) {
  reinterpret_cast<MemoryStream*>(cookie)->position += static_cast<std::size_t>(count);
  *done = count;
  return 0;
}

win::DWORD CopyOut(win::DWORD_PTR cookie, win::BYTE* bytes, win::LONG count, win::LONG* done) {
  auto* m = reinterpret_cast<MemoryStream*>(cookie);
  // If the control sends more than the counting pass promised, the surplus is dropped: with no
  // room left n is 0 and nothing is written.
  const std::size_t n = std::min(static_cast<std::size_t>(count), m->capacity - m->position);
  std::memcpy(m->data + m->position, bytes, n);
  m->position += n;
  *done = static_cast<win::LONG>(n);
  return 0;
}

win::DWORD CopyIn(win::DWORD_PTR cookie, win::BYTE* bytes, win::LONG count, win::LONG* done) {
  auto* m = reinterpret_cast<MemoryStream*>(cookie);
  // Once the source is used up, n is 0, and a read of 0 bytes tells the control that the stream
  // has ended.
  const std::size_t n = std::min(static_cast<std::size_t>(count), m->capacity - m->position);
  std::memcpy(bytes, m->source + m->position, n);
  m->position += n;
  *done = static_cast<win::LONG>(n);
  return 0;
}

win::DWORD ReadInput(win::DWORD_PTR cookie, win::BYTE* bytes, win::LONG count, win::LONG* done) {
  auto* stream = reinterpret_cast<CInputStream*>(cookie);
  std::uint32_t got = 0;
  const ResultCode read = stream->Read(bytes, static_cast<std::uint32_t>(count), &got);
  *done = static_cast<win::LONG>(got);
  // A non-zero answer stops the control and ends up in the stream's dwError. Bytes that did arrive
  // are delivered first even if the read reported a problem, so an error counts only when nothing
  // was read. End of data with 0 bytes is a normal end.
  return read == RESULT_OK || read == RESULT_END_OF_DATA || got > 0 ? 0 : 1;
}

win::DWORD WriteFile(win::DWORD_PTR cookie, win::BYTE* bytes, win::LONG count, win::LONG* done) {
  // The cookie is the file handle itself, not a pointer to it.
  auto file = reinterpret_cast<FileHandle>(cookie);
  if (WriteFileBlock(file, bytes, static_cast<std::uint32_t>(count)) != RESULT_OK) {
    *done = 0;
    return 1;
  }
  *done = count;
  return 0;
}

// Sees every message of a RichEdit's window before the control.
win::LRESULT RichEditWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  CIRichEdit* rich = RichEditOf(window);
  if (rich == nullptr || rich->GetPreviousProcedure() == nullptr) {
    // No RichEdit: the control still answers, and keeps its state until WM_NCDESTROY.
    if (g_classProcedure != nullptr) return win::CallWindowProc(g_classProcedure, window, message, wparam, lparam);
    return win::DefWindowProc(window, message, wparam, lparam);
  }
  // Kept in a local, so the closing call does not go back to the object after an event was queued.
  const win::WNDPROC previous = rich->GetPreviousProcedure();
  switch (message) {
    case win::WM_PAINT:
    case win::WM_ERASEBKGND:
      // A disabled rich edit paints itself greyed. With HIDEDISABLEDSTATE it is enabled just for
      // the length of this paint or erase, and draws in its normal colours.
      if (rich->HidesDisabledState() && !win::IsWindowEnabled(window)) {
        win::EnableWindow(window, win::TRUE);
        const win::LRESULT answer = win::CallWindowProc(previous, window, message, wparam, lparam);
        win::EnableWindow(window, win::FALSE);
        // Switching the state back and forth can mark the window for repainting. Without this,
        // each WM_PAINT could bring on the next.
        if (message == win::WM_PAINT) win::ValidateRect(window, nullptr);
        return answer;
      }
      break;
    case win::WM_LBUTTONDOWN: case win::WM_LBUTTONUP: case win::WM_LBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN: case win::WM_MBUTTONUP: case win::WM_MBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN: case win::WM_RBUTTONUP: case win::WM_RBUTTONDBLCLK:
      // The event is only queued. The control then gets the click as usual through the call at the
      // end.
      rich->QueueMouseEvent(message, lparam);
      break;
    default:
      break;
  }
  return win::CallWindowProc(previous, window, message, wparam, lparam);
}

// On the parent Window: links, notifications and colour requests of its RichEdits.
win::LRESULT RichEditHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_NOTIFY) {
    // The links handled below come from the 2.0 control alone, so without it the notification is
    // left to others.
    if (!CIRichEdit::Version2Loaded() || lparam == 0) return 0;
    const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
    CIRichEdit* rich = RichEditOf(header->hwndFrom);
    // The sender is some other control, so handled stays as it is and another hook may take the
    // message.
    if (rich == nullptr) return 0;
    *handled = 1;
    if (rich->GetOnLink() != nullptr && header->code == win::EN_LINK) {
      const auto* link = reinterpret_cast<const win::ENLINK*>(lparam);
      // EN_LINK arrives for several mouse messages over a link; taking just the release of the
      // left button gives one event per click.
      if (link->msg == win::WM_LBUTTONUP) {
        // The link's text is read now and travels with the event, because the script handler runs
        // later, when the text may have changed.
        rich->QueueLink(rich->ReadRange(link->chrg.cpMin, link->chrg.cpMax), link->chrg.cpMin, link->chrg.cpMax);
      }
    }
    return 0;
  }
  if (message == win::WM_COMMAND) {
    CIRichEdit* rich = RichEditOf(reinterpret_cast<win::HWND>(lparam));
    if (rich == nullptr) return 0;
    const BlockRecord* const* handler = rich->HandlerOfNotification(win::HIWORD(wparam));
    // Null means a code this class has no event for. A known code without a script handler goes on
    // and still counts as handled.
    if (handler == nullptr) return 0;
    if (*handler != nullptr) rich->PostOwnEvent(*handler);
    *handled = 1;
    return 0;
  }
  if (message == win::WM_CTLCOLOREDIT || message == win::WM_CTLCOLORSTATIC) {
    CIRichEdit* rich = RichEditOf(reinterpret_cast<win::HWND>(lparam));
    if (rich == nullptr) return 0;
    auto dc = reinterpret_cast<win::HDC>(wparam);
    win::SetTextColor(dc, rich->GetTextColour());
    win::SetBkMode(dc, win::OPAQUE);
    win::SetBkColor(dc, rich->GetBackColour());
    *handled = 1;
    // The control fills its background with the returned brush, while the text colours were set on
    // the device context above.
    return reinterpret_cast<win::LRESULT>(rich->GetBackgroundBrush());
  }
  return 0;
}

bool IsString(const CValue* value) { return value->GetKind() == ValueKind::String; }

bool IsNullObject(const CValue* value) { return value->GetKind() == ValueKind::Object && value->GetObject() == nullptr; }

}  // namespace

bool CIRichEdit::Version2Loaded() {
  ProcessLockGuard guard;
  // The module is tested too, because version2 keeps its old value after the library was freed.
  return g_library.module != nullptr && g_library.version2 != 0;
}

std::int32_t CIRichEdit::LiveCount() {
  ProcessLockGuard guard;
  return g_library.count;
}

CIRichEdit::CIRichEdit(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {
  // Must come before the OLE callback is made, and is paired with the OleUninitialize at the end
  // of Destroy.
  win::com::OleInitialize(nullptr);
  m_factory = new (std::nothrow) gui::CRichCtrnClassFactory;
  if (m_factory != nullptr) {
    m_factory->AddRef();
    // Offering the class object to other processes would let them make objects in this one:
    // nothing is registered, and the cookie stays 0.
    m_cookie = 0;
    void* callback = nullptr;
    // If this or the factory's allocation fails, m_callback stays null and Create later answers 0
    // without making a window.
    if (m_factory->CreateInstance(nullptr, win::com::IID_IRichEditOleCallback, &callback) == win::S_OK) {
      m_callback = static_cast<win::com::IRichEditOleCallback*>(callback);
    }
  }
  {
    // The lock covers the count and the loading together, so that RichEdits made at the same time
    // in different threads cannot load the library twice.
    ProcessLockGuard guard;
    ++g_library.count;
    if (g_library.module == nullptr) {
      // Makes the rich edit modules known to the platform layer before they are asked for by name.
      platform::controls::RegisterRichEditModules();
      g_library.module = win::LoadLibraryA("RICHED20.DLL");
      g_library.version2 = 1;
      // Falls back to the 1.0 control, which costs the script links and multilevel undo.
      if (g_library.module == nullptr) {
        g_library.module = win::LoadLibraryA("RICHED32.DLL");
        g_library.version2 = 0;
      }
    }
  }
  SetCreateParams(10, 10, 200, 200, 0x44800000u, 0);
  AddAttributeGroup(kRichStyleTable, kRichAttributeTag);
}

CIRichEdit::~CIRichEdit() = default;

std::int32_t CIRichEdit::Create() {
  // Without the OLE callback no window is made at all.
  if (m_callback == nullptr) return 0;
  // The control is made empty and gets its text after the text mode and undo settings.
  const std::string text = m_text != nullptr ? m_text : "";
  // The string above holds its own copy by now, so the pointer can go.
  m_text = nullptr;
  if ((m_optionWord & kOptionHideDisabled) != 0) m_hideDisabled = 1;
  // Forced on whatever styles the script chose.
  m_style |= win::ES_MULTILINE;
  bool version2 = false;
  bool loaded = false;
  {
    // Both answers are copied out and the lock is dropped before the window is made, since
    // messages sent during creation can reach code that takes the lock itself, such as
    // Version2Loaded.
    ProcessLockGuard guard;
    loaded = g_library.module != nullptr;
    version2 = loaded && g_library.version2 != 0;
  }
  if (loaded) {
    CreateControlWindow(version2 ? platform::controls::kRichEdit2ClassName : platform::controls::kRichEdit1ClassName, nullptr,
                        this, nullptr, kCreateKeepChild | kCreateSetProperty);
  }
  if (m_window != nullptr) {
    // Raises the control's small default limit, which would stop typing and pasting early.
    Send(win::EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    if (version2) {
      win::WPARAM mode = win::TM_RICHTEXT | win::TM_SINGLECODEPAGE;
      if ((m_optionWord & kOptionMultiLevelUndo) != 0) {
        mode |= win::TM_MULTILEVELUNDO;
        m_multiLevelUndo = 1;
        m_undoLimit = kDefaultUndoLimit;
      } else {
        mode |= win::TM_SINGLELEVELUNDO;
      }
      // The control refuses a new text mode once it holds text, which is why the window is created
      // empty.
      Send(win::EM_SETTEXTMODE, mode, 0);
      if (m_multiLevelUndo != 0) Send(win::EM_SETUNDOLIMIT, static_cast<win::WPARAM>(m_undoLimit), 0);
    }
    if ((m_optionWord & kOptionAutoUrl) != 0) Send(win::EM_AUTOURLDETECT, 1, 0);
    // Puts RichEditWindowProc in front of the control. The procedure it displaces is kept in
    // m_previousProcedure, which serves both to pass messages on and to restore the window in
    // Destroy.
    m_previousProcedure = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(m_window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&RichEditWindowProc)));
    // Kept from the first RichEdit on, so that RichEditWindowProc can still serve a window whose
    // object is gone.
    if (g_classProcedure == nullptr) g_classProcedure = m_previousProcedure;
    if (m_parent != nullptr) m_parent->AddMessageHook(&RichEditHook);
    // A rich edit starts with an empty event mask and would send no change, scroll or link
    // notifications. The handlers are sorted out later, in RichEditHook.
    Send(win::EM_SETEVENTMASK, 0, static_cast<win::LPARAM>(0xFFFFFFFFu));
    Send(win::EM_SETOLECALLBACK, 0, reinterpret_cast<win::LPARAM>(m_callback));
  }
  // The base class step runs even when no window was made; the test after it then answers 0.
  CIChildWindow::Create();
  // Set once; the text is not kept as pending text, whose pointer would outlive its argument.
  if (m_window == nullptr) return 0;
  return win::SetWindowTextA(m_window, text.c_str());
}

void CIRichEdit::Destroy() {
  if (m_previousProcedure != nullptr && m_window != nullptr) {
    // The control's own procedure goes back first, so that messages sent while the window is taken
    // down no longer pass through this object.
    win::SetWindowLongPtr(m_window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_previousProcedure));
  }
  m_previousProcedure = nullptr;
  if (m_callback != nullptr) m_callback->Release();
  m_callback = nullptr;
  // While the run is being torn down the parent is not touched.
  if (!m_run.IsTearingDown() && m_parent != nullptr) m_parent->RemoveMessageHook(&RichEditHook);
  CIChildWindow::Destroy();
  {
    // Comes after the base class has dealt with the window, because the control's code lives in
    // this library. The lowering and the test for the last user share one lock, so another thread
    // cannot start a RichEdit between them.
    ProcessLockGuard guard;
    if (--g_library.count == 0 && g_library.module != nullptr) {
      win::FreeLibrary(g_library.module);
      g_library.module = nullptr;
    }
  }
  // The COM objects are released before OleUninitialize closes the library they depend on.
  if (m_factory != nullptr) m_factory->Release();
  m_factory = nullptr;
  win::com::OleUninitialize();
  // The object must have been made with new, as in MakeRichEdit, and no member may be used after
  // this.
  delete this;
}

void CIRichEdit::QueueMouseEvent(win::UINT message, win::LPARAM lparam) {
  const BlockRecord* handler = nullptr;
  // The message picks both the handler and the button; the left button's cases keep this default.
  std::int32_t button = 0x89AF0001;  // LEFTBUTTON
  switch (message) {
    case win::WM_LBUTTONDOWN: handler = m_onMouseDown; break;
    case win::WM_LBUTTONUP: handler = m_onMouseUp; break;
    case win::WM_LBUTTONDBLCLK: handler = m_onDblClick; break;
    case win::WM_MBUTTONDOWN: handler = m_onMouseDown, button = 0x89AF0002; break;
    case win::WM_MBUTTONUP: handler = m_onMouseUp, button = 0x89AF0002; break;
    case win::WM_MBUTTONDBLCLK: handler = m_onDblClick, button = 0x89AF0002; break;
    case win::WM_RBUTTONDOWN: handler = m_onMouseDown, button = 0x89AF0003; break;
    case win::WM_RBUTTONUP: handler = m_onMouseUp, button = 0x89AF0003; break;
    case win::WM_RBUTTONDBLCLK: handler = m_onDblClick, button = 0x89AF0003; break;
    default: return;
  }
  // Without a handler for the message, nothing is queued.
  if (handler == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  // The two macros read signed 16-bit client coordinates, so a point just left of or above the
  // window gives -1 and not 65535.
  CValue x(m_run.Services(), win::GET_X_LPARAM(lparam)), y(m_run.Services(), win::GET_Y_LPARAM(lparam));
  CValue which(m_run.Services(), button);
  m_run.QueueEvent(handler, &self, &x, &y, &which);
}

const BlockRecord* const* CIRichEdit::HandlerOfNotification(win::WORD code) const {
  // Answers the address of the handler field rather than its value. Null then means the code is
  // not handled here, while the address of a null field means the script has set no handler.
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

void CIRichEdit::PostOwnEvent(const BlockRecord* handler) {
  CValue self(static_cast<CIBaseClassImpl*>(this));
  m_run.PostEvent(handler, this, &self);
}

void CIRichEdit::QueueLink(const std::string& text, std::int32_t start, std::int32_t end) {
  if (m_onLink == nullptr) return;
  CValue self(static_cast<CIBaseClassImpl*>(this));
  // Starts as the number 0 and is turned into a string by SetString.
  CValue link(m_run.Services(), 0);
  link.SetString(text.c_str());
  CValue from(m_run.Services(), start), to(m_run.Services(), end);
  m_run.QueueEvent(m_onLink, &self, &link, &from, &to);
}

// The text of [start, end): end -1 for the text's end; reversed or empty ranges give "", and a
// range past the text is cut at its end.
std::string CIRichEdit::ReadRange(std::int32_t start, std::int32_t end) {
  const auto length = static_cast<std::int32_t>(std::max<win::LRESULT>(0, Send(win::WM_GETTEXTLENGTH, 0, 0)));
  start = std::clamp(start, 0, length);
  // With a text of 10 characters, (3, -1) reads 3 to 10, (8, 20) reads 8 to 10 and (6, 4) gives
  // "".
  end = end < 0 ? length : std::min(end, length);
  if (end <= start) return std::string();
  // One byte more than the text, because the control writes a closing zero.
  std::string buffer(static_cast<std::size_t>(end - start) + 1, '\0');
  win::TEXTRANGEA range{{start, end}, buffer.data()};
  const win::LRESULT copied = Send(win::EM_GETTEXTRANGE, 0, reinterpret_cast<win::LPARAM>(&range));
  // Cut to what the control says it copied, which also drops the closing zero.
  buffer.resize(static_cast<std::size_t>(std::clamp<win::LRESULT>(copied, 0, end - start)));
  return buffer;
}

win::LRESULT CIRichEdit::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Members may be called before Create or after it failed: their messages then do nothing and
  // answer 0.
  if (m_window == nullptr) return 0;
  return win::SendMessage(m_window, message, wparam, lparam);
}

std::int32_t CIRichEdit::OptionalInt(std::int32_t index, std::int32_t fallback) {
  return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
}

void CIRichEdit::CallMember(std::int32_t member_id) {
  if (member_id >= 1 && member_id <= 37) {
    CallSharedMember(member_id);
    return;
  }
  CallOwnMember(member_id);
}

void CIRichEdit::CallOwnMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  auto answer = [&](win::LRESULT value) { result->SetInt(static_cast<std::int32_t>(value)); };
  auto flag = [](win::LRESULT value) { return value != 0 ? 1 : 0; };
  // Goes through LONG_PTR to keep the sign, so that -1 fills the whole WPARAM. EM_LINEINDEX takes
  // that value as the line with the caret.
  auto wp = [](std::int32_t v) { return static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(v)); };
  const bool version2 = Version2Loaded();
  win::CHARRANGE range{};
  win::CHARFORMATA format{};
  switch (static_cast<RichEditMember>(id)) {
    case RichEditMember::OnTextChanged: m_onTextChanged = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnSetFocus: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnKillFocus: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnMaxTextReached: m_onMaxTextReached = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnHorizontalScroll: m_onHorizontalScroll = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnVerticalScroll: m_onVerticalScroll = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnMouseDown: m_onMouseDown = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnMouseUp: m_onMouseUp = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnDblClick: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case RichEditMember::OnLink: {
      const BlockRecord* handler = m_run.ReadHandlerAssignment();
      // The assignment is read in both cases, but the handler is kept only if the loaded control
      // can report links.
      if (version2) m_onLink = handler;
      return;
    }
    case RichEditMember::CanUndo: answer(flag(Send(win::EM_CANUNDO, 0, 0))); return;
    case RichEditMember::ClearUndoBuffer: Send(win::EM_EMPTYUNDOBUFFER, 0, 0); return;
    case RichEditMember::GetFirstVisibleLine: answer(Send(win::EM_GETFIRSTVISIBLELINE, 0, 0)); return;
    case RichEditMember::GetMaxSize: answer(Send(win::EM_GETLIMITTEXT, 0, 0)); return;
    case RichEditMember::GetStartSelection:
      Send(win::EM_EXGETSEL, 0, reinterpret_cast<win::LPARAM>(&range));
      answer(range.cpMin);
      return;
    case RichEditMember::GetEndSelection:
      Send(win::EM_EXGETSEL, 0, reinterpret_cast<win::LPARAM>(&range));
      answer(range.cpMax);
      return;
    case RichEditMember::GetLineCount: answer(Send(win::EM_GETLINECOUNT, 0, 0)); return;
    case RichEditMember::IsModified: answer(flag(Send(win::EM_GETMODIFY, 0, 0))); return;
    case RichEditMember::SetSelection:
      // As cpMax, -1 stands for the end of the text, so a call with just 0 selects everything.
      range = {OptionalInt(0, -1), OptionalInt(1, -1)};
      Send(win::EM_EXSETSEL, 0, reinterpret_cast<win::LPARAM>(&range));
      return;
    case RichEditMember::SetTabStops: SetTabStopsMember(); return;
    case RichEditMember::GetLineContent: GetLineContentMember(); return;
    case RichEditMember::Copy: Send(win::WM_COPY, 0, 0); return;
    case RichEditMember::Cut: Send(win::WM_CUT, 0, 0); return;
    case RichEditMember::Paste: Send(win::WM_PASTE, 0, 0); return;
    // Replaces the selection with an empty text; the TRUE makes the deletion undoable.
    case RichEditMember::DeleteSelection: Send(win::EM_REPLACESEL, win::TRUE, reinterpret_cast<win::LPARAM>("")); return;
    case RichEditMember::SetModified: Send(win::EM_SETMODIFY, wp(OptionalInt(0, 1)), 0); return;
    case RichEditMember::SetReadOnly:
      // A call without an argument turns read-only on.
      Send(win::EM_SETREADONLY, m_run.IsArgumentMissing(0) || m_run.GetIntArgument(0) != 0 ? 1 : 0, 0);
      return;
    case RichEditMember::SetLeftMargin:
      Send(win::EM_SETMARGINS, win::EC_LEFTMARGIN, static_cast<win::LPARAM>(OptionalInt(0, 0) & 0xFFFF));
      return;
    case RichEditMember::SetRightMargin:
      // The right margin travels in the high word, the left one above in the low word: 10 is sent
      // here as 0x000A0000.
      Send(win::EM_SETMARGINS, win::EC_RIGHTMARGIN, static_cast<win::LPARAM>((static_cast<std::uint32_t>(OptionalInt(0, 0)) & 0xFFFF) << 16));
      return;
    case RichEditMember::ScrollDownOneLine: Send(win::EM_SCROLL, win::SB_LINEDOWN, 0); return;
    case RichEditMember::ScrollUpOneLine: Send(win::EM_SCROLL, win::SB_LINEUP, 0); return;
    case RichEditMember::ScrollDownOnePage: Send(win::EM_SCROLL, win::SB_PAGEDOWN, 0); return;
    case RichEditMember::ScrollUpOnePage: Send(win::EM_SCROLL, win::SB_PAGEUP, 0); return;
    case RichEditMember::GetLineLength: {
      // EM_LINELENGTH wants the index of a character in the line and not the line's number, so the
      // number is converted first.
      const win::LRESULT index = Send(win::EM_LINEINDEX, wp(OptionalInt(0, 0)), 0);
      answer(Send(win::EM_LINELENGTH, static_cast<win::WPARAM>(index), 0));
      return;
    }
    case RichEditMember::Scroll: Send(win::EM_LINESCROLL, wp(OptionalInt(0, 0)), OptionalInt(1, 0)); return;
    case RichEditMember::SetMaxSize: Send(win::EM_EXLIMITTEXT, 0, OptionalInt(0, 0x7FFFFFFF)); return;
    case RichEditMember::GetSelection: GetSelectionMember(); return;
    case RichEditMember::CanPaste: answer(flag(Send(win::EM_CANPASTE, 0, 0))); return;
    case RichEditMember::Undo: Send(win::EM_UNDO, 0, 0); return;
    case RichEditMember::ReplaceSelection: StreamInText(true); return;
    case RichEditMember::InsertText: StreamInText(false); return;
    case RichEditMember::FindText: FindTextMember(); return;
    case RichEditMember::LoadText: LoadMember(false); return;
    case RichEditMember::SaveText: SaveMember(false); return;
    case RichEditMember::LoadRTF: LoadMember(true); return;
    case RichEditMember::SaveRTF: SaveMember(true); return;
    case RichEditMember::GetTextRange:
      result->SetString(ReadRange(OptionalInt(0, 0), OptionalInt(1, -1)).c_str());
      return;
    case RichEditMember::HideSelection: Send(win::EM_HIDESELECTION, 1, 0); return;
    case RichEditMember::ShowSelection: Send(win::EM_HIDESELECTION, 0, 0); return;
    case RichEditMember::IsTextSelected: {
      const win::LRESULT type = Send(win::EM_SELECTIONTYPE, 0, 0);
      // Compared for equality and not by single bits, so a selection that also holds an embedded
      // object answers 0.
      answer(type == win::SEL_TEXT || type == (win::SEL_TEXT | win::SEL_MULTICHAR) ? 1 : 0);
      return;
    }
    case RichEditMember::SetBackGround:
      // wParam 1 brings back the system's window colour, and the colour value is then ignored.
      if (m_run.IsArgumentMissing(0)) Send(win::EM_SETBKGNDCOLOR, 1, 0);
      else Send(win::EM_SETBKGNDCOLOR, 0, static_cast<win::LPARAM>(Swapped(static_cast<win::COLORREF>(m_run.GetIntArgument(0)))));
      return;
    case RichEditMember::SetCharFaceName: {
      if (m_run.IsArgumentMissing(0)) return;
      const char* face = m_run.GetArgument(0)->GetStringOrEmpty();
      // An empty name is ignored, so the current face stays.
      if (*face == '\0') return;
      SetCharFormatFields(win::CFM_FACE, face, 0, 0);
      return;
    }
    case RichEditMember::SetCharBold: SetEffect(win::CFE_BOLD); return;
    case RichEditMember::SetCharItalic: SetEffect(win::CFE_ITALIC); return;
    case RichEditMember::SetCharUnderline: SetEffect(win::CFE_UNDERLINE); return;
    case RichEditMember::SetCharStrikeOut: SetEffect(win::CFE_STRIKEOUT); return;
    case RichEditMember::SetCharLink:
      if (version2) SetEffect(win::CFE_LINK);
      return;
    case RichEditMember::SetCharColor:
      SetCharFormatFields(win::CFM_COLOR, nullptr, 0, Swapped(static_cast<win::COLORREF>(OptionalInt(0, 0))));
      return;
    case RichEditMember::SetCharHeight: {
      // The control measures heights in twips. At 96 dpi a pixel is 1440 / 96 = 15 twips, so the
      // default of 16 pixels becomes 240 twips, or 12 points.
      const std::int32_t twips_per_pixel = 1440 / ScreenDpi();
      SetCharFormatFields(win::CFM_SIZE, nullptr, twips_per_pixel * OptionalInt(0, 16), 0);
      return;
    }
    case RichEditMember::GetCharFaceName:
      ReadCharFormat(&format);
      // The length is bounded by the field, so a name without a closing zero cannot be read past
      // its end.
      result->SetString(std::string(format.szFaceName, strnlen(format.szFaceName, sizeof format.szFaceName)).c_str());
      return;
    case RichEditMember::IsCharBold: ReadCharFormat(&format); answer((format.dwEffects & win::CFE_BOLD) ? 1 : 0); return;
    case RichEditMember::IsCharItalic: ReadCharFormat(&format); answer((format.dwEffects & win::CFE_ITALIC) ? 1 : 0); return;
    case RichEditMember::IsCharUnderline: ReadCharFormat(&format); answer((format.dwEffects & win::CFE_UNDERLINE) ? 1 : 0); return;
    case RichEditMember::IsCharStrikeOut: ReadCharFormat(&format); answer((format.dwEffects & win::CFE_STRIKEOUT) ? 1 : 0); return;
    case RichEditMember::GetCharColor: {
      ReadCharFormat(&format);
      // With the automatic colour set, crTextColor carries no usable value, so the system colour
      // for window text is answered instead.
      const win::COLORREF c = (format.dwEffects & win::CFE_AUTOCOLOR) ? GetCachedSysColor(win::COLOR_WINDOWTEXT) : format.crTextColor;
      answer(static_cast<std::int32_t>(Swapped(c)));
      return;
    }
    case RichEditMember::GetCharHeight: {
      ReadCharFormat(&format);
      // The way back from SetCharHeight: 240 twips / 15 = 16 pixels at 96 dpi. The lower bound of
      // 1 keeps the division below valid if the screen has more than 1440 dots per inch.
      const std::int32_t twips_per_pixel = std::max(1, 1440 / ScreenDpi());
      answer(format.yHeight / twips_per_pixel);
      return;
    }
    case RichEditMember::GetLineIndexFromCharIndex: answer(Send(win::EM_EXLINEFROMCHAR, 0, OptionalInt(0, 0))); return;
    case RichEditMember::GetCharIndexFromLineIndex: answer(Send(win::EM_LINEINDEX, wp(OptionalInt(0, 0)), 0)); return;
    case RichEditMember::GetInt: GetNumberMember(false); return;
    case RichEditMember::GetFloat: GetNumberMember(true); return;
    case RichEditMember::Draw: DrawMember(); return;
    case RichEditMember::HasLinkSupport: answer(version2 ? 1 : 0); return;
    case RichEditMember::Redo:
      // m_multiLevelUndo is set in Create, so redo does nothing before that or without the
      // MULTILEVELUNDO option.
      if (m_multiLevelUndo != 0) Send(win::EM_REDO, 0, 0);
      return;
    case RichEditMember::CanRedo: answer(m_multiLevelUndo != 0 ? Send(win::EM_CANREDO, 0, 0) : 0); return;
    case RichEditMember::HasMultiLevelUndoSupport: answer(m_multiLevelUndo); return;
    case RichEditMember::GetUndoLevelCount: answer(m_undoLimit); return;
    case RichEditMember::SetUndoLevelCount:
      if (m_multiLevelUndo != 0) {
        // Kept here as well as sent, since GetUndoLevelCount answers from this field without
        // asking the control.
        m_undoLimit = OptionalInt(0, kDefaultUndoLimit);
        Send(win::EM_SETUNDOLIMIT, wp(m_undoLimit), 0);
      }
      return;
    default: return;
  }
}

// Format constants among the arguments from `first` on (tagged 0x89AF, joined), and with
// take_text the one text: SF_TEXT or SF_RTF, always for the selection.
std::uint32_t CIRichEdit::ReadStreamFormat(std::int32_t first, const char** text, bool take_text) {
  std::uint32_t joined = 0;
  bool have_text = false;
  for (std::int32_t i = first; i < m_run.GetArgumentCount(); ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    CValue* argument = m_run.GetArgument(i);
    // A null object counts as an empty text. text is written to only with take_text, so
    // GetSelectionMember can pass null for it.
    if (take_text && (IsString(argument) || IsNullObject(argument))) {
      if (have_text) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      have_text = true;
      *text = IsString(argument) ? argument->GetStringOrEmpty() : "";
      continue;
    }
    if (argument->GetKind() != ValueKind::Integer) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    const auto value = static_cast<std::uint32_t>(argument->GetInt());
    // 0x89AF0002 passes, while a plain 2 is refused because it lacks the tag.
    if ((value & 0xFFFF0000u) != kFormatGroup) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    joined |= value;
  }
  // Without a constant among the arguments, plain text is used.
  if (joined == 0) joined = kFormatGroup | kFormatText;
  // Only the lowest bit decides: 0x89AF0002 gives RTF, and text wins when both constants were
  // given, since 1 | 2 still has that bit.
  return static_cast<std::uint32_t>(((joined & kFormatText) ? win::SF_TEXT : win::SF_RTF) | win::SFF_SELECTION);
}

void CIRichEdit::GetSelectionMember() {
  CValue* result = m_run.ResultCell();
  const std::uint32_t format = ReadStreamFormat(0, nullptr, false);
  // The selection is streamed twice with the same format: first to learn its size in bytes, then
  // to copy it into a buffer of that size.
  MemoryStream counter;
  win::EDITSTREAM count{reinterpret_cast<win::DWORD_PTR>(&counter), 0, &CountBytes};
  Send(win::EM_STREAMOUT, format, reinterpret_cast<win::LPARAM>(&count));
  if (counter.position == 0) {
    result->SetString("");
    return;
  }
  std::string buffer;
  try {
    buffer.assign(counter.position + 1, '\0');
  } catch (const std::bad_alloc&) {
    result->SetString("");
    return;
  }
  MemoryStream out;
  out.data = buffer.data();
  out.capacity = counter.position;
  win::EDITSTREAM copy{reinterpret_cast<win::DWORD_PTR>(&out), 0, &CopyOut};
  Send(win::EM_STREAMOUT, format, reinterpret_cast<win::LPARAM>(&copy));
  // Cut to what the second pass delivered, which also drops the spare byte.
  buffer.resize(out.position);
  result->SetString(buffer.c_str());
}

void CIRichEdit::StreamInText(bool replace) {
  const char* text = "";
  const std::uint32_t format = ReadStreamFormat(0, &text, true);
  // Streaming with SFF_SELECTION replaces whatever is selected. For InsertText the selection is
  // therefore dropped first, so that its text survives.
  if (!replace) {
    win::CHARRANGE range{};
    Send(win::EM_EXGETSEL, 0, reinterpret_cast<win::LPARAM>(&range));
    win::CHARRANGE caret{-1, range.cpMin};
    Send(win::EM_EXSETSEL, 0, reinterpret_cast<win::LPARAM>(&caret));
  }
  MemoryStream in;
  // The characters are not copied. They need to last only until the SendMessage behind Send
  // returns, since CopyIn is called within it.
  in.source = text;
  in.capacity = std::strlen(text);
  win::EDITSTREAM stream{reinterpret_cast<win::DWORD_PTR>(&in), 0, &CopyIn};
  Send(win::EM_STREAMIN, format, reinterpret_cast<win::LPARAM>(&stream));
}

void CIRichEdit::FindTextMember() {
  CValue* result = m_run.ResultCell();
  // Answered when the search text is missing, and also the control's own answer when nothing is
  // found.
  result->SetInt(-1);
  if (m_run.IsArgumentMissing(0)) return;
  const std::string what = m_run.GetArgument(0)->GetStringOrEmpty();
  std::uint32_t flags = 0;
  std::int32_t start = -1;
  for (std::int32_t i = 1; i < m_run.GetArgumentCount(); ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    const std::int32_t value = m_run.GetIntArgument(i);
    // The sign tells options from the start position. The option constants have the top bit set
    // and so arrive negative: 0x80000004 is stripped to 4, which is FR_MATCHCASE, and 0x80000002
    // to 2, which is FR_WHOLEWORD. Of the other numbers the first is the start, and further ones
    // are ignored.
    if (value < 0) flags |= static_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
    else if (start < 0) start = value;
  }
  // Searches from the start position, or from 0 if none was given, to the end of the text. FR_DOWN
  // below makes it run forwards.
  win::FINDTEXTA find{{start < 0 ? 0 : start, -1}, what.c_str()};
  result->SetInt(static_cast<std::int32_t>(Send(win::EM_FINDTEXT, flags | win::FR_DOWN, reinterpret_cast<win::LPARAM>(&find))));
}

void CIRichEdit::LoadMember(bool rtf) {
  CValue* result = m_run.ResultCell();
  result->SetInt(0);
  if (m_run.IsArgumentMissing(0)) return;
  const char* name = m_run.GetArgument(0)->GetStringOrEmpty();
  std::unique_ptr<CInputStream> stream;
  // A run that has a container takes the name as a resource of that container; otherwise it is
  // opened as a file.
  if (CAppContainer* container = m_run.GetContainer()) {
    stream.reset(container->OpenResource(name, 1, 1));
  } else {
    auto file = std::make_unique<CFileInputStream>();
    if (file->OpenFile(name) == RESULT_OK) stream = std::move(file);
  }
  if (!stream || m_window == nullptr) return;
  win::EDITSTREAM es{reinterpret_cast<win::DWORD_PTR>(stream.get()), 0, &ReadInput};
  // Without SFF_SELECTION the stream replaces the control's whole content. The stream object must
  // outlive this call, as ReadInput works on its bare pointer.
  Send(win::EM_STREAMIN, rtf ? win::SF_RTF : win::SF_TEXT, reinterpret_cast<win::LPARAM>(&es));
  // dwError becomes non-zero when ReadInput reports a failure, so 1 means the stream was read
  // through.
  result->SetInt(es.dwError == 0 ? 1 : 0);
}

void CIRichEdit::SaveMember(bool rtf) {
  CValue* result = m_run.ResultCell();
  result->SetInt(0);
  if (m_run.IsArgumentMissing(0)) return;
  const char* path = m_run.GetArgument(0)->GetStringOrEmpty();
  FileHandle file = CreateFileHandle(path);
  if (file == win::INVALID_HANDLE_VALUE) return;
  win::EDITSTREAM es{reinterpret_cast<win::DWORD_PTR>(file), 0, &WriteFile};
  // No SFF_SELECTION here, so the whole text is written whatever is selected.
  if (m_window != nullptr) Send(win::EM_STREAMOUT, rtf ? win::SF_RTF : win::SF_TEXT, reinterpret_cast<win::LPARAM>(&es));
  CloseFileHandle(file);
  // The file is closed by now on both paths; a missing window or a failed write answers 0.
  result->SetInt(m_window != nullptr && es.dwError == 0 ? 1 : 0);
}

void CIRichEdit::GetLineContentMember() {
  CValue* result = m_run.ResultCell();
  const win::LRESULT index = Send(win::EM_LINEINDEX, static_cast<win::WPARAM>(static_cast<win::LONG_PTR>(OptionalInt(0, 0))), 0);
  // A negative answer counts as an empty line.
  const auto length = static_cast<std::size_t>(std::max<win::LRESULT>(0, Send(win::EM_LINELENGTH, static_cast<win::WPARAM>(index), 0)));
  std::vector<char> buffer;
  try {
    // The three extra bytes leave room for the size word even when the line is empty, and for a
    // closing zero.
    buffer.assign(length + 3, '\0');
  } catch (const std::bad_alloc&) {
    m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  const auto room = static_cast<win::WORD>(buffer.size() > 0xFFFF ? 0xFFFF : buffer.size());
  // EM_GETLINE reads its buffer size from the first word of the buffer and then writes the line
  // over it. For a line of 5 characters the buffer has 8 bytes, and 8 is stored here.
  std::memcpy(buffer.data(), &room, sizeof room);
  const win::LRESULT copied = Send(win::EM_GETLINE, static_cast<win::WPARAM>(OptionalInt(0, 0)), reinterpret_cast<win::LPARAM>(buffer.data()));
  // The control adds no closing zero and may copy more than the line's own characters, so the
  // result is held to the length asked for above.
  const std::size_t kept = std::min(length, static_cast<std::size_t>(std::max<win::LRESULT>(0, copied)));
  result->SetString(std::string(buffer.data(), kept).c_str());
}

void CIRichEdit::SetTabStopsMember() {
  const std::int32_t count = m_run.GetArgumentCount();
  if (count == 0) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  if (m_window == nullptr) return;
  auto font = reinterpret_cast<win::HGDIOBJ>(Send(win::WM_GETFONT, 0, 0));
  win::HDC dc = win::GetDC(m_window);
  // A null font from WM_GETFONT means the control uses the system font, so that one is measured.
  win::HGDIOBJ old = win::SelectObject(dc, font != nullptr ? font : win::GetStockObject(win::SYSTEM_FONT));
  win::TEXTMETRICA metrics{};
  win::GetTextMetricsA(dc, &metrics);
  // The earlier font goes back in before the device context is released.
  win::SelectObject(dc, old);
  win::ReleaseDC(m_window, dc);
  const auto width = static_cast<std::uint32_t>(metrics.tmAveCharWidth);
  // The width is the divisor below.
  if (width == 0) return;
  std::vector<int> stops;
  try {
    stops.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    // Pixels to dialog units, each a quarter of the average character width: with characters 8
    // pixels wide, a stop at 32 pixels becomes 32 * 4 / 8 = 16 units.
    stops.push_back(static_cast<int>(static_cast<std::uint32_t>(m_run.GetIntArgument(i)) * 4u / width));
  }
  // Missing arguments were left out, so the count is that of the stops really given. With none,
  // the control goes back to its default tab stops.
  Send(win::EM_SETTABSTOPS, stops.size(), reinterpret_cast<win::LPARAM>(stops.data()));
}

void CIRichEdit::SetEffect(std::uint32_t bit) {
  win::CHARFORMATA format{};
  format.cbSize = sizeof format;
  // The CFM_ mask and CFE_ effect bits have the same value for these effects, so one bit both
  // names the attribute and switches it on. Other attributes of the selection stay as they are.
  format.dwMask = bit;
  // A missing argument switches the effect on.
  format.dwEffects = m_run.IsArgumentMissing(0) || m_run.GetIntArgument(0) != 0 ? bit : 0;
  Send(win::EM_SETCHARFORMAT, win::SCF_SELECTION, reinterpret_cast<win::LPARAM>(&format));
}

void CIRichEdit::SetCharFormatFields(std::uint32_t mask, const char* face, std::int32_t height, win::COLORREF colour) {
  win::CHARFORMATA format{};
  format.cbSize = sizeof format;
  // The control looks only at the fields named in the mask, so callers may pass 0 or null for the
  // rest.
  format.dwMask = mask;
  // The struct starts zeroed and at most 31 bytes are copied, so the name keeps its closing zero
  // and longer names are cut.
  if (face != nullptr) std::memcpy(format.szFaceName, face, std::min(std::strlen(face), kFaceLength));
  format.yHeight = height;
  format.crTextColor = colour;
  Send(win::EM_SETCHARFORMAT, win::SCF_SELECTION, reinterpret_cast<win::LPARAM>(&format));
}

void CIRichEdit::ReadCharFormat(void* out) {
  // out must point to a CHARFORMATA. It is zeroed below, so without a window the members that read
  // it see no effects, no name and a height of 0.
  auto* format = static_cast<win::CHARFORMATA*>(out);
  *format = win::CHARFORMATA{};
  format->cbSize = sizeof *format;
  Send(win::EM_GETCHARFORMAT, win::SCF_SELECTION, reinterpret_cast<win::LPARAM>(format));
}

void CIRichEdit::DrawMember() {
  CValue* target = m_run.GetArgumentCount() > 0 ? m_run.GetArgument(0) : nullptr;
  CISurface* surface = target != nullptr && target->GetKind() == ValueKind::Object ? dynamic_cast<CISurface*>(target->GetObject()) : nullptr;
  // The class id is compared on top of the cast, so an object derived from the Surface class is
  // refused as well. RaiseError must not return here, as surface is used next.
  if (surface == nullptr || surface->GetClassId() != kClassSurface) m_run.RaiseError(ScriptError::NOT_A_SURFACE);
  // Arguments left out fall back on the Surface's own position and size.
  const std::int32_t x = OptionalInt(1, surface->GetXPos());
  const std::int32_t y = OptionalInt(2, surface->GetYPos());
  const std::int32_t width = OptionalInt(3, surface->GetWidth());
  const std::int32_t height = OptionalInt(4, surface->GetHeight());
  // The far edges are summed in 64 bits, so large coordinates cannot overflow on the way to the
  // call.
  if (surface->IsLocked() == 0) surface->InvalidateCoords(x, y, static_cast<std::int64_t>(x) + width, static_cast<std::int64_t>(y) + height);
  cSurfaceHandle* pixels = surface->GetPixels();
  if (pixels == nullptr || m_window == nullptr) return;
  win::HDC dc = pixels->GetDC();
  if (dc == nullptr) return;
  // Held to at least 1, because both values are divisors in the conversions below.
  const int dpi_x = std::max(1, win::GetDeviceCaps(dc, win::LOGPIXELSX));
  const int dpi_y = std::max(1, win::GetDeviceCaps(dc, win::LOGPIXELSY));
  win::FORMATRANGE range{};
  range.hdc = dc;
  range.hdcTarget = dc;
  // The control wants the area in twips: at 96 dpi, x = 96 becomes 96 * 1440 / 96 = 1440.
  range.rc = {win::MulDiv(x, 1440, dpi_x), win::MulDiv(y, 1440, dpi_y), win::MulDiv(x + width, 1440, dpi_x),
              win::MulDiv(y + height, 1440, dpi_y)};
  // Drawing begins at the first visible line, so the Surface shows the text from the control's
  // present scroll position on, as far as the area has room.
  const win::LRESULT first = Send(win::EM_LINEINDEX, static_cast<win::WPARAM>(Send(win::EM_GETFIRSTVISIBLELINE, 0, 0)), 0);
  range.chrg = {static_cast<win::LONG>(std::max<win::LRESULT>(first, 0)), -1};
  Send(win::EM_FORMATRANGE, 1, reinterpret_cast<win::LPARAM>(&range));
  // Frees the formatting data the control cached for this device context, and so comes before the
  // context is given back.
  Send(win::EM_FORMATRANGE, 0, 0);
  pixels->ReleaseDC(dc);
}

void CIRichEdit::GetNumberMember(bool real) {
  char buffer[64] = {};
  // Only the beginning of the text is read: at most 61 characters and a closing zero. Without a
  // window the buffer stays empty, and the integer answer is 0.
  if (m_window != nullptr) win::GetWindowTextA(m_window, buffer, 62);
  if (real) {
    m_run.ResultCell()->SetFloat(ReadNumberText(buffer));
    return;
  }
  const char* text = buffer;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  // One sign at most is taken, so "--5" stops at the second sign and gives 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t value = 0;
  // Stops at the first character that is no digit, so " -12abc" gives -12. The value is held at
  // 0x80000000 after each digit, so no number of digits can overflow the 64-bit sum.
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min<std::int64_t>(value * 10 + (*text - '0'), 0x80000000LL);
  if (negative) value = -value;
  // The held value is one above the largest integer: 99999999999 ends as 2147483647, while with a
  // minus sign it ends as -2147483648.
  m_run.ResultCell()->SetInt(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -0x80000000LL, 0x7FFFFFFFLL)));
}

void RegisterRichEditClass() {
  ScriptClassEntry entry;
  entry.create = &MakeRichEdit;
  entry.firstStaticId = kRichEditFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassRichEdit, entry);
}
