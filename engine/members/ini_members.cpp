// Ini: members 1 to 6 on an Ini object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/ini_members.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kIniMembers[] = {
    {kClassIni, "Ini", kOwnerNone, 0},
    M(kIniOpenFile, "OpenFile"),
    M(kIniCloseFile, "CloseFile"),
    M(kIniSetValue, "SetValue"),
    M(kIniGetStrValue, "GetStrValue"),
    M(kIniGetIntValue, "GetIntValue"),
    M(kIniDeleteItem, "DeleteItem"),
    {0, nullptr, 0, 0},
};
