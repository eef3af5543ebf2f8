// Message sequences of creation, destruction, showing, positioning and activation, compared with
// what a recording window procedure saw.
#include <functional>

#include "platform/base/last_error.h"
#include "platform/window/activation.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// The flags expected with WM_WINDOWPOSCHANGED when ShowWindow or WS_VISIBLE shows a window. In
// these records the lparam holds the position flags, not a pointer, so they can be compared
// directly. SWP_NOACTIVATE is among them even where the window was activated.
constexpr LPARAM kShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
constexpr LPARAM kHideFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW;

// One action and the exact messages it must cause, in order. The name appears in the failure
// output to tell which step of a long run went wrong.
struct Step {
  const char* name;
  std::function<void()> action;
  std::vector<Expected> expected;
};

class MessageSequence : public WindowTest {
 protected:
  // Steps build on each other: windows made in one are used by those after it, so they can't be
  // reordered. Taking the records after each action empties the recorder, so a stray message fails
  // the step that caused it.
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      step.action();
      ExpectSequence(rec().Take(), step.expected);
    }
  }
};

TEST_F(MessageSequence, ParentWithChildrenIsCreatedAndDestroyedInOrder) {
  // The actions capture these by reference. The list of steps is built while they are still null,
  // and a later step reads the handle that an earlier one stored.
  HWND p = nullptr, c1 = nullptr, g = nullptr, c2 = nullptr;
  // WM_SIZE carries the client size and WM_MOVE the client origin. For the parent the frame is 4
  // and the caption 19, so 300 by 200 leaves 292 by 173, and the origin (10, 20) becomes (14, 43).
  // A plain child has no frame and keeps its numbers, relative to the parent's client area. The
  // grandchild's border of 1 turns 20 by 10 into 18 by 8 at (2, 3). Only the child with WS_VISIBLE
  // gets WM_SHOWWINDOW, even though its parent is hidden.
  Run({
      {"overlapped parent, hidden",
       [&] { p = Make("P", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200); },
       {{"P", WM_NCCREATE, kSent, 0, 0},
        {"P", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"P", WM_CREATE, kSent, 0, 0},
        {"P", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(292, 173)},
        {"P", WM_MOVE, kSent, 0, MAKELPARAM(14, 43)}}},
      {"visible child",
       [&] { c1 = Make("C1", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, p); },
       {{"C1", WM_NCCREATE, kSent, 0, 0},
        {"C1", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"C1", WM_CREATE, kSent, 0, 0},
        {"C1", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(50, 40)},
        {"C1", WM_MOVE, kSent, 0, MAKELPARAM(5, 6)},
        {"C1", WM_SHOWWINDOW, kSent, TRUE, 0},
        {"C1", WM_WINDOWPOSCHANGED, kSent, 0, kShowFlags}}},
      {"hidden grandchild with a border",
       [&] { g = Make("G", WS_CHILD | WS_BORDER, 1, 2, 20, 10, c1); },
       {{"G", WM_NCCREATE, kSent, 0, 0},
        {"G", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"G", WM_CREATE, kSent, 0, 0},
        {"G", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(18, 8)},
        {"G", WM_MOVE, kSent, 0, MAKELPARAM(2, 3)}}},
      {"second child",
       [&] { c2 = Make("C2", WS_CHILD, 60, 6, 50, 40, p); },
       {{"C2", WM_NCCREATE, kSent, 0, 0},
        {"C2", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"C2", WM_CREATE, kSent, 0, 0},
        {"C2", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(50, 40)},
        {"C2", WM_MOVE, kSent, 0, MAKELPARAM(60, 6)}}},
  });

  EXPECT_EQ(GetWindow(p, GW_CHILD), c1);  // children keep creation order from the top
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
  EXPECT_EQ(GetWindow(c1, GW_CHILD), g);
  EXPECT_EQ(GetParent(g), c1);
  EXPECT_EQ(GetParent(p), nullptr);
  RECT r;
  // This is the outer rectangle in screen coordinates, so the grandchild's own border isn't added:
  // left is 20 and top is 51, where 23 is the parent's frame and caption.
  GetWindowRect(g, &r);
  EXPECT_EQ(r.left, 10 + 4 + 5 + 1);  // parent frame, child offset, grandchild offset
  EXPECT_EQ(r.top, 20 + 23 + 6 + 2);
  EXPECT_FALSE(IsWindowVisible(c1));  // its parent is hidden
  // The desktop window must refuse to be destroyed, as the other windows hang below it.
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));

  // WM_DESTROY goes from the parent down, so a window can still reach its children while handling
  // it. WM_NCDESTROY comes back from the bottom up, and the parent is the last to get it.
  Run({{"destroy the parent",
        [&] { EXPECT_TRUE(DestroyWindow(p)); },
        {{"P", WM_DESTROY, kSent, 0, 0},
         {"C1", WM_DESTROY, kSent, 0, 0},
         {"G", WM_DESTROY, kSent, 0, 0},
         {"C2", WM_DESTROY, kSent, 0, 0},
         {"G", WM_NCDESTROY, kSent, 0, 0},
         {"C1", WM_NCDESTROY, kSent, 0, 0},
         {"C2", WM_NCDESTROY, kSent, 0, 0},
         {"P", WM_NCDESTROY, kSent, 0, 0}}}});
  for (HWND h : {p, c1, g, c2}) EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(headless::AllWindows().empty());
  // Destroying a dead handle fails without sending anything. The error code is read straight
  // after, before another call can replace it.
  EXPECT_FALSE(DestroyWindow(p));
  EXPECT_EQ(GetLastError(), 1400u);
}

