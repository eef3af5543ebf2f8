// SendMessage and PostMessage between threads: the sender blocks until the owner's pump has
// handled the message, keeps handling messages sent to itself meanwhile, and gets 0 when the
// owner thread is gone.
#include <stdexcept>

#include "platform/base/last_error.h"
#include "platform/base/tests/test_threads.h"
#include "platform/window/activation.h"
#include "platform/window/send_message.h"
#include "platform/window/tests/support/pump_thread.h"
#include "platform/window/tests/support/window_test.h"

namespace platform::testing {
namespace {

using namespace win;

constexpr UINT kAdd = WM_USER + 1;
constexpr UINT kBack = WM_USER + 2;
constexpr UINT kThrow = WM_USER + 3;

// Each TEST_P below runs once per pump kind, so a send must get through whichever way the owner
// waits.
class CrossThread : public WindowTest, public ::testing::WithParamInterface<PumpKind> {};

// Answers kAdd with wparam + lparam, on the window's own thread.
std::optional<LRESULT> AddingHandler(HWND, UINT m, WPARAM w, LPARAM l) {
  if (m == kAdd) return static_cast<LRESULT>(w) + l;
  return std::nullopt;
}

TEST_P(CrossThread, SendBlocksUntilTheOwnersPumpHandledIt) {
  // Atomic because the handler writes it on the pump's thread while the test reads it on its own.
  std::atomic<DWORD> handled_on{0};
  rec().SetHandler([&](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == kAdd) handled_on = GetCurrentThreadId();
    return AddingHandler(h, m, w, l);
  });
  PumpThread pump(GetParam());
  // Without this the send could arrive before the pump first waits, and the test would not show
  // that a sleeping owner is woken.
  ASSERT_TRUE(ThreadsAsleep(1));  // the pump is idle in its wait
  EXPECT_EQ(SendMessage(pump.window(), kAdd, 5, 6), 11);
  EXPECT_EQ(handled_on.load(), pump.thread_id());
  EXPECT_EQ(GetWindowThreadProcessId(pump.window(), nullptr), pump.thread_id());
  pump.Quit();
  pump.Join();
  // Taken after the join, when the pump can record nothing more; Only drops the other messages
  // that the window received.
  ExpectSequence(Only(rec().Take(), {kAdd}), {{"W", kAdd, kSent, 5, 6}});
}

// The main thread is blocked in its send to W when W's handler sends kBack to M. That message can
// only be handled inside the main thread's wait loop, which this test exercises.
TEST_P(CrossThread, TheSenderHandlesWhatIsSentBackMeanwhile) {
  HWND main_window = CreateWindowEx(0, "Recorder", "M", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
  rec().Name(main_window, "M");
  const DWORD main_thread = GetCurrentThreadId();
  std::atomic<DWORD> back_on{0};
  rec().SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // kBack answers 7, so this returns 7 + 100 = 107 to the first sender.
    if (m == kAdd) return SendMessage(main_window, kBack, 1, 2) + 100;
    if (m == kBack) {
      back_on = GetCurrentThreadId();
      return 7;
    }
    return std::nullopt;
  });
  PumpThread pump(GetParam());
  EXPECT_EQ(SendMessage(pump.window(), kAdd, 0, 0), 107);
  // Shows that M's procedure ran on the blocked sender's own thread and not on the pump's.
  EXPECT_EQ(back_on.load(), main_thread);
  pump.Quit();
  pump.Join();
  ExpectSequence(Only(rec().Take(), {kAdd, kBack}),
                 {{"W", kAdd, kSent, 0, 0}, {"M", kBack, kSent, 1, 2}});
}

TEST_P(CrossThread, PostedMessagesArriveInOrder) {
  PumpThread pump(GetParam());
  // The pairs run from (0, 0) to (49, -49), so a lost, repeated or reordered message shows up in
  // the comparison below.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(PostMessage(pump.window(), WM_USER + 10, i, -i));
  // Asked for only after the 50 posts, so the count checked below also proves that quitting does
  // not overtake messages already posted.
  pump.Quit();
  pump.Join();
  auto posted = Only(rec().Take(), {WM_USER + 10});
  ASSERT_EQ(posted.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(posted[i].wparam, WPARAM(i));
    EXPECT_EQ(posted[i].lparam, -i);
    EXPECT_EQ(posted[i].delivery, kPosted);
  }
}

