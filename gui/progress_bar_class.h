// CIProgressBar: the script class ProgressBar over the progress bar control; no events.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CIProgressBar final : public CIChildWindow {
 public:
  CIProgressBar(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override { ConstructControl(); }
  std::int32_t Create() override;

  // Handles nothing; kept on the parent Window like every control's hook.
  static win::LRESULT ParentHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                 win::LPARAM lparam);

 private:
  win::LRESULT Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
};

// Makes ProgressBar a class of every run.
void RegisterProgressBarClass();
