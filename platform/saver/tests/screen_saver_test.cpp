// The screen-saver library on the headless desktop: exit codes of command lines, the saver and
// preview windows, the input that ends the saver (never the preview), the headless end handle and
// the configuration dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/saver/screen_saver.h"
#include "platform/window/activation.h"
#include "platform/window/send_message.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_queue.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::saver {
namespace {

using namespace win;

constexpr UINT_PTR kActTimer = 1;
// The act runs on the first timer, and the second one, started after it, looks at what came of it.
constexpr UINT_PTR kCheckTimer = 2;

// What the program's saver procedure of a test does and sees.
struct SaverRun {
  std::function<void(HWND)> act;  // on the first timer, once the loop runs
  HANDLE end_handle = nullptr;    // named to the library at WM_CREATE
  bool close_seen = false;
  int closes = 0;                 // WM_CLOSE messages seen
  bool hold_on_close = false;     // keep the window at WM_CLOSE so that later closes would show
  bool survived = false;          // the check after the act found no WM_CLOSE
  headless::WindowDescription window{};
};
// Global because a window procedure is a plain function without a context argument; SetUp clears
// it for each test.
SaverRun g_run;

// Each run ends by itself: if no WM_CLOSE destroys the window first, the check timer does, and its
// WM_NCDESTROY stops the library's loop.
LRESULT TestSaverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      if (g_run.end_handle != nullptr) EndSaverWhenSignalled(g_run.end_handle);
      SetTimer(window, kActTimer, 10, nullptr);
      break;
    case WM_TIMER:
      // Timers repeat until killed, and the act must run once.
      KillTimer(window, wparam);
      if (wparam == kActTimer) {
        // Taken before the act and kept in g_run, since the window is gone when the test looks.
        headless::DescribeWindow(window, &g_run.window);
        if (g_run.act) g_run.act(window);
        // Timers come after input and posted messages: the act's input has been handled by then.
        SetTimer(window, kCheckTimer, 10, nullptr);
      } else {
        if (!g_run.close_seen) g_run.survived = true;
        DestroyWindow(window);
      }
      return 0;
    case WM_CLOSE:
      g_run.close_seen = true;
      ++g_run.closes;
      // Answering here keeps WM_CLOSE from DefWindowProc, which would destroy the window.
      if (g_run.hold_on_close) return 0;
      break;
    default:
      break;
  }
  return DefScreenSaverProc(window, message, wparam, lparam);
}

struct DialogRun {
  BOOL register_answer = TRUE;
  bool initialised = false;
  headless::WindowDescription dialog{};
};
DialogRun g_dialog;

INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    g_dialog.initialised = true;
    headless::DescribeWindow(dialog, &g_dialog.dialog);
    // Posted, so that the dialog finishes its set-up and the modal loop picks the command up.
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    // 2 is an ordinary result, not the -1 of a failed dialog, so the run answers kSaverEnded.
    EndDialog(dialog, 2);
    return TRUE;
  }
  return FALSE;
}

BOOL TestRegisterDialogClasses(HINSTANCE) { return g_dialog.register_answer; }

ScreenSaverProcedures Procedures() {
  ScreenSaverProcedures procedures;
  procedures.saver_proc = &TestSaverProc;
  procedures.configure_dialog = &TestDialogProc;
  procedures.register_dialog_classes = &TestRegisterDialogClasses;
  return procedures;
}

