// Modal dialog boxes: WM_INITDIALOG first, the result of EndDialog, EndDialog during
// WM_INITDIALOG, the default WM_CLOSE handling, WM_QUIT, unknown templates and the loop that pumps
// a display between messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/window/dialog_box.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

constexpr WORD kTemplate = 700;

// What the dialog procedure does on WM_INITDIALOG.
enum class OnInit { kPostOk, kEndAtOnce, kPostClose, kPostQuit, kNothing };

struct DialogLog {
  OnInit on_init = OnInit::kPostOk;
  std::vector<UINT> messages;  // WM_INITDIALOG and WM_COMMAND, in order
  std::vector<WPARAM> commands;
  LPARAM init_param = 0;
  bool visible_at_init = true;
  HWND dialog = nullptr;
};
DialogLog g_log;

INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      g_log.messages.push_back(message);
      g_log.init_param = lparam;
      g_log.dialog = dialog;
      g_log.visible_at_init = IsWindowVisible(dialog);
      switch (g_log.on_init) {
        case OnInit::kPostOk: PostMessage(dialog, WM_COMMAND, IDOK, 0); break;
        case OnInit::kEndAtOnce: EndDialog(dialog, 9); break;
        case OnInit::kPostClose: PostMessage(dialog, WM_CLOSE, 0, 0); break;
        case OnInit::kPostQuit: PostQuitMessage(4); break;
        case OnInit::kNothing: break;
      }
      return TRUE;
    case WM_COMMAND:
      g_log.messages.push_back(message);
      g_log.commands.push_back(wparam);
      EndDialog(dialog, static_cast<INT_PTR>(wparam) + 40);
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::ResetDesktop();
    g_log = DialogLog{};
    DialogTemplate hidden;
    hidden.style = WS_POPUP | WS_CAPTION;
    hidden.width = 200;
    hidden.height = 100;
    hidden.caption = "Hidden";
    RegisterDialogTemplate(kTemplate, hidden);
  }
  void TearDown() override { headless::ResetDesktop(); }
};

TEST_F(DialogBoxTest, InitDialogThenCommandsUntilEndDialog) {
  struct Case {
    OnInit on_init;
    INT_PTR result;
    std::vector<WPARAM> commands;
  };
  const Case cases[] = {
      {OnInit::kPostOk, 40 + IDOK, {IDOK}},
      {OnInit::kEndAtOnce, 9, {}},
      // The default handling turns WM_CLOSE into IDCANCEL; the dialog is not destroyed by it.
      {OnInit::kPostClose, 40 + IDCANCEL, {IDCANCEL}},
  };
  for (const Case& c : cases) {
    g_log = DialogLog{};
    g_log.on_init = c.on_init;
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), nullptr, &TestDialogProc, 77), c.result);
    EXPECT_EQ(g_log.messages.front(), WM_INITDIALOG);
    EXPECT_EQ(g_log.init_param, 77);
    EXPECT_FALSE(g_log.visible_at_init);
    EXPECT_EQ(g_log.commands, c.commands);
    EXPECT_FALSE(IsWindow(g_log.dialog));
  }
}

TEST_F(DialogBoxTest, QuitEndsTheLoopAndIsPostedAgain) {
  g_log.on_init = OnInit::kPostQuit;
  EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(kTemplate), nullptr, &TestDialogProc), -1);
  EXPECT_FALSE(IsWindow(g_log.dialog));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, WPARAM(4));
}

// With a pump installed the loop calls it between messages and never sleeps longer than it asks;
// a negative answer cancels the dialog once, as its close box would.
TEST_F(DialogBoxTest, AnInstalledPumpRunsBetweenMessages) {
  struct Case {
    OnInit on_init;
    int end_at_call;  // the pump posts IDOK on this call; 0: it answers -1 from the first call on
    INT_PTR result;
    std::vector<WPARAM> commands;
  };
  const Case cases[] = {
      {OnInit::kNothing, 3, 40 + IDOK, {IDOK}},
      {OnInit::kNothing, 0, 40 + IDCANCEL, {IDCANCEL}},
      {OnInit::kPostOk, 5, 40 + IDOK, {IDOK}},  // ended before the pump is needed
  };
  for (const Case& c : cases) {
    g_log = DialogLog{};
    g_log.on_init = c.on_init;
    int calls = 0;
    SetModalLoopPump([&] {
      ++calls;
      if (c.end_at_call == 0) return -1;
      if (calls < c.end_at_call) return 0;
      PostMessage(g_log.dialog, WM_COMMAND, IDOK, 0);
      return 1000000;  // the posted message must wake the wait
    });
    EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(kTemplate), nullptr, &TestDialogProc), c.result);
    SetModalLoopPump(nullptr);
    EXPECT_EQ(g_log.commands, c.commands);
    EXPECT_EQ(calls, c.on_init == OnInit::kPostOk ? 0 : std::max(c.end_at_call, 1));
    EXPECT_FALSE(IsWindow(g_log.dialog));
  }
}

TEST_F(DialogBoxTest, UnknownTemplateAndNonDialogs) {
  EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(701), nullptr, &TestDialogProc), -1);
  EXPECT_EQ(DialogBox(nullptr, "named", nullptr, &TestDialogProc), -1);
  EXPECT_TRUE(g_log.messages.empty());
  EXPECT_FALSE(EndDialog(GetDesktopWindow(), 1));
}

}  // namespace
}  // namespace platform::testing
