// String: members need a String object or a string value before the dot; none may be written
// bare. The class has no static members (first static id 22).
#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kStringMembers[] = {
    {kClassString, "String", kOwnerNone, 0},
    M(1, "Big"),
    M(2, "Bold"),
    M(3, "FontColor"),
    M(4, "FontSize"),
    M(5, "Italics"),
    M(6, "Small"),
    M(7, "Strike"),
    M(8, "Sub"),
    M(9, "Sup"),
    M(10, "ToLowerCase"),
    M(11, "ToUpperCase"),
    M(12, "CharAt"),
    M(13, "IndexOf"),
    M(14, "LastIndexOf"),
    M(15, "SubString"),
    M(16, "Length"),
    M(17, "GetFloat"),
    M(18, "GetInt"),
    M(19, "GetAscii"),
    M(20, "CompareNoCase"),
    M(21, "Replace"),
    {0, nullptr, 0, 0},
};
