/*
 * Presents the trackbar control to scripts: calls arrive as numbered members and leave as TBM_
 * messages. Registration hands the interpreter a factory and a table of constants. Construct reads
 * the script's arguments, fills in the sizes left out and calls Create, which makes the control
 * and hooks the parent Window. A trackbar reports its moves to its parent, so that hook is the
 * path from a move to the script's handler. Destroy takes the hook off before the base class
 * clears up and the object deletes itself.
 */
#include "gui/slider_class.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "gui/window_class.h"
#include "platform/controls/trackbar.h"
#include "platform/window/send_message.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace {

// A style constant is this tag plus an index into kSliderTable: 0xAAD00001 stands for entry 1,
// which is 0x2, VERT. The table and the constants in kStatics must therefore keep the same order.
// Entries of zero, such as HORZ, add no bit, because they name what the control does without the
// opposite style.
constexpr std::uint32_t kSliderTag = 0xAAD00000u;
// AUTOTICKS, VERT, HORZ, TOP, BOTTOM, LEFT, RIGHT, BOTH, NOTICKS, ENABLESELRANGE, FIXEDLENGTH,
// NOTHUMB, TOOLTIPS.
constexpr std::uint32_t kSliderTable[] = {0x1, 0x2, 0x0, 0x4, 0x0, 0x4, 0x0, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100,
                                          0xFFFFFFFFu};
// WS_CHILD and WS_CLIPSIBLINGS.
constexpr std::uint32_t kSliderStyle = 0x44000000u;

// Gives null when memory runs out, since nothrow new does not throw.
CIBaseClassImpl* MakeSlider(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISlider(interpreter, descriptor);
}

// One instance per value gives each constant a plain function of its own for the table. Values
// above 0x7FFFFFFF keep their bits and reach the script as negative integers.
template <std::uint32_t Value>
void SliderConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 61 to 92: the ten shared window constants, the style constants 0xAAD00000 + n and the
// trackbar's TB_ codes.
const StaticMemberFunction kStatics[] = {
    &SliderConstant<0xDEB20000u>, &SliderConstant<0xDEB00001u>, &SliderConstant<0xDEB10002u>,
    &SliderConstant<0xDEB00003u>, &SliderConstant<0xDEB00004u>, &SliderConstant<0xDEB20005u>,
    &SliderConstant<0xDEB00006u>, &SliderConstant<1>,           &SliderConstant<2>,
    &SliderConstant<4>,
    &SliderConstant<0xAAD00000u>, &SliderConstant<0xAAD00001u>, &SliderConstant<0xAAD00002u>,
    &SliderConstant<0xAAD00003u>, &SliderConstant<0xAAD00004u>, &SliderConstant<0xAAD00005u>,
    &SliderConstant<0xAAD00006u>, &SliderConstant<0xAAD00007u>, &SliderConstant<0xAAD00008u>,
    &SliderConstant<0xAAD00009u>, &SliderConstant<0xAAD0000Au>, &SliderConstant<0xAAD0000Bu>,
    &SliderConstant<0xAAD0000Cu>,
    &SliderConstant<0>,           &SliderConstant<1>,           &SliderConstant<2>,
    &SliderConstant<3>,           &SliderConstant<4>,           &SliderConstant<5>,
    &SliderConstant<6>,           &SliderConstant<7>,           &SliderConstant<8>,
};

}  // namespace

CISlider::CISlider(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, kSliderStyle, 0);
  AddAttributeGroup(kSliderTable, kSliderTag);
}

void CISlider::Construct() {
  // Both sizes are marked missing, over the constructor's 100 by 30, so that a size the script
  // gave can be told from one it left out.
  m_width = MISSING_INT;
  m_height = MISSING_INT;
  ParseWindowArguments(0x4000058Fu, nullptr, 0, m_run.GetArgumentCount());
  if (m_height == MISSING_INT) {
    // Without a height, the one size given is the length along the slider. A width of 200 with
    // TBS_VERT becomes the height, and the width is that of a vertical scroll bar; without
    // TBS_VERT it stays the width, and the height is that of a horizontal scroll bar. With neither
    // size the length is 100.
    const std::int32_t given = m_width == MISSING_INT ? 100 : m_width;
    if (m_style & win::TBS_VERT) {
      m_height = given;
      m_width = win::GetSystemMetrics(win::SM_CXVSCROLL);
    } else {
      m_width = given;
      m_height = win::GetSystemMetrics(win::SM_CYHSCROLL);
    }
  }
  // Reached with a missing width only when the script gave a height alone.
  if (m_width == MISSING_INT) m_width = 100;
  Create();
}

