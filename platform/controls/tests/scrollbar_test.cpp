// Scroll bars, control and frame: what a press, a hold, a drag and a release send, and how the
// position is kept in range.
#include "platform/base/clock.h"
#include "platform/controls/scrollbar.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_input.h"
#include "platform/window/input_injection.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Presses, drags and types at real scroll bars by injected input and checks which scroll messages
// their owner receives. Most tests create a bar with Bar, give it a range with Set, pump the queue
// and discard what was recorded so far, then inject input and compare Scrolls with the expected
// sequence. The parent is at the screen's origin, so a bar's window coordinates are also the mouse
// coordinates. The owner does not move the bar in answer to a request, which lets the tests see
// that the bar does not do so itself. Where repeats could occur, a manual clock decides when time
// passes.
class ScrollBarTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterScrollBarClass());
    parent_ = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  }
  // A bar of the control class, named, at x, y of the parent (whose client area is at 0, 0).
  HWND Bar(const char* name, DWORD style, int x, int y, int w, int h) {
    return Make(name, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_, 0, controls::kScrollBarClass);
  }
  static void Set(HWND bar, int kind, UINT mask, int min, int max, UINT page, int pos) {
    // The mask says which of the values count; callers pass 0 for the rest.
    SCROLLINFO si{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
    SetScrollInfo(bar, kind, &si, TRUE);
  }
  static void Pump() {
    MSG msg;
    // Returns once the queue is empty, where a loop on GetMessage would wait. Injected input has
    // no effect on a window until this runs.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Leaves the button down and the bar tracking, so a Release has to follow before the test ends
  // or presses again.
  static void Press(int x, int y) {
    InjectDesktopMouseMove(x, y);
    InjectDesktopMouseButton(MouseButton::kLeft, true);
    Pump();
  }
  // Press and release queued together: a frame bar tracks its press in a loop of its own.
  static void Click(int x, int y) {
    InjectDesktopMouseMove(x, y);
    InjectDesktopMouseButton(MouseButton::kLeft, true);
    // The release must be in the queue before Pump dispatches the press; the bar's own loop would
    // otherwise wait for one that cannot come.
    InjectDesktopMouseButton(MouseButton::kLeft, false);
    Pump();
  }
  static void Release() {
    InjectDesktopMouseButton(MouseButton::kLeft, false);
    Pump();
  }
  // Empties the recorder as it reads, other messages included, so a second call sees only what
  // happened since the first.
  static std::vector<Recorded> Scrolls() { return Only(rec().Take(), {WM_HSCROLL, WM_VSCROLL}); }

  HWND parent_ = nullptr;
};

// A vertical control at 10, 10 of 16 x 200: the up arrow is y 10-25, the down arrow y 194-209.
TEST_F(ScrollBarTest, ArrowsAndShaftSendTheirCodesAndNeverMoveTheBar) {
  struct Case {
    const char* name;
    int pos;
    int y;  // the press
    int code;
  } cases[] = {
      {"down arrow at the end of the range", 100, 200, SB_LINEDOWN},
      {"up arrow", 50, 15, SB_LINEUP},
      {"shaft below the thumb", 0, 150, SB_PAGEDOWN},
      {"shaft above the thumb", 100, 60, SB_PAGEUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name becomes the window name, by which W finds the handle expected in lParam.
    HWND bar = Bar(c.name, SBS_VERT, 10, 10, 16, 200);
    // With a page of 1 the highest position is 100 - 1 + 1 = 100, so the first case really is at
    // the end, and its arrow must still send a request.
    Set(bar, SB_CTL, SIF_ALL, 0, 100, 1, c.pos);
    Pump();
    rec().Take();
    Press(18, c.y);
    Release();
    ExpectSequence(Scrolls(), {{"P", WM_VSCROLL, kSent, MAKEWPARAM(c.code, 0), W(c.name)},
                               {"P", WM_VSCROLL, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), W(c.name)}});
    // A bar only asks; moving the position is up to the window that receives the message.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.pos);
    // The next case puts its bar in the same place, and this one would be in the way of its
    // clicks.
    DestroyWindow(bar);
  }
}

TEST_F(ScrollBarTest, KeysOfAFocusedBarSendTheirRequestsAndEndEachOne) {
  HWND v = Bar("V", SBS_VERT, 10, 10, 16, 200);
  HWND h = Bar("H", SBS_HORZ, 40, 10, 200, 16);
  Set(v, SB_CTL, SIF_ALL, 0, 100, 10, 50);
  Set(h, SB_CTL, SIF_ALL, 0, 100, 10, 50);
  struct Case {
    HWND bar;
    const char* name;
    BYTE key;
    int request;
  };
  const Case cases[] = {
      {v, "V", VK_UP, SB_LINEUP},     {v, "V", VK_DOWN, SB_LINEDOWN}, {v, "V", VK_PRIOR, SB_PAGEUP},
      {v, "V", VK_NEXT, SB_PAGEDOWN}, {v, "V", VK_HOME, SB_TOP},      {v, "V", VK_END, SB_BOTTOM},
      {h, "H", VK_LEFT, SB_LINEUP},   {h, "H", VK_RIGHT, SB_LINEDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    SetFocus(c.bar);
    Pump();
    // Drops what the change of focus recorded, so that the keys alone account for what follows.
    rec().Take();
    InjectKey(c.bar, c.key, true);
    InjectKey(c.bar, c.key, false);
    Pump();
    const UINT message = c.bar == v ? WM_VSCROLL : WM_HSCROLL;
    ExpectSequence(Scrolls(), {{"P", message, kSent, MAKEWPARAM(c.request, 0), W(c.name)},
                               {"P", message, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), W(c.name)}});
    EXPECT_EQ(GetScrollPos(c.bar, SB_CTL), 50);
  }
  // Other keys send nothing.
  InjectKey(h, VK_SPACE, true);
  Pump();
  EXPECT_TRUE(Scrolls().empty());
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAfter200MsThenEvery50Ms) {
  // The repeat timer follows this clock, so the test neither waits nor depends on the speed of the
  // machine.
  ScopedManualClock clock(1000);
  HWND bar = Bar("B", SBS_VERT, 10, 10, 16, 200);
  Set(bar, SB_CTL, SIF_ALL, 0, 100, 1, 50);
  Pump();
  rec().Take();
  Press(18, 200);
  // The press sends its first request at once. Reading it here also empties the recorder, so the
  // times below are those of repeats.
  ASSERT_EQ(Scrolls().size(), 1u);
  std::vector<int> at;  // the times of the line codes, from the press
  for (int t = 10; t <= 400; t += 10) {
    clock.Advance(10);
    Pump();
    // The count is taken once, in the loop's first part, because a call to Scrolls consumes the
    // messages. Two requests in one step would enter the same time twice.
    for (size_t n = Scrolls().size(); n > 0; --n) at.push_back(t);
  }
  Release();
  EXPECT_EQ(at, (std::vector<int>{200, 250, 300, 350, 400}));
  ExpectSequence(Scrolls(), {{"P", WM_VSCROLL, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), W("B")}});
}

