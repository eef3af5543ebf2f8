// Spin: ids 1 to 37 the shared window members, 38 to 51 its own, 53 to 62 the shared window
// constants and 63 to 68 its own constants (first static id 52).
#include "engine/members/member_tables.h"
#include "engine/members/window_shared_records.h"

const MemberRecord kSpinMembers[] = {
    {kClassSpin, "Spin", kOwnerNone, 0},
    SHARED_WINDOW_MEMBER_RECORDS
    {38, "SetRange", kOwnerNone, 0},
    {39, "GetRangeMin", kOwnerNone, 0},
    {40, "GetRangeMax", kOwnerNone, 0},
    {41, "SetPos", kOwnerNone, 0},
    {42, "GetPos", kOwnerNone, 0},
    {43, "SetBuddy", kOwnerNone, 0},
    {44, "GetBuddy", kOwnerNone, 0},
    {45, "AddAccel", kOwnerNone, 0},
    {46, "RemoveAccel", kOwnerNone, 0},
    {47, "GetAccel", kOwnerNone, 0},
    {48, "GetNAccel", kOwnerNone, 0},
    {49, "SetBase", kOwnerNone, 0},
    {50, "GetBase", kOwnerNone, 0},
    {51, "OnScroll", kOwnerNone, 0},
    SHARED_WINDOW_CONSTANT_RECORDS(52)
    {63, "WRAP", kOwnerNone, 0},
    {64, "ALIGNRIGHT", kOwnerNone, 0},
    {65, "ALIGNLEFT", kOwnerNone, 0},
    {66, "ARROWKEYS", kOwnerNone, 0},
    {67, "HORZ", kOwnerNone, 0},
    {68, "NOTHOUSANDS", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
