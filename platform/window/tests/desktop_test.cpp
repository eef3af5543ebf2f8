// The virtual desktop: metrics, device capabilities, the desktop window, and message boxes.
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/window/device_context.h"
#include "platform/window/message_box.h"
#include "platform/window/system_metrics.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Checks what a program can ask of the headless desktop: its size and colour depth through metrics
// and device contexts, the desktop window as root of the window tree, and message boxes answered
// without a user. The metrics test sets up the desktop anew for each size and expects every query
// to agree with it. Message boxes pass through a replaceable sink, and the boxes shown are kept in
// a list that the tests read afterwards.
class Desktop : public WindowTest {};

TEST_F(Desktop, MetricsAndDeviceCapsFollowTheConfiguredDesktop) {
  struct Case {
    int width, height, bits;
  } cases[] = {{1024, 768, 32}, {800, 600, 16}, {1920, 1080, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Sets the size before anything is queried; metrics, device capabilities and the desktop's
    // client rectangle must then all report the same numbers.
    headless::ResetDesktop(c.width, c.height, c.bits);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), c.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), c.height);
    HDC screen = GetDC(GetDesktopWindow());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), c.width);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), c.height);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.bits);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 1);
    // The first release ended the handle, so a second one reports 0.
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 0);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 0);  // released
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(desktop.right, c.width);
    EXPECT_EQ(desktop.bottom, c.height);
  }
}

TEST_F(Desktop, WindowDcsBelongToTheirWindow) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  HDC dc = GetDC(w);
  DeviceContextInfo info{};
  ASSERT_TRUE(QueryDeviceContext(dc, &info));
  EXPECT_EQ(info.window, w);
  EXPECT_EQ(info.bits_per_pixel, 32);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // not the screen's
  DestroyWindow(w);
  // Just the return value is wanted here, so no info structure is passed.
  EXPECT_FALSE(QueryDeviceContext(dc, nullptr));  // gone with the window
  EXPECT_EQ(GetDC(w), nullptr);
}

TEST_F(Desktop, TheDesktopWindow) {
  HWND desktop = GetDesktopWindow();
  EXPECT_TRUE(IsWindow(desktop));
  EXPECT_EQ(GetParent(desktop), nullptr);
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(GetWindow(desktop, GW_CHILD), w);
  // The desktop window answers WM_CLOSE like other windows but must survive it, being the root the
  // other windows hang from.
  EXPECT_EQ(SendMessage(desktop, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(desktop));
  DWORD process = 0;
  // The thread id is the return value; the process id comes back through the pointer.
  EXPECT_EQ(GetWindowThreadProcessId(w, &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());
}

TEST_F(Desktop, MessageBoxesAnswerTheirDefaultButtonOrTheSinks) {
  // A sink answer of 0 chooses no button, so the default button decides: MB_YESNOCANCEL with
  // MB_DEFBUTTON3 gives the third button, IDCANCEL. A nonzero answer counts if the box has that
  // button. Type 9 names no known button set, and the call returns 0.
  struct Case {
    UINT type;
    int sink_answer;
    int expected;
  } cases[] = {
      {MB_OK | MB_ICONERROR, 0, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
      {MB_YESNO, 0, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, 0, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, 0, IDRETRY},  // no third button: the first
      {MB_YESNO, IDNO, IDNO},
      {MB_OK, IDRETRY, IDOK},  // not a button of the box
      {9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetMessageBoxSink([&](const MessageBoxRecord&) { return c.sink_answer; });
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.expected);
  }
  auto shown = MessageBoxesShown();
  // Nine cases less the refused one leave eight. That one is last, so the indexes below still
  // match the table.
  ASSERT_EQ(shown.size(), 8u);  // the refused box was not shown
  // The record holds the final answer, not the 0 the sink gave.
  EXPECT_EQ(shown[1].answer, IDCANCEL);
  EXPECT_EQ(shown[0].type, MB_OK | MB_ICONERROR);
}

TEST_F(Desktop, TheHostSinkPrintsEachBox) {
  HWND owner = Make("W", WS_POPUP, 0, 0, 10, 10);
  // With this sink a null caption is printed and recorded as "Error", while an empty text stays
  // empty and leaves the line ending in a colon and a space.
  SetMessageBoxSink(&PrintMessageBox);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(MessageBox(nullptr, "Error #5 at line 3.", "Game - Main", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBox(owner, "", nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "MessageBox: Game - Main: Error #5 at line 3.\nMessageBox: Error: \n");
  auto shown = MessageBoxesShown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].owner, owner);
  EXPECT_EQ(shown[1].caption, "Error");
}

}  // namespace
}  // namespace platform::testing
