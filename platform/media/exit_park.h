// The end of the process for the media back-ends' worker threads. The layer's clock and kernel
// objects are statics that go during the exit, while those threads live on: at exit every worker
// is woken and parks for good outside the layer before the exit goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace platform::media {

// Parks the calling worker for good (it touches nothing of the layer again).
[[noreturn]] inline void ParkForExit(std::atomic<int>& parked) {
  parked.fetch_add(1, std::memory_order_acq_rel);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

// In an exit handler: waits until count workers have parked, at most about a second.
inline void AwaitParked(const std::atomic<int>& parked, int count) {
  for (int i = 0; i < 1000 && parked.load(std::memory_order_acquire) < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace platform::media
