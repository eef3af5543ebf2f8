// Button, CheckBox, RadioButton and GroupBox: the shared window members 1 to 37, each class's
// own members, then the ten shared window constants and the class's own constants above its
// first static id (Button 42, CheckBox 45, RadioButton 47, GroupBox 38).
#include "engine/members/button_members.h"

#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kButtonMembers[] = {
    {kClassButton, "Button", kOwnerNone, 0},
    SHARED_CONTROL_MEMBERS,
    M(38, "OnClick"),
    M(39, "OnDblClick"),
    M(40, "OnSetFocus"),
    M(41, "OnKillFocus"),
    SHARED_CONTROL_CONSTANTS(42),
    {0, nullptr, 0, 0},
};

const MemberRecord kCheckBoxMembers[] = {
    {kClassCheckBox, "CheckBox", kOwnerNone, 0},
    SHARED_CONTROL_MEMBERS,
    M(38, "IsChecked"),
    M(39, "SetCheck"),
    M(40, "OnDblClick"),
    M(41, "OnSetFocus"),
    M(42, "OnKillFocus"),
    M(43, "OnClick"),
    M(44, "OnCheck"),
    SHARED_CONTROL_CONSTANTS(45),
    M(56, "LEFT"),
    M(57, "RIGHT"),
    M(58, "RIGHTBUTTON"),
    {0, nullptr, 0, 0},
};

const MemberRecord kRadioButtonMembers[] = {
    {kClassRadioButton, "RadioButton", kOwnerNone, 0},
    SHARED_CONTROL_MEMBERS,
    M(38, "IsChecked"),
    M(39, "SetCheck"),
    M(40, "SetGroupNumber"),
    M(41, "GetGroupNumber"),
    M(42, "OnDblClick"),
    M(43, "OnSetFocus"),
    M(44, "OnKillFocus"),
    M(45, "OnClick"),
    M(46, "OnCheck"),
    SHARED_CONTROL_CONSTANTS(47),
    M(58, "LEFT"),
    M(59, "RIGHT"),
    M(60, "RIGHTBUTTON"),
    {0, nullptr, 0, 0},
};

const MemberRecord kGroupBoxMembers[] = {
    {kClassGroupBox, "GroupBox", kOwnerNone, 0},
    SHARED_CONTROL_MEMBERS,
    SHARED_CONTROL_CONSTANTS(38),
    {0, nullptr, 0, 0},
};
