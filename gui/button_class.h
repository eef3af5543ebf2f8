// The four script classes over the "BUTTON" control: Button (a push button), CheckBox,
// RadioButton (whose groups the player keeps itself, by group number and parent Window) and
// GroupBox. Each adds a hook to its parent Window that answers its controls' colour requests and
// turns their notifications into script events.
#pragma once

#include <cstdint>

#include "gui/child_window.h"
#include "platform/controls/button_messages.h"

class CISurface;

class CIButton final : public CIChildWindow {
 public:
  CIButton(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  // Paints an owner-drawn item from the images (WM_DRAWITEM).
  void PaintItem(const win::DRAWITEMSTRUCT& item);

  const BlockRecord* m_onClick = nullptr;
  const BlockRecord* m_onDblClick = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
  CISurface* m_pressedImage = nullptr;
  CISurface* m_normalImage = nullptr;
  CISurface* m_disabledImage = nullptr;

 private:
  void TakeImage(CValue* argument);
  void ReleaseImages();
};

class CICheckBox final : public CIChildWindow {
 public:
  CICheckBox(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  // OnCheck with the box and its state, when a handler is set.
  void CheckNotification();

  const BlockRecord* m_onClick = nullptr;
  const BlockRecord* m_onDblClick = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
  const BlockRecord* m_onCheck = nullptr;
};

class CIRadioButton final : public CIChildWindow {
 public:
  CIRadioButton(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override { ConstructControl(); }
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  // Clears the other checked buttons of the group (same number, same parent Window), then checks
  // this one.
  void GroupUpdate();
  // Reads the check, keeps it as the last known state and posts OnCheck when a handler is set.
  void CheckNotification();

  const BlockRecord* m_onClick = nullptr;
  const BlockRecord* m_onDblClick = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
  const BlockRecord* m_onCheck = nullptr;
  std::int32_t m_checked = 0;
  std::int32_t m_group = 0;
};

class CIGroupBox final : public CIChildWindow {
 public:
  CIGroupBox(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override { ConstructControl(); }
  std::int32_t Create() override;
  bool IsAlive() override { return true; }
};

// Redraws every visible GroupBox of the run, in instance-list order (the refresh pass's last step).
void RedrawVisibleGroupBoxes(CInterpretor& interpreter);

// The class entries of Button, CheckBox, RadioButton and GroupBox.
void RegisterButtonClasses();
