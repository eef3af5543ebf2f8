// CISlider: the script class Slider over the trackbar control. The control moves its own thumb;
// the hook on the parent Window posts OnScroll with the position read back after the move.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CISlider final : public CIChildWindow {
 public:
  CISlider(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override;
  std::int32_t Create() override;

  static win::LRESULT ParentHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                 win::LPARAM lparam);

 private:
  win::LRESULT Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  // Two ends, a missing one keeping the current value, ordered by their signed values.
  win::LPARAM OrderedEnds(win::UINT lowQuery, win::UINT highQuery);

  const BlockRecord* m_onScroll = nullptr;
};

// Makes Slider a class of every run.
void RegisterSliderClass();
