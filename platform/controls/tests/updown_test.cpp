// The up-down control: the buddy text it writes and reads back, clicks with UDN_DELTAPOS and the
// scroll messages, wrap, refusal, the acceleration of a held arrow, the arrow keys and alignment.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/controls/updown.h"
#include "platform/window/activation.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

TEST(BuddyText, ReadsDecimalWithSeparatorsHexAndSignsAndRefusesTheRest) {
  struct Case {
    const char* text;
    int base;
    std::optional<int> value;
  };
  // An empty value means that the text must be refused. A separator needs a digit on each side but
  // not groups of three, so "12,34" is 1234. Hex takes no sign, and values that do not fit an int
  // are refused instead of wrapping. The lowest int is written as a subtraction because 2147483648
  // is itself no int.
  const Case cases[] = {
      {"42", 10, 42},
      {"  -7 ", 10, -7},
      {"+12", 10, 12},
      {"1,234", 10, 1234},
      {"1,234,567", 10, 1234567},
      {"12,34", 10, 1234},
      {",12", 10, std::nullopt},
      {"12,", 10, std::nullopt},
      {"1,,2", 10, std::nullopt},
      {"-", 10, std::nullopt},
      {"", 10, std::nullopt},
      {"   ", 10, std::nullopt},
      {"4a", 10, std::nullopt},
      {"0x10", 10, std::nullopt},
      {"2147483647", 10, 2147483647},
      {"-2147483648", 10, -2147483647 - 1},
      {"2147483648", 10, std::nullopt},
      {"99999999999999999999999", 10, std::nullopt},
      {"0x001F", 16, 31},
      {"0XfF", 16, 255},
      {"1f", 16, 31},
      {"0x", 16, std::nullopt},
      {"-0x1", 16, std::nullopt},
      {"0x1G", 16, std::nullopt},
      {"0x80000000", 16, std::nullopt},
  };
  for (const Case& c : cases) {
    int v = -99;
    const bool ok = controls::ReadBuddyNumber(c.text, c.base, &v);
    // The quotes in the failure text make an empty or blank case visible.
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    // The value is looked at only when both sides have one; a disagreement has already been
    // reported above.
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    }
  }
  // The flag puts in the separators and has no effect on hex, which is padded to four digits. A
  // negative number in hex shows its low 16 bits, so -1 is 0xFFFF.
  const std::pair<std::string, std::string> written[] = {
      {controls::BuddyText(0, 10, true), "0"},
      {controls::BuddyText(999, 10, true), "999"},
      {controls::BuddyText(1000, 10, true), "1,000"},
      {controls::BuddyText(-32767, 10, true), "-32,767"},
      {controls::BuddyText(1000, 10, false), "1000"},
      {controls::BuddyText(31, 16, true), "0x001F"},
      {controls::BuddyText(-1, 16, true), "0xFFFF"},
  };
  for (const auto& [got, want] : written) EXPECT_EQ(got, want);
}

class UpDownTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The parent records every UDN_DELTAPOS and answers it with refuse_.
    rec().SetHandler([this](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
      if (message != WM_NOTIFY) return std::nullopt;
      // Every notification starts with the same header, so the code can be read through this type;
      // the up-down fields are read only after the code has matched.
      const auto* nm = reinterpret_cast<const NMUPDOWN*>(lparam);
      if (nm->hdr.code == UDN_DELTAPOS) deltas_.push_back({nm->iPos, nm->iDelta});
      // Each WM_NOTIFY gets this answer, not just UDN_DELTAPOS. Non-zero refuses the step.
      return refuse_;
    });
  }
  // A buddy Edit at 10, 10 (60 x 20) and an up-down of 16 x 20 beside it.
  HWND Spin(DWORD style, int upper, int lower, int pos) {
    // The buddy comes first because its handle is passed to the up-down below. A second call
    // overwrites edit_, so a test that makes several pairs destroys the old one itself.
    edit_ = Control(controls::kEditClassName, "E", WS_BORDER, "", 10, 10, 60, 20, 200);
    HWND spin = CreateUpDownControl(WS_CHILD | WS_VISIBLE | style, 70, 10, 16, 20, parent_, 100, nullptr, edit_, upper,
                                    lower, pos);
    // The name lets the expected records refer to this window as "U".
    rec().Name(spin, "U");
    Pump();
    rec().Take();
    // Cleared after the pump, so that nothing notified while the pair was being made counts as a
    // step of the test.
    deltas_.clear();
    return spin;
  }
  // Holds 63 characters and the terminating zero; a longer text would be cut.
  static std::string Text(HWND window) {
    char buffer[64] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
  }
  static std::vector<Recorded> Scrolls() { return Only(rec().Take(), {WM_VSCROLL, WM_HSCROLL}); }
  // The position goes into the high word, cut to 16 bits. The message is a parameter because a
  // horizontal control sends WM_HSCROLL.
  static Expected Scroll(WORD code, int pos, UINT message = WM_VSCROLL) {
    return {"P", message, kSent, static_cast<long long>(MAKEWPARAM(code, pos)), W("U")};
  }

  HWND edit_ = nullptr;
  LRESULT refuse_ = 0;
  // For each request the position before the step and the change asked for, in the order of
  // arrival.
  std::vector<std::pair<int, int>> deltas_;
};

