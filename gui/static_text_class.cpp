// StaticText: construction, the hook on the parent Window and the redraw of the visible labels.
#include "gui/static_text_class.h"

#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/neighbour_services.h"
#include "gui/window_class.h"
#include "platform/controls/button_messages.h"
#include "platform/gdi/device_context.h"
#include "platform/window/painting.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"

namespace {

// Entry n of the second attribute group: BLACKFRAME, BLACKRECT, CENTER, ETCHEDFRAME, ETCHEDHORZ,
// ETCHEDVERT, GRAYFRAME, GRAYRECT, ALIGN_LEFT, LEFTNOWORDWRAP, NOPREFIX, ALIGN_RIGHT, SIMPLE,
// SUNKEN, WHITEFRAME, WHITERECT.
constexpr std::uint32_t kTypeTable[] = {0x7, 0x4, 0x1, 0x12, 0x10, 0x11, 0x8,    0x5,  0,
                                        0xC, 0x80, 0x2, 0xB, 0x1000, 0x9, 0x6, 0xFFFFFFFFu};

// Each value gets its own plain function, so a constant can stand in a table of function pointers.
// The cast keeps the bits, so values from 0x80000000 up reach the script as negative numbers:
// 0xAAD00000 becomes -1429209088.
template <std::uint32_t Value>
void Constant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 41 to 66: the ten shared window constants, then the sixteen type constants.
const StaticMemberFunction kStatics[] = {
    &Constant<0xDEB20000>, &Constant<0xDEB00001>, &Constant<0xDEB10002>, &Constant<0xDEB00003>,
    &Constant<0xDEB00004>, &Constant<0xDEB20005>, &Constant<0xDEB00006>, &Constant<1>,
    &Constant<2>,          &Constant<4>,          &Constant<0xAAD00000>, &Constant<0xAAD00001>,
    &Constant<0xAAD00002>, &Constant<0xAAD00003>, &Constant<0xAAD00004>, &Constant<0xAAD00005>,
    &Constant<0xAAD00006>, &Constant<0xAAD00007>, &Constant<0xAAD00008>, &Constant<0xAAD00009>,
    &Constant<0xAAD0000A>, &Constant<0xAAD0000B>, &Constant<0xAAD0000C>, &Constant<0xAAD0000D>,
    &Constant<0xAAD0000E>, &Constant<0xAAD0000F>,
};
// Stops the build when an entry is added or lost, which would shift the id of the constants after
// it. Two swapped entries would still pass.
static_assert(std::size(kStatics) == 26);

// A return that leaves *handled as it was means the message was not taken here. The checks run
// from message to sender to class, so messages of other controls on the same parent fall through.
win::LRESULT StaticTextHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                            win::LPARAM lparam) {
  if (message != win::WM_COMMAND && message != win::WM_CTLCOLORSTATIC) return 0;
  // Both messages carry the sending control's handle in lparam. Read-only and disabled edit
  // controls also send WM_CTLCOLORSTATIC, so the class id has to be tested before the cast.
  auto* object = GetWindowObject(reinterpret_cast<win::HWND>(lparam));
  if (object == nullptr || object->GetClassId() != kClassStaticText) return 0;
  auto* label = dynamic_cast<CIStaticText*>(object);
  if (label == nullptr) return 0;
  if (message == win::WM_CTLCOLORSTATIC) {
    auto dc = reinterpret_cast<win::HDC>(wparam);
    win::SetTextColor(dc, label->GetTextColour());
    win::SetBkMode(dc, win::OPAQUE);
    win::SetBkColor(dc, label->GetBackColour());
    *handled = 1;
    // The brush fills the control's background, while the colours set above cover the text and the
    // cells behind it. Windows does not delete a brush returned here.
    return reinterpret_cast<win::LRESULT>(label->GetBackgroundBrush());
  }
  // The high word of wparam is the notification code: STN_CLICKED is 0 and STN_DBLCLK is 1, so 2
  // and above (enable, disable) are left alone. A wparam of 0x00010005 has code 1 and picks
  // m_onDblClick.
  if (win::HIWORD(wparam) > win::STN_DBLCLK) return 0;
  const BlockRecord* handler = win::HIWORD(wparam) == win::STN_CLICKED ? label->m_onClick : label->m_onDblClick;
  *handled = 1;
  // The click already counts as handled, even for a label without a handler. The handler is posted
  // as an event with the label as its argument, not called from inside the window message.
  if (handler != nullptr) {
    CValue self(static_cast<CIBaseClassImpl*>(label));
    label->GetRun().PostEvent(handler, label, &self);
  }
  return 0;
}

