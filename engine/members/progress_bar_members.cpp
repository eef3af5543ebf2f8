// ProgressBar: ids 1 to 37 the shared window members, 38 to 45 its own, 47 to 56 the shared
// window constants, 57 and 58 its own constants (first static id 46).
#include "engine/members/member_tables.h"
#include "engine/members/window_shared_records.h"

const MemberRecord kProgressBarMembers[] = {
    {kClassProgressBar, "ProgressBar", kOwnerNone, 0},
    SHARED_WINDOW_MEMBER_RECORDS
    {38, "SetRange", kOwnerNone, 0},
    {39, "SetPos", kOwnerNone, 0},
    {40, "DeltaPos", kOwnerNone, 0},
    {41, "SetStep", kOwnerNone, 0},
    {42, "StepIt", kOwnerNone, 0},
    {43, "GetRangeMin", kOwnerNone, 0},
    {44, "GetRangeMax", kOwnerNone, 0},
    {45, "GetPos", kOwnerNone, 0},
    SHARED_WINDOW_CONSTANT_RECORDS(46)
    {57, "SMOOTH", kOwnerNone, 0},
    {58, "VERTICAL", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
