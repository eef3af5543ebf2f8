// Sound: members 1 to 20 on a Sound object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/sound_members.h"

// Lists Sound's members as id and name records, both taken from the enumerator: M(Stop) gives {2,
// "Stop", kOwnerNone, 0}.
#define M(name) {static_cast<std::int32_t>(SoundMember::name), #name, kOwnerNone, 0}

// Rows read left to right in id order, five to a line, so the second line starts with GetPan at 6.
const MemberRecord kSoundMembers[] = {
    {kClassSound, "Sound", kOwnerNone, 0},
    M(Play),         M(Stop),          M(Pause),       M(Resume),      M(GetVolume),
    M(GetPan),       M(GetFrequency),  M(SetVolume),   M(SetPan),      M(SetFrequency),
    M(SetLoop),      M(IsLooping),     M(IsPlaying),   M(IsPaused),    M(IsCompleted),
    M(GetLoopCount), M(StopAllSamples), M(GetDuration), M(SetPos),     M(GetPos),
    {0, nullptr, 0, 0},
};
