// The member ids of MODPlayer, shared by its member table (modplayer_members.cpp) and the class
// (media/modplayer_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class MODPlayerMember : std::int32_t {
  LoadModule = 1,
  Play = 2,
  Stop = 3,
  Pause = 4,
  Resume = 5,
  IsPlaying = 6,
  IsPaused = 7,
  GetMaxPosition = 8,
  GetPosition = 9,
  GetDuration = 10,
};