// In decimal, the one form the command line reads.
std::string HandleText(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

class ScreenSaverTest : public ::testing::Test {
 protected:
  // The desktop size set here is what the full-screen checks expect, and the plain class provides
  // parents, owners and rivals for the activation.
  void SetUp() override {
    headless::ResetDesktop(800, 600);
    g_run = SaverRun{};
    g_dialog = DialogRun{};
    WNDCLASS plain{};
    plain.lpfnWndProc = &DefWindowProc;
    plain.lpszClassName = "Plain";
    RegisterClass(&plain);
  }
  void TearDown() override { headless::ResetDesktop(); }

  HWND MakePlain(DWORD style, int width, int height) {
    return CreateWindowEx(0, "Plain", "plain", style, 10, 10, width, height, nullptr, nullptr, nullptr, nullptr);
  }
  // No pump is given, so the loop waits with no time limit and the timers of TestSaverProc have to
  // move it on.
  int Run(const std::string& line, bool headless = true) {
    SaverOptions options;
    options.headless = headless;
    return RunScreenSaver(Procedures(), line, options);
  }
};

TEST_F(ScreenSaverTest, ExitCodesOfCommandLines) {
  HWND plain = MakePlain(WS_POPUP | WS_VISIBLE, 300, 200);
  struct Case {
    std::string line;
    int exit_code;
    bool window_made;
  };
  const Case cases[] = {
      {"/s", kSaverEnded, true},
      {"/p " + HandleText(plain), kSaverEnded, true},
      {"/p", kSaverFailed, false},
      {"/p 12", kSaverFailed, false},  // not a window
      {"/a", kSaverFailed, false},
      {"/a " + HandleText(plain), kSaverFailed, false},
      {"/q", kSaverFailed, false},
      {"/c", kSaverEnded, false},
      {"", kSaverEnded, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_run = SaverRun{};
    g_dialog = DialogRun{};
    EXPECT_EQ(Run(c.line), c.exit_code);
    // The description is filled in by the first timer, so a non-null hwnd proves that the window
    // was made and its loop ran.
    EXPECT_EQ(g_run.window.hwnd != nullptr, c.window_made);
    // Holds after the successful runs too, because WM_NCDESTROY clears the window.
    EXPECT_EQ(SaverWindow(), nullptr);
  }
}

TEST_F(ScreenSaverTest, SaverCoversTheDesktopAndPreviewFillsItsParent) {
  EXPECT_EQ(Run("/s"), kSaverEnded);
  EXPECT_EQ(g_run.window.window_rect.left, 0);
  EXPECT_EQ(g_run.window.window_rect.right, 800);
  EXPECT_EQ(g_run.window.window_rect.bottom, 600);
  EXPECT_TRUE(g_run.window.ex_style & WS_EX_TOPMOST);
  EXPECT_TRUE(g_run.window.style & WS_POPUP);
  EXPECT_EQ(g_run.window.parent, nullptr);
  // The mode stays readable after the run has ended.
  EXPECT_FALSE(IsPreview());

  HWND parent = MakePlain(WS_POPUP | WS_VISIBLE, 152, 112);
  EXPECT_EQ(Run("/p " + HandleText(parent)), kSaverEnded);
  EXPECT_TRUE(IsPreview());
  EXPECT_EQ(g_run.window.parent, parent);
  EXPECT_TRUE(g_run.window.style & WS_CHILD);
  // A bare WS_POPUP has no frame, so the parent's client area is its full 152 by 112.
  EXPECT_EQ(g_run.window.client_rect.right, 152);
  EXPECT_EQ(g_run.window.client_rect.bottom, 112);
  EXPECT_TRUE(IsWindow(parent));
}

TEST_F(ScreenSaverTest, InputEndsTheSaverButNeverThePreview) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    bool ends;
  };
  // The threshold is 4 on either axis: from (50, 50), (54, 46) is exactly 4 away on both and does
  // not end the saver, while (55, 50) is 5 away and does.
  const Case cases[] = {
      {"nothing", [](HWND) {}, false},
      {"key", [](HWND w) { InjectKey(w, VK_SPACE, true); }, true},
      {"left button", [](HWND w) { InjectMouseButton(w, MouseButton::kLeft, true, 5, 5); }, true},
      {"right button", [](HWND w) { InjectMouseButton(w, MouseButton::kRight, true, 5, 5); }, true},
      {"middle button", [](HWND w) { InjectMouseButton(w, MouseButton::kMiddle, true, 5, 5); }, true},
      {"wheel", [](HWND w) { InjectMouseWheel(w, 120, 5, 5); }, true},
      // The first place is handled before the move (queued moves would merge into one).
      {"small move", [](HWND w) { SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50)); InjectMouseMove(w, 54, 46); }, false},
      {"long move", [](HWND w) { SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50)); InjectMouseMove(w, 55, 50); }, true},
      {"first move, 3 pixels, 5 pixels, 9 pixels",
       [](HWND w) {
         // 50 sets the origin, 53 is 3 away, 55 is 5 away and ends the saver, and 59 would ask for
         // a second WM_CLOSE. They are sent, not injected, so each is handled by itself.
         for (int x : {50, 53, 55, 59}) SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, 50));
       },
       true},
  };
  HWND parent = MakePlain(WS_POPUP | WS_VISIBLE, 200, 150);
  for (bool preview : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (preview ? " (preview)" : " (saver)"));
      g_run = SaverRun{};
      g_run.act = c.act;
      // With the window kept open, a second WM_CLOSE would be counted instead of being lost with
      // the window.
      g_run.hold_on_close = true;
      EXPECT_EQ(Run(preview ? "/p " + HandleText(parent) : "/s"), kSaverEnded);
      // The preview gets the same input as the saver and must outlast all of it.
      const bool ends = c.ends && !preview;
      EXPECT_EQ(g_run.close_seen, ends);
      EXPECT_EQ(g_run.closes, ends ? 1 : 0);  // one WM_CLOSE however much input follows
      EXPECT_EQ(g_run.survived, !ends);
    }
  }
}

