// Test helpers: a thread started through _beginthreadex around a callable, and a bounded poll
// for conditions that another thread brings about.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/base/kernel_lock.h"
#include "platform/base/thread.h"

namespace platform::testing {

class TestThread {
 public:
  explicit TestThread(std::function<unsigned()> body) : body_(std::move(body)) {
    unsigned id = 0;
    handle_ = reinterpret_cast<win::HANDLE>(
        win::_beginthreadex(nullptr, 0, &TestThread::Run, this, 0, &id));
    id_ = id;
  }
  ~TestThread() {
    Join();
    win::CloseHandle(handle_);
  }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  // Waits for the end of the thread and answers its exit code.
  win::DWORD Join() {
    win::WaitForSingleObject(handle_, win::INFINITE);
    win::DWORD code = 0;
    win::GetExitCodeThread(handle_, &code);
    return code;
  }
  win::HANDLE handle() const { return handle_; }
  win::DWORD id() const { return id_; }

 private:
  static unsigned Run(void* self) { return static_cast<TestThread*>(self)->body_(); }

  std::function<unsigned()> body_;
  win::HANDLE handle_ = nullptr;
  win::DWORD id_ = 0;
};

// Polls done() in real time for up to ten seconds; answers its last value.
template <class Done>
bool EventuallyTrue(Done done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Waits until at least n threads sleep in the layer.
inline bool ThreadsAsleep(int n) {
  return EventuallyTrue([n] { return SleepingThreadCount() >= n; });
}

}  // namespace platform::testing