// Gives null when memory runs out instead of throwing. The object must come from new, because
// Destroy ends with delete this.
CIBaseClassImpl* MakeStaticText(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIStaticText(interpreter, descriptor);
}

}  // namespace

CIStaticText::CIStaticText(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  // MISSING_INT marks position and size as not given, which Construct tests for later.
  SetCreateParams(MISSING_INT, MISSING_INT, MISSING_INT, MISSING_INT, 0x44000100u, 0);
  // The base matches the script constants, so the low digits are the table index: 0xAAD0000D is
  // entry 13, style 0x1000. The table goes in without a length; 0xFFFFFFFF stands after its last
  // entry.
  AddAttributeGroup(kTypeTable, 0xAAD00000u);
}

// Ids 1 to 37 go to the shared members and 38 and 39 store the handlers. Anything else, zero and
// negatives included, raises BAD_ARGUMENT.
void CIStaticText::CallMember(std::int32_t id) {
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  switch (id) {
    case 38: m_onClick = m_run.ReadHandlerAssignment(); return;
    case 39: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    default: m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

void CIStaticText::Destroy() {
  // Undoes the AddMessageHook of Create under the same test of window and parent, before the base
  // class takes the window apart. During teardown of the run the parent is not touched.
  if (!m_run.IsTearingDown() && m_parent != nullptr && m_window != nullptr) m_parent->RemoveMessageHook(&StaticTextHook);
  CIChildWindow::Destroy();
  delete this;
}

void CIStaticText::Construct() {
  ParseWindowArguments(0x400005AFu, nullptr, 0, m_run.GetArgumentCount());
  if (m_x == MISSING_INT) m_x = 10;
  if (m_y == MISSING_INT) m_y = 10;
  // Measures only when a dimension is missing and keeps the one that was given. A text of 60 by 16
  // gives a width of 70 and a height of 16; with width 200 given, the label becomes 200 by 16.
  if (m_width == MISSING_INT || m_height == MISSING_INT) {
    win::SIZE size{};
    MeasureText(&size);
    if (m_width == MISSING_INT) m_width = size.cx + 10;
    if (m_height == MISSING_INT) m_height = size.cy;
  }
  Create();
}

std::int32_t CIStaticText::Create() {
  win::HWND window = CreateControlWindow("STATIC", nullptr, this, nullptr, kCreateKeepChild | kCreateSetProperty);
  // Labels on one parent share this function, which finds its label from the message. A failed
  // window adds no hook, yet the base Create still runs and decides the result.
  if (window != nullptr && m_parent != nullptr) m_parent->AddMessageHook(&StaticTextHook);
  return CIChildWindow::Create();
}

void RedrawVisibleStaticTexts(CInterpretor& interpreter) {
  CHandleList& list = interpreter.GetInstanceList(kClassStaticText);
  for (std::int32_t id = list.UsedHead(); id != 0;) {
    // Next has to move id on, as the loop has no step of its own. It is called before the tests,
    // so a skipped label cannot stall the loop.
    auto* label = dynamic_cast<CIStaticText*>(static_cast<CIBaseClassImpl*>(list.Next(id)));
    if (label == nullptr || label->GetWindowHandle() == nullptr) continue;
    if (!win::IsWindowVisible(label->GetWindowHandle())) continue;
    win::InvalidateRect(label->GetWindowHandle(), nullptr, win::TRUE);
    // Paints at once instead of waiting for the message loop, which keeps the painting in list
    // order.
    win::UpdateWindow(label->GetWindowHandle());
  }
}

void RegisterStaticTextClass() {
  ScriptClassEntry entry;
  entry.create = &MakeStaticText;
  entry.firstStaticId = 40;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassStaticText, entry);
  // Publishes the redraw as a function pointer, so its callers need not know this class.
  GetNeighbourHooks().redrawVisibleStaticTexts = &RedrawVisibleStaticTexts;
}
