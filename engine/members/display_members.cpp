// Display: every member may be written bare and then means the Display singleton's member.
// Members from id 24 up are static (24 itself names no member).
#include "engine/members/member_tables.h"
#include "engine/members/display_members.h"

#define M(name) {static_cast<std::int32_t>(DisplayMember::name), #name, kOwnerDisplay, 0}

const MemberRecord kDisplayMembers[] = {
    {kClassDisplay, "Display", kOwnerNone, 0},
    M(GetScreenXMouse),
    M(GetScreenYMouse),
    M(ShowMouseCursor),
    M(HideMouseCursor),
    M(BeginPolygonChange),
    M(EndPolygonChange),
    M(SetScreenMousePos),
    M(GetDisplayInterface),
    M(SetDisplayInterface),
    M(IsDisplayInterfaceAvailable),
    M(GetDisplayInterfaceName),
    M(GetDisplayDeviceCount),
    M(GetDisplayDeviceName),
    M(GetDisplayDriverCount),
    M(GetDisplayDriverName),
    M(IsWindowedModeSupported),
    M(GetScreenModeCount),
    M(GetScreenModeWidth),
    M(GetScreenModeHeight),
    M(GetScreenModeDepth),
    M(GetDisplayDevice),
    M(GetDisplayDriver),
    M(EnableVBSync),
    M(SOFTWARE),
    M(SOFTWARE_DIRECTDRAW),
    M(DIRECT3D),
    M(OPENGL),
    {0, nullptr, 0, 0},
};
