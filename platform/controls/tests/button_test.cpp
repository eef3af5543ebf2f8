// The BUTTON class at the message level: what its parent hears for clicks, keys, double clicks and
// focus changes, the capture and the pushed look, the check and state messages, owner drawing and
// the colour requests.
#include <map>

#include "platform/base/clock.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/painting.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

// Shares the making of buttons on the parent window. They are 80 by 24, which decides the points
// used in the tests: 5, 5 lies inside, while 200, 100 and -20, 5 lie outside.
class Button : public ControlTest {
 protected:
  // The name identifies the button in the expected notes. Tests with several buttons at once pass
  // their own id and a y at least 30 further down, so that the 24 high buttons do not overlap.
  HWND Make(const char* name, DWORD style, int id = 100, int x = 10, int y = 10) {
    return Control("BUTTON", name, style, "OK", x, y, 80, 24, id);
  }
  static LRESULT Check(HWND b) { return SendMessage(b, BM_GETCHECK, 0, 0); }
  // BM_GETSTATE answers the check, pushed and focus bits together, so the pushed bit is masked out
  // before the test.
  static bool Pushed(HWND b) { return (SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
};

// The order matters: BN_SETFOCUS comes from the press and BN_CLICKED from the release, by which
// time the capture must be free again.
TEST_F(Button, PressAndReleaseInsideANotifyingButtonTakesTheFocusThenClicks) {
  HWND b = Make("B", BS_PUSHBUTTON | BS_NOTIFY);
  ClickAt(b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(GetCapture(), nullptr);
  ExpectSequence(Commands(), {Note("B", BN_SETFOCUS), Note("B", BN_CLICKED)});
}

TEST_F(Button, ThePushedLookFollowsTheCursorWhileTheButtonHoldsTheCapture) {
  HWND b = Make("B", BS_PUSHBUTTON | BS_NOTIFY);
  MoveTo(b, 5, 5);
  Press(true);
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(Pushed(b));
  MoveTo(b, 200, 100);  // out
  EXPECT_FALSE(Pushed(b));
  MoveTo(b, 6, 6);  // back in
  EXPECT_TRUE(Pushed(b));
  MoveTo(b, -20, 5);
  // The release reaches the button although the cursor is outside, because the button still has
  // the capture. It must end the press without BN_CLICKED, leaving the focus note of the press
  // alone in the list.
  Press(false);  // outside: no click
  EXPECT_FALSE(Pushed(b));
  EXPECT_EQ(GetCapture(), nullptr);
  ExpectSequence(Commands(), {Note("B", BN_SETFOCUS)});
}

TEST_F(Button, SpaceDownAndUpOnTheFocusedButtonClicksOnTheRelease) {
  HWND b = Make("B", BS_PUSHBUTTON);
  SetFocus(b);
  Pump();
  // Discards what taking the focus recorded, so that the checks below see the results of the key
  // alone.
  rec().Take();
  InjectDesktopKey(VK_SPACE, true);
  Pump();
  EXPECT_TRUE(Pushed(b));
  EXPECT_TRUE(Commands().empty());
  InjectDesktopKey(VK_SPACE, false);
  Pump();
  EXPECT_FALSE(Pushed(b));
  ExpectSequence(Commands(), {Note("B", BN_CLICKED)});
}

TEST_F(Button, ADoubleClickIsOneNotificationForSomeKindsAndASecondClickForTheOthers) {
  // The manual clock decides what counts as a double click: the second click comes 100 ms after
  // the first. The step of 1000 ms at the end of the loop keeps the next case's first click, at
  // the same place, from pairing with this one.
  ScopedManualClock clock;
  struct Case {
    const char* name;
    DWORD style;
    std::vector<WORD> codes;
  } cases[] = {
      {"push, notifying", BS_PUSHBUTTON | BS_NOTIFY, {BN_SETFOCUS, BN_CLICKED, BN_DOUBLECLICKED}},
      {"push", BS_PUSHBUTTON, {BN_CLICKED, BN_CLICKED}},
      {"check box", BS_AUTOCHECKBOX, {BN_CLICKED, BN_CLICKED}},
      {"radio button", BS_RADIOBUTTON, {BN_CLICKED, BN_DOUBLECLICKED}},
      {"automatic radio button", BS_AUTORADIOBUTTON, {BN_CLICKED, BN_DOUBLECLICKED}},
      {"owner-drawn", BS_OWNERDRAW, {BN_CLICKED, BN_DOUBLECLICKED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the focus off the button, so the first click has to take it; the notifying case expects
    // BN_SETFOCUS for that.
    SetFocus(parent_);
    HWND b = Make(c.name, c.style);
    Pump();
    rec().Take();
    ClickAt(b);
    clock.Advance(100);
    ClickAt(b);
    std::vector<Expected> expected;
    for (WORD code : c.codes) expected.push_back(Note(c.name, code));
    ExpectSequence(Commands(), expected);
    if (c.style == BS_AUTOCHECKBOX) {
      EXPECT_EQ(Check(b), 0);  // toggled twice
    }
    DestroyWindow(b);
    clock.Advance(1000);
  }
}

// Reads the check from inside the parent's WM_COMMAND handler, so seen holds the state at the
// moment of telling. The automatic kind gives checked, then unchecked. The plain kind gives
// unchecked twice, as changing it is left to the parent.
TEST_F(Button, ACheckBoxTogglesBeforeItTellsTheParent) {
  struct Case {
    DWORD style;
    LRESULT after_first, after_second;
  } cases[] = {{BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED}, {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND b = Make("B", c.style);
    std::vector<LRESULT> seen;
    rec().SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_COMMAND) seen.push_back(Check(b));
      return std::nullopt;
    });
    SendMessage(b, BM_CLICK, 0, 0);
    SendMessage(b, BM_CLICK, 0, 0);
    // The handler refers to the locals b and seen, so it is removed before they go out of scope.
    rec().SetHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<LRESULT>{c.after_first, c.after_second}));
    DestroyWindow(b);
  }
}

// WS_GROUP starts a group that runs to the next window with that style: R1, R2 and R3 form one,
// and R4 opens another. Creation order therefore matters. R3 shares the group yet keeps its check,
// since it is not automatic.
TEST_F(Button, AnAutomaticRadioButtonClearsOnlyTheOthersOfItsGroup) {
  HWND r1 = Make("R1", WS_GROUP | BS_AUTORADIOBUTTON, 1, 10, 10);
  HWND r2 = Make("R2", BS_AUTORADIOBUTTON, 2, 10, 40);
  HWND plain = Make("R3", BS_RADIOBUTTON, 3, 10, 70);
  HWND other = Make("R4", WS_GROUP | BS_AUTORADIOBUTTON, 4, 10, 100);
  SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(plain, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
  rec().Take();
  ClickAt(r2);
  EXPECT_EQ(Check(r1), 0);
  EXPECT_EQ(Check(r2), 1);
  EXPECT_EQ(Check(plain), 1);  // not an automatic one
  EXPECT_EQ(Check(other), 1);  // another group
  // Clearing R1 sends the parent nothing: the click on R2 is the one note.
  ExpectSequence(Commands(), {Note("R2", BN_CLICKED, 2)});
  // A plain radio button never checks itself.
  SendMessage(plain, BM_SETCHECK, BST_UNCHECKED, 0);
  ClickAt(plain);
  EXPECT_EQ(Check(plain), 0);
  ExpectSequence(Commands(), {Note("R3", BN_CLICKED, 3)});
}

TEST_F(Button, ADisabledButtonTellsNothing) {
  HWND b = Make("B", BS_AUTOCHECKBOX | BS_NOTIFY);
  EnableWindow(b, FALSE);
  // Drops the messages of creating and disabling the button. What follows tries the mouse,
  // BM_CLICK and the space key in turn, and the unchanged check shows that the automatic toggle
  // did not run either.
  rec().Take();
  ClickAt(b);
  SendMessage(b, BM_CLICK, 0, 0);
  InjectDesktopKey(VK_SPACE, true);
  InjectDesktopKey(VK_SPACE, false);
  Pump();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Check(b), 0);
}

TEST_F(Button, CheckAndStateMessagesSendNothing) {
  HWND b = Make("B", BS_AUTOCHECKBOX | BS_NOTIFY);
  HWND push = Make("Push", BS_PUSHBUTTON, 101, 10, 50);
  rec().Take();
  SendMessage(b, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(push, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  // This take is not filtered to commands, so a message of any other kind recorded for the parent
  // would fail it too.
  EXPECT_TRUE(rec().Take().empty());
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), BST_CHECKED | BST_PUSHED);
  EXPECT_EQ(Check(push), 0);  // a push button has no check
  SendMessage(b, BM_SETSTATE, FALSE, 0);
  SetFocus(b);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), BST_CHECKED | BST_FOCUS);
}

