// The message box dialog at the message level: keys and default buttons, the owner disabled and
// activated again, the frame, its controls and its place, a loop that keeps other windows'
// messages flowing, and golden images of each icon and button set.
#include "platform/dialogs/message_box_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/tests/control_test_support.h"
#include "platform/dialogs/responder.h"
#include "platform/window/activation.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/desktop_input.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/menu.h"
#include "platform/window/message_box.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_class.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::dialogs {
namespace {

using testing::Only;
using testing::Recorded;

// What a tick of the timer does while a box is open; the ticks stop the box with WM_QUIT when
// the steps run out, so a box that ignores its keys fails instead of hanging.
std::vector<std::function<void()>> g_steps;
// Index of the step the next tick will run. Show sets it back to 0, so one test can open many
// boxes.
std::size_t g_next = 0;
// Ticks counted since the steps ran out; they give the box time to finish closing before it is
// stopped.
int g_idle = 0;

// Runs one step per tick, so the box's loop handles the messages of one step before the next
// begins. Once g_steps is used up, 100 further ticks pass quietly and the 101st posts the quit
// message.
void Tick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
  if (g_next < g_steps.size()) {
    // g_next moves on before the step is called, so a step that lets messages run and meets
    // another tick goes on to the next step instead of starting itself again.
    g_steps[g_next++]();
  } else if (++g_idle > 100) {
    win::PostQuitMessage(0);
  }
}

// Builds a step that presses and releases one key. No window is named, so the key has to find its
// way to the box through the desktop's focus, as a user's would. The key is captured by value
// because the step runs long after this call has returned.
std::function<void()> Key(win::BYTE key) {
  return [key] {
    InjectDesktopKey(key, true);
    InjectDesktopKey(key, false);
  };
}

// Finds the box by "#32770", the system's class name for dialogs, since MessageBox gives its
// caller no handle. A null result is how the tests check that a box is gone.
win::HWND OpenBox() {
  for (win::HWND hwnd : headless::AllWindows()) {
    headless::WindowDescription d;
    if (headless::DescribeWindow(hwnd, &d) && d.class_name == "#32770") return hwnd;
  }
  return nullptr;
}

class MessageBoxDialogTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    InstallMessageBoxDialog();
    SetMessageBoxesWaitForUser(true);
    g_steps.clear();
    g_next = 0;
    g_idle = 0;
  }
  void TearDown() override {
    SetMessageBoxShower(nullptr);
    SetMessageBoxesWaitForUser(false);
    WindowTest::TearDown();
  }
  // MessageBox returns only once the box is answered, so the steps can't follow it in the test
  // body; they run from a timer that the box's own message loop serves. Steps may capture the
  // caller's locals by reference, because the timer is stopped before this returns.
  int Show(win::HWND owner, const char* text, const char* caption, win::UINT type, std::vector<std::function<void()>> steps) {
    g_steps = std::move(steps);
    g_next = 0;
    g_idle = 0;
    // With no window, SetTimer picks the id itself and returns it; KillTimer needs that value, not
    // the 0 passed here.
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 5, &Tick);
    const int answer = win::MessageBox(owner, text, caption, type);
    // A timer left running would tick beside the next call's timer, taking its steps and its idle
    // count at double speed.
    win::KillTimer(nullptr, timer);
    return answer;
  }
};

TEST_F(MessageBoxDialogTest, KeysAndDefaultButtons) {
  using namespace win;
  // Each row gives the button set, the keys pressed in order and the answer expected.
  // MB_ABORTRETRYIGNORE with MB_DEFBUTTON3 starts on Ignore, so one Tab wraps round to Abort and
  // Return answers IDABORT. Where Escape comes before other keys, the answer also shows that it
  // neither closed the box nor moved the focus.
  const struct {
    UINT type;
    std::vector<BYTE> keys;
    int answer;
  } cases[] = {
      {MB_OKCANCEL, {VK_RETURN}, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
      {MB_YESNOCANCEL, {VK_TAB, VK_RETURN}, IDNO},
      {MB_YESNOCANCEL, {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDYES},  // Tab wraps
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {VK_RETURN}, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_TAB, VK_RETURN}, IDABORT},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_RETRYCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, {VK_ESCAPE, VK_RETURN}, IDNO},  // no Cancel: Escape does nothing
      {MB_ABORTRETRYIGNORE, {VK_ESCAPE, VK_TAB, VK_RETURN}, IDRETRY},
      {MB_YESNOCANCEL, {VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},  // Space presses the focused one
  };
  for (const auto& c : cases) {
    std::vector<std::function<void()>> steps;
    for (BYTE key : c.keys) steps.push_back(Key(key));
    EXPECT_EQ(Show(nullptr, "Text", "Keys", c.type, steps), c.answer) << c.type;
    // The window must be gone by the time MessageBox returns; a leftover could also be found by
    // OpenBox in place of the next case's box.
    EXPECT_EQ(OpenBox(), nullptr);
  }
}

