// What the button and static tests share: a parent window that records what its controls tell
// it, the pump, clicks at client points of a control, and golden images of windows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/button_messages.h"
#include "platform/controls/control_classes.h"
#include "platform/gdi/drawing.h"
#include "platform/window/desktop_input.h"
#include "platform/window/device_context.h"
#include "platform/window/tests/support/golden_images.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {

// The window's whole rectangle as drawn.
inline Image ReadWindow(win::HWND window) {
  win::RECT r{};
  win::GetWindowRect(window, &r);
  win::HDC dc = win::GetWindowDC(window);
  Image image{r.right - r.left, r.bottom - r.top, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const win::COLORREF c = win::GetPixel(dc, x, y);
      image.rgb.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  }
  win::ReleaseDC(window, dc);
  return image;
}

class ControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterControlClasses());
    parent_ = Make("P", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 320, 240);
    Pump();
    rec().Take();
  }
  // The controls' own state goes with WM_NCDESTROY, which the desktop's reset does not send.
  void TearDown() override {
    rec().SetHandler(nullptr);
    if (win::IsWindow(parent_)) win::DestroyWindow(parent_);
    WindowTest::TearDown();
  }

  win::HWND Control(const char* window_class, const char* name, win::DWORD style, const char* text = "OK",
                    int x = 10, int y = 10, int width = 80, int height = 24, int id = 100) {
    win::HWND hwnd = win::CreateWindowEx(0, window_class, text, win::WS_CHILD | win::WS_VISIBLE | style, x, y, width,
                                         height, parent_, reinterpret_cast<win::HMENU>(static_cast<std::intptr_t>(id)),
                                         nullptr, nullptr);
    if (hwnd) rec().Name(hwnd, name);
    return hwnd;
  }

  static void Pump() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
  }

  // The cursor moved to the control's client point, then the left button pressed or let go.
  static void MoveTo(win::HWND hwnd, int x, int y) {
    win::POINT p{x, y};
    win::ClientToScreen(hwnd, &p);
    InjectDesktopMouseMove(p.x, p.y);
    Pump();
  }
  static void Press(bool down) {
    InjectDesktopMouseButton(MouseButton::kLeft, down);
    Pump();
  }
  static void ClickAt(win::HWND hwnd, int x = 5, int y = 5) {
    MoveTo(hwnd, x, y);
    Press(true);
    Press(false);
  }

  // The parent's WM_COMMAND records, and a notification as the parent gets it.
  static std::vector<Recorded> Commands() { return Only(rec().Take(), {win::WM_COMMAND}); }
  static Expected Note(const char* control, win::WORD code, int id = 100) {
    return {"P", win::WM_COMMAND, kSent, static_cast<long long>(win::MAKEWPARAM(id, code)), W(control)};
  }

  win::HWND parent_ = nullptr;
};

}  // namespace platform::testing
