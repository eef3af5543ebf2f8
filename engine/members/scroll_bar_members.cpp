// ScrollBar: ids 1 to 37 the shared window members, 38 to 42 its own, 44 to 53 the shared window
// constants and 54 to 70 its own constants (first static id 43).
#include "engine/members/member_tables.h"
#include "engine/members/window_shared_records.h"

const MemberRecord kScrollBarMembers[] = {
    {kClassScrollBar, "ScrollBar", kOwnerNone, 0},
    SHARED_WINDOW_MEMBER_RECORDS
    {38, "GetPos", kOwnerNone, 0},
    {39, "SetRange", kOwnerNone, 0},
    {40, "SetPos", kOwnerNone, 0},
    {41, "SetPageSize", kOwnerNone, 0},
    {42, "OnScroll", kOwnerNone, 0},
    SHARED_WINDOW_CONSTANT_RECORDS(43)
    {54, "HORZ", kOwnerNone, 0},
    {55, "VERT", kOwnerNone, 0},
    {56, "ENDSCROLL", kOwnerNone, 0},
    {57, "LEFT", kOwnerNone, 0},
    {58, "RIGHT", kOwnerNone, 0},
    {59, "LINELEFT", kOwnerNone, 0},
    {60, "LINERIGHT", kOwnerNone, 0},
    {61, "PAGELEFT", kOwnerNone, 0},
    {62, "PAGERIGHT", kOwnerNone, 0},
    {63, "THUMBPOSITION", kOwnerNone, 0},
    {64, "THUMBTRACK", kOwnerNone, 0},
    {65, "BOTTOM", kOwnerNone, 0},
    {66, "LINEDOWN", kOwnerNone, 0},
    {67, "LINEUP", kOwnerNone, 0},
    {68, "PAGEDOWN", kOwnerNone, 0},
    {69, "PAGEUP", kOwnerNone, 0},
    {70, "TOP", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