TEST_F(MessageSequence, CreationRefusedByNcCreateOrCreate) {
  // Refusing WM_NCCREATE skips WM_DESTROY, because the window never got as far as WM_CREATE.
  // Refusing WM_CREATE with -1 goes through the full destruction.
  struct Case {
    UINT refusing_message;
    LRESULT answer;
    std::vector<Expected> expected;
  } cases[] = {
      {WM_NCCREATE, FALSE, {{"X", WM_NCCREATE, kSent, 0, 0}, {"X", WM_NCDESTROY, kSent, 0, 0}}},
      {WM_CREATE, -1,
       {{"X", WM_NCCREATE, kSent, 0, 0},
        {"X", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"X", WM_CREATE, kSent, 0, 0},
        {"X", WM_DESTROY, kSent, 0, 0},
        {"X", WM_NCDESTROY, kSent, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MessageName(c.refusing_message));
    rec().Reset();
    rec().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Make returns null here, and the messages arrive before it returns, so the handler gives
      // the window its name from the handle it is passed.
      rec().Name(hwnd, "X");
      if (m == c.refusing_message) return c.answer;
      return std::nullopt;
    });
    // WS_VISIBLE is set on purpose: a refused window must not get as far as WM_SHOWWINDOW or
    // activation.
    EXPECT_EQ(Make("X", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10), nullptr);
    ExpectSequence(rec().Take(), c.expected);
    EXPECT_TRUE(headless::AllWindows().empty());
  }
}

