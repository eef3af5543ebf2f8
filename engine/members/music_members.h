// The member ids of Music, shared by its member table (music_members.cpp) and the class
// (media/music_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class MusicMember : std::int32_t {
  Play = 1,
  Stop = 2,
  Pause = 3,
  Resume = 4,
  SetLoop = 5,
  IsPlaying = 6,
  IsPaused = 7,
  IsCompleted = 8,
  IsLooping = 9,
  GetLoopCount = 10,
};
