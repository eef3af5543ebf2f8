// The test driver of the headless desktop: reset it to a size and depth, feed input
// (input_injection.h), step time with a manual clock (platform/base/clock.h:
// ScopedManualClock), and read back what windows received.
#pragma once

#include <string>
#include <vector>

#include "platform/window/input_injection.h"
#include "platform/window/window_procedure_call.h"
#include "platform/window/window_types.h"

namespace platform::headless {

// Destroys every window without messages and forgets the window classes, every thread's queued
// messages and timers, the activation, focus, input state, message boxes, message-box sink and
// message log; then the desktop is width x height pixels of bits_per_pixel. Meant for test set-up:
// no other thread may be using the window manager meanwhile.
void ResetDesktop(int width = 1024, int height = 768, int bits_per_pixel = 32);

// How the message that the calling thread's innermost window procedure handles arrived.
MessageDelivery CurrentDelivery();

// The log of every delivery to a window procedure, in call order.
void StartMessageLog();
std::vector<LoggedMessage> TakeMessageLog();
void StopMessageLog();

struct WindowDescription {
  win::HWND hwnd;
  std::string class_name;
  std::string text;
  win::DWORD style;
  win::DWORD ex_style;
  win::RECT window_rect;  // screen coordinates
  win::RECT client_rect;
  bool visible;  // the window and its ancestors
  win::HWND parent;  // null for top-level windows
  win::HWND owner;
  win::DWORD thread_id;
};

bool DescribeWindow(win::HWND window, WindowDescription* description);
// Every window, in Z order, each before its children.
std::vector<win::HWND> AllWindows();

}  // namespace platform::headless