TEST_P(CrossThread, AnExceptionInTheOwnersProcedureReleasesTheSender) {
  rec().SetHandler([](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == kThrow) throw std::runtime_error("handler failed");
    return AddingHandler(h, m, w, l);
  });
  PumpThread pump(GetParam());
  // The procedure never returned a value, so the sender gets the result that delivery starts with,
  // 0, instead of waiting for ever.
  EXPECT_EQ(SendMessage(pump.window(), kThrow, 0, 0), 0);
  EXPECT_EQ(SendMessage(pump.window(), kAdd, 2, 3), 5);  // the pump carries on
  EXPECT_EQ(pump.exceptions(), 1);
}

INSTANTIATE_TEST_SUITE_P(Pumps, CrossThread,
                         ::testing::Values(PumpKind::kGetMessage, PumpKind::kMsgWait,
                                           PumpKind::kMsgWaitWithTimeOut),
                         [](const ::testing::TestParamInfo<PumpKind>& info) {
                           // The names become the last part of each test's name and must be unique
                           // and free of punctuation.
                           switch (info.param) {
                             case PumpKind::kGetMessage: return std::string("GetMessage");
                             case PumpKind::kMsgWait: return std::string("MsgWait");
                             default: return std::string("MsgWaitWithTimeOut");
                           }
                         });

class CrossThreadEdges : public WindowTest {};

