// MessageBox: members 1 to 8 on a MessageBox object, constants 10 to 20.
#include "engine/members/member_tables.h"
#include "engine/members/message_box_members.h"

// Builds the table that pairs MessageBox ids with the names scripts write. Method rows draw id and
// spelling from the enum, so M(SetIcon) yields id 7 with the text "SetIcon", while constant rows
// spell out both.
#define M(name) {static_cast<std::int32_t>(MessageBoxMember::name), #name, kOwnerNone, 0}

// Id 9 has no row because it is kMessageBoxFirstStaticId, the boundary between methods and
// constants.
const MemberRecord kMessageBoxMembers[] = {
    {kClassMessageBox, "MessageBox", kOwnerNone, 0},
    M(AbortRetryIgnoreBox),
    M(OkBox),
    M(OkCancelBox),
    M(RetryCancelBox),
    M(YesNoBox),
    M(YesNoCancelBox),
    M(SetIcon),
    M(SetDefaultButton),
    // Constants.
    {10, "ICONEXCLAMATION", kOwnerNone, 0},
    {11, "ICONINFORMATION", kOwnerNone, 0},
    {12, "ICONQUESTION", kOwnerNone, 0},
    {13, "ICONSTOP", kOwnerNone, 0},
    {14, "IDABORT", kOwnerNone, 0},
    {15, "IDCANCEL", kOwnerNone, 0},
    {16, "IDIGNORE", kOwnerNone, 0},
    {17, "IDNO", kOwnerNone, 0},
    {18, "IDOK", kOwnerNone, 0},
    {19, "IDRETRY", kOwnerNone, 0},
    {20, "IDYES", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