TEST_F(MessageBoxDialogTest, TheCloseBoxIsCancelOrOkOrGreyed) {
  using namespace win;
  const struct {
    UINT type;
    int answer;  // 0: the close box is greyed and the box stays
    bool greyed;
  } cases[] = {
      {MB_OKCANCEL, IDCANCEL, false},
      {MB_OK, IDOK, false},
      {MB_YESNO, 0, true},
      {MB_ABORTRETRYIGNORE, 0, true},
  };
  for (const auto& c : cases) {
    bool greyed = false;
    // WM_CLOSE comes first and Return second. If the close box works, WM_CLOSE decides the answer;
    // if it is greyed, the box is still there for Return to answer.
    std::vector<std::function<void()>> steps = {
        [&greyed] {
          win::HWND box = OpenBox();
          win::HMENU system = win::GetSystemMenu(box, FALSE);
          greyed = (win::GetMenuState(system, static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND) & MF_GRAYED) != 0;
          win::SendMessage(box, WM_CLOSE, 0, 0);
        },
        Key(VK_RETURN),
    };
    const int answer = Show(nullptr, "Close", "Close", c.type, steps);
    EXPECT_EQ(greyed, c.greyed) << c.type;
    // A 0 in the table stands for the default button that Return presses: IDYES for MB_YESNO and
    // IDABORT for MB_ABORTRETRYIGNORE.
    EXPECT_EQ(answer, c.answer != 0 ? c.answer : DefaultButtonOf(c.type)) << c.type;
  }
}

TEST_F(MessageBoxDialogTest, TheOwnerIsDisabledWhileTheBoxIsOpenAndActivatedAfter) {
  win::HWND owner = Make("Owner", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 100, 100, 400, 300);
  win::HWND other = Make("Other", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 600, 100, 100, 100);
  win::SetActiveWindow(owner);
  // Drops what was recorded while the windows were made and activated, so the checks below see
  // only messages caused by the box.
  rec().Take();
  bool disabledInside = false, boxActive = false;
  headless::WindowDescription box{};
  std::vector<std::string> controls;
  std::vector<std::function<void()>> steps = {
      [&] {
        disabledInside = (static_cast<win::DWORD>(win::GetWindowLong(owner, win::GWL_STYLE)) & win::WS_DISABLED) != 0;
        win::HWND dialog = OpenBox();
        boxActive = dialog != nullptr && win::GetActiveWindow() == dialog;
        headless::DescribeWindow(dialog, &box);
        // Walks the children in sibling order, so the comparison below fixes the order of the
        // controls as well as their texts and ids.
        for (win::HWND c = win::GetWindow(dialog, win::GW_CHILD); c != nullptr; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
          char text[64] = {};
          win::GetWindowTextA(c, text, sizeof text);
          headless::WindowDescription d;
          headless::DescribeWindow(c, &d);
          // Style bit 1 marks a default push button only on a BUTTON; on a STATIC the same bit
          // means centred text, hence the class check.
          controls.push_back(d.class_name + ":" + text + ":" + std::to_string(win::GetWindowLong(c, win::GWL_ID)) +
                             ((d.style & 1) != 0 && d.class_name == "BUTTON" ? ":default" : ""));
        }
        // The loop delivers the messages of the thread's other windows.
        win::PostMessage(other, win::WM_USER + 5, 1, 2);
      },
      Key(win::VK_RETURN),
  };
  // The null caption is deliberate: the box must then be titled "Error". Return presses the second
  // button, No.
  EXPECT_EQ(Show(owner, "Save the changes?", nullptr, win::MB_YESNOCANCEL | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION, steps),
            win::IDNO);
  EXPECT_TRUE(disabledInside);
  EXPECT_TRUE(boxActive);
  EXPECT_EQ(box.text, "Error");
  EXPECT_EQ(box.owner, owner);
  // Centred on the owner.
  EXPECT_NEAR((box.window_rect.left + box.window_rect.right) / 2, 300, 1);
  // The owner starts at 100, 100 and is 400 by 300, so its centre is 300, 250. The tolerance of 1
  // allows for halving an odd size.
  EXPECT_NEAR((box.window_rect.top + box.window_rect.bottom) / 2, 250, 1);
  EXPECT_EQ(controls, (std::vector<std::string>{"STATIC:Save the changes?:65535", "BUTTON:&Yes:6", "BUTTON:&No:7:default",
                                                 "BUTTON:Cancel:2"}));
  EXPECT_EQ(win::GetActiveWindow(), owner);
  EXPECT_EQ(OpenBox(), nullptr);
  const std::vector<Recorded> seen = rec().Take();
  // Other's posted message must arrive between the owner's disabling (wparam 0) and enabling
  // (wparam 1), which proves it was delivered while the box was open.
  testing::ExpectSequence(Only(seen, {win::WM_ENABLE, win::WM_USER + 5}),
                          {{"Owner", win::WM_ENABLE, testing::kSent, 0, 0},
                           {"Other", win::WM_USER + 5, testing::kPosted, 1, 2},
                           {"Owner", win::WM_ENABLE, testing::kSent, 1, 0}});
  // After the answer the owner is enabled, then activated, before the box goes.
  std::vector<std::string> order;
  // Enabling has to come first: if the box went while its owner was still disabled, the system
  // would look for another window to activate. A repeated enable or activate would fail the
  // comparison too.
  for (const Recorded& r : seen) {
    if (r.hwnd != owner) continue;
    if (r.message == win::WM_ENABLE && r.wparam == 1) order.push_back("enable");
    if (r.message == win::WM_ACTIVATE && r.wparam != 0) order.push_back("activate");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"enable", "activate"}));
}