TEST_F(CrossThreadEdges, SendsCrossingEachOtherDoNotDeadlock) {
  HWND main_window = CreateWindowEx(0, "Recorder", "M", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
  // Tells the other thread when the main thread's message has reached its window, so that it does
  // not end too early.
  std::atomic<bool> main_message_handled{false};
  rec().SetHandler([&](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == kAdd && h != main_window) main_message_handled = true;
    return AddingHandler(h, m, w, l);
  });
  // Both events are manual-reset: they stay signalled until the next round resets them, which must
  // happen before that round's thread starts.
  HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Which send arrives first depends on scheduling, so the crossing is repeated. In round 3 the
  // main thread gets 3 + 2 = 5 and the other one 3 + 1 = 4.
  for (int round = 0; round < 20; ++round) {
    ResetEvent(created);
    ResetEvent(go);
    main_message_handled = false;
    std::atomic<HWND> other_window{nullptr};
    std::atomic<LRESULT> from_other{0};
    TestThread other([&] {
      other_window = CreateWindowEx(0, "Recorder", "B", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
      SetEvent(created);
      // Holds this thread back until the main thread is about to send as well, so that the two
      // sends can overlap.
      WaitForSingleObject(go, INFINITE);
      from_other = SendMessage(main_window, kAdd, round, 1);
      // If the thread ended here its window would go with it, and the main thread's send would
      // answer 0. The flag may already be set, when the message was handled inside the SendMessage
      // above.
      while (!main_message_handled) {  // the main thread's send may still be on its way
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      }
      return 0u;
    });
    WaitForSingleObject(created, INFINITE);
    SetEvent(go);
    // Both sends may block at the same time; each side handles the other's while it waits.
    EXPECT_EQ(SendMessage(other_window, kAdd, round, 2), round + 2);
    // The other thread's send to main_window may still be waiting, so the main thread has to go on
    // handling messages while it joins.
    JoinPumping(other);
    EXPECT_EQ(from_other.load(), round + 1);
  }
  CloseHandle(created);
  CloseHandle(go);
}

TEST_F(CrossThreadEdges, TwoPumpThreadsSendingToEachOther) {
  PumpThread first(PumpKind::kGetMessage, "First");
  PumpThread second(PumpKind::kMsgWait, "Second");
  // Set only after both pumps exist, because the handler compares against their windows.
  rec().SetHandler([&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    // First forwards to Second, which sends back to First before answering.
    if (m == kAdd && h == first.window()) return SendMessage(second.window(), kAdd, w, 0) * 2;
    // First is still waiting for this answer when kBack reaches it. The values travel back as 20,
    // then 20 + 1 = 21, then 21 * 2 = 42.
    if (m == kAdd && h == second.window()) return SendMessage(first.window(), kBack, 0, 0) + 1;
    if (m == kBack) return 20;
    return std::nullopt;
  });
  EXPECT_EQ(SendMessage(first.window(), kAdd, 1, 0), 42);
}

TEST_F(CrossThreadEdges, SendToAWindowWhoseThreadHasEnded) {
  HWND gone = nullptr;
  {
    TestThread owner([&] {
      gone = CreateWindowEx(0, "Recorder", "Gone", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                            nullptr, nullptr, nullptr);
      // A child as well, so that the empty window list below shows that the whole tree goes with
      // the thread.
      CreateWindowEx(0, "Recorder", "Child", WS_CHILD, 0, 0, 5, 5, gone, nullptr, nullptr, nullptr);
      return 0u;  // ends without destroying its windows
    });
    owner.Join();
  }
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_TRUE(headless::AllWindows().empty());
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Cleared first, so the code read below must come from this SendMessage and not from an earlier
  // call.
  SetLastError(0);
  EXPECT_EQ(SendMessage(gone, kAdd, 1, 1), 0);
  // 1400 is ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_EQ(GetLastError(), 1400u);
  EXPECT_FALSE(PostMessage(gone, kAdd, 1, 1));
}

TEST_F(CrossThreadEdges, SenderWaitingWhenTheOwnerThreadEndsGetsZero) {
  rec().SetHandler(&AddingHandler);
  HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> window{nullptr};
  TestThread owner([&] {
    window = CreateWindowEx(0, "Recorder", "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
    SetEvent(created);
    // Because this thread never looks at its queue, kAdd stays there undelivered until the thread
    // ends.
    WaitForSingleObject(finish, INFINITE);  // never pumps
    return 0u;
  });
  WaitForSingleObject(created, INFINITE);
  // Starts at -1 so that the 0 below must have been stored by the sender; a delivered kAdd would
  // have given 3 + 4 = 7.
  std::atomic<LRESULT> result{-1};
  TestThread sender([&] {
    result = SendMessage(window, kAdd, 3, 4);
    return 0u;
  });
  // The owner may end only once the sender is really waiting, otherwise the send could simply find
  // no window.
  ASSERT_TRUE(ThreadsAsleep(2));  // the owner on its event, the sender in SendMessage
  SetEvent(finish);
  sender.Join();
  EXPECT_EQ(result.load(), 0);
  // The sender was released without the window procedure ever seeing the message.
  EXPECT_TRUE(Only(rec().Take(), {kAdd}).empty());
  CloseHandle(created);
  CloseHandle(finish);
}

TEST_F(CrossThreadEdges, ActivationNotificationsOfAnotherThreadArriveAtItsPump) {
  HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> x{nullptr};
  TestThread other([&] {
    x = CreateWindowEx(0, "Recorder", "X", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                       nullptr);
    rec().Name(x, "X");
    SetEvent(created);
    WaitForSingleObject(go, INFINITE);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return 0u;
  });
  WaitForSingleObject(created, INFINITE);
  HWND y = CreateWindowEx(0, "Recorder", "Y", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
  rec().Name(y, "Y");
  // Throws away what creating the windows recorded, so the counts below cover the two activations
  // alone.
  rec().Take();
  // Neither call waits for the other thread; its messages wait in its queue.
  EXPECT_EQ(SetActiveWindow(x), nullptr);
  // X is already the previous active window although its thread has handled nothing yet: the state
  // changes at once and only the messages lag behind.
  EXPECT_EQ(SetActiveWindow(y), x);
  EXPECT_EQ(rec().Take().size(), 3u);  // Y's own: WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS
  SetEvent(go);
  other.Join();
  // The late WM_ACTIVATE of X did not take the activation or the focus back.
  EXPECT_EQ(GetActiveWindow(), y);
  EXPECT_EQ(GetFocus(), y);
  // X handles both notifications in the order they were queued. WM_SETFOCUS stays in the filter so
  // that its absence is checked too.
  ExpectSequence(Only(rec().Take(), {WM_ACTIVATE, WM_SETFOCUS}),
                 {{"X", WM_ACTIVATE, kSent, WA_ACTIVE, 0},
                  {"X", WM_ACTIVATE, kSent, WA_INACTIVE, W("Y")}});
  CloseHandle(created);
  CloseHandle(go);
}

TEST_F(CrossThreadEdges, PostThreadMessageNeedsAQueue) {
  PumpThread pump(PumpKind::kGetMessage);
  EXPECT_TRUE(PostThreadMessage(pump.thread_id(), WM_USER, 0, 0));
  HANDLE finish = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // This thread only waits on an event and so never gets a message queue. It must still be running
  // during the post, so that the missing queue is what makes the post fail.
  TestThread no_queue([&] { return WaitForSingleObject(finish, INFINITE); });
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessage(no_queue.id(), WM_USER, 0, 0));
  // 1444 is ERROR_INVALID_THREAD_ID.
  EXPECT_EQ(GetLastError(), 1444u);
  SetEvent(finish);
  no_queue.Join();
  CloseHandle(finish);
}

}  // namespace
}  // namespace platform::testing
