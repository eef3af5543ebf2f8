// StaticText: the script class over the "STATIC" control, a label, frame or rectangle that can
// report clicks. Its hook on the parent Window turns STN_CLICKED and STN_DBLCLK into OnClick and
// OnDblClick and answers its colour requests.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CIStaticText final : public CIChildWindow {
 public:
  CIStaticText(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override;
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  const BlockRecord* m_onClick = nullptr;
  const BlockRecord* m_onDblClick = nullptr;
};

// Redraws every visible StaticText of the run, in instance-list order (after the group boxes).
void RedrawVisibleStaticTexts(CInterpretor& interpreter);

void RegisterStaticTextClass();
