// StaticText: the shared window members 1 to 37, OnClick and OnDblClick, then above its first
// static id (40) the ten shared window constants and its type constants.
#include "engine/members/button_members.h"
#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kStaticTextMembers[] = {
    {kClassStaticText, "StaticText", kOwnerNone, 0},
    SHARED_CONTROL_MEMBERS,
    M(38, "OnClick"),
    M(39, "OnDblClick"),
    SHARED_CONTROL_CONSTANTS(40),
    M(51, "BLACKFRAME"),
    M(52, "BLACKRECT"),
    M(53, "CENTER"),
    M(54, "ETCHEDFRAME"),
    M(55, "ETCHEDHORZ"),
    M(56, "ETCHEDVERT"),
    M(57, "GRAYFRAME"),
    M(58, "GRAYRECT"),
    M(59, "ALIGN_LEFT"),
    M(60, "LEFTNOWORDWRAP"),
    M(61, "NOPREFIX"),
    M(62, "ALIGN_RIGHT"),
    M(63, "SIMPLE"),
    M(64, "SUNKEN"),
    M(65, "WHITEFRAME"),
    M(66, "WHITERECT"),
    {0, nullptr, 0, 0},
};
