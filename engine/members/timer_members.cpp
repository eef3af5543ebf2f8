// Timer: members 1 to 8 on a Timer object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/timer_members.h"

#define M(name) {static_cast<std::int32_t>(TimerMember::name), #name, kOwnerNone, 0}

const MemberRecord kTimerMembers[] = {
    {kClassTimer, "Timer", kOwnerNone, 0},
    M(Start),
    M(Stop),
    M(IsStarted),
    M(SetInterval),
    M(GetInterval),
    M(OnTimeElapsed),
    M(SetPrivateData),
    M(GetPrivateData),
    {0, nullptr, 0, 0},
};
