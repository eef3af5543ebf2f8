// Ini: members 1 to 6 on an Ini object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/ini_members.h"

#define M(name) {static_cast<std::int32_t>(IniMember::name), #name, kOwnerNone, 0}

const MemberRecord kIniMembers[] = {
    {kClassIni, "Ini", kOwnerNone, 0},
    M(OpenFile),
    M(CloseFile),
    M(SetValue),
    M(GetStrValue),
    M(GetIntValue),
    M(DeleteItem),
    {0, nullptr, 0, 0},
};
