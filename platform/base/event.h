// Events: manual-reset events stay signalled until reset; auto-reset events release one waiter
// and reset themselves.
#pragma once

#include "platform/base/wait.h"

namespace win {

// Named events are not supported: name must be null.
HANDLE CreateEvent(SECURITY_ATTRIBUTES* attributes, BOOL manual_reset, BOOL initial_state,
                   const CHAR* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

}  // namespace win

namespace platform {

class EventObject final : public WaitableObject {
 public:
  EventObject(bool manual_reset, bool signaled) : manual_reset_(manual_reset), signaled_(signaled) {}
  bool IsSignaledFor(const ThreadRecord&) const override { return signaled_; }
  bool Acquire(ThreadRecord&) override;
  // Kernel lock held.
  void Set();
  void Reset() { signaled_ = false; }

 private:
  const bool manual_reset_;
  bool signaled_;
};

}  // namespace platform
