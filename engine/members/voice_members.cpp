// Voice: members 1 to 4 on a Voice object (two of them event members); no constants.
#include "engine/members/member_tables.h"
#include "engine/members/voice_members.h"

#define M(name) {static_cast<std::int32_t>(VoiceMember::name), #name, kOwnerNone, 0}

const MemberRecord kVoiceMembers[] = {
    {kClassVoice, "Voice", kOwnerNone, 0},
    M(Speak), M(IsSpeaking), M(OnStartSpeaking), M(OnSpeakingDone),
    {0, nullptr, 0, 0},
};
