// The member ids of CDAudio, shared by its member table (cdaudio_members.cpp) and the class
// (media/cdaudio_class.cpp). An enumerator is spelt as scripts write the member; the STATUS
// constants are static members from kCDAudioFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class CDAudioMember : std::int32_t {
  GetNumberOfTracks = 1,
  GetTrackLength = 2,
  PlayTrack = 3,
  PlayTrackFromTime = 4,
  Pause = 5,
  Resume = 6,
  Stop = 7,
  PreviousTrack = 8,
  NextTrack = 9,
  OpenDoor = 10,
  CloseDoor = 11,
  GetCurrentTrack = 12,
  GetPositionInTrack = 13,
  GetCDPosition = 14,
  GetCDLength = 15,
  GetStatus = 16,
  IsAudioTrack = 17,
  IsDiscPresent = 18,
  GetLastErrorCode = 19,
  GetErrorString = 20,
  STATUS_NOT_READY = 22,
  STATUS_PAUSED = 23,
  STATUS_PLAYING = 24,
  STATUS_STOPPED = 25,
  STATUS_OPENED = 26,
  STATUS_SEEKING = 27,
};

inline constexpr std::int32_t kCDAudioFirstStaticId = 21;
