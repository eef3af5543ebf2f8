// TrayIcon: ids 1 to 6 its members, 8 to 10 its constants (first static id 7).
#include "engine/members/member_tables.h"

const MemberRecord kTrayIconMembers[] = {
    {kClassTrayIcon, "TrayIcon", kOwnerNone, 0},
    {1, "OnMouseMove", kOwnerNone, 0},
    {2, "OnMouseDown", kOwnerNone, 0},
    {3, "OnMouseUp", kOwnerNone, 0},
    {4, "OnMouseDblClick", kOwnerNone, 0},
    {5, "SetIcon", kOwnerNone, 0},
    {6, "SetTip", kOwnerNone, 0},
    {8, "LEFTBUTTON", kOwnerNone, 0},
    {9, "MIDDLEBUTTON", kOwnerNone, 0},
    {10, "RIGHTBUTTON", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
