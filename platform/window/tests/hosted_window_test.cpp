// A host window on the main thread with a script window of another thread inside it: the host
// reaches the script window by GW_CHILD, sizes and focuses it without waiting for that thread,
// closes it with a synchronous WM_CLOSE, and hears back through a posted WM_COMMAND.
#include <atomic>

#include "platform/base/tests/test_threads.h"
#include "platform/window/activation.h"
#include "platform/window/tests/support/pump_thread.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

class Hosted : public WindowTest {};

TEST_F(Hosted, HostAndScriptWindowOnTwoThreads) {
  HWND host = Make("Host", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
  ASSERT_EQ(GetActiveWindow(), host);
  std::atomic<HWND> host_for_script{host};
  rec().SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY && rec().NameOf(h) == "Script") {
      PostMessage(host_for_script, WM_COMMAND, IDOK, 0);
    }
    return std::nullopt;
  });
  PumpThread script_thread(PumpKind::kMsgWait, "Script", WS_CHILD | WS_VISIBLE, host);
  HWND script = script_thread.window();
  EXPECT_EQ(GetWindow(host, GW_CHILD), script);
  EXPECT_EQ(GetParent(script), host);
  EXPECT_EQ(GetWindowThreadProcessId(script, nullptr), script_thread.thread_id());
  rec().Take();

  SetWindowPos(script, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
  SetFocus(script);
  ASSERT_TRUE(EventuallyTrue([&] { return IsWindow(script) && GetFocus() == script; }));
  EXPECT_EQ(SendMessage(script, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(script));  // destroyed by its own thread before the send returned
  EXPECT_EQ(GetFocus(), nullptr);

  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_COMMAND));
  EXPECT_EQ(msg.wParam, WPARAM(IDOK));
  DispatchMessage(&msg);

  // Each thread sees its own messages in order; between the threads there is no order.
  auto records = Only(rec().Take(), {WM_WINDOWPOSCHANGED, WM_SIZE, WM_SETFOCUS, WM_KILLFOCUS,
                                     WM_CLOSE, WM_DESTROY, WM_NCDESTROY, WM_COMMAND});
  auto of = [&](HWND h) {
    std::vector<Recorded> out;
    for (const Recorded& r : records) {
      if (r.hwnd == h) out.push_back(r);
    }
    return out;
  };
  ExpectSequence(of(script), {{"Script", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOMOVE | SWP_NOZORDER},
                              {"Script", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(320, 240)},
                              {"Script", WM_SETFOCUS, kSent, W("Host"), 0},
                              {"Script", WM_CLOSE, kSent, 0, 0},
                              {"Script", WM_KILLFOCUS, kSent, 0, 0},
                              {"Script", WM_DESTROY, kSent, 0, 0},
                              {"Script", WM_NCDESTROY, kSent, 0, 0}});
  ExpectSequence(of(host), {{"Host", WM_KILLFOCUS, kSent, W("Script"), 0},
                            {"Host", WM_COMMAND, kPosted, IDOK, 0}});
}

}  // namespace
}  // namespace platform::testing
