// The trackbar's keys, channel clicks, drags and ticks, and the progress bar's steps and wrap.
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "platform/controls/progress.h"
#include "platform/controls/trackbar.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_input.h"
#include "platform/window/input_injection.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

class TrackbarTest : public WindowTest {
 protected:
  // The classes have to be registered before a test makes a window of them. Both are registered
  // here because the progress bar's test shares this fixture. Registering again for the next test
  // succeeds, as an existing class counts as success for the trackbar.
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterTrackbarClass());
    ASSERT_TRUE(controls::RegisterProgressClass());
    parent_ = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
  }
  // The controls free their state when they are destroyed; a reset of the desktop only drops them.
  void TearDown() override {
    DestroyWindow(parent_);
    WindowTest::TearDown();
  }
  // A horizontal trackbar at 10, 10 of 200 x 30: the channel runs from x 8 to 192 and the thumb's
  // centre from 13 (the minimum) to 187 (the maximum), in client coordinates.
  HWND Track(DWORD style = 0) {
    HWND t = Make("T", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 30, parent_, 0, controls::kTrackbarClass);
    // Lets the messages of the creation run and then drops their records, so that a test starts
    // with an empty list.
    Pump();
    rec().Take();
    return t;
  }
  // Empties the queue and returns, where GetMessage would wait for more. Timer messages that are
  // due arrive here as well, so a test with a manual clock has to pump after each advance.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Takes the whole record and keeps the scroll messages, so each call tells what has happened
  // since the last one; other messages recorded in between are dropped.
  static std::vector<Recorded> Scrolls() { return Only(rec().Take(), {WM_HSCROLL, WM_VSCROLL}); }
  HWND parent_ = nullptr;
};

