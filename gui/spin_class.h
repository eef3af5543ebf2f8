// CISpin: the script class Spin over the up-down control, with an Edit as its buddy showing the
// position. The class keeps the acceleration table and number base in the control; the hook on the
// parent Window posts OnScroll when the arrows change the position.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CIEdit;

class CISpin final : public CIChildWindow {
 public:
  CISpin(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  static win::LRESULT ParentHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                 win::LPARAM lparam);

 private:
  void CreateWithBuddy(CIChildWindow* buddy);
  win::LRESULT Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

  const BlockRecord* m_onScroll = nullptr;
  CIChildWindow* m_buddy = nullptr;
};

// Makes Spin a class of every run.
void RegisterSpinClass();
