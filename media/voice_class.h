// CIVoice: the script class Voice, which speaks texts through the voice-text server under an
// application name of its own, and hears the start and end of speaking through its sink.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/values/object_base.h"
#include "media/text_speaker.h"

class CInterpretor;
struct BlockRecord;

class CIVoice final : public CIBaseClassImpl {
 public:
  CIVoice(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  std::int32_t Create() override;

  // From the sink, on the interpreter thread.
  void OnSpeakingStarted();
  void OnSpeakingDone();

 private:
  void Speak();

  CInterpretor& m_run;
  std::unique_ptr<CTextSpeaker> m_speaker;
  CIT2SSinkSite* m_sink = nullptr;
  std::int32_t m_speaking = 0;
  const BlockRecord* m_startHandler = nullptr;
  const BlockRecord* m_doneHandler = nullptr;
  bool m_comStarted = false;
};

// 1 when the voice-text server can be opened (Program.IsSpeechInstalled).
std::int32_t IsSpeechInstalled(std::int32_t identity);

void RegisterVoiceClass();