TEST_F(TrackbarTest, KeysMoveTheThumbThenTellTheParentAndEndEveryAction) {
  HWND t = Track();
  SetFocus(t);
  Pump();
  rec().Take();
  // The steps build on each other from position 0: 1, then 1 + 20 = 21, then 20. Down at 100 and
  // the last two keys at 0 leave the position where it is, yet the parent is still told.
  struct Step {
    BYTE key;
    int code;
    int pos;
  } steps[] = {
      {VK_RIGHT, TB_LINEDOWN, 1}, {0x22 /* Page Down */, TB_PAGEDOWN, 21}, {VK_UP, TB_LINEUP, 20},
      {0x23 /* End */, TB_BOTTOM, 100}, {VK_DOWN, TB_LINEDOWN, 100}, {0x24 /* Home */, TB_TOP, 0},
      {VK_LEFT, TB_LINEUP, 0}, {0x21 /* Page Up */, TB_PAGEUP, 0},
  };
  for (const Step& s : steps) {
    // A BYTE would be printed as a character, so it is widened to show the key's number.
    SCOPED_TRACE(static_cast<int>(s.key));
    InjectKey(t, s.key, true);
    InjectKey(t, s.key, false);
    Pump();
    // The press sends the action and the release TB_ENDTRACK. The high word is 0 in both, as these
    // codes carry no position.
    ExpectSequence(Scrolls(), {{"P", WM_HSCROLL, kSent, MAKEWPARAM(s.code, 0), W("T")},
                               {"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_ENDTRACK, 0), W("T")}});
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), s.pos);
  }
}

TEST_F(TrackbarTest, AClickInTheChannelPagesAndADragTracksTheThumb) {
  HWND t = Track();
  // The parent's corner is at 0, 0 and the trackbar's at 10, 10, so this is client x 100, y 10.
  // The thumb covers x 8 to 18 at position 0, so the press lands beyond it and pages up to 20.
  InjectDesktopMouseMove(110, 20);
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  InjectDesktopMouseButton(MouseButton::kLeft, false);
  Pump();
  ExpectSequence(Scrolls(), {{"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_PAGEDOWN, 0), W("T")},
                             {"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_ENDTRACK, 0), W("T")}});
  ASSERT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 20);
  // The thumb's centre at 20 is x 47 of the client area.
  InjectDesktopMouseMove(57, 20);
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  Pump();
  // Client x 134 is 121 pixels along a travel of 174: (121 * 100 + 87) / 174 = 70. The press was
  // on the thumb's exact centre, so no grab offset enters the sum.
  InjectDesktopMouseMove(144, 20);
  Pump();
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 70);
  InjectDesktopMouseButton(MouseButton::kLeft, false);
  Pump();
  // The two thumb codes carry the position in the high word; TB_ENDTRACK does not.
  ExpectSequence(Scrolls(), {{"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_THUMBTRACK, 70), W("T")},
                             {"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_THUMBPOSITION, 70), W("T")},
                             {"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_ENDTRACK, 0), W("T")}});
  // A vertical trackbar tells with WM_VSCROLL.
  HWND v = Make("V", WS_CHILD | WS_VISIBLE | TBS_VERT, 250, 10, 30, 200, parent_, 0, controls::kTrackbarClass);
  SetFocus(v);
  Pump();
  rec().Take();
  // The key is not released, so no TB_ENDTRACK is expected below.
  InjectKey(v, VK_DOWN, true);
  Pump();
  ExpectSequence(Scrolls(), {{"P", WM_VSCROLL, kSent, MAKEWPARAM(TB_LINEDOWN, 0), W("V")}});
}

TEST_F(TrackbarTest, AHeldPressInTheChannelPagesAgainUntilTheThumbReachesTheCursor) {
  // Set before the press, so that the repeat timer starts on the manual clock and the times below
  // are exact.
  ScopedManualClock clock(1000);
  HWND t = Track();
  // Client x 120 is the value 61: pages to 20 at the press, 40 at 200 ms and 60 at 250 ms, which
  // puts the thumb under the cursor.
  InjectDesktopMouseMove(130, 20);
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  Pump();
  std::vector<std::pair<int, int>> pages;  // time from the press, position
  ASSERT_EQ(Scrolls().size(), 1u);
  pages.push_back({0, static_cast<int>(SendMessage(t, TBM_GETPOS, 0, 0))});
  // Pumping every 10 ms gives each page its time to within 10 ms. Going on to 600 ms shows that
  // the repeats stop once the thumb, centred on x 117 and covering 112 to 122, lies under x 120.
  for (int ms = 10; ms <= 600; ms += 10) {
    clock.Advance(10);
    Pump();
    for (const Recorded& r : Scrolls()) {
      EXPECT_EQ(LOWORD(r.wparam), TB_PAGEDOWN);
      pages.push_back({ms, static_cast<int>(SendMessage(t, TBM_GETPOS, 0, 0))});
    }
  }
  InjectDesktopMouseButton(MouseButton::kLeft, false);
  Pump();
  EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{0, 20}, {200, 40}, {250, 60}}));
  // A press that paged ends without TB_THUMBPOSITION, which belongs to a drag.
  ExpectSequence(Scrolls(), {{"P", WM_HSCROLL, kSent, MAKEWPARAM(TB_ENDTRACK, 0), W("T")}});
  // After the release nothing repeats.
  clock.Advance(300);
  Pump();
  EXPECT_TRUE(Scrolls().empty());
}

TEST_F(TrackbarTest, DefaultsTicksAndSelection) {
  HWND t = Track(TBS_AUTOTICKS | TBS_ENABLESELRANGE);
  EXPECT_EQ(SendMessage(t, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessage(t, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessage(t, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessage(t, TBM_GETPAGESIZE, 0, 0), 20);
  EXPECT_EQ(SendMessage(t, TBM_GETNUMTICS, 0, 0), 101);  // frequency 1: 99 interior ticks
  SendMessage(t, TBM_SETTICFREQ, 10, 0);
  // The interior ticks are 10, 20 ... 90, nine of them, and the two ends are counted as well.
  EXPECT_EQ(SendMessage(t, TBM_GETNUMTICS, 0, 0), 11);
  // The index runs over the interior ticks alone: 0 is 10, 8 is 90, and 9 is past the last
  // although the count is 11.
  EXPECT_EQ(SendMessage(t, TBM_GETTIC, 0, 0), 10);
  EXPECT_EQ(SendMessage(t, TBM_GETTIC, 8, 0), 90);
  EXPECT_EQ(SendMessage(t, TBM_GETTIC, 9, 0), -1);
  EXPECT_EQ(SendMessage(t, TBM_GETTICPOS, 0, 0), 13 + 174 / 10);
  EXPECT_TRUE(SendMessage(t, TBM_SETTIC, 0, 55));
  EXPECT_FALSE(SendMessage(t, TBM_SETTIC, 0, 500));
  EXPECT_EQ(SendMessage(t, TBM_GETNUMTICS, 0, 0), 12);
  // The ticks are kept in ascending order, so 55 comes after 10 ... 50, at index 5, though it was
  // added last.
  EXPECT_EQ(SendMessage(t, TBM_GETTIC, 5, 0), 55);
  SendMessage(t, TBM_CLEARTICS, TRUE, 0);
  // Clearing takes the automatic ticks as well as the one set by hand; the two ends remain in the
  // count.
  EXPECT_EQ(SendMessage(t, TBM_GETNUMTICS, 0, 0), 2);
  RECT channel{};
  SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_EQ(channel.left, 8);
  EXPECT_EQ(channel.right, 192);
  // The page follows the range until it is set.
  SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
  // A fifth of the range: 50 / 5 = 10. Once the page has been set to 7, the next change of range
  // leaves it alone.
  EXPECT_EQ(SendMessage(t, TBM_GETPAGESIZE, 0, 0), 10);
  SendMessage(t, TBM_SETPAGESIZE, 0, 7);
  // The cast keeps the low 16 bits of -20, which the trackbar reads back as a signed number.
  SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-20), 80));
  EXPECT_EQ(SendMessage(t, TBM_GETPAGESIZE, 0, 0), 7);
  EXPECT_EQ(SendMessage(t, TBM_GETRANGEMIN, 0, 0), -20);
  SendMessage(t, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 80);
  SendMessage(t, TBM_SETSEL, TRUE, MAKELPARAM(10, 30));
  EXPECT_EQ(SendMessage(t, TBM_GETSELSTART, 0, 0), 10);
  EXPECT_EQ(SendMessage(t, TBM_GETSELEND, 0, 0), 30);
  SendMessage(t, TBM_CLEARSEL, TRUE, 0);
  EXPECT_EQ(SendMessage(t, TBM_GETSELEND, 0, 0), 0);
  EXPECT_TRUE(Scrolls().empty());  // nothing made by program is told
}

TEST_F(TrackbarTest, ProgressStepsClampAndWrap) {
  HWND p = Make("B", WS_CHILD | WS_VISIBLE, 10, 100, 200, 20, parent_, 0, controls::kProgressClass);
  PBRANGE range{};
  // TRUE asks for the low end as the answer and FALSE for the high one; the structure receives
  // both.
  EXPECT_EQ(SendMessage(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 100);
  // Each step starts from what the one before left. The answer is the value before the change: the
  // old position, the old step or the old range with its low end in the low word. Setting 900
  // stops at 200 and a change of -900 stops at 0; a step past the end is what wraps.
  struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT answer;
    int pos;
  } steps[] = {
      {PBM_STEPIT, 0, 0, 0, 10},
      {PBM_SETRANGE, 0, MAKELPARAM(0, 200), MAKELPARAM(0, 100), 10},
      {PBM_SETPOS, 50, 0, 10, 50},
      {PBM_SETSTEP, 20, 0, 10, 50},
      {PBM_STEPIT, 0, 0, 50, 70},
      {PBM_DELTAPOS, static_cast<WPARAM>(-10), 0, 70, 60},
      {PBM_SETPOS, 195, 0, 60, 195},
      {PBM_STEPIT, 0, 0, 195, 15},  // 215 wraps: 0 + 215 mod 200
      {PBM_SETPOS, 900, 0, 15, 200},
      {PBM_DELTAPOS, static_cast<WPARAM>(-900), 0, 200, 0},
      {PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(-32767), 32767), MAKELPARAM(0, 200), 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.message);
    EXPECT_EQ(SendMessage(p, s.message, s.wparam, s.lparam), s.answer);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), s.pos);
  }
  // The null pointer asks for the answer alone. Both ends come back with their signs, so the full
  // 16-bit range survives the packing.
  EXPECT_EQ(SendMessage(p, PBM_GETRANGE, TRUE, 0), -32767);
  EXPECT_EQ(SendMessage(p, PBM_GETRANGE, FALSE, 0), 32767);
}

}  // namespace
}  // namespace platform::testing