TEST_F(ScrollBarTest, ShaftRepeatsOnlyWhileTheCursorStaysOverIt) {
  ScopedManualClock clock(1000);
  HWND bar = Bar("B", SBS_VERT, 10, 10, 16, 200);
  Set(bar, SB_CTL, SIF_ALL, 0, 100, 1, 0);
  Pump();
  rec().Take();
  // Below the thumb, which is at the top: one page request goes out before the cursor leaves.
  Press(18, 150);
  InjectDesktopMouseMove(100, 150);  // off the bar
  Pump();
  // Time for repeats at 200, 250 and 300 ms had the cursor stayed; none may appear.
  clock.Advance(300);
  Pump();
  Release();
  ExpectSequence(Scrolls(), {{"P", WM_VSCROLL, kSent, MAKEWPARAM(SB_PAGEDOWN, 0), W("B")},
                             {"P", WM_VSCROLL, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), W("B")}});
}

// A horizontal control at 10, 250 of 200 x 16, range 0 to 160 and no page: the thumb is 16 wide
// and travels 152 pixels of the 168-pixel shaft.
TEST_F(ScrollBarTest, ThumbDragTracksTheSixteenBitPositionAndReportsItAtTheRelease) {
  HWND bar = Bar("H", SBS_HORZ, 10, 250, 200, 16);
  Set(bar, SB_CTL, SIF_ALL, 0, 160, 0, 0);
  Pump();
  rec().Take();
  // The thumb starts after the left arrow, at x 26 to 41, so this takes hold of it 4 pixels in.
  Press(30, 258);
  // 76 pixels to the right, half of the 152 the thumb can travel, so the position is 76 * 160 /
  // 152 = 80.
  InjectDesktopMouseMove(106, 258);
  Pump();
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &si);
  EXPECT_EQ(si.nTrackPos, 80);
  // While the drag lasts, only the tracking position follows the mouse.
  EXPECT_EQ(si.nPos, 0);
  Release();
  ExpectSequence(Scrolls(), {{"P", WM_HSCROLL, kSent, MAKEWPARAM(SB_THUMBTRACK, 0), W("H")},
                             {"P", WM_HSCROLL, kSent, MAKEWPARAM(SB_THUMBTRACK, 80), W("H")},
                             {"P", WM_HSCROLL, kSent, MAKEWPARAM(SB_THUMBPOSITION, 80), W("H")},
                             {"P", WM_HSCROLL, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), W("H")}});
  // The owner did not set the reported position, so the bar is still at 0, and the tracking
  // position falls back to it below.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(bar, SB_CTL, &si);
  EXPECT_EQ(si.nTrackPos, 0);
}

