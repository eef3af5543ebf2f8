// The member ids of Sound, shared by its member table (sound_members.cpp) and the class
// (media/sound_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class SoundMember : std::int32_t {
  Play = 1,
  Stop = 2,
  Pause = 3,
  Resume = 4,
  GetVolume = 5,
  GetPan = 6,
  GetFrequency = 7,
  SetVolume = 8,
  SetPan = 9,
  SetFrequency = 10,
  SetLoop = 11,
  IsLooping = 12,
  IsPlaying = 13,
  IsPaused = 14,
  IsCompleted = 15,
  GetLoopCount = 16,
  StopAllSamples = 17,
  GetDuration = 18,
  SetPos = 19,
  GetPos = 20,
};
