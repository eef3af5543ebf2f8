// CISound: the script class Sound, one playable sound per object, read from the application's
// sound bank, a resource or file name, or a memory block, and played through one voice on the
// interpreter's sound output device.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/input_stream.h"
#include "engine/values/object_base.h"

class CInterpretor;
class cSoundVoice;

class CISound final : public CIBaseClassImpl {
 public:
  CISound(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  // A sound made from a copy of length bytes of data (the clipboard's wave images).
  void CreateFromMemory(const void* data, std::uint32_t length);

  cSoundVoice* voice() const { return m_voice; }

 private:
  void MakeVoice();

  CInterpretor& m_run;
  std::unique_ptr<CInputStream> m_stream;
  std::unique_ptr<std::uint8_t[]> m_dataCopy;
  cSoundVoice* m_voice = nullptr;
};

// Registers the class and installs the sound manager.
void RegisterSoundClass();
