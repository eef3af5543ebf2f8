// CIKeyboard: the script class Keyboard, the run's singleton that tells whether a key is held
// down and names the virtual keys. Its message hook sees every key message of the run before it
// is dispatched: Tab and Shift+Tab move the focus between a Window's tab stops, and key presses
// and releases on script windows raise their OnKeyDown and OnKeyUp.
#pragma once

#include <cstdint>

#include "engine/interpreter/message_hook.h"
#include "engine/values/object_base.h"
#include "platform/window/window_types.h"

class CInterpretor;
struct BlockRecord;

// What the key hook needs of the window classes; they install it.
struct KeyTargetAccess {
  // The script object of a window; null when the window has none.
  CIBaseClassImpl* (*objectOf)(win::HWND window) = nullptr;
  // Tab (Shift+Tab when backwards) on the object's window: 1 when the key moved the focus and
  // goes no further, 0 when it is handled like any other key.
  std::int32_t (*tab)(CIBaseClassImpl* object, bool backwards) = nullptr;
  // The object's OnKeyDown (down) or OnKeyUp handler; null when none.
  const BlockRecord* (*handlerOf)(CIBaseClassImpl* object, bool down) = nullptr;
};
void SetKeyTargetAccess(const KeyTargetAccess& access);

class CIKeyboard final : public CIBaseClassImpl, private CIBaseMessages {
 public:
  CIKeyboard(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override { DestroyPlainObject(); }
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  bool IsAlive() override { return true; }
  // The shift keys would come from the BIOS flags on that family; it never runs here.
  bool IsWindows9x() const { return m_windows9x != 0; }

 private:
  std::int32_t IsKeyDown();
  // 2 when the message goes no further, else 0.
  std::int32_t FilterMessage(win::MSG* message) override;

  CInterpretor& m_run;
  // Set on the Windows 9x family (the top bit of the version); the player reports NT.
  std::int32_t m_windows9x = 0;
};

// The virtual-key code of a key constant's member id (3 to 59); -1 outside.
std::int32_t KeyConstantCode(std::int32_t member_id);
// Whether the key is one of the named keys (the key constants' codes) that raise their events
// with an empty character.
bool IsNamedKey(std::int32_t virtual_key);

void RegisterKeyboardClass();
