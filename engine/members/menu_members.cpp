// Menu: members 1 to 16 on a Menu object, constants 18 to 27.
#include "engine/members/member_tables.h"
#include "engine/members/menu_members.h"

// Builds the table that pairs each Menu member id with its script spelling. M takes both from one
// enumerator, so M(CheckItem) becomes {3, "CheckItem", kOwnerNone, 0} and renaming an enumerator
// also renames the script member.
#define M(name) {static_cast<std::int32_t>(MenuMember::name), #name, kOwnerNone, 0}

// The constants have no enumerators, so their ids are literals that must stay above
// kMenuFirstStaticId, 17.
const MemberRecord kMenuMembers[] = {
    {kClassMenu, "Menu", kOwnerNone, 0},
    M(InsertItem),
    M(InsertItemSeparator),
    M(CheckItem),
    M(UnCheckItem),
    M(CheckRadioItem),
    M(EnableItem),
    M(DisableItem),
    M(IsChecked),
    M(IsEnabled),
    M(DeleteItem),
    M(ModifyItem),
    M(GetItemString),
    M(OnSelectItem),
    M(OpenPopupMenu),
    M(SetPrivateData),
    M(GetPrivateData),
    // Constants.
    {18, "HCENTER", kOwnerNone, 0},
    {19, "ALIGN_LEFT", kOwnerNone, 0},
    {20, "ALIGN_RIGHT", kOwnerNone, 0},
    {21, "ALIGN_BOTTOM", kOwnerNone, 0},
    {22, "ALIGN_TOP", kOwnerNone, 0},
    {23, "VCENTER", kOwnerNone, 0},
    {24, "LEFTBUTTON", kOwnerNone, 0},
    {25, "BOTHBUTTONS", kOwnerNone, 0},
    {26, "WINDOWMENU", kOwnerNone, 0},
    {27, "POPUPMENU", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
