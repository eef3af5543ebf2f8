// The defaults of DefWindowProc that the player relies on.
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Checks DefWindowProc from two sides: called directly, for its answer to a single message, and
// reached through a recording window procedure, for the further messages and the window state it
// brings about. The close test empties the fixture's recorder after creating its window, so the
// compared sequence holds what the tested command caused.
class DefaultProcedure : public WindowTest {};

TEST_F(DefaultProcedure, Answers) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  // Differs from W in its class alone: the table expects 1 from W for WM_ERASEBKGND and 0 from
  // this window.
  HWND plain = Make("P", WS_POPUP, 0, 0, 10, 10, nullptr, 0, "PlainRecorder");
  struct Case {
    HWND window;
    UINT message;
    WPARAM wparam;
    LRESULT expected;
  } cases[] = {
      {w, WM_NCCREATE, 0, TRUE},   {w, WM_NCACTIVATE, FALSE, TRUE}, {w, WM_ERASEBKGND, 0, 1},
      {plain, WM_ERASEBKGND, 0, 0}, {w, WM_USER + 99, 0, 0},        {w, WM_SETFOCUS, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MessageName(c.message));
    EXPECT_EQ(DefWindowProc(c.window, c.message, c.wparam, 0), c.expected);
  }
}

TEST_F(DefaultProcedure, CloseCommandsDestroyTheWindow) {
  // SC_CLOSE | 3 is 0xF063. Masked with 0xFFF0 it is SC_CLOSE again, while the recorded wparam
  // keeps the 3.
  struct Case {
    UINT message;
    WPARAM wparam;
    std::vector<Expected> expected;
  } cases[] = {
      {WM_CLOSE, 0,
       {{"X", WM_CLOSE, kSent, 0, 0}, {"X", WM_DESTROY, kSent, 0, 0}, {"X", WM_NCDESTROY, kSent, 0, 0}}},
      {WM_SYSCOMMAND, SC_CLOSE | 3,  // the low four bits are the system's own
       {{"X", WM_SYSCOMMAND, kSent, SC_CLOSE | 3, 0},
        {"X", WM_CLOSE, kSent, 0, 0},
        {"X", WM_DESTROY, kSent, 0, 0},
        {"X", WM_NCDESTROY, kSent, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MessageName(c.message));
    rec().Reset();
    HWND x = Make("X", WS_POPUP, 0, 0, 10, 10);
    // Drops the creation messages, so the sequence starts with the message sent below.
    rec().Take();
    EXPECT_EQ(SendMessage(x, c.message, c.wparam, 0), 0);
    EXPECT_FALSE(IsWindow(x));
    ExpectSequence(rec().Take(), c.expected);
  }
}

TEST_F(DefaultProcedure, SystemCommandsMinimiseMaximiseAndRestore) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  SendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  // Sent while still minimised, so one command has to set the zoomed state and clear the iconic
  // one.
  SendMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_FALSE(IsIconic(w));
  SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(w));
}

}  // namespace
}  // namespace platform::testing