TEST_F(UpDownTest, AClickAsksTheParentMovesThePositionAndShowsItInTheBuddy) {
  HWND spin = Spin(UDS_SETBUDDYINT, 100, 0, 4);
  EXPECT_EQ(Text(edit_), "4");
  ClickAt(spin, 8, 4);  // the upper arrow
  EXPECT_EQ(Text(edit_), "5");
  // The parent is asked while the position is still 4, so the pair is the old position and the
  // step, not the result.
  EXPECT_EQ(deltas_, (std::vector<std::pair<int, int>>{{4, 1}}));
  // The press sends the first and the release the second; both carry the new position.
  ExpectSequence(Scrolls(), {Scroll(SB_THUMBPOSITION, 5), Scroll(SB_ENDSCROLL, 5)});
  ClickAt(spin, 8, 16);  // the lower arrow
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 4);
  // A parent that refuses the step keeps the position; the release still ends the scroll.
  refuse_ = 1;
  ClickAt(spin, 8, 4);
  EXPECT_EQ(Text(edit_), "4");
  Scrolls();
  ClickAt(spin, 8, 4);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 4);
}

TEST_F(UpDownTest, PositionsStayInTheRangeOrWrapRoundIt) {
  struct Case {
    const char* name;
    DWORD style;
    int upper, lower, pos;
    int y;  // 4 the upper arrow, 16 the lower
    int expected;
  };
  // The upper arrow moves toward the upper end of the range, so with upper 0 and lower 10 it takes
  // 5 down to 4. Without UDS_WRAP a step past an end stays at that end.
  const Case cases[] = {
      {"at the top", 0, 10, 0, 10, 4, 10},
      {"wraps to the bottom", UDS_WRAP, 10, 0, 10, 4, 0},
      {"wraps to the top", UDS_WRAP, 10, 0, 0, 16, 10},
      {"inverted range: up goes down", 0, 0, 10, 5, 4, 4},
      {"negative", 0, 5, -5, -5, 16, -5},
  };
  for (const Case& c : cases) {
    HWND spin = Spin(UDS_SETBUDDYINT | c.style, c.upper, c.lower, c.pos);
    ClickAt(spin, 8, c.y);
    // The position is the low word of the answer and has to be read as signed: -5 arrives as
    // 0xFFFB.
    EXPECT_EQ(static_cast<short>(LOWORD(SendMessage(spin, UDM_GETPOS, 0, 0))), c.expected) << c.name;
    DestroyWindow(spin);
    DestroyWindow(edit_);
  }
}

TEST_F(UpDownTest, MessagesAndTheBuddyTextReadBack) {
  HWND spin = Spin(UDS_SETBUDDYINT, 2000, -10, 0);
  // The upper end is packed in the low word and the lower end in the high word.
  EXPECT_EQ(SendMessage(spin, UDM_GETRANGE, 0, 0), MAKELPARAM(2000, -10));
  EXPECT_EQ(SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(1500, 0)), 0);
  EXPECT_EQ(Text(edit_), "1,500");
  // The answer is the position before the change; 5000 is then cut to the upper end, as the next
  // line shows.
  EXPECT_EQ(SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(5000, 0)), 1500);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 2000);  // clamped
  struct Case {
    const char* text;
    LRESULT answer;
  };
  // The high word is 1 when the text cannot be used, and the low word then keeps the last good
  // position, here -3. A number outside the range counts as unusable and is not cut to fit: 2001
  // is one above the upper end.
  const Case reads[] = {
      {"1,234", MAKELPARAM(1234, 0)},
      {"-3", MAKELPARAM(-3, 0)},
      {"abc", MAKELPARAM(-3, 1)},
      {"2001", MAKELPARAM(-3, 1)},
      {"", MAKELPARAM(-3, 1)},
  };
  for (const Case& c : reads) {
    SetWindowTextA(edit_, c.text);
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), c.answer) << c.text;
  }
  EXPECT_EQ(SendMessage(spin, UDM_GETBASE, 0, 0), 10);
  // The answer is the old base. A base of 7 is refused with 0 and leaves 16 in force, so 26 is
  // then shown in hex.
  EXPECT_EQ(SendMessage(spin, UDM_SETBASE, 16, 0), 10);
  EXPECT_EQ(SendMessage(spin, UDM_SETBASE, 7, 0), 0);
  SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(26, 0));
  EXPECT_EQ(Text(edit_), "0x001A");
  SetWindowTextA(edit_, "0x1f");
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 31);
  UDACCEL table[4] = {};
  // With no room given the answer is the number of entries; with room for four it is still 3, and
  // the fourth entry is not filled.
  EXPECT_EQ(SendMessage(spin, UDM_GETACCEL, 0, 0), 3);
  EXPECT_EQ(SendMessage(spin, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(table)), 3);
  EXPECT_EQ(table[1].nSec, 2u);
  EXPECT_EQ(table[2].nInc, 20u);
  const UDACCEL one[] = {{0, 7}};
  EXPECT_EQ(SendMessage(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(one)), TRUE);
  EXPECT_EQ(SendMessage(spin, UDM_GETACCEL, 0, 0), 1);
  // The single entry applies from the moment of the press, so one click adds 7 to the 31 read from
  // the text.
  ClickAt(spin, 8, 4);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 38);
  // Without a table every step is 1.
  EXPECT_EQ(SendMessage(spin, UDM_SETACCEL, 0, 0), TRUE);
  EXPECT_EQ(SendMessage(spin, UDM_GETACCEL, 0, 0), 0);
  ClickAt(spin, 8, 4);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 39);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit_);
  // Setting a null buddy answers with the old one and leaves the control without any.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_SETBUDDY, 0, 0)), edit_);
  EXPECT_EQ(SendMessage(spin, UDM_GETBUDDY, 0, 0), 0);
}

