// Music: members 1 to 10 on a Music object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/music_members.h"

#define M(name) {static_cast<std::int32_t>(MusicMember::name), #name, kOwnerNone, 0}

const MemberRecord kMusicMembers[] = {
    {kClassMusic, "Music", kOwnerNone, 0},
    M(Play),      M(Stop),     M(Pause),       M(Resume),    M(SetLoop),
    M(IsPlaying), M(IsPaused), M(IsCompleted), M(IsLooping), M(GetLoopCount),
    {0, nullptr, 0, 0},
};