TEST_F(Button, FocusNotificationsComeOnlyWithNotify) {
  HWND quiet = Make("Q", BS_PUSHBUTTON, 1);
  HWND loud = Make("L", BS_PUSHBUTTON | BS_NOTIFY, 2, 10, 50);
  rec().Take();
  SetFocus(quiet);
  SetFocus(loud);
  SetFocus(quiet);
  // The quiet button gains the focus twice and loses it once, and none of that may show up between
  // the two notes of the loud one.
  ExpectSequence(Commands(), {Note("L", BN_SETFOCUS, 2), Note("L", BN_KILLFOCUS, 2)});
}

// Records the action and state of each WM_DRAWITEM, so that the list at the end shows the whole
// order of drawing. The id 7 and the 80 by 24 rectangle checked in the handler come from Make.
TEST_F(Button, OwnerDrawnButtonsAreAskedForEachActionAndState) {
  HWND b = Make("B", BS_OWNERDRAW, 7);
  struct Item {
    UINT action, state;
    bool operator==(const Item&) const = default;
  };
  std::vector<Item> items;
  rec().SetHandler([&](HWND, UINT m, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (m != WM_DRAWITEM) return std::nullopt;
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    EXPECT_EQ(d->CtlType, ODT_BUTTON);
    EXPECT_EQ(d->CtlID, 7u);
    EXPECT_EQ(d->hwndItem, b);
    EXPECT_NE(d->hDC, nullptr);
    EXPECT_EQ(d->rcItem.right, 80);
    EXPECT_EQ(d->rcItem.bottom, 24);
    items.push_back({d->itemAction, d->itemState});
    return TRUE;
  });
  Pump();  // the first painting
  MoveTo(b, 5, 5);
  Press(true);
  MoveTo(b, 200, 200);
  MoveTo(b, 5, 5);
  Press(false);
  EnableWindow(b, FALSE);
  // Paints the invalid area at once, which gives the final ODA_DRAWENTIRE without waiting for the
  // message loop.
  UpdateWindow(b);
  rec().SetHandler(nullptr);
  EXPECT_EQ(items, (std::vector<Item>{
                       {ODA_DRAWENTIRE, 0},
                       {ODA_FOCUS, ODS_FOCUS},                     // the press takes the focus
                       {ODA_SELECT, ODS_SELECTED | ODS_FOCUS},     // and pushes it
                       {ODA_SELECT, ODS_FOCUS},                    // the cursor leaves
                       {ODA_SELECT, ODS_SELECTED | ODS_FOCUS},     // and comes back
                       {ODA_SELECT, ODS_FOCUS},                    // the release
                       {ODA_FOCUS, ODS_DISABLED},                  // disabling takes the focus away
                       {ODA_DRAWENTIRE, ODS_DISABLED},
                   }));
}

