// The SDL display on a real X server (Xvfb): input made with xdotool reaches a window of the
// layer, the screen shows the composed desktop, the packed saver covers the screen and ends on a
// key, the preview lives inside a foreign X window and ends with it, and SDL's audio device pulls
// from the output seam. Each wait is bounded, so nothing hangs.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/output_sdl.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/cursor_position.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/cursor_shape.h"
#include "platform/window/system_metrics.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/send_message.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/device_context.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/painting.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/dispatch.h"
#include "platform/window/virtual_keys.h"

// Last: its macros would break the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using platform::display::sdl::SdlDisplay;
using Clock = std::chrono::steady_clock;

constexpr int kWindowX = 100, kWindowY = 100, kWindowW = 300, kWindowH = 200;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& out_path = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out_path.empty()) posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The child's exit status, -1 when it did not end in time (it is then killed), while `idle` runs.
int WaitFor(pid_t pid, int timeout_ms, const std::function<void()>& idle = {}) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    if (idle) idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

// The wait only guards against a hung tool: an instrumented build on a busy machine may take many
// seconds to pack a saver.
int RunTool(const std::vector<std::string>& args, SdlDisplay* display = nullptr, const std::string& out = "") {
  const pid_t pid = Spawn(args, out);
  if (pid < 0) return -2;
  return WaitFor(pid, 60000, [display] {
    if (display) display->Pump();
  });
}

// An xdotool search. It reads the attributes of every window on the screen; when one of them
// closes meanwhile (a passing window of the program under test), the X error ends xdotool with
// status 1, so a search that ends so is made again. What it must find is unchanged.
int RunSearch(const std::vector<std::string>& args, SdlDisplay* display = nullptr, const std::string& out = "") {
  int status = RunTool(args, display, out);
  for (int again = 0; again < 2 && status == 1; ++again) status = RunTool(args, display, out);
  return status;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempPath(const char* name) { return "/tmp/marquee-smoke-" + std::to_string(getpid()) + "-" + name; }

// A window thread whose window records the input it gets and paints two colours.
struct Recorder {
  std::mutex lock;
  std::vector<win::MSG> got;
  std::atomic<win::HWND> window{nullptr};
  bool Has(win::UINT message, win::WPARAM wparam) {
    std::lock_guard<std::mutex> guard(lock);
    for (const win::MSG& m : got) {
      if (m.message == message && m.wParam == wparam) return true;
    }
    return false;
  }
  std::vector<win::MSG> Taken() {
    std::lock_guard<std::mutex> guard(lock);
    return got;
  }
};
Recorder* g_recorder = nullptr;

void Paint(win::HDC dc) {
  const win::RECT left{0, 0, kWindowW / 2, kWindowH}, right{kWindowW / 2, 0, kWindowW, kWindowH};
  win::HBRUSH red = win::CreateSolidBrush(0x0000FF), blue = win::CreateSolidBrush(0xFF0000);
  win::FillRect(dc, &left, red);
  win::FillRect(dc, &right, blue);
  win::DeleteObject(red);
  win::DeleteObject(blue);
}

win::LRESULT RecordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP:
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR: {
      std::lock_guard<std::mutex> guard(g_recorder->lock);
      g_recorder->got.push_back({hwnd, message, wparam, lparam, 0, {}});
      break;
    }
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(hwnd, &ps);
      Paint(dc);
      win::EndPaint(hwnd, &ps);
      return 0;
    }
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

