// CIMessageBox: the script class MessageBox. It keeps the owner Window, the icon and the default
// button of the boxes it shows; each box member shows a modal message box and answers the id of
// the button pressed. No script event runs while a box is open (ModalLoopScope).
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"
#include "platform/base/win_types.h"

class CInterpretor;
class CIWindow;

class CIMessageBox final : public CIBaseClassImpl {
 public:
  CIMessageBox(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

 private:
  // Shows one box of the MB_ button set and answers the button pressed.
  std::int32_t ShowBox(win::UINT boxType);

  CInterpretor& m_run;
  win::UINT m_defaultButton = 0;
  win::UINT m_icon = 16;
  CIWindow* m_owner = nullptr;
};

void RegisterMessageBoxClass();