TEST_F(UpDownTest, AHeldArrowStepsFasterWithTheTimeHeld) {
  // In place before the arrow is pressed, as the repeats and the acceleration both depend on the
  // time since the press.
  ScopedManualClock clock(1000);
  HWND spin = Spin(0, 30000, 0, 0);
  MoveTo(spin, 8, 4);
  Press(true);
  // 600 rounds of 10 ms, so the last pump happens at exactly 6000 ms and the repeat due then is
  // included.
  for (int t = 0; t < 6000; t += 10) {
    clock.Advance(10);
    Pump();
  }
  Press(false);
  // The press, a repeat at 200 ms and every 50 ms after: steps of 1 before 2 s, 5 before 5 s, then 20.
  ASSERT_FALSE(deltas_.empty());
  int ones = 0, fives = 0, twenties = 0;
  for (const auto& [pos, delta] : deltas_) {
    // Each comparison adds 1 or 0. The sum checked below shows that no other step size turned up.
    ones += delta == 1;
    fives += delta == 5;
    twenties += delta == 20;
  }
  EXPECT_EQ(ones, 1 + 36);       // the press and the repeats at 200, 250 ... 1950 ms
  EXPECT_EQ(fives, 60);          // 2000 ... 4950 ms
  EXPECT_EQ(twenties, 21);       // 5000 ... 6000 ms
  EXPECT_EQ(static_cast<int>(deltas_.size()), ones + fives + twenties);
  // 37 steps of 1, 60 of 5 and 21 of 20 make 757, so every step asked for was also applied.
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 37 + 300 + 420);
}

TEST_F(UpDownTest, ArrowKeysInTheBuddyStepAndAlignmentPutsTheControlBesideIt) {
  HWND spin = Spin(UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_HORZ, 10, 0, 3);
  RECT e{}, u{};
  GetWindowRect(edit_, &e);
  GetWindowRect(spin, &u);
  // UDS_ALIGNRIGHT takes the control's 16 pixels out of the buddy's 60 and puts the control at the
  // new right edge.
  EXPECT_EQ(e.right - e.left, 44);
  EXPECT_EQ(u.left, e.right);
  EXPECT_EQ(u.bottom - u.top, 20);
  // The keys go to the buddy, not to the up-down, so the buddy needs the focus for UDS_ARROWKEYS
  // to be tried.
  SetFocus(edit_);
  Pump();
  rec().Take();
  InjectDesktopKey(VK_UP, true);
  InjectDesktopKey(VK_UP, false);
  Pump();
  EXPECT_EQ(Text(edit_), "4");
  ExpectSequence(Scrolls(), {Scroll(SB_THUMBPOSITION, 4, WM_HSCROLL), Scroll(SB_ENDSCROLL, 4, WM_HSCROLL)});
  // A horizontal control's left arrow steps down.
  ClickAt(spin, 3, 10);
  EXPECT_EQ(Text(edit_), "3");
  // Destroys the control while its buddy lives on, to show that the edit keeps working and that Up
  // no longer steps.
  DestroyWindow(spin);
  // The buddy goes on without the keys.
  InjectDesktopKey(VK_UP, true);
  InjectDesktopKey(VK_UP, false);
  Pump();
  EXPECT_EQ(Text(edit_), "3");
}

}  // namespace
}  // namespace platform::testing
