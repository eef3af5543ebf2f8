// CDAudio: members 1 to 20 on a CDAudio object; the STATUS constants are static members, written
// through the class (CDAudio.STATUS_PAUSED). The ids: cdaudio_members.h.
#include "engine/members/cdaudio_members.h"
#include "engine/members/member_tables.h"

#define M(name) {static_cast<std::int32_t>(CDAudioMember::name), #name, kOwnerNone, 0}

const MemberRecord kCDAudioMembers[] = {
    {kClassCDAudio, "CDAudio", kOwnerNone, 0},
    M(GetNumberOfTracks), M(GetTrackLength),   M(PlayTrack),          M(PlayTrackFromTime), M(Pause),
    M(Resume),            M(Stop),             M(PreviousTrack),      M(NextTrack),         M(OpenDoor),
    M(CloseDoor),         M(GetCurrentTrack),  M(GetPositionInTrack), M(GetCDPosition),     M(GetCDLength),
    M(GetStatus),         M(IsAudioTrack),     M(IsDiscPresent),      M(GetLastErrorCode),  M(GetErrorString),
    M(STATUS_NOT_READY),  M(STATUS_PAUSED),    M(STATUS_PLAYING),     M(STATUS_STOPPED),    M(STATUS_OPENED),
    M(STATUS_SEEKING),
    {0, nullptr, 0, 0},
};
