// The Window class driven from C++ where a script cannot look: the style bits of each frame type,
// files dropped on a Window, the icons SetIcon sets, a message hook that takes a message before
// the Window sees it, and IsKeyDown while no window of the run is active. A message box sink stands inside the run where
// the test needs to act there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/interpreter/script_thread.h"
#include "engine/tests/events_test_support.h"
#include "gui/child_window.h"
#include "gui/window_class.h"
#include "platform/window/activation.h"
#include "platform/window/cursor_position.h"
#include "platform/window/file_drop.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_box.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "player/player_classes.h"

namespace {

using events_test::ScriptRunner;

// One desktop for the whole suite: the run's window classes are registered once per process.
class WindowClassTest : public ::testing::Test {
 protected:
  // The desktop is reset to 640 by 480 at 32 bits before the classes and the script thread are set
  // up on it. TearDownTestSuite goes the other way: the script thread ends first, then the desktop
  // is reset again.
  static void SetUpTestSuite() {
    platform::headless::ResetDesktop(640, 480, 32);
    RegisterPlayerClasses();
    InitScriptThread();
  }
  static void TearDownTestSuite() {
    ExitScriptThread();
    platform::headless::ResetDesktop();
  }
  // The sinks in these tests capture locals of the test body by reference. One left installed
  // after its test would write to variables that are gone, so the sink is cleared on both sides of
  // a test, also when an ASSERT leaves the body early.
  void SetUp() override { platform::SetMessageBoxSink(nullptr); }
  void TearDown() override { platform::SetMessageBoxSink(nullptr); }
};

// One row of the table: the script text spliced into the constructor call, and the exact style
// words the finished window must have. Both are compared whole, so an extra bit fails as well as a
// missing one.
struct FrameCase {
  const char* arguments;  // after the size and position
  std::uint32_t style;
  std::uint32_t exStyle;
};

// The script opens a message box owned by the new Window, and the sink reads the style words from
// that owner while the run still stands inside OkBox. After the run the Window may be gone, so the
// values are copied out to locals.
TEST_F(WindowClassTest, EachFrameTypeHasItsStyleBits) {
  // The window manager clips every top-level window against its siblings.
  constexpr std::uint32_t kVisible = 0x10000000 | 0x04000000, kPopup = 0x80000000, kClipChildren = 0x02000000;
  // kSizing joins the thick frame 0x40000 with the minimize box 0x20000 and the maximize box
  // 0x10000, the three bits RESIZABLE adds to a standard or dialog frame.
  constexpr std::uint32_t kCaption = 0x00C00000, kSysMenu = 0x00080000, kSizing = 0x00070000;
  // The sum is 0x96C80000. The rows below are written as this value with bits added or taken away.
  constexpr std::uint32_t kStandard = kVisible | kPopup | kClipChildren | kCaption | kSysMenu;
  const FrameCase cases[] = {
      {"Window.GAME", kVisible | kPopup | kClipChildren, 0},
      {"'Title', Window.GAME", kVisible | kPopup | kClipChildren | kCaption, 0},
      {"'Title', Window.DIALOG", kStandard, 0x10001},
      {"'Title', Window.DIALOG, Window.RESIZABLE", kStandard | kSizing, 0x10001},
      // The default STANDARD stays beside TOOL.
      {"'Title', Window.TOOL", kStandard, 0x80},
      {"'Title', Window.MESSAGEBOX", kStandard, 0},
      {"'Title', Window.STANDARD, Window.RESIZABLE", kStandard | kSizing, 0},
      {"'Title', Window.NOSYSMENU", kStandard & ~kSysMenu, 0},
      {"Window.NOCAPTION", kStandard & ~kCaption, 0},
      {"'Title', Window.MINIMIZED", kStandard | win::WS_MINIMIZE, 0},
      {"'Title', Window.MINIMIZED, Window.MAXIMIZED", kStandard | win::WS_MAXIMIZE, 0},
  };
  for (const FrameCase& c : cases) {
    // Both start at 0 for each case, so a box that never opens shows up as a style mismatch
    // instead of passing on the values of the case before.
    std::uint32_t style = 0, exStyle = 0;
    platform::SetMessageBoxSink([&](const platform::MessageBoxRecord& box) {
      style = static_cast<std::uint32_t>(win::GetWindowLong(box.owner, win::GWL_STYLE));
      exStyle = static_cast<std::uint32_t>(win::GetWindowLong(box.owner, win::GWL_EXSTYLE));
      return 0;
    });
    ScriptRunner run(&RegisterPlayerClasses);
    ASSERT_EQ(run.Run(std::string("w = New Window(120, 80, 10, 10, ") + c.arguments +
                      "); b = New MessageBox(w); b.OkBox('styles');"),
              0)
        << c.arguments;
    EXPECT_EQ(style, c.style) << c.arguments << std::hex << " style " << style;
    EXPECT_EQ(exStyle, c.exStyle) << c.arguments << std::hex << " extended style " << exStyle;
  }
}

// The cursor is put at client point 7,9 before the drop, and the handler must be given that same
// client point for each file. The script's Wait(100) after the box leaves time for the handler
// calls before seen is read.
TEST_F(WindowClassTest, DroppedFilesRaiseOnDropFileInTheirOrder) {
  platform::SetMessageBoxSink([&](const platform::MessageBoxRecord& box) {
    win::POINT at{7, 9};
    win::ClientToScreen(box.owner, &at);
    win::SetCursorPos(at.x, at.y);
    EXPECT_TRUE(platform::InjectDrop({"/drops/one.txt", "/drops/two.png", "/drops/three"}));
    return 0;
  });
  ScriptRunner run(&RegisterPlayerClasses);
  ASSERT_EQ(run.Run("seen = '';"
                    "Function Dropped(w, name, x, y) { seen = seen + name + '@' + x + ',' + y + ';'; }"
                    "w = New Window(120, 80, 10, 10, Window.GAME);"
                    "w.EnableDropFile(1);"
                    "w.OnDropFile = Dropped;"
                    "b = New MessageBox(w); b.OkBox('drop');"
                    "Wait(100);"),
            0);
  EXPECT_EQ(run.Text("seen"), "C:\\drops\\one.txt@7,9;C:\\drops\\two.png@7,9;C:\\drops\\three@7,9;");
}

// Each OkBox makes the sink note a pair, big icon set and small icon set. Size 24 sets neither,
// size 16 sets the small one, and a call without a size sets both, which gives the three expected
// pairs in order.
TEST_F(WindowClassTest, SetIconTakesSizes32And16Only) {
  std::vector<std::pair<bool, bool>> icons;
  platform::SetMessageBoxSink([&](const platform::MessageBoxRecord& box) {
    icons.emplace_back(win::SendMessage(box.owner, win::WM_GETICON, win::ICON_BIG, 0) != 0,
                       win::SendMessage(box.owner, win::WM_GETICON, win::ICON_SMALL, 0) != 0);
    return 0;
  });
  ScriptRunner run(&RegisterPlayerClasses);
  ASSERT_EQ(run.Run("s = New Surface(32, 32);"
                    "w = New Window(120, 80, 10, 10, 'Icons');"
                    "b = New MessageBox(w);"
                    "w.SetIcon(s, 24); b.OkBox('24');"
                    "w.SetIcon(s, 16); b.OkBox('16');"
                    "w.SetIcon(s); b.OkBox('both');"),
            0);
  const std::vector<std::pair<bool, bool>> expected = {{false, false}, {false, true}, {true, true}};
  EXPECT_EQ(icons, expected);
}

// Sets the flag for the left button going down and leaves it alone for other messages, so those
// still reach the Window. The test shows that the flag, not the returned 0, is what hides a
// message.
win::LRESULT TakeLeftButton(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
  if (message == win::WM_LBUTTONDOWN) *handled = 1;
  return 0;
}

// Three clicks are sent with x in the low word and y in the high word. The left click at 3,4 falls
// to the hook, the right click at 5,6 passes it, and the left click at 7,8 comes after the hook is
// removed, so seen holds 5,6 and 7,8.
TEST_F(WindowClassTest, AHookThatSetsTheHandledFlagHidesTheMessageFromTheWindow) {
  platform::SetMessageBoxSink([&](const platform::MessageBoxRecord& box) {
    auto* window = dynamic_cast<CIWindow*>(GetWindowObject(box.owner));
    // An ASSERT cannot be used in a lambda that returns a value, so the check is an EXPECT
    // followed by a plain return.
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return 0;
    EXPECT_EQ(window->AddMessageHook(&TakeLeftButton), 1);
    win::SendMessage(box.owner, win::WM_LBUTTONDOWN, win::MK_LBUTTON, (4 << 16) | 3);
    win::SendMessage(box.owner, win::WM_RBUTTONDOWN, win::MK_RBUTTON, (6 << 16) | 5);
    EXPECT_EQ(window->RemoveMessageHook(&TakeLeftButton), 1);
    // The hook was added once and has just been removed, so the second removal finds nothing and
    // returns 0.
    EXPECT_EQ(window->RemoveMessageHook(&TakeLeftButton), 0);
    win::SendMessage(box.owner, win::WM_LBUTTONDOWN, win::MK_LBUTTON, (8 << 16) | 7);
    return 0;
  });
  ScriptRunner run(&RegisterPlayerClasses);
  ASSERT_EQ(run.Run("seen = '';"
                    "Function Down(w, x, y, which) { seen = seen + x + ',' + y + ';'; }"
                    "w = New Window(120, 80, 10, 10, Window.GAME);"
                    "w.OnMouseDown = Down;"
                    "b = New MessageBox(w); b.OkBox('hook');"
                    "Wait(100);"),
            0);
  EXPECT_EQ(run.Text("seen"), "5,6;7,8;");
}

TEST_F(WindowClassTest, NoKeyIsDownWhileNoWindowIsActive) {
  bool none = false;
  platform::SetMessageBoxSink([&](const platform::MessageBoxRecord& box) {
    // The key is put down here and stays down past the end of the run. That separates "not held"
    // from "held, but no window is active": back must be 1 once the Window is shown again.
    platform::InjectKey(box.owner, win::VK_F1, true);
    // Every window of the desktop hidden, the active one last: the active window would be some
    // other application's.
    for (win::HWND window : platform::headless::AllWindows())
      if (window != box.owner) win::ShowWindow(window, win::SW_HIDE);
    win::ShowWindow(box.owner, win::SW_HIDE);
    none = win::GetActiveWindow() == nullptr;
    return 0;
  });
  ScriptRunner run(&RegisterPlayerClasses);
  ASSERT_EQ(run.Run("w = New Window(120, 80, 10, 10, 'Keys');"
                    "held = IsKeyDown(Keyboard.F1);"
                    "b = New MessageBox(w); b.OkBox('away');"
                    "away = IsKeyDown(Keyboard.F1) * 10 + IsKeyDown();"
                    "w.Show(1);"
                    "back = IsKeyDown(Keyboard.F1);"),
            0);
  platform::SetMessageBoxSink(nullptr);
  win::HWND any = platform::headless::AllWindows().empty() ? nullptr : platform::headless::AllWindows().front();
  // The injected key state is not tied to the run, so F1 is released here or it would still be
  // down for a later test. Any window left on the desktop will do as the target.
  if (any != nullptr) platform::InjectKey(any, win::VK_F1, false);
  EXPECT_TRUE(none);
  EXPECT_EQ(run.Int("held"), 0);
  // The script computes F1 * 10 + any key, so 10 would mean that F1 alone was reported, 1 that
  // just the call without a key was, and 11 both. Zero proves both calls at once.
  EXPECT_EQ(run.Int("away"), 0);
  EXPECT_EQ(run.Int("back"), 1);
}

}  // namespace