unsigned WindowThread(void*) {
  win::WNDCLASS c{};
  c.lpfnWndProc = &RecordingProc;
  c.lpszClassName = "SmokeRecorder";
  win::RegisterClass(&c);
  win::HWND hwnd = win::CreateWindowEx(0, "SmokeRecorder", "Smoke recorder", win::WS_POPUP | win::WS_VISIBLE, kWindowX,
                                       kWindowY, kWindowW, kWindowH, nullptr, nullptr, nullptr, nullptr);
  win::HDC dc = win::GetDC(hwnd);
  Paint(dc);
  win::ReleaseDC(hwnd, dc);
  g_recorder->window = hwnd;
  win::MSG msg;
  while (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  return 0;
}

class DisplaySmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("DISPLAY").empty()) << "the smoke tests run on an X server (run_display_smoke.py)";
  }

  // Opens the display and a recording window on its own thread, shown on the screen.
  void OpenWithWindow() {
    std::string reason;
    display_ = SdlDisplay::Open(&reason);
    ASSERT_TRUE(display_) << reason;
    recorder_ = std::make_unique<Recorder>();
    g_recorder = recorder_.get();
    thread_ = reinterpret_cast<win::HANDLE>(win::_beginthreadex(nullptr, 0, &WindowThread, nullptr, 0, nullptr));
    ASSERT_NE(thread_, nullptr);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!recorder_->window.load() && Clock::now() < end) display_->Pump();
    ASSERT_NE(recorder_->window.load(), nullptr);
    ASSERT_EQ(RunSearch({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Smoke recorder"}, display_.get(), "/dev/null"), 0);
    PumpFor(200);
  }

  void PumpFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      display_->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  void TearDown() override {
    if (thread_) {
      win::PostMessage(recorder_->window.load(), win::WM_CLOSE, 0, 0);
      const auto end = Clock::now() + std::chrono::seconds(5);
      while (win::WaitForSingleObject(thread_, 0) != win::WAIT_OBJECT_0 && Clock::now() < end) display_->Pump();
      win::CloseHandle(thread_);
    }
    display_.reset();
    g_recorder = nullptr;
  }

  std::unique_ptr<SdlDisplay> display_;
  std::unique_ptr<Recorder> recorder_;
  win::HANDLE thread_ = nullptr;
};

TEST_F(DisplaySmoke, XdotoolInputReachesTheWindow) {
  OpenWithWindow();
  // xdotool types a character outside the keymap on a key it binds for the moment; the long delay
  // keeps the binding while the display reads the key (X applies keymap changes as they arrive).
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "150", "160", "click", "1", "key", "a", "type", "--delay", "300", "\xC3\xA9"},
                    display_.get()), 0);
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!recorder_->Has(win::WM_CHAR, 0xE9) && Clock::now() < end) PumpFor(20);
  bool moved = false;
  for (const win::MSG& m : recorder_->Taken()) moved = moved || (m.message == win::WM_MOUSEMOVE && m.lParam == win::MAKELPARAM(50, 60));
  EXPECT_TRUE(moved) << "a move to the client point 50, 60";
  EXPECT_TRUE(recorder_->Has(win::WM_LBUTTONDOWN, win::MK_LBUTTON));
  EXPECT_TRUE(recorder_->Has(win::WM_LBUTTONUP, 0));
  EXPECT_TRUE(recorder_->Has(win::WM_KEYDOWN, 'A'));
  EXPECT_TRUE(recorder_->Has(win::WM_KEYUP, 'A'));
  EXPECT_TRUE(recorder_->Has(win::WM_CHAR, 'a'));
  std::string seen;
  for (const win::MSG& m : recorder_->Taken()) seen += " " + std::to_string(m.message) + ":" + std::to_string(m.wParam);
  EXPECT_TRUE(recorder_->Has(win::WM_CHAR, 0xE9)) << "e acute as one Windows-1252 byte; got" << seen;
  // SetCursorPos moves the real pointer.
  win::SetCursorPos(300, 250);
  PumpFor(50);
  const std::string where = TempPath("pointer");
  EXPECT_EQ(RunTool({"xdotool", "getmouselocation", "--shell"}, display_.get(), where), 0);
  const std::string pointer = ReadAll(where);
  std::remove(where.c_str());
  EXPECT_NE(pointer.find("X=300\nY=250"), std::string::npos) << pointer;
  // A move made outside (as by a window manager) moves the layer's window.
  EXPECT_EQ(RunSearch({"xdotool", "search", "--name", "Smoke recorder", "windowmove", "%@", "220", "140"}, display_.get(), "/dev/null"), 0);
  platform::headless::WindowDescription d{};
  const auto moved_by = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < moved_by && (!platform::headless::DescribeWindow(recorder_->window, &d) || d.window_rect.left != 220)) PumpFor(20);
  EXPECT_EQ(d.window_rect.left, 220);
  EXPECT_EQ(d.window_rect.top, 140);
  EXPECT_EQ(d.window_rect.right - d.window_rect.left, kWindowW);
  int chars_a = 0;
  for (const win::MSG& m : recorder_->Taken()) chars_a += m.message == win::WM_CHAR && m.wParam == 'a';
  EXPECT_EQ(chars_a, 1) << "the key's character once";
}

