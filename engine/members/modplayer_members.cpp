// MODPlayer: members 1 to 10 on a MODPlayer object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/modplayer_members.h"

#define M(name) {static_cast<std::int32_t>(MODPlayerMember::name), #name, kOwnerNone, 0}

const MemberRecord kMODPlayerMembers[] = {
    {kClassMODPlayer, "MODPlayer", kOwnerNone, 0},
    M(LoadModule), M(Play),     M(Stop),           M(Pause),       M(Resume),
    M(IsPlaying),  M(IsPaused), M(GetMaxPosition), M(GetPosition), M(GetDuration),
    {0, nullptr, 0, 0},
};
