// Selector: members 1 to 18 on a Selector object, constants 20 to 37 (the file and print dialog
// flags).
#include "engine/members/member_tables.h"
#include "engine/members/selector_members.h"

// Maps the ids of Selector's dialog members and dialog flags to the names scripts write, as one
// constant table. The macro takes both halves of a record from the enumerator: the cast gives the
// id, since a scoped enum does not convert to an integer by itself, and the stringized argument
// gives the name, so M(PrintDialog) becomes {6, "PrintDialog", kOwnerNone, 0}.
#define M(name) {static_cast<std::int32_t>(SelectorMember::name), #name, kOwnerNone, 0}

// The flags have no enumerators in SelectorMember, so their ids are written by hand. They start at
// 20, one above kSelectorFirstStaticId, and id 19 itself has no record.
const MemberRecord kSelectorMembers[] = {
    {kClassSelector, "Selector", kOwnerNone, 0},
    M(ChooseColorDialog),
    M(GetChosenColor),
    M(SaveFileDialog),
    M(OpenFileDialog),
    M(ChooseFontDialog),
    M(PrintDialog),
    M(GetOneFile),
    M(GetFiles),
    M(HasManyFiles),
    M(GetSelectedFont),
    M(GetSelectedFontColor),
    M(PrintSetupDialog),
    M(GetFromPage),
    M(GetToPage),
    M(GetCopyCount),
    M(GetFontList),
    M(GetNFonts),
    M(ChooseDirectory),
    // Constants.
    {20, "ALLOWMULTISELECT", kOwnerNone, 0},
    {21, "CREATEPROMPT", kOwnerNone, 0},
    {22, "FILEMUSTEXIST", kOwnerNone, 0},
    {23, "HIDEREADONLY", kOwnerNone, 0},
    {24, "NOCHANGEDIR", kOwnerNone, 0},
    {25, "NODEREFERENCELINKS", kOwnerNone, 0},
    {26, "NONETWORKBUTTON", kOwnerNone, 0},
    {27, "OVERWRITEPROMPT", kOwnerNone, 0},
    {28, "PATHMUSTEXIST", kOwnerNone, 0},
    {29, "ALLPAGES", kOwnerNone, 0},
    {30, "DISABLEPRINTTOFILE", kOwnerNone, 0},
    {31, "HIDEPRINTTOFILE", kOwnerNone, 0},
    {32, "NOPAGENUMS", kOwnerNone, 0},
    {33, "NOSELECTION", kOwnerNone, 0},
    {34, "NOWARNING", kOwnerNone, 0},
    {35, "PAGENUMS", kOwnerNone, 0},
    {36, "PRINTTOFILE", kOwnerNone, 0},
    {37, "SELECTION", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
