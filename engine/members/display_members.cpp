// Display: every member may be written bare and then means the Display singleton's member.
// Members from id 24 up are static (24 itself names no member).
#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerDisplay, 0}

const MemberRecord kDisplayMembers[] = {
    {kClassDisplay, "Display", kOwnerNone, 0},
    M(1, "GetScreenXMouse"),
    M(2, "GetScreenYMouse"),
    M(3, "ShowMouseCursor"),
    M(4, "HideMouseCursor"),
    M(5, "BeginPolygonChange"),
    M(6, "EndPolygonChange"),
    M(7, "SetScreenMousePos"),
    M(8, "GetDisplayInterface"),
    M(9, "SetDisplayInterface"),
    M(10, "IsDisplayInterfaceAvailable"),
    M(11, "GetDisplayInterfaceName"),
    M(12, "GetDisplayDeviceCount"),
    M(13, "GetDisplayDeviceName"),
    M(14, "GetDisplayDriverCount"),
    M(15, "GetDisplayDriverName"),
    M(16, "IsWindowedModeSupported"),
    M(17, "GetScreenModeCount"),
    M(18, "GetScreenModeWidth"),
    M(19, "GetScreenModeHeight"),
    M(20, "GetScreenModeDepth"),
    M(21, "GetDisplayDevice"),
    M(22, "GetDisplayDriver"),
    M(23, "EnableVBSync"),
    M(25, "SOFTWARE"),
    M(26, "SOFTWARE_DIRECTDRAW"),
    M(27, "DIRECT3D"),
    M(28, "OPENGL"),
    {0, nullptr, 0, 0},
};