std::int32_t CISlider::Create() {
  platform::controls::RegisterTrackbarClass();
  if (CreateControlWindow(platform::controls::kTrackbarClass, nullptr, this, nullptr,
                          kCreateKeepChild | kCreateSetProperty) == nullptr)
    return 0;
  // Added only once the control exists; a failed creation has already returned 0 without a hook.
  if (m_parent != nullptr) m_parent->AddMessageHook(&CISlider::ParentHook);
  return CIChildWindow::Create();
}

void CISlider::Destroy() {
  if (!m_run.IsResetInProgress() && m_parent != nullptr) m_parent->RemoveMessageHook(&CISlider::ParentHook);
  CIChildWindow::Destroy();
  // Must stay last: no member may be used once the object is gone.
  delete this;
}

// Answers 0 without a window, so after a failed creation the getters in CallMember give 0 and the
// setters do nothing.
win::LRESULT CISlider::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (m_window == nullptr) return 0;
  return win::SendMessage(m_window, message, wparam, lparam);
}

// Packs the ends as TBM_SETRANGE and TBM_SETSEL take them, low end in the low word: arguments 50
// and 10 give 0x0032000A. A lone first argument of 200 over a current range of 0 to 100 gives a =
// 200 and b = 100, swapped to 100 and 200.
win::LPARAM CISlider::OrderedEnds(win::UINT lowQuery, win::UINT highQuery) {
  std::int32_t a = m_run.IsArgumentMissing(0) ? static_cast<std::int32_t>(Send(lowQuery, 0, 0)) : m_run.GetIntArgument(0);
  std::int32_t b = m_run.IsArgumentMissing(1) ? static_cast<std::int32_t>(Send(highQuery, 0, 0)) : m_run.GetIntArgument(1);
  if (a > b) std::swap(a, b);
  return static_cast<win::LPARAM>((static_cast<std::uint32_t>(a) & 0xFFFF) | ((static_cast<std::uint32_t>(b) & 0xFFFF) << 16));
}

