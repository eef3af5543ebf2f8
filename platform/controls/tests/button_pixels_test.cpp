// Buttons as they are drawn, against golden images (the GUI font has no antialiasing, so the
// images match exactly): push buttons in each state, check boxes and radio buttons in each state
// and with the text on either side, and a group box around two of them.
#include "platform/controls/tests/control_test_support.h"
#include "platform/window/activation.h"
#include "platform/window/painting.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

class ButtonPixels : public ControlTest {
 protected:
  Image Drawn() {
    InvalidateRect(parent_, nullptr, TRUE);
    Pump();
    return ReadWindow(parent_);
  }
};

TEST_F(ButtonPixels, PushButtonsNormalPressedFocusedDefaultAndDisabled) {
  Control("BUTTON", "normal", BS_PUSHBUTTON, "Normal", 10, 10, 90, 26, 1);
  HWND pressed = Control("BUTTON", "pressed", BS_PUSHBUTTON, "Pressed", 110, 10, 90, 26, 2);
  HWND focused = Control("BUTTON", "focused", BS_PUSHBUTTON, "&Focused", 210, 10, 90, 26, 3);
  Control("BUTTON", "default", BS_DEFPUSHBUTTON, "Default", 10, 50, 90, 26, 4);
  HWND disabled = Control("BUTTON", "disabled", BS_PUSHBUTTON, "Disabled", 110, 50, 90, 26, 5);
  Control("BUTTON", "left", BS_PUSHBUTTON | BS_LEFT, "Left", 210, 50, 90, 26, 6);
  SendMessage(pressed, BM_SETSTATE, TRUE, 0);
  SetFocus(focused);
  EnableWindow(disabled, FALSE);
  EXPECT_TRUE(MatchesGolden("push_buttons", Drawn()));
}

TEST_F(ButtonPixels, CheckBoxesAndRadioButtonsInEachStateAndTextSide) {
  struct Item {
    DWORD style;
    const char* text;
    bool checked, disabled, pushed;
  } items[] = {
      {BS_AUTOCHECKBOX, "Unchecked", false, false, false},   {BS_AUTOCHECKBOX, "Checked", true, false, false},
      {BS_AUTOCHECKBOX, "Disabled", true, true, false},      {BS_AUTOCHECKBOX, "Pushed", false, false, true},
      {BS_AUTOCHECKBOX | BS_LEFTTEXT, "Box right", true, false, false},
      {BS_AUTORADIOBUTTON, "Off", false, false, false},      {BS_AUTORADIOBUTTON, "On", true, false, false},
      {BS_RADIOBUTTON, "Disabled", true, true, false},       {BS_RADIOBUTTON, "Pushed", false, false, true},
      {BS_RADIOBUTTON | BS_LEFTTEXT | BS_RIGHT, "Box right", false, false, false},
  };
  int i = 0;
  for (const Item& item : items) {
    const int column = i / 5, row = i % 5;
    HWND b = Control("BUTTON", item.text, item.style, item.text, 10 + column * 150, 10 + row * 24, 120, 20, 10 + i);
    if (item.checked) SendMessage(b, BM_SETCHECK, BST_CHECKED, 0);
    if (item.pushed) SendMessage(b, BM_SETSTATE, TRUE, 0);
    if (item.disabled) EnableWindow(b, FALSE);
    ++i;
  }
  EXPECT_TRUE(MatchesGolden("check_and_radio", Drawn()));
}

TEST_F(ButtonPixels, AGroupBoxFramesTheButtonsWithinWithoutCoveringThem) {
  // Made first, so it lies above the two buttons: it still paints after them and around them.
  Control("BUTTON", "group", BS_GROUPBOX, "Options", 10, 10, 200, 100, 1);
  SetWindowLong(GetWindow(parent_, GW_CHILD), GWL_EXSTYLE, WS_EX_TRANSPARENT);
  Control("BUTTON", "one", BS_AUTORADIOBUTTON, "One", 20, 30, 100, 20, 2);
  Control("BUTTON", "two", BS_AUTOCHECKBOX, "Two", 20, 60, 100, 20, 3);
  EXPECT_TRUE(MatchesGolden("group_box", Drawn()));
}

}  // namespace
}  // namespace platform::testing
