/*
 * Gives scripts an object that speaks text through the voice-text server held by a CTextSpeaker.
 * Create opens the speaker with a reference-counted sink, CallMember routes script calls by member
 * id, and Speak hands text to the server. Reports of speaking come back through the sink, update
 * m_speaking and post the script's handlers as events. COM is started in the constructor and must
 * outlive both speaker and sink, which Destroy ensures. A separate probe opens a temporary speaker
 * only to learn whether that succeeds.
 */
#include "media/voice_class.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/voice_members.h"
#include "engine/services/neighbour_services.h"
#include "platform/base/wait.h"
#include "platform/system/module.h"

namespace {

CIBaseClassImpl* MakeVoice(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIVoice(interpreter, descriptor);
}

void StopAllSounds() {
  if (cSoundMgr* manager = GetSoundMgr()) manager->StopAll();
}

// A number written with "%d" and widened, as the server's application name.
std::vector<win::WCHAR> NameOf(const void* identity) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(reinterpret_cast<std::intptr_t>(identity)));
  std::vector<win::WCHAR> wide(32);
  // The length -1 makes the conversion include the terminating zero; a failed conversion leaves an
  // empty name.
  if (win::MultiByteToWideChar(win::CP_ACP, 0, text, -1, wide.data(), static_cast<int>(wide.size())) == 0) wide[0] = 0;
  return wide;
}

}  // namespace

CIVoice::CIVoice(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {
  win::CoInitialize(nullptr);
  m_comStarted = true;
}

std::int32_t CIVoice::Create() {
  StopAllSounds();
  m_speaker.reset(new (std::nothrow) CTextSpeaker);
  if (!m_speaker) m_run.RaiseError(ScriptError::NO_SPEECH_ENGINE);
  m_sink = new (std::nothrow) CIT2SSinkSite(this);
  if (m_sink == nullptr) m_run.RaiseError(ScriptError::NO_SPEECH_ENGINE);
  m_sink->AddRef();  // the Voice's own hold, given back at its destruction
  const std::vector<win::WCHAR> name = NameOf(this);
  if (m_speaker->Open(name.data(), m_sink, nullptr, 0, nullptr) != 0) m_run.RaiseError(ScriptError::NO_SPEECH_ENGINE);
  return CIBaseClassImpl::Create();
}

void CIVoice::OnSpeakingStarted() {
  m_speaking = 1;
  if (m_startHandler != nullptr) {
    // The handler receives the Voice itself as its value.
    CValue self(static_cast<CIBaseClassImpl*>(this));
    m_run.PostEvent(m_startHandler, this, &self);
  }
}

void CIVoice::OnSpeakingDone() {
  m_speaking = 0;
  if (m_doneHandler != nullptr) {
    CValue self(static_cast<CIBaseClassImpl*>(this));
    m_run.PostEvent(m_doneHandler, this, &self);
  }
}

void CIVoice::Speak() {
  CValue* result = m_run.ResultCell();
  StopAllSounds();
  std::string text = m_run.GetStringArgument(0);
  // Only a second argument of exactly 1 waits; 0, 2 or a missing argument returns at once.
  const bool wait = m_run.GetArgumentCount() >= 2 && m_run.GetIntArgument(1) == 1;
  std::string kept;
  // Bytes from 0x80 up are dropped, so "Caf\xE9" is spoken as "Caf".
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x80) kept += c;
  // A text with nothing left to speak counts as success and never reaches the server.
  if (kept.empty()) {
    result->SetInt(1);
    return;
  }
  win::IVoiceText* server = m_speaker ? m_speaker->voiceText() : nullptr;
  std::vector<win::WCHAR> wide(kept.size() + 1);
  win::MultiByteToWideChar(win::CP_ACP, 0, kept.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  const bool accepted = server != nullptr && server->Speak(wide.data(), 0, nullptr) == 0;
  if (accepted && wait) {
    win::IVTxtAttributes* attributes = m_speaker->attributes();
    auto speaking = [attributes] {
      // The flag starts at zero and a failed query reads as not speaking, so an error ends the
      // wait.
      win::BOOL flag = 0;
      return attributes != nullptr && attributes->IsSpeaking(&flag) == 0 && flag != 0;
    };
    while (speaking()) win::Sleep(100);  // no messages are pumped meanwhile
  }
  result->SetInt(accepted ? 1 : 0);
}

void CIVoice::CallMember(std::int32_t member_id) {
  switch (static_cast<VoiceMember>(member_id)) {
    case VoiceMember::Speak:
      Speak();
      return;
    case VoiceMember::IsSpeaking:
      m_run.ResultCell()->SetInt(m_speaking);
      return;
    case VoiceMember::OnStartSpeaking:
      m_startHandler = m_run.ReadHandlerAssignment();
      return;
    case VoiceMember::OnSpeakingDone:
      m_doneHandler = m_run.ReadHandlerAssignment();
      return;
  }
}

void CIVoice::Destroy() {
  // The speaker first: the server then gives back its hold on the sink.
  m_speaker.reset();
  if (m_sink != nullptr) {
    // Detach needs a live sink, so it comes before the Voice gives up its own reference.
    m_sink->Detach();
    m_sink->Release();
    m_sink = nullptr;
  }
  // COM is closed only after the speaker and the sink reference are gone.
  if (m_comStarted) win::CoUninitialize();
  m_comStarted = false;
  CIBaseClassImpl::Destroy();
  // The object frees itself here, so no caller may touch it after Destroy.
  delete this;
}

std::int32_t IsSpeechInstalled(std::int32_t identity) {
  StopAllSounds();
  win::CoInitialize(nullptr);
  std::int32_t installed = 0;
  {
    // The inner scope destroys the speaker before COM is closed below.
    CTextSpeaker speaker;
    auto* sink = new (std::nothrow) CIT2SSinkSite(nullptr);
    if (sink != nullptr) {
      // This hold keeps the sink alive across Open, whatever the server does with its own
      // reference.
      sink->AddRef();
      const std::vector<win::WCHAR> name = NameOf(reinterpret_cast<const void*>(static_cast<std::intptr_t>(identity)));
      installed = speaker.Open(name.data(), sink, nullptr, 0, nullptr) == 0 ? 1 : 0;
      sink->Release();
    }
  }
  win::CoUninitialize();
  return installed;
}

void RegisterVoiceClass() {
  ScriptClassEntry entry;
  entry.create = &MakeVoice;
  RegisterScriptClass(kClassVoice, entry);
}
