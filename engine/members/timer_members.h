// The member ids of Timer, shared by its member table (timer_members.cpp) and the class
// (system/timer_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class TimerMember : std::int32_t {
  Start = 1,
  Stop = 2,
  IsStarted = 3,
  SetInterval = 4,
  GetInterval = 5,
  OnTimeElapsed = 6,
  SetPrivateData = 7,
  GetPrivateData = 8,
};