TEST_F(ScrollBarTest, PositionStaysWithinTheRangeLessThePage) {
  HWND bar = Bar("B", SBS_VERT, 10, 10, 16, 200);
  // Each step works on the state left by the one before, and values outside its mask are ignored.
  // The highest position is max - page + 1, or max when the page is 0: 100 - 10 + 1 = 91 in the
  // first step, 50 - 20 + 1 = 31 in the fifth. Enlarging the room, as the second step does, leaves
  // the position alone.
  struct Step {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int kept;
  } steps[] = {
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 91},
      {SIF_PAGE, 0, 0, 0, 0, 91},
      {SIF_POS, 0, 0, 0, 200, 100},
      {SIF_RANGE, 0, 50, 0, 0, 50},
      {SIF_PAGE, 0, 0, 20, 0, 31},
      {SIF_POS, 0, 0, 0, -5, 0},
      {SIF_RANGE, 10, 20, 0, 0, 10},
      {SIF_PAGE, 0, 0, 50, 0, 10},  // a page larger than the range is cut to it
  };
  for (const Step& s : steps) {
    Set(bar, SB_CTL, s.mask, s.min, s.max, s.page, s.pos);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), s.kept);
  }
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &si);
  EXPECT_EQ(si.nMin, 10);
  EXPECT_EQ(si.nMax, 20);
  // The range 10 to 20 has 11 positions, so a page of 50 is stored as 11 and leaves 10 as the one
  // possible position.
  EXPECT_EQ(si.nPage, 11u);
  // The answer is the position before the call.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 15, TRUE), 10);
  int lo = 0, hi = 0;
  SetScrollRange(bar, SB_CTL, -5, 5, TRUE);
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);
}

TEST_F(ScrollBarTest, NothingToScrollDisablesWithDisableNoScrollElseHidesAFrameBar) {
  HWND bar = Bar("B", SBS_VERT, 10, 10, 16, 200);
  // A range of 0 to 0 has nothing to scroll; with this flag the bar stays and is disabled, so a
  // press on it sends nothing.
  Set(bar, SB_CTL, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0);
  Pump();
  rec().Take();
  Press(18, 200);
  Release();
  EXPECT_TRUE(Scrolls().empty());
  Set(bar, SB_CTL, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 10, 0, 0);
  Press(18, 200);
  Release();
  // The request and its end: a range with room has enabled the bar again.
  EXPECT_EQ(Scrolls().size(), 2u);
  // Arrows disabled one by one.
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_DOWN);
  Press(18, 200);
  Release();
  EXPECT_TRUE(Scrolls().empty());
  // The up arrow is disabled separately and still answers.
  Press(18, 15);
  Release();
  EXPECT_EQ(Scrolls().size(), 2u);

  HWND framed = Make("F", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 400, 100, 200, 200);
  RECT client{};
  GetClientRect(framed, &client);
  // The bar takes 16 of the 200 pixels, and the client area gets them back when the bar goes.
  EXPECT_EQ(client.right, 184);
  // Without SIF_DISABLENOSCROLL an empty range removes a frame bar, style bit included. A range
  // with room brings it back, and with the flag an empty range leaves it in place.
  Set(framed, SB_VERT, SIF_RANGE, 0, 0, 0, 0);
  EXPECT_FALSE(GetWindowLong(framed, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(framed, &client);
  EXPECT_EQ(client.right, 200);
  Set(framed, SB_VERT, SIF_RANGE, 0, 10, 0, 0);
  EXPECT_TRUE(GetWindowLong(framed, GWL_STYLE) & WS_VSCROLL);
  Set(framed, SB_VERT, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0);
  EXPECT_TRUE(GetWindowLong(framed, GWL_STYLE) & WS_VSCROLL);
  ShowScrollBar(framed, SB_VERT, FALSE);
  EXPECT_FALSE(GetWindowLong(framed, GWL_STYLE) & WS_VSCROLL);
}

// A window at 400, 100 of 200 x 200 with both frame bars: the vertical bar is x 584-599, y 100-283,
// the horizontal bar y 284-299, x 400-583.
TEST_F(ScrollBarTest, FrameBarsSendTheirMessagesToTheWindowItself) {
  // Held still so that no repeat can slip in between a press and its release.
  ScopedManualClock clock(1000);
  HWND framed = Make("F", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 400, 100, 200, 200);
  Pump();
  rec().Take();
  Click(592, 275);  // the vertical bar's down arrow
  Click(405, 292);  // the horizontal bar's left arrow
  // A frame bar has no window of its own, so lParam is 0 and the message goes to the window that
  // carries the bar.
  ExpectSequence(Scrolls(), {{"F", WM_VSCROLL, kSent, MAKEWPARAM(SB_LINEDOWN, 0), 0},
                             {"F", WM_VSCROLL, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), 0},
                             {"F", WM_HSCROLL, kSent, MAKEWPARAM(SB_LINELEFT, 0), 0},
                             {"F", WM_HSCROLL, kSent, MAKEWPARAM(SB_ENDSCROLL, 0), 0}});
  // The frame's own range starts at 0 to 100.
  int lo = -1, hi = -1;
  GetScrollRange(framed, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
}

}  // namespace
}  // namespace platform::testing
