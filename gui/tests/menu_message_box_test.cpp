// Menus and message boxes driven from C++: what each box was shown with, the menu command
// dispatch at the message level, the popup owner window, the command-id counter after its last
// id, and the rule that no script event runs inside a modal loop. A message box sink stands
// inside a run where the test needs to act there.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/tests/events_test_support.h"
#include "engine/interpreter/script_thread.h"
#include "gui/menu_class.h"
#include "gui/menu_command_ids.h"
#include "platform/base/tests/test_threads.h"
#include "platform/base/wait.h"
#include "platform/window/desktop_input.h"
#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/menu.h"
#include "platform/window/message_box.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "player/player_classes.h"

namespace {

using events_test::ScriptRunner;
using platform::testing::TestThread;

// One desktop for the whole suite: the run's window classes are registered once per process.
class MenuAndBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::headless::ResetDesktop(640, 480, 32);
    RegisterPlayerClasses();
    InitScriptThread();
  }
  static void TearDownTestSuite() {
    ExitScriptThread();
    platform::headless::ResetDesktop();
  }
  void SetUp() override {
    platform::SetMessageBoxSink(nullptr);
    platform::ClearMessageBoxes();
  }
  void TearDown() override { platform::SetMessageBoxSink(nullptr); }
};

TEST(MenuCommandIdsTest, AfterTheLastIdTheCounterSkipsLiveIds) {
  CMenuCommandIds ids;
  EXPECT_EQ(ids.Take(), 9001u);
  EXPECT_EQ(ids.Take(), 9002u);
  ids.Hold(9001);
  ids.Hold(9003);
  ids.SetLast(0xFFFE);
  EXPECT_EQ(ids.Take(), 0xFFFFu);
  EXPECT_EQ(ids.Take(), 9002u);  // 9001 is still carried
  EXPECT_EQ(ids.Take(), 9004u);
  ids.Release(9001);
  ids.SetLast(0xFFFF);
  EXPECT_EQ(ids.Take(), 9001u);
  // Every id carried: none is given.
  CMenuCommandIds full;
  for (std::uint32_t id = 9001; id <= 0xFFFF; ++id) full.Hold(id);
  EXPECT_EQ(full.Take(), 0u);
  full.Release(12345);
  EXPECT_EQ(full.Take(), 12345u);
}

TEST_F(MenuAndBoxTest, BoxesCarryTheirIconDefaultButtonCaptionAndOwner) {
  platform::ClearMessageBoxes();
  ScriptRunner run(&RegisterPlayerClasses);
  ASSERT_EQ(run.Run("w = New Window(100, 80, 10, 10, 'Owner');"
                    "mb = New MessageBox(w);"
                    "a = mb.OkBox('a');"
                    "mb.YesNoBox('b', 'c', 32);"
                    "mb.SetIcon(64); mb.SetDefaultButton(3);"
                    "mb.YesNoCancelBox('d', 'e', 7, 48);"
                    "mb.SetIcon(5); mb.SetDefaultButton(5);"
                    "mb.OkCancelBox('f');"
                    "mb.SetDefaultButton(4); mb.SetDefaultButton(1); mb.RetryCancelBox('g');"
                    "mb.SetDefaultButton(2);"
                    "other = New Window(50, 50, 200, 10, 'Other');"
                    "mb.AbortRetryIgnoreBox(other, 'h', 'i');"
                    "Delete w;"),
            0);
  EXPECT_EQ(run.Int("a"), win::IDOK);
  EXPECT_EQ(run.Int("mb"), 0);  // deleted with its owner
  const std::vector<platform::MessageBoxRecord> shown = platform::MessageBoxesShown();
  const struct {
    const char* text;
    const char* caption;
    win::UINT type;
    bool otherOwner;
  } expected[] = {
      {"a", "Error", 16 | win::MB_OK, false},
      {"b", "c", 32 | win::MB_YESNO, false},               // this call's icon only
      {"d", "e", 48 | 0x200 | win::MB_YESNOCANCEL, false},  // the last icon number counts
      {"f", "Error", 16 | win::MB_OKCANCEL, false},        // a bad icon and button reset
      {"g", "Error", 16 | win::MB_RETRYCANCEL, false},
      {"h", "i", 16 | 0x100 | win::MB_ABORTRETRYIGNORE, true},
  };
  ASSERT_EQ(shown.size(), std::size(expected));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, expected[i].text) << i;
    EXPECT_EQ(shown[i].caption, expected[i].caption) << i;
    EXPECT_EQ(shown[i].type, expected[i].type) << i;
    ASSERT_NE(shown[i].owner, nullptr) << i;
    EXPECT_EQ(shown[i].owner != shown[0].owner, expected[i].otherOwner) << i;
  }
}

