// CIKeyboard: the script class Keyboard, the run's singleton that tells whether a key is held
// down and names the virtual keys.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"

class CInterpretor;

class CIKeyboard final : public CIBaseClassImpl {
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

  CInterpretor& m_run;
  // Set on the Windows 9x family (the top bit of the version); the player reports NT.
  std::int32_t m_windows9x = 0;
};

// The virtual-key code of a key constant's member id (3 to 59); -1 outside.
std::int32_t KeyConstantCode(std::int32_t member_id);

void RegisterKeyboardClass();
