// A thread that owns one recording window "W" (or the name given) and pumps its messages in one of
// the ways a player pumps, until WM_QUIT.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/event.h"
#include "platform/base/tests/test_threads.h"
#include "platform/window/dispatch.h"
#include "platform/window/message_queue.h"
#include "platform/window/tests/support/message_recorder.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::testing {

enum class PumpKind {
  kGetMessage,  // GetMessage, TranslateMessage, DispatchMessage
  kMsgWait,     // MsgWaitForMultipleObjects without handles, then PeekMessage until empty
  kMsgWaitWithTimeOut,  // the same with an event handle and a 20 ms time-out
};

class PumpThread {
 public:
  explicit PumpThread(PumpKind kind, const char* name = "W", win::DWORD style = win::WS_POPUP,
                      win::HWND parent = nullptr)
      : kind_(kind), name_(name), style_(style), parent_(parent) {
    ready_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    idle_event_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    thread_ = std::make_unique<TestThread>([this] { return Body(); });
    win::WaitForSingleObject(ready_, win::INFINITE);
  }
  ~PumpThread() {
    Quit();
    thread_.reset();
    win::CloseHandle(ready_);
    win::CloseHandle(idle_event_);
  }

  win::HWND window() const { return window_; }
  win::DWORD thread_id() const { return thread_->id(); }
  void Quit() { win::PostThreadMessage(thread_->id(), win::WM_QUIT, 0, 0); }
  win::DWORD Join() { return thread_->Join(); }
  // Exceptions that came out of the pump (the pump goes on after each).
  int exceptions() const { return exceptions_.load(); }

 private:
  unsigned Body() {
    window_ = win::CreateWindowEx(0, "Recorder", name_, style_, 0, 0, 100, 100, parent_, nullptr,
                                  nullptr, nullptr);
    Recorder::Instance().Name(window_, name_);
    win::SetEvent(ready_);
    for (;;) {
      try {
        if (!PumpOnce()) return 0;
      } catch (...) {
        ++exceptions_;
      }
    }
  }

  // False once WM_QUIT was taken.
  bool PumpOnce() {
    win::MSG msg;
    switch (kind_) {
      case PumpKind::kGetMessage:
        if (win::GetMessage(&msg, nullptr, 0, 0) <= 0) return false;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
        return true;
      case PumpKind::kMsgWait:
      case PumpKind::kMsgWaitWithTimeOut: {
        const bool timed = kind_ == PumpKind::kMsgWaitWithTimeOut;
        win::DWORD r = win::MsgWaitForMultipleObjects(timed ? 1 : 0, &idle_event_, win::FALSE,
                                                      timed ? 20 : win::INFINITE, win::QS_ALLINPUT);
        if (r == win::WAIT_FAILED) return false;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
          if (msg.message == win::WM_QUIT) return false;
          win::TranslateMessage(&msg);
          win::DispatchMessage(&msg);
        }
        return true;
      }
    }
    return false;
  }

  const PumpKind kind_;
  const char* name_;
  const win::DWORD style_;
  const win::HWND parent_;
  win::HANDLE ready_ = nullptr;
  win::HANDLE idle_event_ = nullptr;
  std::atomic<win::HWND> window_{nullptr};
  std::atomic<int> exceptions_{0};
  std::unique_ptr<TestThread> thread_;
};

// Waits for the end of a thread while handling what is sent to the calling thread, as a thread
// that owns windows must wait for another that may send to it.
inline void JoinPumping(TestThread& thread) {
  win::HANDLE handle = thread.handle();
  for (;;) {
    if (win::MsgWaitForMultipleObjects(1, &handle, win::FALSE, win::INFINITE, win::QS_ALLINPUT) ==
        win::WAIT_OBJECT_0) {
      return;
    }
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
  }
}

}  // namespace platform::testing
