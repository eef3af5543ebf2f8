// The fixture of the window tests: a fresh 1024 x 768 x 32 desktop, the recording classes
// registered and the recorder emptied.
#pragma once

#include <gtest/gtest.h>

#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/tests/support/message_recorder.h"
#include "platform/window/window.h"

namespace platform::testing {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::ResetDesktop();
    Recorder::Instance().Reset();
    RegisterRecordingClasses();
  }
  void TearDown() override {
    headless::ResetDesktop();
    Recorder::Instance().Reset();
  }

  // Creates a window of the class "Recorder" and names it.
  win::HWND Make(const char* name, win::DWORD style, int x, int y, int width, int height,
                 win::HWND parent = nullptr, win::DWORD ex_style = 0,
                 const char* window_class = "Recorder") {
    win::HWND hwnd = win::CreateWindowEx(ex_style, window_class, name, style, x, y, width, height,
                                         parent, nullptr, nullptr, nullptr);
    if (hwnd) rec().Name(hwnd, name);
    return hwnd;
  }

  static Recorder& rec() { return Recorder::Instance(); }
};

}  // namespace platform::testing