TEST_F(MessageSequence, ShowingActivationFocusMinimiseRestoreAndDestroy) {
  HWND a = nullptr, b = nullptr, c = nullptr;
  // In a change of activation the old window is told first, then loses the focus, and only then is
  // the new one told. Both focus messages carry 0, since nobody holds the focus in between. All of
  // it happens before the WM_WINDOWPOSCHANGED of the show. W("B") is written before B exists,
  // because the whole list is built before the first action, so it refers to the window by name
  // and is matched later.
  Run({
      {"visible overlapped window is shown and activated",
       [&] { a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100); },
       {{"A", WM_NCCREATE, kSent, 0, 0},
        {"A", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"A", WM_CREATE, kSent, 0, 0},
        {"A", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(192, 73)},
        {"A", WM_MOVE, kSent, 0, MAKELPARAM(4, 23)},
        {"A", WM_SHOWWINDOW, kSent, TRUE, 0},
        {"A", WM_NCACTIVATE, kSent, TRUE, 0},
        {"A", WM_ACTIVATE, kSent, WA_ACTIVE, 0},
        {"A", WM_SETFOCUS, kSent, 0, 0},
        {"A", WM_WINDOWPOSCHANGED, kSent, 0, kShowFlags}}},
      {"a second visible window takes the activation",
       [&] { b = Make("B", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50); },
       {{"B", WM_NCCREATE, kSent, 0, 0},
        {"B", WM_NCCALCSIZE, kSent, FALSE, kAny},
        {"B", WM_CREATE, kSent, 0, 0},
        {"B", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(50, 50)},
        {"B", WM_MOVE, kSent, 0, MAKELPARAM(300, 300)},
        {"B", WM_SHOWWINDOW, kSent, TRUE, 0},
        {"A", WM_NCACTIVATE, kSent, FALSE, 0},
        {"A", WM_ACTIVATE, kSent, WA_INACTIVE, W("B")},
        {"A", WM_KILLFOCUS, kSent, 0, 0},
        {"B", WM_NCACTIVATE, kSent, TRUE, 0},
        {"B", WM_ACTIVATE, kSent, WA_ACTIVE, W("A")},
        {"B", WM_SETFOCUS, kSent, 0, 0},
        {"B", WM_WINDOWPOSCHANGED, kSent, 0, kShowFlags}}},
      {"focusing a child of the inactive window activates it first",
       [&] {
         c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, a);
         // Drops the messages of creating C, so that the step compares only what SetFocus causes.
         rec().Take();
         // SetFocus returns the previous holder, B. Activating A gives A the focus first, and it
         // then passes to C, which is why A gets WM_SETFOCUS directly followed by WM_KILLFOCUS.
         EXPECT_EQ(SetFocus(c), b);
       },
       {{"B", WM_NCACTIVATE, kSent, FALSE, 0},
        {"B", WM_ACTIVATE, kSent, WA_INACTIVE, W("A")},
        {"B", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_NCACTIVATE, kSent, TRUE, 0},
        {"A", WM_ACTIVATE, kSent, WA_ACTIVE, W("B")},
        {"A", WM_SETFOCUS, kSent, 0, 0},
        {"A", WM_KILLFOCUS, kSent, W("C"), 0},
        {"C", WM_SETFOCUS, kSent, W("A"), 0}}},
      {"hiding an inactive window",
       [&] { EXPECT_TRUE(ShowWindow(b, SW_HIDE)); },
       {{"B", WM_SHOWWINDOW, kSent, FALSE, 0}, {"B", WM_WINDOWPOSCHANGED, kSent, 0, kHideFlags}}},
      {"minimising the active window passes the activation on (to nobody visible)",
       [&] { EXPECT_TRUE(ShowWindow(a, SW_MINIMIZE)); },
       {{"A", WM_NCACTIVATE, kSent, FALSE, 0},
        {"A", WM_ACTIVATE, kSent, MAKEWPARAM(WA_INACTIVE, 1), 0},
        {"C", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_NCCALCSIZE, kSent, TRUE, kAny},
        {"A", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOZORDER | SWP_NOACTIVATE},
        {"A", WM_MOVE, kSent, 0, kAny},
        {"A", WM_SIZE, kSent, SIZE_MINIMIZED, 0}}},
      {"restoring activates it again at its old place",
       [&] {
         // B was hidden two steps earlier and A is now minimised, so no window was left to take
         // the activation. The state is checked before the restore changes it.
         EXPECT_EQ(GetActiveWindow(), nullptr);
         EXPECT_EQ(GetFocus(), nullptr);
         EXPECT_TRUE(IsIconic(a));
         // ShowWindow reports whether the window was visible before, and a minimised window still
         // counts as visible. The focus returns to A itself, not to C, which held it before.
         EXPECT_TRUE(ShowWindow(a, SW_RESTORE));
       },
       {{"A", WM_NCACTIVATE, kSent, TRUE, 0},
        {"A", WM_ACTIVATE, kSent, WA_ACTIVE, 0},
        {"A", WM_SETFOCUS, kSent, 0, 0},
        {"A", WM_NCCALCSIZE, kSent, TRUE, kAny},
        {"A", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOZORDER | SWP_NOACTIVATE},
        {"A", WM_MOVE, kSent, 0, MAKELPARAM(4, 23)},
        {"A", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(192, 73)}}},
      {"destroying the active window deactivates it before WM_DESTROY",
       [&] { EXPECT_TRUE(DestroyWindow(a)); },
       {{"A", WM_NCACTIVATE, kSent, FALSE, 0},
        {"A", WM_ACTIVATE, kSent, WA_INACTIVE, 0},
        {"A", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_DESTROY, kSent, 0, 0},
        {"C", WM_DESTROY, kSent, 0, 0},
        {"C", WM_NCDESTROY, kSent, 0, 0},
        {"A", WM_NCDESTROY, kSent, 0, 0}}},
  });
  // Only the hidden B is left, and a hidden window isn't activated in place of the destroyed one.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(MessageSequence, DestroyingTheActiveWindowActivatesItsOwner) {
  HWND owner = Make("O", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // Created after the owner and therefore above it in the Z order. If the next window were chosen
  // by Z order alone, this one would be activated below.
  HWND other = Make("Other", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND owned = Make("D", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a popup answers its owner
  EXPECT_EQ(GetActiveWindow(), owned);
  rec().Take();
  DestroyWindow(owned);
  // The owner's WM_ACTIVATE names no previous window, because D was deactivated before its
  // destruction and nothing was active in between.
  ExpectSequence(Only(rec().Take(), {WM_ACTIVATE}),
                 {{"D", WM_ACTIVATE, kSent, WA_INACTIVE, 0},
                  {"O", WM_ACTIVATE, kSent, WA_ACTIVE, 0}});
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(IsWindow(other));
}

TEST_F(MessageSequence, DestroyingAnOwnerDestroysTheWindowsItOwnsFirst) {
  HWND owner = Make("O", WS_POPUP, 0, 0, 100, 100);
  // The handle isn't kept: the records identify the window by its name, and destroying the owner
  // removes it.
  Make("D", WS_POPUP, 0, 0, 50, 50, owner);
  rec().Take();
  DestroyWindow(owner);
  // An owned window is finished completely, WM_NCDESTROY included, before its owner gets
  // WM_DESTROY. Children differ: they are destroyed between the two messages of their parent.
  ExpectSequence(rec().Take(), {{"D", WM_DESTROY, kSent, 0, 0},
                                {"D", WM_NCDESTROY, kSent, 0, 0},
                                {"O", WM_DESTROY, kSent, 0, 0},
                                {"O", WM_NCDESTROY, kSent, 0, 0}});
}

TEST_F(MessageSequence, SetWindowPosMovesSizesAndReorders) {
  HWND t = Make("T", WS_POPUP, 0, 0, 100, 100);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, t);
  rec().Take();
  // Only real changes are reported: WM_NCCALCSIZE and WM_SIZE come with a new size, WM_MOVE with a
  // new position, and a call that changes nothing sends nothing. The recorded flags are those the
  // caller passed. T is hidden when it becomes topmost, so it isn't activated although
  // SWP_NOACTIVATE is absent; showing it in the last step does activate it.
  Run({
      {"move a child",
       [&] { SetWindowPos(c, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
       {{"C", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOSIZE | SWP_NOZORDER},
        {"C", WM_MOVE, kSent, 0, MAKELPARAM(10, 10)}}},
      {"the same place again changes nothing",
       [&] { SetWindowPos(c, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
       {}},
      {"size a child",
       [&] { SetWindowPos(c, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER); },
       {{"C", WM_NCCALCSIZE, kSent, TRUE, kAny},
        {"C", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOMOVE | SWP_NOZORDER},
        {"C", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(80, 60)}}},
      {"MoveWindow does both without activation",
       [&] { MoveWindow(c, 1, 2, 3, 4, TRUE); },
       {{"C", WM_NCCALCSIZE, kSent, TRUE, kAny},
        {"C", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOZORDER | SWP_NOACTIVATE},
        {"C", WM_MOVE, kSent, 0, MAKELPARAM(1, 2)},
        {"C", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(3, 4)}}},
      {"a hidden window becomes topmost without activation",
       [&] { SetWindowPos(t, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       {{"T", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOMOVE | SWP_NOSIZE}}},
      {"showing through SetWindowPos activates and sends no WM_SHOWWINDOW",
       [&] { SetWindowPos(t, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW); },
       {{"T", WM_NCACTIVATE, kSent, TRUE, 0},
        {"T", WM_ACTIVATE, kSent, WA_ACTIVE, 0},
        {"T", WM_SETFOCUS, kSent, 0, 0},
        {"T", WM_WINDOWPOSCHANGED, kSent, 0,
         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW}}},
  });
  // The topmost style set two steps from the end survives the later call, which left the Z order
  // alone.
  EXPECT_TRUE(GetWindowLong(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // C had WS_VISIBLE from the start, but counts as visible only now that its parent is shown.
  EXPECT_TRUE(IsWindowVisible(c));
}

TEST_F(MessageSequence, ZOrderKeepsTopmostWindowsAbove) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("B", WS_POPUP, 0, 0, 10, 10);
  HWND c = Make("C", WS_POPUP, 0, 0, 10, 10);
  // Lists top-level windows from the top of the Z order down, starting at the desktop's first
  // child.
  auto order = [] {
    std::vector<HWND> tops;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      tops.push_back(h);
    }
    return tops;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));  // new top-level windows go on top
  // Leaves only the Z order to change, so the zeros passed for position and size are ignored.
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, keep);
  // HWND_TOP lifts an ordinary window only to the top of the ordinary ones: b, now topmost, stays
  // above c.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (std::vector<HWND>{b, c, a}));
  // A window handle as second argument means directly below that window, so c goes under a.
  SetWindowPos(c, a, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  // Losing the topmost state puts b at the head of the ordinary windows, which is where it already
  // stood. The order can't show the change, so the style is checked as well.
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  EXPECT_FALSE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  // The first and last sibling can be asked for from any window in the row, here from the middle
  // one.
  EXPECT_EQ(GetWindow(c, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(c, GW_HWNDLAST), b);
}

TEST_F(MessageSequence, MaximiseFillsTheScreenWithTheFrameOutside) {
  // Created hidden, so showing it maximised has to send WM_SHOWWINDOW as well as the new size.
  HWND a = Make("A", WS_OVERLAPPEDWINDOW, 50, 50, 200, 100);
  rec().Take();
  ShowWindow(a, SW_SHOWMAXIMIZED);
  RECT client;
  GetClientRect(a, &client);
  // The sizing frame of 4 hangs over the screen edges, so the client area gets the full width of
  // 1024. Only the 19 pixel caption is taken from the height, which leaves 749.
  EXPECT_EQ(client.right, 1024);
  EXPECT_EQ(client.bottom, 768 - 19);  // the caption stays on the screen
  ExpectSequence(Only(rec().Take(), {WM_SHOWWINDOW, WM_SIZE}),
                 {{"A", WM_SHOWWINDOW, kSent, TRUE, 0},
                  {"A", WM_SIZE, kSent, SIZE_MAXIMIZED, MAKELPARAM(1024, 768 - 19)}});
  EXPECT_TRUE(IsZoomed(a));
  ShowWindow(a, SW_SHOWNORMAL);
  RECT window;
  // The normal rectangle was remembered while the window was maximised: it is back at 50, and 50 +
  // 200 gives the right edge of 250.
  GetWindowRect(a, &window);
  EXPECT_EQ(window.left, 50);
  EXPECT_EQ(window.right, 250);
}

}  // namespace
}  // namespace platform::testing
