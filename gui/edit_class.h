// CIEdit: the script class Edit, a single- or multi-line EDIT control on a Window. It subclasses its
// own window to see the mouse buttons (queued as OnMouseDown, OnMouseUp and OnDblClick), and a hook
// on its parent Window turns the control's notifications into its events and answers the colour
// requests with the Edit's colours.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CIEdit final : public CIChildWindow {
 public:
  CIEdit(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIEdit() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override { ConstructControl(); }
  std::int32_t Create() override;
  bool IsAlive() override { return true; }
  std::int32_t ConsumesTab() override;

  // The window procedure's and the hook's side.
  win::WNDPROC GetPreviousProcedure() const { return m_previousProcedure; }
  void QueueMouseEvent(win::UINT message, win::LPARAM lparam);
  // The handler of an EN_ notification code; null for codes the Edit has no event for.
  const BlockRecord* const* HandlerOfNotification(win::WORD code) const;
  void PostOwnEvent(const BlockRecord* handler);

 private:
  void CallOwnMember(std::int32_t id);
  win::LRESULT Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void GetSelectionMember();
  void GetLineContentMember();
  void SetTabStopsMember();
  void ReplaceSelectionMember();
  void InsertTextMember();
  void GetIntMember();
  void GetFloatMember();
  void LoadTextMember();
  void SaveTextMember();
  std::int32_t OptionalInt(std::int32_t index, std::int32_t fallback);

  win::WNDPROC m_previousProcedure = nullptr;

 public:
  // Event handlers, in the order of the Edit's event members.
  const BlockRecord* m_onTextChanged = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
  const BlockRecord* m_onMaxTextReached = nullptr;
  const BlockRecord* m_onHorizontalScroll = nullptr;
  const BlockRecord* m_onVerticalScroll = nullptr;
  const BlockRecord* m_onMouseDown = nullptr;
  const BlockRecord* m_onMouseUp = nullptr;
  const BlockRecord* m_onDblClick = nullptr;
};

// Makes Edit a class of every run.
void RegisterEditClass();