// Under a French layout the US '1' and '2' keys type '&' and 'e acute': each press gives the
// layout's character once, never the US table's digit as well.
TEST_F(DisplaySmoke, AnotherLayoutTypesEachKeyOnce) {
  OpenWithWindow();
  ASSERT_EQ(RunTool({"setxkbmap", "-layout", "fr"}, display_.get()), 0);
  // The X server may be shared with the cases that follow: it gets its US layout back however this
  // case ends.
  struct UsLayoutAgain {
    SdlDisplay* display;
    ~UsLayoutAgain() { RunTool({"setxkbmap", "-layout", "us"}, display); }
  } us_again{display_.get()};
  // The keys are typed once SDL has read the new keymap (the US 'Q' key prints 'a').
  const auto mapped = Clock::now() + std::chrono::seconds(10);
  while (SDL_GetKeyFromScancode(SDL_SCANCODE_Q) != SDLK_a && Clock::now() < mapped) PumpFor(20);
  ASSERT_EQ(SDL_GetKeyFromScancode(SDL_SCANCODE_Q), SDLK_a) << "SDL did not read the French keymap";
  const int typed = RunTool({"xdotool", "mousemove", "150", "160", "click", "1", "key", "--delay", "100", "ampersand",
                             "eacute", "Return"},
                            display_.get());
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!recorder_->Has(win::WM_CHAR, '\r') && Clock::now() < end) PumpFor(20);
  PumpFor(100);
  ASSERT_EQ(typed, 0);
  std::string chars;
  std::string seen;
  for (const win::MSG& m : recorder_->Taken()) {
    if (m.message == win::WM_CHAR) chars += static_cast<char>(m.wParam);
    if (m.message == win::WM_KEYDOWN || m.message == win::WM_CHAR) {
      seen += " " + std::to_string(m.message) + ":" + std::to_string(m.wParam);
    }
  }
  EXPECT_EQ(chars, "&\xE9\r") << "got" << seen;
  EXPECT_TRUE(recorder_->Has(win::WM_KEYDOWN, '1')) << seen;
  EXPECT_TRUE(recorder_->Has(win::WM_KEYDOWN, '2')) << seen;
}

#undef CursorShape  // Xlib's request class, not the layer's cursor shape

TEST_F(DisplaySmoke, TheWindowsIconReachesTheXWindow) {
  OpenWithWindow();
  win::HICON icon = win::LoadIcon(nullptr, win::IDI_WINLOGO);
  platform::CursorShape shape;
  ASSERT_TRUE(platform::DescribeCursor(reinterpret_cast<win::HCURSOR>(icon), &shape));
  win::SendMessage(recorder_->window, win::WM_SETICON, win::ICON_BIG, reinterpret_cast<win::LPARAM>(icon));
  PumpFor(200);
  const std::string id_file = TempPath("window-id");
  ASSERT_EQ(RunSearch({"xdotool", "search", "--name", "Smoke recorder"}, display_.get(), id_file), 0);
  std::string id = ReadAll(id_file);
  std::remove(id_file.c_str());
  id = id.substr(0, id.find('\n'));
  const std::string property_file = TempPath("icon");
  ASSERT_EQ(RunTool({"xprop", "-id", id, "-notype", "-f", "_NET_WM_ICON", "32c", " = $0+\n", "_NET_WM_ICON"}, display_.get(), property_file), 0);
  std::string property = ReadAll(property_file);
  std::remove(property_file.c_str());
  // "_NET_WM_ICON = width, height, then the pixels as ARGB, top row first"
  const auto equals = property.find('=');
  ASSERT_NE(equals, std::string::npos) << property;
  std::vector<std::uint32_t> values;
  std::stringstream in(property.substr(equals + 1));
  for (std::string item; std::getline(in, item, ',');) {
    ASSERT_NE(item.find_first_of("0123456789"), std::string::npos) << property;
    values.push_back(static_cast<std::uint32_t>(std::stoul(item)));
  }
  std::vector<std::uint32_t> expected{static_cast<std::uint32_t>(shape.width), static_cast<std::uint32_t>(shape.height)};
  expected.insert(expected.end(), shape.argb.begin(), shape.argb.end());
  EXPECT_EQ(values, expected);
}

