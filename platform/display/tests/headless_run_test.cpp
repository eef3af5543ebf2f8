// The run driver under the virtual clock: input handed over at exact times, the same log on a
// second run, frames at exact times and final.png before the window goes.
#include "platform/display/headless_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/thread.h"
#include "platform/display/png_frames.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/activation.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/message_retrieval.h"
#include "platform/window/painting.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_styles.h"

namespace platform::display {
namespace {

// The time is virtual milliseconds since g_start, and the defaulted equality lets two whole logs
// be compared with one EXPECT_EQ.
struct Logged {
  win::UINT message;
  win::WPARAM wparam;
  std::uint64_t at;
  bool operator==(const Logged&) const = default;
};

// Filled by Proc on the window thread and read by the test thread once Drive has returned, so it
// carries no lock of its own.
std::vector<Logged> g_log;
std::uint64_t g_start = 0;

// Logs input, timer and close messages before acting on them. Closing runs as a chain: WM_CLOSE
// destroys the window, WM_DESTROY posts the quit message, and that ends the loop in WindowThread.
win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP:
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
    case win::WM_TIMER:
    case win::WM_CLOSE:
      g_log.push_back({message, wparam, NowMs() - g_start});
      break;
    default: break;
  }
  if (message == win::WM_PAINT) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(hwnd, &ps);
    // A COLORREF keeps red in its low byte, so 0x0000FF here is the 0xFF0000 the test reads back
    // from the PNG.
    win::HBRUSH red = win::CreateSolidBrush(0x0000FF);
    win::RECT all{0, 0, 100, 100};
    win::FillRect(dc, &all, red);
    win::DeleteObject(red);
    win::EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == win::WM_CLOSE) {
    win::DestroyWindow(hwnd);
    return 0;
  }
  if (message == win::WM_DESTROY) win::PostQuitMessage(0);
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

unsigned WindowThread(void*) {
  win::HWND w = win::CreateWindowEx(0, "DriverTest", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
  // Key messages go to the window with the focus, so without these two calls the scripted A key
  // would not reach Proc.
  win::SetActiveWindow(w);
  win::SetFocus(w);
  // With a period of 35 the timer fires at 35 and 70; the next time, 105, lies past the end of the
  // run at 100.
  win::SetTimer(w, 1, 35, nullptr);
  win::MSG msg;
  // Comparing with 0 ends the loop on WM_QUIT (0) and on an error (-1) alike.
  while (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
    // Turns the key-down of A into the WM_CHAR 'a' that the expected log holds.
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  return 0;
}

std::string Folder(const char* name) {
  // The process id keeps test processes running side by side out of each other's folders.
  std::string folder = ::testing::TempDir() + name + "-" + std::to_string(getpid());
  std::string error;
  EXPECT_TRUE(MakeFolders(folder, &error)) << error;
  return folder;
}

std::vector<Logged> RunOnce(const std::string& frames, std::vector<std::string>* reports) {
  // A fresh desktop gives both runs the same starting state, which comparing their logs depends
  // on.
  headless::ResetDesktop(200, 150, 32);
  win::WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "DriverTest";
  win::RegisterClassEx(&wc);
  g_log.clear();
  std::vector<InputEvent> input;
  std::string error;
  EXPECT_TRUE(ParseInputScript("10 move 50 50\n20 down left\n30 up left\n40 key A down\n40 key A up\n"
                               "60 move 500 10\n",
                               &input, &error))
      << error;
  // Declared before the run that keeps its address, so it is destroyed after it.
  ScopedVirtualClock clock;
  HeadlessRunOptions options;
  options.input = input;
  options.frames = frames;
  options.frame_every = 25;
  // Ending at 100 with a frame every 25 ms gives 100 / 25 = 4 numbered frames.
  options.end_after = 100;
  options.report = [reports](const std::string& line) { reports->push_back(line); };
  HeadlessRun run(std::move(options), &clock);
  run.Start();
  // Set before the window thread exists, since Proc subtracts it from the times it logs.
  g_start = NowMs();
  auto thread = reinterpret_cast<win::HANDLE>(win::_beginthreadex(nullptr, 0, &WindowThread, nullptr, 0, nullptr));
  EXPECT_TRUE(run.Drive(thread, nullptr, &error)) << error;
  EXPECT_EQ(run.EndTime(), 100u);
  win::CloseHandle(thread);
  return g_log;
}

TEST(HeadlessRunTest, InputAndTimersComeAtExactTimesTheSameOnEveryRun) {
  const std::string frames = Folder("driver_frames");
  std::vector<std::string> reports;
  const std::vector<Logged> first = RunOnce(frames, &reports);
  const std::vector<Logged> want = {
      {win::WM_MOUSEMOVE, 0, 10},   {win::WM_LBUTTONDOWN, win::MK_LBUTTON, 20}, {win::WM_LBUTTONUP, 0, 30},
      {win::WM_TIMER, 1, 35},       {win::WM_KEYDOWN, 'A', 40},                 {win::WM_CHAR, 'a', 40},
      {win::WM_KEYUP, 'A', 40},     {win::WM_TIMER, 1, 70},                     {win::WM_CLOSE, 0, 100},
  };
  EXPECT_EQ(first, want);
  // The window covers x from 0 to 99, so the move to x = 500 finds no taker and is reported
  // instead of logged.
  EXPECT_EQ(reports, std::vector<std::string>{"marquee-run: input at 60 ms: no window takes it"});
  reports.clear();
  EXPECT_EQ(RunOnce(frames, &reports), first);

  for (int k = 1; k <= 4; ++k) EXPECT_EQ(access(FramePath(frames, k).c_str(), R_OK), 0) << k;
  EXPECT_NE(access(FramePath(frames, 5).c_str(), R_OK), 0);
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadRgbPng(frames + "/final.png", &pixels, &width, &height));
  ASSERT_EQ(width, 200);
  // Pixels are indexed as y * width + x: (10, 10) lies inside the 100 by 100 window and (150, 10)
  // to its right.
  EXPECT_EQ(pixels[10 * 200 + 10], 0xFF0000u);  // the window's paint, before it went
  EXPECT_EQ(pixels[10 * 200 + 150], 0x008080u);  // the desktop
}

}  // namespace
}  // namespace platform::display