// Shows the same text twice: first answered by the sink with no steps at all, then held open so
// that its width can be measured.
TEST_F(MessageBoxDialogTest, AnsweredBoxesCloseOnTheFirstTurnAndLongTextsWrap) {
  SetMessageBoxesWaitForUser(false);
  std::string text;
  // Makes 600 characters with a space after each word, so there are plenty of places to break a
  // line.
  for (int i = 0; i < 120; ++i) text += "word ";
  int width = 0;
  SetMessageBoxSink([&width](const MessageBoxRecord&) { return win::IDCANCEL; });
  std::vector<std::function<void()>> steps = {[&width] {
    win::RECT r{};
    win::GetWindowRect(OpenBox(), &r);
    width = r.right - r.left;
  }};
  // Return would give IDOK here, so IDCANCEL can only be the sink's answer.
  EXPECT_EQ(Show(nullptr, text.c_str(), "Long", win::MB_OKCANCEL, {}), win::IDCANCEL);
  // Held open by the user instead: the box is as wide as the wrapped text allows.
  SetMessageBoxSink(nullptr);
  SetMessageBoxesWaitForUser(true);
  // Return goes after the measuring step, since the box is gone once it is answered.
  steps.push_back(Key(win::VK_RETURN));
  EXPECT_EQ(Show(nullptr, text.c_str(), "Long", win::MB_OKCANCEL, steps), win::IDOK);
  EXPECT_GT(width, 400);
  // The limit works out at 768 + 40 = 808.
  EXPECT_LE(width, 1024 * 3 / 4 + 40);
}

TEST_F(MessageBoxDialogTest, GoldenImagesOfEachIconAndButtonSet) {
  using namespace win;
  // The name picks the golden image and is also the box's caption, so renaming a case changes what
  // the box is given to show.
  const struct {
    const char* name;
    const char* text;
    UINT type;
  } cases[] = {
      {"box_stop_ok", "The file cannot be read.", MB_ICONERROR | MB_OK},
      {"box_question_yesnocancel", "Save the changes to the\nsettings before closing?", MB_ICONQUESTION | MB_YESNOCANCEL},
      {"box_exclamation_abortretryignore", "The device is not ready.", MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE | MB_DEFBUTTON2},
      {"box_information_okcancel", "Twinkle is on.", MB_ICONINFORMATION | MB_OKCANCEL},
      {"box_plain_retrycancel", "No icon at all, and a line long enough to make the box wider than its buttons.",
       MB_RETRYCANCEL},
      {"box_yesno", "Yes or no?", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2},
  };
  // The result starts as a failure, so a case whose capturing step never runs can't pass.
  for (const auto& c : cases) {
    ::testing::AssertionResult matched = ::testing::AssertionFailure() << "no box";
    // The empty step gives the loop a turn before the picture is read. Escape then closes the sets
    // with a Cancel button, and Return closes those that ignore Escape, such as MB_YESNO.
    std::vector<std::function<void()>> steps = {
        [] {},
        [&matched, &c] { matched = testing::MatchesGolden(c.name, testing::ReadWindow(OpenBox())); },
        Key(VK_ESCAPE),
        Key(VK_RETURN),
    };
    Show(nullptr, c.text, c.name, c.type, steps);
    EXPECT_TRUE(matched) << c.name;
  }
}

TEST(MessageBoxLayoutTest, PartsStandInARowUnderTheTextAndIcon) {
  const MessageBoxLayout l = LayOutMessageBox(200, 13, true, 3);
  EXPECT_EQ(l.icon.right - l.icon.left, 32);
  EXPECT_GE(l.text.left, l.icon.right);
  EXPECT_EQ(l.buttons.size(), 3u);
  EXPECT_GE(l.buttons[0].top, l.icon.bottom);
  EXPECT_EQ(l.buttons[1].left - l.buttons[0].right, l.buttons[2].left - l.buttons[1].right);
  // Equal margins left and right, give or take the odd pixel.
  EXPECT_NEAR(l.buttons[0].left, l.width - l.buttons[2].right, 1);  // centred
  const MessageBoxLayout bare = LayOutMessageBox(10, 13, false, 1);
  // Without an icon its rectangle has no width.
  EXPECT_EQ(bare.icon.right, bare.icon.left);
  // A text only 10 wide must not shrink the box below one button and its margins.
  EXPECT_GE(bare.width, kMessageBoxButtonWidth + 22);
}

}  // namespace
}  // namespace platform::dialogs