TEST_F(MenuAndBoxTest, ABoxWithoutOwnerOrCurrentWindowIsOwnerless) {
  platform::ClearMessageBoxes();
  ScriptRunner run(&RegisterPlayerClasses);
  ASSERT_EQ(run.Run("mb = New MessageBox(); r = mb.OkBox('only text');"), 0);
  EXPECT_EQ(run.Int("r"), win::IDOK);
  const std::vector<platform::MessageBoxRecord> shown = platform::MessageBoxesShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[0].caption, "Error");
  EXPECT_EQ(shown[0].type, 16u);
}

// Inside the box: the commands sent and posted to the Window while it is open.
TEST_F(MenuAndBoxTest, MenuCommandsAreDispatchedButTheirEventsWaitForTheBox) {
  ScriptRunner run(&RegisterPlayerClasses);
  bool queuedInside = false, ranInside = true;
  platform::SetMessageBoxSink([&](const platform::MessageBoxRecord& box) {
    win::HMENU bar = win::GetMenu(box.owner);
    win::HMENU sub = win::GetSubMenu(bar, 0);
    const win::UINT second = win::GetMenuItemID(sub, 1);
    // Not commands from a menu: a notification code, or a control's handle.
    win::SendMessage(box.owner, win::WM_COMMAND, second | 0x10000, 0);
    win::SendMessage(box.owner, win::WM_COMMAND, second, 1234);
    // Unknown ids are not taken; the pick is posted, as a menu posts it.
    EXPECT_EQ(win::SendMessage(box.owner, win::WM_COMMAND, 7, 0), 0);
    win::PostMessage(box.owner, win::WM_COMMAND, second, 0);
    win::MSG message{};
    while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&message);
    queuedInside = run.Interpreter().HasQueuedEvents();
    run.Interpreter().RunHousekeeping();
    ranInside = !run.Interpreter().HasQueuedEvents();
    return 0;
  });
  ASSERT_EQ(run.Run("seen = '';"
                    "Function Picked(m, index, id) {"
                    "  who = 'bar'; If (m == sub) { who = 'sub'; }"
                    "  seen = seen + who + index + ':' + (id - first) + ';';"
                    "}"
                    "w = New Window(200, 100, 10, 10, 'Menus');"
                    "bar = New Menu(w);"
                    "sub = New Menu();"
                    "first = sub.InsertItem('one');"
                    "sub.InsertItem('two');"
                    "bar.InsertItem(sub, 'Sub');"
                    "bar.OnSelectItem = Picked;"
                    "mb = New MessageBox(w);"
                    "mb.OkBox('open');"
                    "seen = seen + 'B;';"
                    "Wait(100);"),
            0);
  platform::SetMessageBoxSink(nullptr);
  EXPECT_TRUE(queuedInside);
  EXPECT_FALSE(ranInside);
  // The one pick runs once the box has returned, before the next statement.
  EXPECT_EQ(run.Text("seen"), "sub1:1;B;");
}

TEST_F(MenuAndBoxTest, APopupWithoutActiveWindowHasAnOwnerOfItsOwnThatGoesAfterward) {
  ScriptRunner run(&RegisterPlayerClasses);
  std::atomic<bool> stop{false};
  platform::headless::WindowDescription owner{};
  bool found = false;
  TestThread picker([&]() -> unsigned {
    for (int i = 0; i < 2000 && !stop.load(); ++i) {
      for (win::HWND hwnd : platform::headless::AllWindows()) {
        platform::headless::WindowDescription d;
        if (!platform::headless::DescribeWindow(hwnd, &d) || d.class_name != kPopupOwnerClassName) continue;
        owner = d;
        found = true;
      }
      if (found) break;
      win::Sleep(5);
    }
    if (!found) return 1;
    win::Sleep(50);
    for (win::BYTE key : {win::VK_DOWN, win::VK_DOWN, win::VK_RETURN}) {
      platform::InjectDesktopKey(key, true);
      platform::InjectDesktopKey(key, false);
      win::Sleep(20);
    }
    return 0;
  });
  const std::int32_t ended = run.Run(
      "seen = '';"
      "Function Picked(m, index, id) { seen = seen + index + ';'; }"
      "m = New Menu(); m.InsertItem('one'); m.InsertItem('two'); m.OnSelectItem = Picked;"
      "m.OpenPopupMenu(20, 20);"
      "Wait(50);");
  stop.store(true);
  EXPECT_EQ(picker.Join(), 0u);
  ASSERT_EQ(ended, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(owner.text, kPopupOwnerTitle);
  EXPECT_EQ(owner.style & 0x10CF0000u, 0x10CF0000u);
  EXPECT_NE(owner.ex_style & 0x80u, 0u);
  EXPECT_EQ(owner.window_rect.left, -100);
  EXPECT_EQ(owner.window_rect.top, -100);
  EXPECT_EQ(owner.window_rect.right - owner.window_rect.left, 50);
  EXPECT_EQ(run.Text("seen"), "1;");
  for (win::HWND hwnd : platform::headless::AllWindows()) {
    platform::headless::WindowDescription d;
    ASSERT_TRUE(platform::headless::DescribeWindow(hwnd, &d));
    EXPECT_NE(d.class_name, kPopupOwnerClassName);
  }
}

}  // namespace
