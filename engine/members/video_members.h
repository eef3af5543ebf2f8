// The member ids of Video, shared by its member table (video_members.cpp) and the class
// (media/video_class.cpp). Ids 1 to 37 are the members every window class shares; an enumerator
// is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class VideoMember : std::int32_t {
  Play = 38,
  Stop = 39,
  Pause = 40,
  Reverse = 41,
  SetTime = 42,
  SetFrame = 43,
  Rewind = 44,
  SetZoom = 45,
  GetTime = 46,
  GetFrame = 47,
  Resume = 48,
  GetZoom = 49,
  IsPlaying = 50,
  IsPaused = 51,
  IsStopped = 52,
  GetNFrames = 53,
  GetDuration = 54,
  IsError = 55,
};

// The constants (the window attributes and key states) follow the members.
inline constexpr std::int32_t kVideoFirstStaticId = 55;
