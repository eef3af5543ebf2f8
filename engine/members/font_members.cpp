// Font: the members are called on a Font object; the weight and style constants are static
// members, written through the class (Font.BOLD). The ids: font_members.h.
#include "engine/members/font_members.h"
#include "engine/members/member_tables.h"

#define M(name) {static_cast<std::int32_t>(FontMember::name), #name, kOwnerNone, 0}

const MemberRecord kFontMembers[] = {
    {kClassFont, "Font", kOwnerNone, 0},
    M(GetFaceName),
    M(GetHeight),
    M(GetWeight),
    M(IsItalic),
    M(IsUnderline),
    M(IsStrikeOut),
    M(THIN),
    M(EXTRALIGHT),
    M(LIGHT),
    M(NORMAL),
    M(MEDIUM),
    M(SEMIBOLD),
    M(BOLD),
    M(EXTRABOLD),
    M(HEAVY),
    M(ITALIC),
    M(UNDERLINE),
    M(STRIKEOUT),
    M(FIXEDPITCH),
    M(VARIABLEPITCH),
    {0, nullptr, 0, 0},
};
