// String: members need a String object or a string value before the dot; none may be written
// bare. The ids: string_members.h.
#include "engine/members/member_tables.h"
#include "engine/members/string_members.h"

#define M(name) {static_cast<std::int32_t>(StringMember::name), #name, kOwnerNone, 0}

const MemberRecord kStringMembers[] = {
    {kClassString, "String", kOwnerNone, 0},
    M(Big),
    M(Bold),
    M(FontColor),
    M(FontSize),
    M(Italics),
    M(Small),
    M(Strike),
    M(Sub),
    M(Sup),
    M(ToLowerCase),
    M(ToUpperCase),
    M(CharAt),
    M(IndexOf),
    M(LastIndexOf),
    M(SubString),
    M(Length),
    M(GetFloat),
    M(GetInt),
    M(GetAscii),
    M(CompareNoCase),
    M(Replace),
    {0, nullptr, 0, 0},
};
