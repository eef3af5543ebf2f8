/*
 * Shows the system's message box for scripts, holding the call until the user answers and giving
 * back the pressed button's id. Each box member just picks a button set; ShowBox sorts the
 * arguments, finds an owner window and makes the call. The icon and default button chosen through
 * the setters stay in the object and hold for later boxes. An owner given at construction ties the
 * object to that window, whose deletion marks this object for deletion too.
 */
#include "gui/message_box_class.h"

#include <iterator>
#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/message_box_members.h"
#include "gui/window_class.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"

namespace {

constexpr win::UINT kDefaultButton4 = 0x300;

CIBaseClassImpl* MakeMessageBox(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIMessageBox(interpreter, descriptor);
}

bool IsIcon(std::int32_t value) { return value == 16 || value == 32 || value == 48 || value == 64; }

template <std::int32_t Value>
void MessageBoxConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Ids 10 to 20 in order: the icons, then the button ids.
const StaticMemberFunction kStatics[] = {
    &MessageBoxConstant<48>, &MessageBoxConstant<64>, &MessageBoxConstant<32>, &MessageBoxConstant<16>,
    &MessageBoxConstant<3>,  &MessageBoxConstant<2>,  &MessageBoxConstant<5>,  &MessageBoxConstant<7>,
    &MessageBoxConstant<1>,  &MessageBoxConstant<4>,  &MessageBoxConstant<6>,
};
// An entry's place gives its id, so a lost or added entry would shift those after it.
static_assert(std::size(kStatics) == 11);

CIWindow* WindowOf(const CValue* value) {
  return value->IsObjectOfClass(kClassWindow) ? dynamic_cast<CIWindow*>(value->GetObject()) : nullptr;
}

}  // namespace

CIMessageBox::CIMessageBox(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIMessageBox::Construct() {
  if (m_run.GetArgumentCount() > 0 && !m_run.IsArgumentMissing(0)) m_owner = WindowOf(m_run.GetArgument(0));
  Create();
}

void CIMessageBox::Destroy() {
  m_owner = nullptr;
  DestroyPlainObject();
}

bool CIMessageBox::OnObjectDeleted(CIBaseClassImpl* object) {
  // Without the null test, a null object would match a box that has no owner.
  if (object == nullptr || object != static_cast<CIBaseClassImpl*>(m_owner)) return false;
  return MarkForDeletion();
}

std::int32_t CIMessageBox::ShowBox(win::UINT boxType) {
  // A copy, so an icon argument holds for this box alone and m_icon stays.
  win::UINT icon = m_icon;
  CIBaseClassImpl* owner = m_owner;
  // A window argument beats the owner from construction, which beats the run's current window.
  if (owner == nullptr) owner = m_run.GetCurrentWindow();
  const char* text = nullptr;
  const char* caption = nullptr;
  std::int32_t texts = 0;
  const std::int32_t count = m_run.GetArgumentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const CValue* value = m_run.GetArgument(i);
    // A window is taken out at any position and uses up no text place; the last one wins.
    if (CIWindow* window = WindowOf(value)) {
      owner = window;
      continue;
    }
    // The first two other arguments are text and caption, and a missing one still uses its place.
    // With ("Save?", missing, 32) the caption stays null and 32 becomes the icon; with ("Save?",
    // 32) the 32 is read as the caption.
    if (texts < 2) {
      const char* piece = m_run.IsArgumentMissing(i) ? nullptr : value->GetString();
      (texts == 0 ? text : caption) = piece;
      ++texts;
      continue;
    }
    const std::int32_t number = m_run.IsArgumentMissing(i) ? 0 : value->GetInt();
    if (IsIcon(number)) icon = static_cast<win::UINT>(number);
  }
  win::HWND handle = nullptr;
  if (auto* window = dynamic_cast<CIWindow*>(owner)) {
    handle = window->GetWindowHandle();
    // A handle whose window is gone would make the call fail, so the box opens unowned instead.
    if (handle != nullptr && !win::IsWindow(handle)) handle = nullptr;
  }
  ModalLoopScope modal(m_run);
  return win::MessageBox(handle, text, caption, icon | m_defaultButton | boxType);
}

void CIMessageBox::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<MessageBoxMember>(member_id)) {
    case MessageBoxMember::AbortRetryIgnoreBox:
      result->SetInt(ShowBox(win::MB_ABORTRETRYIGNORE));
      return;
    case MessageBoxMember::OkBox:
      result->SetInt(ShowBox(win::MB_OK));
      return;
    case MessageBoxMember::OkCancelBox:
      result->SetInt(ShowBox(win::MB_OKCANCEL));
      return;
    case MessageBoxMember::RetryCancelBox:
      result->SetInt(ShowBox(win::MB_RETRYCANCEL));
      return;
    case MessageBoxMember::YesNoBox:
      result->SetInt(ShowBox(win::MB_YESNO));
      return;
    case MessageBoxMember::YesNoCancelBox:
      result->SetInt(ShowBox(win::MB_YESNOCANCEL));
      return;
    case MessageBoxMember::SetIcon: {
      const std::int32_t icon = m_run.GetArgumentCount() > 0 ? m_run.GetIntArgument(0) : 0;
      // A value that is no icon, such as the 0 of a call without arguments, gives 16, while
      // ShowBox skips such a number and keeps the icon it has.
      m_icon = IsIcon(icon) ? static_cast<win::UINT>(icon) : 16;
      return;
    }
    case MessageBoxMember::SetDefaultButton: {
      const std::int32_t number = m_run.GetArgumentCount() > 0 ? m_run.GetIntArgument(0) : 0;
      m_defaultButton = number == 2 ? win::MB_DEFBUTTON2
                        : number == 3 ? win::MB_DEFBUTTON3
                        : number == 4 ? kDefaultButton4
                                      : 0;
      return;
    }
    default:
      return;
  }
}

void RegisterMessageBoxClass() {
  ScriptClassEntry entry;
  entry.create = &MakeMessageBox;
  entry.firstStaticId = kMessageBoxFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassMessageBox, entry);
}
