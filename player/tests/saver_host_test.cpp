// The screen-saver host with the headless saver library: runs of an application in saver,
// preview and configuration mode, the final error box, input that ends the saver, the stop of a
// run with events disabled, and the host window's own rules (WM_DESTROY once, input swallowed
// while closing, the script window sized to the client area or the virtual desktop).
#include <thread>

#include "platform/base/thread.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/painting.h"
#include "platform/window/tests/support/desktop_golden.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "player/tests/saver_host_test_support.h"

namespace saver_test {
namespace {

using platform::MessageBoxRecord;

// A loop that runs until the host stops it.
constexpr const char* kForever = "While (1) { Wait(10); }\n";

std::string Handle(win::HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

win::HWND MakeParent(int width, int height) {
  win::WNDCLASS plain{};
  plain.lpfnWndProc = &win::DefWindowProc;
  plain.lpszClassName = "Parent";
  win::RegisterClass(&plain);
  return win::CreateWindowEx(0, "Parent", "parent", win::WS_POPUP | win::WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
}

// Sends the input to the saver window as soon as it exists; the caller's thread runs the saver.
class InputFeeder {
 public:
  explicit InputFeeder(std::function<void(win::HWND)> input)
      : m_thread([input = std::move(input)] {
          win::HWND window = nullptr;
          for (int i = 0; i < 2000 && window == nullptr; ++i) {
            window = platform::saver::SaverWindow();
            if (window == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          if (window != nullptr) input(window);
        }) {}
  ~InputFeeder() { m_thread.join(); }
  InputFeeder(const InputFeeder&) = delete;
  InputFeeder& operator=(const InputFeeder&) = delete;

 private:
  std::thread m_thread;
};

using SaverRuns = SaverHostTest;

// A screen of a dark blue with three coloured panes, for the desktop snapshot.
win::HWND MakeBackdrop() {
  struct Pane {
    const char* name;
    win::COLORREF colour;
    int x, y, width, height;
  };
  static const Pane panes[] = {{"Backdrop", win::RGB(0x12, 0x34, 0x56), 0, 0, 800, 600},
                               {"PaneRed", win::RGB(0xC0, 0x20, 0x20), 40, 40, 200, 120},
                               {"PaneGreen", win::RGB(0x20, 0xA0, 0x40), 560, 80, 180, 300},
                               {"PaneWhite", win::RGB(0xF0, 0xF0, 0xF0), 100, 450, 600, 60}};
  win::HWND screen = nullptr;
  for (const Pane& pane : panes) {
    win::WNDCLASS c{};
    c.lpfnWndProc = &win::DefWindowProc;
    c.lpszClassName = pane.name;
    c.hbrBackground = win::CreateSolidBrush(pane.colour);
    win::RegisterClass(&c);
    win::HWND w = win::CreateWindowEx(0, pane.name, "", (screen ? win::WS_CHILD : win::WS_POPUP) | win::WS_VISIBLE,
                                      pane.x, pane.y, pane.width, pane.height, screen, nullptr, nullptr, nullptr);
    win::UpdateWindow(w);
    if (screen == nullptr) screen = w;
  }
  return screen;
}

// The saver sees the mouse at 10, 10 before any move.
void FirstPlace(win::HWND w) { win::SendMessage(w, win::WM_MOUSEMOVE, 0, win::MAKELPARAM(10, 10)); }

TEST_F(SaverRuns, ARunEndsNormallyAndTheHeadlessSaverWithIt) {
  Application app;
  app.initialText = "x = 1 / 0;\n";  // never compiled in saver mode
  app.Script("Main.src", "x = 1;\n").Script("ScreenSaver Setup", "y = 1 / 0;\n");
  EXPECT_EQ(Run("/s"), platform::saver::kSaverEnded);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(app.loads, 1);
  EXPECT_TRUE(IsSaverClosing());
  EXPECT_EQ(platform::saver::SaverWindow(), nullptr);
}

TEST_F(SaverRuns, EveryElementRunsInOrderAndAnErrorShowsOneBox) {
  struct Case {
    const char* mode;
    std::vector<std::pair<std::string, std::string>> elements;
    std::string caption;
    std::string text;
  };
  const std::vector<Case> cases = {
      // The top-level code of every element runs in order: Second sees what First set.
      {"/s", {{"First.src", "a = 1;\n"}, {"Second.src", "b = 2;\nc = b / (a - 1);\n"}}, "Game - Second",
       "Error #111 at line 2."},
      {"/s", {{"Main.src", "a = 1;\nb = a / 0;\n"}}, "Game - Main", "Error #111 at line 2."},
      {"/s", {{"Broken", "y = (2 + ;\n"}}, "Game - Broken", "Error #16 at line 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    platform::ClearMessageBoxes();
    ResetSaverHost();
    Application app;
    app.elements = c.elements;
    EXPECT_EQ(Run(c.mode), platform::saver::kSaverEnded);
    std::vector<MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].type & win::MB_ICONERROR, win::MB_ICONERROR);
  }
}

TEST_F(SaverRuns, AnApplicationThatCannotBeLoadedReleasesTheHostAndShowsNothing) {
  Application app;
  app.loadResult = 10002;
  app.Script("Main", "x = 1;\n");
  EXPECT_EQ(Run("/s"), platform::saver::kSaverEnded);
  EXPECT_TRUE(Boxes().empty());
  ResetSaverHost();
  EXPECT_EQ(Run("/c"), platform::saver::kSaverEnded);  // the posted IDOK closes the dialog
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaverRuns, TheProgramReadsTheHostMode) {
  // The error's line tells which answers the run saw.
  const std::string probe =
      "p = IsScreenSaverControlPanel(); s = IsScreenSaverSetupDialog(); n = GetNArguments();\n"
      "If (p == %P && s == %S && n == 0 && GetCommandLine() == '' && GetArgument(0) == '') { x = 1 / 0; }\n"
      "y = 1 / 0;\n";
  win::HWND parent = MakeParent(160, 120);
  struct Case {
    std::string line;
    const char* preview;
    const char* setup;
  };
  const Case cases[] = {{"/s", "0", "0"}, {"/p " + Handle(parent), "1", "0"}, {"/c", "0", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::ClearMessageBoxes();
    ResetSaverHost();
    std::string text = probe;
    text.replace(text.find("%P"), 2, c.preview);
    text.replace(text.find("%S"), 2, c.setup);
    Application app;
    app.Script(c.setup[0] == '1' ? "ScreenSaver Setup" : "Main", text);
    EXPECT_EQ(Run(c.line), platform::saver::kSaverEnded);
    std::vector<MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error #111 at line 2.");
  }
}

// With the header's desktop capture the hosted main Window starts with the screen as it was when
// the saver started, instead of its background colour; never in a configuration run.
TEST_F(SaverRuns, TheDesktopSnapshotStartsTheMainWindowWhenTheHeaderAsksForIt) {
  win::HWND screen = MakeBackdrop();
  // The error's line tells which colour the Window's Surface started with: the saver's hosted main
  // Window, or a Window of the configuration run in green.
  struct Case {
    const char* mode;
    std::uint32_t capture;
    const char* test;
  };
  const Case cases[] = {{"/s", 1, "p == 1193046"}, {"/s", 0, "p != 1193046"}, {"/c", 1, "p == 65280"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " capture " + std::to_string(c.capture));
    platform::ClearMessageBoxes();
    ResetSaverHost();
    const bool setup = c.mode[1] == 'c';
    std::string text = setup ? "w = New Window(200, 100, 0, 0, Window.GAME, 0x00FF00);\n" : "w = CurWindow;\n";
    text += "s = w.GetSurface();\np = s.GetPixel(5, 5);\nIf (" + std::string(c.test) + ") { x = 1 / 0; }\ny = 1 / 0;\n";
    Application app;
    app.captureFlag = c.capture;
    app.Script(setup ? "ScreenSaver Setup" : "Main", text);
    EXPECT_EQ(Run(c.mode), platform::saver::kSaverEnded);
    std::vector<MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error #111 at line 4.");
    EXPECT_EQ(app.loads, 1);
  }
  win::DestroyWindow(screen);
}

// The hosted main Window of a saver run over the screen it was started on: the snapshot with what
// the script draws on it (every round: the Window takes the saver window's size once that is shown).
TEST_F(SaverRuns, TheHostedMainWindowShowsTheDesktopSnapshot) {
  win::HWND screen = MakeBackdrop();
  Application app;
  app.captureFlag = 1;
  app.Script("Main",
             "w = CurWindow;\n"
             "While (1) {\n"
             "  s = w.GetSurface(); s.SetPenColor(0x000000); s.SetFillColor(0xFFFF00);\n"
             "  s.Rectangle(300, 200, 500, 400); Wait(10);\n"
             "}\n");
  {
    InputFeeder feeder([](win::HWND saver) {
      const bool drawn = Eventually([] {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        return platform::ReadDesktopPixels(&pixels, &width, &height) && width == 800 &&
               pixels[static_cast<std::size_t>(300) * 800 + 400] == 0xFFFF00;
      });
      EXPECT_TRUE(drawn);
      EXPECT_TRUE(platform::testing::DesktopMatchesGolden("saver_desktop_snapshot"));
      platform::InjectKey(saver, win::VK_SPACE, true);
    });
    EXPECT_EQ(Run("/s"), platform::saver::kSaverEnded);
  }
  for (const MessageBoxRecord& box : Boxes()) ADD_FAILURE() << box.caption << ": " << box.text;
  win::DestroyWindow(screen);
}

TEST_F(SaverRuns, ConfigurationRunsTheInitialTextThenTheSetupAndPostsOk) {
  Application app;
  app.initialText = "a = 1;\n";
  // Other elements give their functions only; their top-level code would fail.
  app.Script("Helper", "Function Half(v) { Return v / 2; }\nfail = 1 / 0;\n")
      .Script("ScreenSaver Setup", "b = Half(4) - 2;\nc = 1 / (a - 1);\n");
  platform::headless::StartMessageLog();
  EXPECT_EQ(Run("/c"), platform::saver::kSaverEnded);
  std::vector<platform::LoggedMessage> log = platform::headless::TakeMessageLog();
  platform::headless::StopMessageLog();
  std::vector<MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error #111 at line 2.");
  int posted_ok = 0;
  for (const platform::LoggedMessage& m : log)
    if (m.message == win::WM_COMMAND && m.wparam == static_cast<win::WPARAM>(win::IDOK) &&
        m.delivery == platform::MessageDelivery::kPosted)
      ++posted_ok;
  EXPECT_EQ(posted_ok, 1);
}

TEST_F(SaverRuns, RestartRunsTheApplicationAgainWithItsInitialText) {
  Application app;
  // The initial text runs only after the restart; its error ends the restarted run.
  app.initialText = "x = 1 / 0;\n";
  app.Script("Main", "Restart();\n");
  EXPECT_EQ(Run("/s"), platform::saver::kSaverEnded);
  EXPECT_EQ(app.loads, 1);
  std::vector<MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error #111 at line 1.");
  EXPECT_EQ(boxes[0].caption, "");
}

TEST_F(SaverRuns, InputEndsTheSaverButNotThePreview) {
  // Stopped by the input, the run ends quietly; run to its end, it shows the box.
  const std::string script = "i = 0;\nWhile (i < 60) { Wait(10); i = i + 1; }\nx = 1 / 0;\n";
  win::HWND parent = MakeParent(160, 120);
  struct Case {
    std::string line;
    std::function<void(win::HWND)> input;
    bool stopped;
  };
  const Case cases[] = {
      {"/s", [](win::HWND w) { platform::InjectKey(w, win::VK_SPACE, true); }, true},
      {"/s", [](win::HWND w) { platform::InjectMouseButton(w, platform::MouseButton::kLeft, true, 3, 3); }, true},
      // The first place is handled before the move (queued moves would merge into one).
      {"/s", [](win::HWND w) { FirstPlace(w); platform::InjectMouseMove(w, 40, 10); }, true},
      {"/p " + Handle(parent), [](win::HWND w) { platform::InjectKey(w, win::VK_SPACE, true); }, false},
      {"/p " + Handle(parent), [](win::HWND w) { FirstPlace(w); platform::InjectMouseMove(w, 40, 10); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::ClearMessageBoxes();
    ResetSaverHost();
    Application app;
    app.Script("Main", script);
    {
      InputFeeder feeder(c.input);
      EXPECT_EQ(Run(c.line), platform::saver::kSaverEnded);
    }
    EXPECT_EQ(Boxes().size(), c.stopped ? 0u : 1u);
  }
}

TEST_F(SaverRuns, DestroyStopsARunWithEventsDisabledAndClosesTheMainWindow) {
  MainWindowScope main_window;
  Application app;
  app.Script("Main", "i = 0;\nDisableEvents();\nWhile (1) { i = i + 1; }\n");
  {
    InputFeeder feeder([](win::HWND w) {
      for (int i = 0; i < 2000 && g_mainWindow.window == nullptr; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      platform::InjectKey(w, win::VK_ESCAPE, true);
    });
    EXPECT_EQ(Run("/s"), platform::saver::kSaverEnded);
  }
  EXPECT_NE(g_mainWindow.window.load(), nullptr);
  EXPECT_EQ(g_mainWindow.closes, 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaverRuns, TheScriptWindowFollowsTheClientAreaOrTheVirtualDesktop) {
  MainWindowScope main_window;
  Application app;
  app.Script("Main", kForever);
  {
    InputFeeder feeder([](win::HWND saver) {
      for (int i = 0; i < 2000 && g_mainWindow.window == nullptr; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      win::HWND child = g_mainWindow.window;
      struct Step {
        int width, height;
        int child_width, child_height;
      };
      const Step steps[] = {{300, 200, 300, 200}, {0, 0, 800, 600}, {0, 50, 800, 50}, {120, 0, 120, 600}};
      for (const Step& step : steps) {
        win::SetWindowPos(saver, nullptr, 30, 40, step.width, step.height, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        win::RECT rect{};
        bool sized = Eventually([&] {
          win::GetWindowRect(child, &rect);
          return rect.right - rect.left == step.child_width && rect.bottom - rect.top == step.child_height;
        });
        EXPECT_TRUE(sized) << step.width << "x" << step.height;
        // At the saver's client origin.
        EXPECT_EQ(rect.left, 30);
        EXPECT_EQ(rect.top, 40);
      }
      platform::InjectKey(saver, win::VK_SPACE, true);
    });
    EXPECT_EQ(Run("/s"), platform::saver::kSaverEnded);
  }
  // The saver window's end closes the script window once.
  EXPECT_EQ(g_mainWindow.closes, 1);
}

// The saver window's procedure called directly on a window of the test's own.
class HostWindow : public SaverHostTest {
 protected:
  void SetUp() override {
    SaverHostTest::SetUp();
    // A fresh library state: not the preview, the saver not ending.
    Run("/unknown");
    win::WNDCLASS host{};
    host.lpfnWndProc = &ScreenSaverProc;
    host.lpszClassName = "Host";
    win::RegisterClass(&host);
  }
};

TEST_F(HostWindow, ASecondDestroyIsIgnoredAndInputIsSwallowedOnceClosing) {
  Application app;
  app.Script("Main", kForever);
  win::HWND window = win::CreateWindowEx(0, "Host", "host", win::WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  InterpreterThreadRecord* record = GetInterpreterThreadRecord(window);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->hostFlag, 1);
  EXPECT_EQ(record->hostWindow, window);
  EXPECT_EQ(record->creatorThread, win::GetCurrentThreadId());
  EXPECT_EQ(GetProgramInstance(), platform::saver::SaverInstance());

  // Before closing, a key goes to the library, which ends the saver.
  win::MSG msg;
  EXPECT_EQ(win::SendMessage(window, win::WM_KEYDOWN, win::VK_SPACE, 0), 0);
  EXPECT_TRUE(win::PeekMessage(&msg, window, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE));

  win::SendMessage(window, win::WM_DESTROY, 0, 0);
  EXPECT_TRUE(IsSaverClosing());
  EXPECT_EQ(GetInterpreterThreadRecord(window), nullptr);
  EXPECT_EQ(win::GlobalFindAtom("threadParam"), 0);

  Run("/unknown");  // the library would end the saver again
  for (win::UINT input : {win::WM_KEYDOWN, win::WM_SYSKEYDOWN, win::WM_LBUTTONDOWN, win::WM_RBUTTONDOWN,
                          win::WM_MBUTTONDOWN, win::WM_MOUSEWHEEL, win::WM_NCLBUTTONDOWN}) {
    EXPECT_EQ(win::SendMessage(window, input, 0, 0), 0);
    EXPECT_FALSE(win::PeekMessage(&msg, window, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE)) << input;
  }

  // A second WM_DESTROY leaves a new attachment alone.
  ASSERT_EQ(AttachInterpreterThread(window, 0), 1);
  InterpreterThreadRecord* second = GetInterpreterThreadRecord(window);
  ASSERT_NE(second, nullptr);
  win::SendMessage(window, win::WM_DESTROY, 0, 0);
  EXPECT_EQ(GetInterpreterThreadRecord(window), second);
  EXPECT_EQ(second->stopRequest.load(), 0);
  DetachInterpreterThread(window);
  EXPECT_EQ(GetInterpreterThreadRecord(window), nullptr);
  win::DestroyWindow(window);
}

}  // namespace
}  // namespace saver_test