void CISlider::CallMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  const bool missing = m_run.IsArgumentMissing(0);
  // A missing argument reads as 0. The setters below test for it and leave the control alone,
  // while the tick queries 44 and 47 take it as the first tick.
  const std::int32_t arg = missing ? 0 : m_run.GetIntArgument(0);
  auto answer = [&](win::LRESULT v) { result->SetInt(static_cast<std::int32_t>(v)); };
  switch (id) {
    case 38: answer(Send(win::TBM_GETPOS, 0, 0)); return;
    case 39:
      if (!missing) Send(win::TBM_SETTIC, 0, arg);
      return;
    case 40:
      if (!missing) Send(win::TBM_SETPOS, 1, arg);
      return;
    case 41: Send(win::TBM_SETRANGE, 1, OrderedEnds(win::TBM_GETRANGEMIN, win::TBM_GETRANGEMAX)); return;
    case 42: answer(Send(win::TBM_GETRANGEMIN, 0, 0)); return;
    case 43: answer(Send(win::TBM_GETRANGEMAX, 0, 0)); return;
    case 44: {
      const auto min = Send(win::TBM_GETRANGEMIN, 0, 0), max = Send(win::TBM_GETRANGEMAX, 0, 0);
      const auto n = static_cast<std::uint32_t>(Send(win::TBM_GETNUMTICS, 0, 0));
      const auto i = static_cast<std::uint32_t>(arg);
      // TBM_GETTIC counts only the ticks between the two ends. With n = 5, index 0 is the minimum,
      // 1 to 3 ask for tics 0 to 2, and 4 or more gives the maximum, as does a negative index,
      // which is huge when unsigned. Testing n >= 2 first keeps n - 1 from wrapping when there are
      // no ticks.
      if (i == 0) {
        answer(min);
      } else if (i >= 1 && n >= 2 && i < n - 1) {
        answer(Send(win::TBM_GETTIC, i - 1, 0));
      } else {
        answer(max);
      }
      return;
    }
    case 45: Send(win::TBM_CLEARTICS, 1, 0); return;
    case 46: Send(win::TBM_SETSEL, 1, OrderedEnds(win::TBM_GETSELSTART, win::TBM_GETSELEND)); return;
    case 47: {
      const auto n = static_cast<std::int32_t>(Send(win::TBM_GETNUMTICS, 0, 0));
      // TBM_GETTICPOS also leaves out the end ticks, hence arg - 1: with n = 5, index 2 asks for
      // 1. The two ends are taken from the channel's rectangle instead.
      if (arg != 0 && arg != n - 1) {
        answer(Send(win::TBM_GETTICPOS, static_cast<win::WPARAM>(arg - 1), 0));
        return;
      }
      win::RECT channel{};
      Send(win::TBM_GETCHANNELRECT, 0, reinterpret_cast<win::LPARAM>(&channel));
      const bool vertical =
          m_window != nullptr && (static_cast<std::uint32_t>(win::GetWindowLong(m_window, win::GWL_STYLE)) & win::TBS_VERT);
      if (vertical) {
        answer(arg == 0 ? channel.top : channel.bottom);
      } else {
        answer(arg == 0 ? channel.left : channel.right);
      }
      return;
    }
    case 48: answer(Send(win::TBM_GETNUMTICS, 0, 0)); return;
    case 49: answer(Send(win::TBM_GETSELSTART, 0, 0)); return;
    case 50: answer(Send(win::TBM_GETSELEND, 0, 0)); return;
    case 51: Send(win::TBM_CLEARSEL, 1, 0); return;
    case 52:
      if (!missing) Send(win::TBM_SETTICFREQ, static_cast<win::WPARAM>(arg), 0);
      return;
    case 53:
      if (!missing) Send(win::TBM_SETPAGESIZE, 0, arg);
      return;
    case 54: answer(Send(win::TBM_GETPAGESIZE, 0, 0)); return;
    case 55:
      if (!missing) Send(win::TBM_SETLINESIZE, 0, arg);
      return;
    case 56: answer(Send(win::TBM_GETLINESIZE, 0, 0)); return;
    case 57:
      if (!missing) Send(win::TBM_SETTHUMBLENGTH, static_cast<win::WPARAM>(arg), 0);
      return;
    case 58: answer(Send(win::TBM_GETTHUMBLENGTH, 0, 0)); return;
    case 59: m_onScroll = m_run.ReadHandlerAssignment(); return;
    default: return;
  }
}

win::LRESULT CISlider::ParentHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                                  win::LPARAM lparam) {
  if (message != win::WM_HSCROLL && message != win::WM_VSCROLL) return 0;
  // The message names its control in lparam, so one static hook can serve several Sliders of a
  // parent. A message from another kind of control fails the cast and stays unhandled.
  auto* slider = dynamic_cast<CISlider*>(GetWindowObject(reinterpret_cast<win::HWND>(lparam)));
  if (slider == nullptr) return 0;
  // Asked of the control because the high word of wparam carries a position only for the thumb
  // codes.
  const auto position = static_cast<std::int32_t>(slider->Send(win::TBM_GETPOS, 0, 0));
  if (slider->m_onScroll != nullptr) {
    CInterpretor& run = slider->m_run;
    CValue self(static_cast<CIBaseClassImpl*>(slider));
    CValue vp(run.Services(), position), vc(run.Services(), static_cast<std::int32_t>(wparam & 0xFFFF));
    run.PostEvent(slider->m_onScroll, slider, &self, &vp, &vc);
  }
  *handled = 1;
  return 0;
}

void RegisterSliderClass() {
  ScriptClassEntry entry;
  entry.create = &MakeSlider;
  // One below the first id: the 32 entries of kStatics answer to 61 to 92.
  entry.firstStaticId = 60;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassSlider, entry);
}
