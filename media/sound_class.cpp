/*
 * Gives a script object one sound to play: an argument or a memory block becomes an input stream,
 * the sound device builds a voice on it, and member calls are passed on to that voice. Construct
 * and CreateFromMemory differ in how they fill m_stream, but both end in MakeVoice and then
 * Create. Statements after a RaiseError call count on control not coming back, for example where a
 * null bank would be used next.
 */
#include "media/sound_class.h"

#include <cstring>
#include <new>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/sound_members.h"
#include "engine/services/app_container.h"
#include "media/sound/sound_manager.h"
#include "media/sound/sound_voice.h"

namespace {

CIBaseClassImpl* MakeSound(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISound(interpreter, descriptor);
}

}  // namespace

CISound::CISound(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// The voice was made on a raw pointer to the stream, and a memory stream was given a raw pointer
// to the copied bytes, so each goes before what it refers to. Nothing may touch the object after
// delete this.
void CISound::Destroy() {
  if (m_voice != nullptr) m_voice->Destroy();
  m_voice = nullptr;
  m_stream.reset();
  m_dataCopy.reset();
  CIBaseClassImpl::Destroy();
  delete this;
}

// Needs m_stream filled. A missing device and a stream the device makes no sound from end alike:
// the stream and the copy are freed first, then the script gets BAD_ARGUMENT.
void CISound::MakeVoice() {
  cSoundDevice* device = m_run.GetSoundDevice();
  m_voice = device != nullptr ? device->CreateSound(m_stream.get(), 0) : nullptr;
  if (m_voice == nullptr) {
    m_stream.reset();
    m_dataCopy.reset();
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

void CISound::Construct() {
  if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  m_run.SelectScriptModule();
  const CValue* argument = m_run.GetArgument(0);
  CAppContainer* container = m_run.GetContainer();
  switch (argument->GetKind()) {
    case ValueKind::Integer:
    case ValueKind::Real: {
      CBank* bank = container != nullptr ? container->FindBank(BANK_TYPE_SOUND) : nullptr;
      if (bank == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      // The unsigned cast lets one comparison refuse both ends: in a bank of 5 elements 0 to 4
      // pass, while -1 becomes 4294967295 and fails like 5 does.
      const auto index = static_cast<std::uint32_t>(m_run.GetIntArgument(0));
      if (index >= static_cast<std::uint32_t>(bank->GetElementCount())) m_run.RaiseError(ScriptError::ELEMENT_NOT_FOUND);
      if (CElement* element = bank->GetElement(static_cast<std::int32_t>(index))) m_stream.reset(element->OpenData(1));
      break;
    }
    case ValueKind::String: {
      const char* name = argument->GetStringOrEmpty();
      if (container != nullptr) {
        // A sound element of this name wins; the resource is tried only when there is no such
        // element or it gave no stream.
        if (CElement* element = container->FindElement(name, BANK_TYPE_SOUND, 1)) m_stream.reset(element->OpenData(1));
        if (!m_stream) m_stream.reset(container->OpenResource(name, 1, 0));
      } else {
        auto file = std::make_unique<CFileInputStream>();
        // If the file does not open, m_stream stays empty and the test after the switch raises the
        // error.
        if (file->OpenFile(name) == RESULT_OK) m_stream = std::move(file);
      }
      break;
    }
    default:
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  if (!m_stream) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  MakeVoice();
  Create();
}

void CISound::CreateFromMemory(const void* data, std::uint32_t length) {
  auto stream = std::make_unique<CMemoryInputStream>();
  // An empty block still gets one byte, so SetMemory receives a real address. With length 0 data
  // is not read and may be null. The caller's buffer is no longer needed once it is copied.
  m_dataCopy.reset(new (std::nothrow) std::uint8_t[length > 0 ? length : 1]);
  if (m_dataCopy == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
  if (length > 0) std::memcpy(m_dataCopy.get(), data, length);
  stream->SetMemory(m_dataCopy.get(), length);
  m_stream = std::move(stream);
  MakeVoice();
  Create();
}

// Missing optional arguments take the fallback given to int_argument: SetLoop() acts as SetLoop(1,
// 0). Without a voice the setters do nothing and the getters store a fixed value, such as 1000 for
// the volume.
void CISound::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const std::int32_t count = m_run.GetArgumentCount();
  auto int_argument = [&](std::int32_t index, std::int32_t fallback) {
    return count > index ? m_run.GetIntArgument(index) : fallback;
  };
  cSoundVoice* voice = m_voice;
  switch (static_cast<SoundMember>(member_id)) {
    case SoundMember::Play:
      if (voice) voice->Play();
      return;
    case SoundMember::Stop: {
      const std::int32_t release = int_argument(0, 1);
      if (voice) voice->Stop(release != 0, true);
      return;
    }
    case SoundMember::Pause:
      if (voice) voice->Pause();
      return;
    case SoundMember::Resume:
      if (voice) voice->Resume();
      return;
    case SoundMember::GetVolume:
      result->SetInt(voice ? voice->volume() : 1000);
      return;
    case SoundMember::GetPan:
      result->SetInt(voice ? voice->pan() : 0);
      return;
    case SoundMember::GetFrequency:
      result->SetInt(voice ? static_cast<std::int32_t>(voice->GetFrequency()) : 0);
      return;
    case SoundMember::SetVolume: {
      const std::int32_t volume = int_argument(0, 1000);
      if (voice) voice->SetVolume(volume);
      return;
    }
    case SoundMember::SetPan: {
      const std::int32_t pan = int_argument(0, 0);
      if (voice) voice->SetPan(pan);
      return;
    }
    case SoundMember::SetFrequency: {
      const std::int32_t frequency = int_argument(0, 0);
      if (voice) voice->SetFrequency(static_cast<std::uint32_t>(frequency));
      return;
    }
    case SoundMember::SetLoop: {
      const std::int32_t loop = int_argument(0, 1);
      const std::int32_t loops = int_argument(1, 0);
      if (voice) voice->SetLoop(loop != 0, loops);
      return;
    }
    case SoundMember::IsLooping:
      result->SetInt(voice ? voice->IsLooping() : 0);
      return;
    case SoundMember::IsPlaying:
      result->SetInt(voice ? voice->IsPlaying() : 0);
      return;
    case SoundMember::IsPaused:
      result->SetInt(voice && voice->paused() ? 1 : 0);
      return;
    case SoundMember::IsCompleted:
      result->SetInt(voice ? voice->IsCompleted() : 0);
      return;
    case SoundMember::GetLoopCount:
      result->SetInt(voice ? voice->GetLoopCount() : 0);
      return;
    case SoundMember::StopAllSamples:
      GetSoundMgr()->StopAll();
      return;
    case SoundMember::GetDuration:
      result->SetInt(voice ? static_cast<std::int32_t>(voice->GetDurationMs()) : 0);
      return;
    case SoundMember::SetPos: {
      // The other members accept a missing argument; a position has no default, so exactly one is
      // required.
      if (count != 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
      const std::int32_t ms = m_run.GetIntArgument(0);
      if (voice) voice->SetPositionMs(static_cast<std::uint32_t>(ms));
      return;
    }
    case SoundMember::GetPos:
      result->SetInt(voice ? static_cast<std::int32_t>(voice->GetPositionMs()) : 0);
      return;
    default:
      return;
  }
}

void RegisterSoundClass() {
  // StopAllSamples uses GetSoundMgr() without a null test, so the manager is installed before
  // scripts can reach the class.
  InstallSoundManager();
  ScriptClassEntry entry;
  entry.create = &MakeSound;
  RegisterScriptClass(kClassSound, entry);
}