// The X server of the smoke tests is one 1024 x 768 screen.
TEST_F(DisplaySmoke, MetricsAndModesComeFromThePrimaryDisplay) {
  std::string reason;
  display_ = SdlDisplay::Open(&reason);
  ASSERT_TRUE(display_) << reason;
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1024);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 768);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN), 1024);
  std::vector<std::string> modes;
  win::DEVMODE mode{};
  for (win::DWORD n = 1; win::EnumDisplaySettingsA(nullptr, n, &mode); ++n) {
    modes.push_back(std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "x" +
                    std::to_string(mode.dmBitsPerPel));
  }
  for (const char* wanted : {"1024x768x8", "1024x768x16", "1024x768x24", "1024x768x32"}) {
    EXPECT_NE(std::find(modes.begin(), modes.end(), wanted), modes.end()) << wanted;
  }
  // The screen's own modes, not the headless list.
  EXPECT_EQ(std::find(modes.begin(), modes.end(), "1280x1024x32"), modes.end());
  win::DEVMODE wanted{};
  wanted.dmSize = sizeof wanted;
  wanted.dmFields = win::DM_BITSPERPEL;
  wanted.dmBitsPerPel = 16;
  EXPECT_EQ(win::ChangeDisplaySettingsA(&wanted, 0), win::DISP_CHANGE_SUCCESSFUL);
  ASSERT_TRUE(win::EnumDisplaySettingsA(nullptr, win::ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmBitsPerPel, 16u);
  EXPECT_EQ(win::ChangeDisplaySettingsA(nullptr, 0), win::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1024);
}

TEST_F(DisplaySmoke, TheScreenShowsTheComposedDesktopInsideTheWindow) {
  OpenWithWindow();
  display_->PresentAll();
  PumpFor(100);
  const std::string raw = TempPath("root.rgb");
  ASSERT_EQ(RunTool({"import", "-window", "root", "-depth", "8", "rgb:" + raw}, display_.get()), 0);
  const std::string bytes = ReadAll(raw);
  std::remove(raw.c_str());
  std::vector<std::uint32_t> frame;
  int width = 0, height = 0;
  ASSERT_TRUE(platform::ReadDesktopPixels(&frame, &width, &height));
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(width) * height * 3) << "the root is the desktop's size";
  int differences = 0;
  for (int y = kWindowY; y < kWindowY + kWindowH; ++y) {
    for (int x = kWindowX; x < kWindowX + kWindowW; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 3);
      const std::uint32_t screen = (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
      differences += screen != frame[i];
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(frame[static_cast<std::size_t>(kWindowY + 10) * width + kWindowX + 10], 0xFF0000u);
  // The screen DC reads the X screen: the window, and the root's own colour outside it.
  win::HDC screen = win::GetDC(nullptr);
  EXPECT_EQ(win::GetPixel(screen, kWindowX + 10, kWindowY + 10), 0x0000FFu);
  const auto* outside = reinterpret_cast<const unsigned char*>(bytes.data() + (5u * width + 5) * 3);
  EXPECT_EQ(win::GetPixel(screen, 5, 5), static_cast<win::COLORREF>(outside[0] | (outside[1] << 8) | (outside[2] << 16)));
  EXPECT_NE(win::GetPixel(screen, 5, 5), static_cast<win::COLORREF>(((frame[5u * width + 5] & 0xFF) << 16) |
                                                                     (frame[5u * width + 5] & 0xFF00) |
                                                                     ((frame[5u * width + 5] >> 16) & 0xFF)))
      << "not the composed desktop's colour";
  win::ReleaseDC(nullptr, screen);
  EXPECT_EQ(frame[static_cast<std::size_t>(kWindowY + 10) * width + kWindowX + kWindowW - 10], 0x0000FFu);
}

TEST(SdlAudioSmoke, TheDeviceOpensAndPulls) {
  std::string reason;
  ASSERT_TRUE(platform::audio::OpenSdlAudioOutput(&reason)) << reason;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (platform::audio::SdlAudioFramesPulled() < 4096 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(platform::audio::SdlAudioFramesPulled(), 4096u);
  platform::audio::CloseSdlAudioOutput();
  EXPECT_FALSE(platform::audio::SdlAudioOutputOpen());
}

// The packed saver of the saver tests' plain case.
class SaverSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("DISPLAY").empty());
    saver_ = TempPath("saver");
    ASSERT_EQ(RunTool({Env("MARQUEE_SMOKE_PACK"), Env("MARQUEE_SMOKE_CASE"), "-o", saver_, "--player", Env("MARQUEE_SMOKE_PLAYER")}, nullptr, "/dev/null"), 0);
  }
  void TearDown() override { std::remove(saver_.c_str()); }
  std::string saver_;
};

