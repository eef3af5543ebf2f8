#include "platform/audio/multimedia_timer.h"

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"

namespace win {

namespace {

struct TimerEvent {
  UINT delay;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  bool periodic;
  std::uint64_t due;
};

void StopTimerThreadAtExit();

// The one timer thread, started with the first event and kept for the process until its exit
// begins: then it is stopped and parked outside the layer before the layer's static objects (the
// clock among them) go, so that it never wakes into them.
class TimerService {
 public:
  MMRESULT Set(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic) {
    std::unique_lock<std::mutex> guard(lock_);
    if (wake_ == nullptr) {
      wake_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
      if (wake_ == nullptr) return 0;
      const std::uintptr_t thread = _beginthreadex(nullptr, 0, &TimerService::ThreadMain, this, 0, nullptr);
      if (thread == 0) {
        CloseHandle(wake_);
        wake_ = nullptr;
        return 0;
      }
      CloseHandle(reinterpret_cast<HANDLE>(thread));
      started_ = true;
      // Registered after the layer objects that the thread uses were made, so it runs before
      // their destruction.
      std::atexit(&StopTimerThreadAtExit);
    }
    const UINT id = next_id_++;
    if (next_id_ == 0) next_id_ = 1;
    events_[id] = TimerEvent{delay, callback, user, periodic, platform::NowMs() + delay};
    SetEvent(wake_);
    return id;
  }

  MMRESULT Kill(UINT id) {
    std::unique_lock<std::mutex> guard(lock_);
    if (events_.erase(id) == 0) return TIMERR_NOCANDO;
    if (std::this_thread::get_id() != thread_id_)
      idle_.wait(guard, [&] { return running_ != id; });
    SetEvent(wake_);
    return TIMERR_NOERROR;
  }

  // At exit, when the main thread's own layer record is gone already: only plain waits here.
  void StopThread() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!started_) return;
    stopping_ = true;
    SetEvent(wake_);
    idle_.wait(guard, [&] { return parked_; });
  }

  int Count() {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(events_.size());
  }

  MMRESULT BeginPeriod(UINT period) {
    if (period == 0) return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> guard(lock_);
    ++periods_[period];
    return TIMERR_NOERROR;
  }

  MMRESULT EndPeriod(UINT period) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = periods_.find(period);
    if (it == periods_.end()) return TIMERR_NOCANDO;
    if (--it->second == 0) periods_.erase(it);
    return TIMERR_NOERROR;
  }

  int Periods() {
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const auto& [period, count] : periods_) n += count;
    return n;
  }

 private:
  static unsigned ThreadMain(void* self) {
    static_cast<TimerService*>(self)->Run();
    return 0;
  }
  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    thread_id_ = std::this_thread::get_id();
    while (!stopping_) {
      const std::uint64_t now = platform::NowMs();
      // The earliest due event, in id order among equals so that runs repeat exactly.
      UINT due_id = 0;
      std::uint64_t due = UINT64_MAX;
      for (const auto& [id, e] : events_)
        if (e.due < due) {
          due = e.due;
          due_id = id;
        }
      if (due_id != 0 && due <= now) {
        TimerEvent& e = events_[due_id];
        const LPTIMECALLBACK callback = e.callback;
        const DWORD_PTR user = e.user;
        if (e.periodic) {
          e.due += e.delay;
        } else {
          events_.erase(due_id);
        }
        running_ = due_id;
        guard.unlock();
        callback(due_id, 0, user, 0, 0);
        guard.lock();
        running_ = 0;
        idle_.notify_all();
        continue;
      }
      const DWORD wait = due_id == 0 ? INFINITE : static_cast<DWORD>(due - now);
      HANDLE wake = wake_;
      guard.unlock();
      WaitForSingleObject(wake, wait);
      guard.lock();
    }
    // Stopped for the exit: the thread stays here, out of the layer, until the process ends.
    parked_ = true;
    idle_.notify_all();
    for (;;) idle_.wait(guard);
  }

  std::mutex lock_;
  std::condition_variable idle_;
  std::map<UINT, TimerEvent> events_;
  std::map<UINT, int> periods_;
  UINT next_id_ = 1;
  UINT running_ = 0;
  HANDLE wake_ = nullptr;
  bool started_ = false;
  bool stopping_ = false;
  bool parked_ = false;
  std::thread::id thread_id_;
};

TimerService& Service() {
  static TimerService* service = new TimerService();  // the thread outlives static destruction
  return *service;
}

void StopTimerThreadAtExit() { Service().StopThread(); }

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay == 0 || callback == nullptr || (flags & ~TIME_PERIODIC) != 0) return 0;
  return Service().Set(delay, callback, user, (flags & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT id) { return Service().Kill(id); }
MMRESULT timeBeginPeriod(UINT period) { return Service().BeginPeriod(period); }
MMRESULT timeEndPeriod(UINT period) { return Service().EndPeriod(period); }

namespace audio {
int OutstandingTimerPeriods() { return Service().Periods(); }
int LiveTimerEvents() { return Service().Count(); }
}  // namespace audio

}  // namespace win
