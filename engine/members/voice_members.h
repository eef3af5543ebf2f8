// The member ids of Voice, shared by its member table (voice_members.cpp) and the class
// (media/voice_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class VoiceMember : std::int32_t {
  Speak = 1,
  IsSpeaking = 2,
  OnStartSpeaking = 3,
  OnSpeakingDone = 4,
};
