/*
 * Wraps the platform's progress bar control: script members become PBM_ messages that pass through
 * Send. Create registers the control class, makes the window and adds a hook to the parent, and
 * Destroy takes the hook off again and deletes the object. Range, position and step live in the
 * control alone, so nothing is remembered before the window exists.
 */
#include "gui/progress_bar_class.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "gui/window_class.h"
#include "platform/controls/progress.h"
#include "platform/window/send_message.h"

namespace {

constexpr std::uint32_t kProgressTag = 0xAAD00000u;
// The last entry ends the list. The others stand in the order of the script constants, so
// 0xAAD00000 goes with 0x1 and 0xAAD00001 with 0x4.
constexpr std::uint32_t kProgressTable[] = {0x1, 0x4, 0xFFFFFFFFu};  // SMOOTH, VERTICAL
constexpr std::uint32_t kProgressStyle = 0x44000000u;

CIBaseClassImpl* MakeProgressBar(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIProgressBar(interpreter, descriptor);
}

template <std::uint32_t Value>
void ProgressConstant(CInterpretor& interpreter) {
  // Values with the top bit set reach the script as negative integers.
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 47 to 58: the ten shared window constants, SMOOTH and VERTICAL.
const StaticMemberFunction kStatics[] = {
    &ProgressConstant<0xDEB20000u>, &ProgressConstant<0xDEB00001u>, &ProgressConstant<0xDEB10002u>,
    &ProgressConstant<0xDEB00003u>, &ProgressConstant<0xDEB00004u>, &ProgressConstant<0xDEB20005u>,
    &ProgressConstant<0xDEB00006u>, &ProgressConstant<1>,           &ProgressConstant<2>,
    &ProgressConstant<4>,           &ProgressConstant<0xAAD00000u>, &ProgressConstant<0xAAD00001u>,
};

}  // namespace

CIProgressBar::CIProgressBar(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, kProgressStyle, 0);
  AddAttributeGroup(kProgressTable, kProgressTag);
}

std::int32_t CIProgressBar::Create() {
  platform::controls::RegisterProgressClass();
  if (CreateControlWindow(platform::controls::kProgressClass, nullptr, this, nullptr,
                          kCreateKeepChild | kCreateSetProperty) == nullptr)
    return 0;
  // Reached only with a window; otherwise 0 is answered and no hook is left on the parent.
  if (m_parent != nullptr) m_parent->AddMessageHook(&CIProgressBar::ParentHook);
  return CIChildWindow::Create();
}

void CIProgressBar::Destroy() {
  // During a reset the parent is left alone.
  if (!m_run.IsResetInProgress() && m_parent != nullptr) m_parent->RemoveMessageHook(&CIProgressBar::ParentHook);
  CIChildWindow::Destroy();
  // The object must come from new, as in MakeProgressBar, and nothing may use it after this.
  delete this;
}

win::LRESULT CIProgressBar::ParentHook(std::int32_t*, win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }

win::LRESULT CIProgressBar::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Before Create this makes each message a no-op that answers 0.
  if (m_window == nullptr) return 0;
  return win::SendMessage(m_window, message, wparam, lparam);
}

void CIProgressBar::CallMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  const bool missing = m_run.IsArgumentMissing(0);
  const std::int32_t arg = missing ? 0 : m_run.GetIntArgument(0);
  switch (id) {
    case 38: {
      std::int32_t low = missing ? -32767 : arg;
      std::int32_t high = m_run.IsArgumentMissing(1) ? 32767 : m_run.GetIntArgument(1);
      if (low > high) std::swap(low, high);
      // The low limit goes into the low word and the high one into the high word: 0 to 100 is sent
      // as 0x00640000. Each keeps 16 bits, which is why the defaults are -32767 and 32767.
      Send(win::PBM_SETRANGE, 0,
           static_cast<win::LPARAM>((static_cast<std::uint32_t>(low) & 0xFFFF) |
                                    ((static_cast<std::uint32_t>(high) & 0xFFFF) << 16)));
      return;
    }
    case 39:
      if (!missing) Send(win::PBM_SETPOS, static_cast<win::WPARAM>(arg), 0);
      return;
    case 40:
      if (!missing) Send(win::PBM_DELTAPOS, static_cast<win::WPARAM>(arg), 0);
      return;
    case 41:
      if (!missing) Send(win::PBM_SETSTEP, static_cast<win::WPARAM>(arg), 0);
      return;
    case 42: Send(win::PBM_STEPIT, 0, 0); return;
    // wParam 1 asks for the low limit, 0 for the high one.
    case 43: result->SetInt(static_cast<std::int32_t>(Send(win::PBM_GETRANGE, 1, 0))); return;
    case 44: result->SetInt(static_cast<std::int32_t>(Send(win::PBM_GETRANGE, 0, 0))); return;
    case 45: result->SetInt(static_cast<std::int32_t>(Send(win::PBM_GETPOS, 0, 0))); return;
    default: return;
  }
}

void RegisterProgressBarClass() {
  ScriptClassEntry entry;
  entry.create = &MakeProgressBar;
  entry.firstStaticId = 46;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassProgressBar, entry);
}
