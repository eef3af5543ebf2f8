// The window text travels through the window procedure; enabling sends WM_ENABLE on a change only.
#include <cstring>
#include <string>

#include "platform/window/activation.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

class WindowText : public WindowTest {};

TEST_F(WindowText, SetAndGetTravelAsMessages) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  // Creating the window sent messages too. Emptying the recorder here keeps them out of the
  // messages taken below.
  rec().Take();
  EXPECT_TRUE(SetWindowTextA(w, "Starfield"));
  EXPECT_EQ(GetWindowTextLengthA(w), 9);
  // The capacity counts the terminator: 5 leaves room for the four characters of "Star", 10 is the
  // smallest that takes all nine of "Starfield", and 1 holds the terminator alone.
  struct Case {
    int capacity;
    int copied;
    const char* text;
  } cases[] = {{64, 9, "Starfield"}, {10, 9, "Starfield"}, {5, 4, "Star"}, {1, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    char buffer[64];
    // The filler makes a missing terminator show up as trailing x characters in the string
    // comparison.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetWindowTextA(w, buffer, c.capacity), c.copied);
    EXPECT_STREQ(buffer, c.text);
  }
  EXPECT_EQ(wm::WindowText(w), "Starfield");
  const auto sent = Only(rec().Take(), {WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH});
  ASSERT_EQ(sent.size(), 8u);  // set, length, four reads, then WindowText's length and read
  EXPECT_EQ(sent[0].message, WM_SETTEXT);
  EXPECT_TRUE(SetWindowTextA(w, nullptr));
  EXPECT_EQ(wm::WindowText(w), "");
}

TEST_F(WindowText, AProcedureMayAnswerForTheText) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  rec().SetHandler([](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
    if (message == WM_GETTEXTLENGTH) return 2;
    // The procedure answers only when the buffer can take three bytes, "ok" and its terminator.
    // The length answer of 2 therefore has to lead WindowText to offer at least 3.
    if (message == WM_GETTEXT && wparam >= 3) {
      std::memcpy(reinterpret_cast<char*>(lparam), "ok", 3);
      return 2;
    }
    return std::nullopt;
  });
  EXPECT_EQ(wm::WindowText(w), "ok");
}

TEST_F(WindowText, NoWindow) {
  // A non-empty start value proves that the failing read empties the buffer instead of leaving it
  // alone.
  char buffer[4] = "abc";
  EXPECT_FALSE(SetWindowTextA(nullptr, "x"));
  EXPECT_EQ(GetWindowTextA(nullptr, buffer, 4), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetWindowTextLengthA(nullptr), 0);
  EXPECT_EQ(wm::WindowText(nullptr), "");
  EXPECT_FALSE(EnableWindow(nullptr, TRUE));
  EXPECT_FALSE(IsWindowEnabled(nullptr));
}

TEST_F(WindowText, EnablingSendsEnableOnAChangeOnly) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  SetFocus(w);
  rec().Take();
  // The window starts enabled, so step one changes nothing. Step two disables it, step three
  // repeats that and step four enables it again; only the second and fourth expect a message.
  struct Step {
    BOOL enable;
    BOOL was_disabled;
    bool message;
  } steps[] = {{TRUE, FALSE, false}, {FALSE, FALSE, true}, {FALSE, TRUE, false}, {TRUE, TRUE, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.enable);
    EXPECT_EQ(EnableWindow(w, s.enable), s.was_disabled);
    EXPECT_EQ(IsWindowEnabled(w), s.enable);
    const auto enables = Only(rec().Take(), {WM_ENABLE});
    // This must be an ASSERT, because the element access below needs the entry to exist.
    ASSERT_EQ(enables.size(), s.message ? 1u : 0u);
    if (s.message) {
      EXPECT_EQ(enables[0].wparam, static_cast<WPARAM>(s.enable));
    }
  }
  EXPECT_EQ(GetFocus(), nullptr);  // the focus went with the disabling
}

}  // namespace
}  // namespace platform::testing