TEST_F(Button, PushButtonsAskForButtonColoursAndTheOthersForStaticOnes) {
  struct Case {
    const char* name;
    DWORD style;
    UINT asks;
  } cases[] = {{"push", BS_PUSHBUTTON, WM_CTLCOLORBTN},
               {"default", BS_DEFPUSHBUTTON, WM_CTLCOLORBTN},
               {"check", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
               {"radio", BS_RADIOBUTTON, WM_CTLCOLORSTATIC},
               {"group", BS_GROUPBOX, WM_CTLCOLORSTATIC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND b = Make(c.name, c.style);
    rec().Take();
    UpdateWindow(b);
    // Filtering for both colour messages, not just the expected one, makes a button fail that asks
    // for the wrong kind or for both. The last field requires the button's own handle as lparam.
    ExpectSequence(Only(rec().Take(), {WM_CTLCOLORBTN, WM_CTLCOLORSTATIC}), {{"P", c.asks, kSent, kAny, W(c.name)}});
    DestroyWindow(b);
  }
}

TEST_F(Button, TheParentsBrushAndTextColourPaintACheckBox) {
  HWND b = Make("B", BS_AUTOCHECKBOX);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  rec().SetHandler([&](HWND, UINT m, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_CTLCOLORSTATIC) return std::nullopt;
    SetTextColor(reinterpret_cast<HDC>(wparam), RGB(255, 0, 0));
    return reinterpret_cast<LRESULT>(green);
  });
  SetWindowTextA(b, "WWWW");
  UpdateWindow(b);
  rec().SetHandler(nullptr);
  const Image image = ReadWindow(b);
  // The pixel is in row 1, second from the right, index 158 in an image 80 wide: clear of the box
  // and the text, so it shows the parent's brush. Image pixels are 0xRRGGBB, unlike a COLORREF, so
  // the red set with RGB(255, 0, 0) is counted below as 0xFF0000.
  EXPECT_EQ(image.rgb[static_cast<std::size_t>(1) * image.width + image.width - 2], 0x00FF00u);
  int red = 0;
  for (std::uint32_t c : image.rgb) red += c == 0xFF0000u;
  EXPECT_GT(red, 10);
  // The brush can go now: the handler that hands it out is removed and the image has been read.
  DeleteObject(green);
}

TEST_F(Button, AGroupBoxLetsTheMouseThroughToItsParent) {
  HWND g = Make("G", BS_GROUPBOX);
  (void)g;
  ClickAt(g, 40, 12);
  auto downs = Only(rec().Take(), {WM_LBUTTONDOWN});
  // Stops the test here if no press was recorded, since downs[0] would then read past the end.
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, parent_);
}

TEST_F(Button, TextAndFontTravelAsMessages) {
  HWND b = Make("B", BS_PUSHBUTTON);
  SetWindowTextA(b, "Cancel");
  EXPECT_EQ(wm::WindowText(b), "Cancel");
  HFONT font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(SendMessage(b, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
}

}  // namespace
}  // namespace platform::testing