TEST_F(ScreenSaverTest, LostActivationEndsTheSaver) {
  // The new visible popup takes the activation, so the saver gets WM_ACTIVATE with WA_INACTIVE.
  g_run.act = [this](HWND) { MakePlain(WS_POPUP | WS_VISIBLE, 50, 50); };
  EXPECT_EQ(Run("/s"), kSaverEnded);
  EXPECT_TRUE(g_run.close_seen);
}

TEST_F(ScreenSaverTest, HeadlessSaverEndsWhenTheNamedHandleIsSignalled) {
  // Manual-reset and at first not signalled: once set it stays so, hence the ResetEvent before
  // each round.
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  for (bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "on a screen");
    ResetEvent(event);
    g_run = SaverRun{};
    g_run.end_handle = event;
    g_run.act = [event](HWND) { SetEvent(event); };
    EXPECT_EQ(Run("/s", headless), kSaverEnded);
    // On a screen the loop does not wait on the handle, so the check timer ends that run.
    EXPECT_EQ(g_run.close_seen, headless);
    EXPECT_EQ(g_run.survived, !headless);
  }
  CloseHandle(event);
}

TEST_F(ScreenSaverTest, ConfigurationShowsTheHiddenDialog) {
  HWND owner = MakePlain(WS_POPUP | WS_VISIBLE, 300, 200);
  EXPECT_EQ(Run("/c:" + HandleText(owner)), kSaverEnded);
  ASSERT_TRUE(g_dialog.initialised);
  // The template lacks WS_VISIBLE, and the test procedure does not show the dialog.
  EXPECT_FALSE(g_dialog.dialog.visible);
  EXPECT_EQ(g_dialog.dialog.owner, owner);
  // The class name of standard Windows dialogs.
  EXPECT_EQ(g_dialog.dialog.class_name, "#32770");

  g_dialog = DialogRun{};
  EXPECT_EQ(Run("/c 12"), kSaverEnded);  // not a window: no owner
  EXPECT_EQ(g_dialog.dialog.owner, nullptr);

  g_dialog = DialogRun{};
  // A refused registration must stop the run before DialogBox, so WM_INITDIALOG does not arrive.
  g_dialog.register_answer = FALSE;
  EXPECT_EQ(Run("/c"), kSaverFailed);
  EXPECT_FALSE(g_dialog.initialised);
}

}  // namespace
}  // namespace platform::saver
