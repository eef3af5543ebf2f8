// Video: the 37 shared window members, members 38 to 55, then the window attribute and key-state
// constants (first static id 55).
#include "engine/members/member_tables.h"
#include "engine/members/video_members.h"

// Describes Video to the script engine in one table made from two sources. The window members and
// the constants have no enumerator in VideoMember, so M takes an id and a name written by hand,
// while V derives both from the enum.
#define M(id, name) {id, name, kOwnerNone, 0}
// V(Play) becomes {38, "Play", kOwnerNone, 0}; renaming an enumerator therefore renames the member
// scripts see.
#define V(name) {static_cast<std::int32_t>(VideoMember::name), #name, kOwnerNone, 0}

// The V block carries on where the hand-numbered window members stop at 37 and ends with IsError
// at 55, so the constants are numbered from 56. A member added to the enum would need these
// literals moved up by hand.
const MemberRecord kVideoMembers[] = {
    {kClassVideo, "Video", kOwnerNone, 0},
    M(1, "GetX"),          M(2, "GetY"),          M(3, "GetWidth"),       M(4, "GetHeight"),
    M(5, "Show"),          M(6, "Hide"),          M(7, "IsVisible"),      M(8, "SetPosition"),
    M(9, "SetSize"),       M(10, "ToBack"),       M(11, "SetTopMost"),    M(12, "Enable"),
    M(13, "Disable"),      M(14, "IsEnabled"),    M(15, "SetText"),       M(16, "GetText"),
    M(17, "ToFront"),      M(18, "GetXMouse"),    M(19, "GetYMouse"),     M(20, "SetColor"),
    M(21, "SetBackColor"), M(22, "GetColor"),     M(23, "GetBackColor"),  M(24, "SetFont"),
    M(25, "GetFont"),      M(26, "GetParentWindow"), M(27, "HasAttribute"), M(28, "SetPrivateData"),
    M(29, "GetPrivateData"), M(30, "GetXScreen"), M(31, "GetYScreen"),    M(32, "GetXWindow"),
    M(33, "GetYWindow"),   M(34, "SetFocus"),     M(35, "HasFocus"),      M(36, "OnKeyDown"),
    M(37, "OnKeyUp"),
    V(Play),       V(Stop),        V(Pause),      V(Reverse),    V(SetTime),   V(SetFrame),
    V(Rewind),     V(SetZoom),     V(GetTime),    V(GetFrame),   V(Resume),    V(GetZoom),
    V(IsPlaying),  V(IsPaused),    V(IsStopped),  V(GetNFrames), V(GetDuration), V(IsError),
    M(56, "NOBORDER"), M(57, "TABSTOP"), M(58, "STATICEDGE"), M(59, "VSCROLL"), M(60, "HSCROLL"),
    M(61, "HIDDEN"),   M(62, "BORDER"),  M(63, "OKF_SHIFT"),  M(64, "OKF_CONTROL"), M(65, "OKF_ALT"),
    {0, nullptr, 0, 0},
};
