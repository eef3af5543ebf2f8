// CITimer: the script class Timer, a periodic timer that queues OnTimeElapsed every interval
// while it is started. Its ticks are thread timers of the interpreter thread, delivered through
// its message pump; one process-wide table maps the timer ids to their Timer objects.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"
#include "engine/values/value.h"

class CInterpretor;
struct BlockRecord;

class CITimer final : public CIBaseClassImpl {
 public:
  CITimer(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  void Construct() override;

  // The shared timer procedure's work for one tick of this Timer.
  void Tick();

 private:
  void Start();
  void Stop();
  // A number argument (error 14 otherwise).
  std::int32_t NumberArgument(std::int32_t index);

  CInterpretor& m_run;
  std::int32_t m_interval = 0;
  std::int32_t m_started = 0;
  std::uintptr_t m_timerId = 0;
  CValue m_privateData;
  const BlockRecord* m_onTimeElapsed = nullptr;
};

// The number of entries of the process-wide timer table (tests).
std::int32_t TimerTableSize();

void RegisterTimerClass();
