// Animation: ids 1 to 37 the shared window members, 38 to 50 the frame animation members, 52 to 61
// the shared window constants, 62 and 63 its own constants (first static id 51).
#include "engine/members/member_tables.h"
#include "engine/members/window_shared_records.h"

const MemberRecord kAnimationMembers[] = {
    {kClassAnimation, "Animation", kOwnerNone, 0},
    SHARED_WINDOW_MEMBER_RECORDS
    {38, "Play", kOwnerNone, 0},
    {39, "Stop", kOwnerNone, 0},
    {40, "Pause", kOwnerNone, 0},
    {41, "SetFrame", kOwnerNone, 0},
    {42, "GetFrame", kOwnerNone, 0},
    {43, "Resume", kOwnerNone, 0},
    {44, "IsPlaying", kOwnerNone, 0},
    {45, "IsPaused", kOwnerNone, 0},
    {46, "GetNFrames", kOwnerNone, 0},
    {47, "NextFrame", kOwnerNone, 0},
    {48, "PrevFrame", kOwnerNone, 0},
    {49, "SetSpeedFactor", kOwnerNone, 0},
    {50, "GetSpeedFactor", kOwnerNone, 0},
    SHARED_WINDOW_CONSTANT_RECORDS(51)
    {62, "REVERSE", kOwnerNone, 0},
    {63, "LOOP_INFINITE", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