TEST_F(SaverSmoke, TheSaverCoversTheScreenAndAKeyEndsIt) {
  const pid_t pid = Spawn({saver_, "/s"});
  ASSERT_GT(pid, 0);
  const std::string geometry = TempPath("geometry");
  EXPECT_EQ(RunSearch({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Screen Saver", "getwindowgeometry", "--shell"}, nullptr, geometry), 0);
  const std::string text = ReadAll(geometry);
  std::remove(geometry.c_str());
  EXPECT_NE(text.find("WIDTH=1024"), std::string::npos) << text;
  EXPECT_NE(text.find("HEIGHT=768"), std::string::npos) << text;
  EXPECT_NE(text.find("X=0"), std::string::npos) << text;
  EXPECT_NE(text.find("Y=0"), std::string::npos) << text;
  EXPECT_EQ(RunTool({"xdotool", "key", "space"}), 0);
  EXPECT_EQ(WaitFor(pid, 5000), 0);
}

TEST_F(SaverSmoke, ThePreviewLivesInsideAForeignWindowAndEndsWithIt) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 10, 10, 200, 150, 0, 0, 0);
  XMapWindow(x, parent);
  XSync(x, False);
  const pid_t pid = Spawn({saver_, "/p", std::to_string(parent)});
  ASSERT_GT(pid, 0);
  // The preview has taken the window once it watches the window's structure (every client's event
  // mask shows in the window's attributes).
  const auto end = Clock::now() + std::chrono::seconds(20);
  int status = 0;
  for (;;) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, parent, &attributes);
    if (attributes.all_event_masks & StructureNotifyMask) break;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the preview ended before it took its window";
    ASSERT_LT(Clock::now(), end) << "the preview did not take its window";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the preview stays while its window does";
  XResizeWindow(x, parent, 260, 180);
  XSync(x, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
  XDestroyWindow(x, parent);
  XSync(x, False);
  EXPECT_EQ(WaitFor(pid, 5000), 0);
  XCloseDisplay(x);
}

// The configuration dialog's run shows its Window on the screen and takes keys there; the run's
// end closes the dialog and the program.
TEST(SaverConfigurationSmoke, TheRunsWindowShowsAndTakesKeys) {
  ASSERT_FALSE(Env("DISPLAY").empty());
  const std::string pack = TempPath("setup.pack"), saver = TempPath("setup-saver");
  {
    std::ofstream out(pack);
    out << "version 0x44550006\nheader\nmodule Setup\nbank script Scripts\nelement Main data=\"x = 1;\"\n"
           "element \"ScreenSaver Setup\" data=<<END\n"
           "done = 0;\n"
           "Function Key(w, key, flags, text) { If (key == 65) { done = 1; } }\n"
           "w = New Window(240, 120, 'Smoke settings', Window.DIALOG);\n"
           "w.OnKeyDown = Key;\n"
           "While (done == 0) { Wait(20); }\n"
           "Delete w;\n"
           "END\n";
  }
  ASSERT_EQ(RunTool({Env("MARQUEE_SMOKE_PACK"), pack, "-o", saver, "--player", Env("MARQUEE_SMOKE_PLAYER")}, nullptr, "/dev/null"), 0);
  const pid_t pid = Spawn({saver, "/c"});
  ASSERT_GT(pid, 0);
  const std::string found = TempPath("found");
  EXPECT_EQ(RunSearch({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", "Smoke settings",
                     "windowfocus", "--sync"}, nullptr, found), 0) << ReadAll(found);
  std::remove(found.c_str());
  EXPECT_EQ(RunTool({"xdotool", "key", "a"}), 0);
  EXPECT_EQ(WaitFor(pid, 10000), 0);
  std::remove(pack.c_str());
  std::remove(saver.c_str());
}

TEST_F(SaverSmoke, APreviewOfNoWindowIsRefused) {
  EXPECT_EQ(RunTool({saver_, "/p", "12345"}, nullptr, "/dev/null"), 255);
}

// libX11 is opened when the display first needs it: where it cannot be, the preview of a real
// window is refused: the foreign window cannot be watched.
TEST_F(SaverSmoke, APreviewWithoutLibX11IsRefused) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 10, 10, 200, 150, 0, 0, 0);
  XMapWindow(x, parent);
  XSync(x, False);
  setenv("MARQUEE_SONAME_X11", "libmarquee-missing.so.0", 1);
  const int status = RunTool({saver_, "/p", std::to_string(parent)}, nullptr, "/dev/null");
  unsetenv("MARQUEE_SONAME_X11");
  EXPECT_EQ(status, 255);
  XDestroyWindow(x, parent);
  XCloseDisplay(x);
}

}  // namespace
