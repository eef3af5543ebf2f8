// CIComboBox: the script class ComboBox over the COMBOBOX control. The items live in the control;
// every member is a thin translation into control messages, and the hook on the parent Window
// turns the control's notifications into events.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CIComboBox final : public CIChildWindow {
 public:
  CIComboBox(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override { ConstructControl(); }
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  static win::LRESULT ParentHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                 win::LPARAM lparam);

 private:
  win::LRESULT Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  std::int32_t Int(std::int32_t index, std::int32_t missing);
  // Text and index in either order among the first two arguments; answers whether a text was given.
  bool TextAndIndex(const char** text, std::int32_t* index);
  void ItemText(std::int32_t index, CValue* out);
  void Post(const BlockRecord* handler);

  const BlockRecord* m_onDblClick = nullptr;
  const BlockRecord* m_onSelChanged = nullptr;
  const BlockRecord* m_onEditChanged = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
};

// Makes ComboBox a class of every run.
void RegisterComboBoxClass();
