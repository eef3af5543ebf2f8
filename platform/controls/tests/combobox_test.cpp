// The COMBOBOX control: its messages over the list and field, the drop-down list (open, pick,
// Escape, a click elsewhere), the keys, and the notifications its parent gets.
#include <string>
#include <vector>

#include "platform/controls/combobox.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/listbox.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/window/activation.h"
#include "platform/window/input_injection.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

// Drives combo boxes by messages and by injected desktop input, and counts the notifications the
// parent gets. The helpers find the list and the field through ComboList and ComboEdit, so the
// same steps serve kinds with and without an edit field.
class ComboBoxTest : public ControlTest {
 protected:
  // A combo box at 10, 10 of the parent, 120 wide and 100 high, holding the items.
  HWND Combo(DWORD style, const std::vector<std::string>& items) {
    HWND combo = Control(controls::kComboBoxClass, "C", style, "", 10, 10, 120, 100);
    for (const std::string& item : items) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    Pump();
    // Creation and filling may leave records behind; dropping them lets a test count from zero.
    rec().Take();
    return combo;
  }
  static std::string Text(HWND window) {
    char buffer[256] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
  }
  static void Key(BYTE key) {
    InjectDesktopKey(key, true);
    InjectDesktopKey(key, false);
    ControlTest::Pump();
  }
  // The screen point at the middle of item k of the dropped list.
  static POINT ItemPoint(HWND combo, int k) {
    // The item's rectangle is in the list's own client coordinates, so the list, not the combo
    // box, must do the conversion to the screen. That holds wherever the dropped list is placed.
    HWND list = controls::ComboList(combo);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + 10, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
  }
  static void ClickScreen(POINT p) {
    InjectDesktopMouseMove(p.x, p.y);
    Press(true);
    Press(false);
  }
  static int Count(const std::vector<Recorded>& commands, WORD code) {
    int n = 0;
    // The notification code is in the high word of WM_COMMAND's wparam; the low word is the
    // control's id.
    for (const Recorded& r : commands) n += HIWORD(r.wparam) == code ? 1 : 0;
    return n;
  }
};

TEST_F(ComboBoxTest, MessagesReachTheListAndTheField) {
  HWND combo = Combo(CBS_DROPDOWN, {"pear", "apple", "Apricot"});
  char buffer[64] = {};
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT answer;
  };
  // The rows run in order on one combo box, and later answers depend on earlier rows. After the
  // insertion the items are pear, fig, apple, Apricot, so item 3 has 7 letters, and a search after
  // item 2 finds Apricot at 3. Selecting "FI" picks fig at 1. Deleting pear leaves 3 items and
  // moves fig to 0, which is why the field still reads "fig" after the table. Keep this in mind
  // when adding or moving a row.
  const Case cases[] = {
      {"count", CB_GETCOUNT, 0, 0, 3},
      {"no selection", CB_GETCURSEL, 0, 0, CB_ERR},
      {"insert at 1", CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("fig"), 1},
      {"insert past the end", CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x"), CB_ERR},
      {"text length", CB_GETLBTEXTLEN, 3, 0, 7},
      {"text length of no item", CB_GETLBTEXTLEN, 9, 0, CB_ERR},
      {"text", CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer), 4},
      {"find prefix, case ignored", CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AP"), 2},
      {"find after 2, wrapping", CB_FINDSTRING, 2, reinterpret_cast<LPARAM>("ap"), 3},
      {"find exact", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("apricot"), 3},
      {"find nothing", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("apr"), CB_ERR},
      {"set data", CB_SETITEMDATA, 1, 77, CB_OKAY},
      {"get data", CB_GETITEMDATA, 1, 0, 77},
      {"data of no item", CB_GETITEMDATA, 9, 0, CB_ERR},
      {"select", CB_SETCURSEL, 2, 0, 2},
      {"selected", CB_GETCURSEL, 0, 0, 2},
      {"select no item", CB_SETCURSEL, 9, 0, CB_ERR},
      {"select string", CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FI"), 1},
      {"select missing string", CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zz"), CB_ERR},
      {"still selected", CB_GETCURSEL, 0, 0, 1},
      {"delete answers the rest", CB_DELETESTRING, 0, 0, 3},
      {"delete no item", CB_DELETESTRING, 9, 0, CB_ERR},
      {"list item height", CB_SETITEMHEIGHT, 0, 18, CB_OKAY},
      {"read back", CB_GETITEMHEIGHT, 0, 0, 18},
      {"field height", CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 20, CB_OKAY},
      {"field read back", CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0, 20},
      {"height out of range", CB_SETITEMHEIGHT, 0, 0, CB_ERR},
      {"dropped width is at least the control's", CB_SETDROPPEDWIDTH, 10, 0, 120},
      {"wider", CB_SETDROPPEDWIDTH, 200, 0, 200},
      {"read back width", CB_GETDROPPEDWIDTH, 0, 0, 200},
      {"extent", CB_SETHORIZONTALEXTENT, 300, 0, 0},
      {"extent read back", CB_GETHORIZONTALEXTENT, 0, 0, 300},
      {"top index of no item", CB_SETTOPINDEX, 9, 0, CB_ERR},
      {"top index", CB_SETTOPINDEX, 1, 0, CB_OKAY},
      {"closed", CB_GETDROPPEDSTATE, 0, 0, FALSE},
      {"limit", CB_LIMITTEXT, 3, 0, TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(SendMessage(combo, c.message, c.wparam, c.lparam), c.answer) << c.name;
  EXPECT_STREQ(buffer, "pear");
  // A selection made by program shows in the field and tells the parent nothing.
  EXPECT_EQ(Text(combo), "fig");
  EXPECT_EQ(Count(Commands(), CBN_SELCHANGE), 0);
  // The limit set on the combo box by the last row must have reached its edit field.
  EXPECT_EQ(SendMessage(controls::ComboEdit(combo), EM_GETLIMITTEXT, 0, 0), 3);
  // The drop-down kinds are as high as their field.
  RECT r{};
  GetWindowRect(combo, &r);
  // The window follows the field height of 20 set in the table, with 6 pixels more, and not the
  // height of 100 it was created with.
  EXPECT_EQ(r.bottom - r.top, 26);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Text(combo), "");
}

// The sort ignores case: by character codes "C" (67) would come before "a" (97), but here it must
// come last.
TEST_F(ComboBoxTest, SortedKindsSortTheirItems) {
  HWND combo = Combo(CBS_DROPDOWNLIST | CBS_SORT, {"b", "C", "a"});
  char buffer[8] = {};
  const char* expected[] = {"a", "b", "C"};
  for (int i = 0; i < 3; ++i) {
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, expected[i]) << i;
  }
  EXPECT_EQ(controls::ComboEdit(combo), nullptr);
  // The drop-down list's text is its selected item; setting it selects the item of that text.
  EXPECT_TRUE(SetWindowTextA(combo, "c"));
  // The match ignores case too: "c" selects item 2, whose own spelling "C" is what the text then
  // shows.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(combo), "C");
  SetWindowTextA(combo, "none");
  // A text that no item has leaves the selection where it was.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
}

// Runs one long sequence for both drop-down kinds, in which each step starts from the selection
// the last one left: a click picks 1, Escape keeps 1, Return picks 2, a click elsewhere keeps 2,
// and Up goes back to 1. CBN_SELCHANGE is expected just for the steps that settle on a new item.
TEST_F(ComboBoxTest, TheDroppedListPicksOnAClickAndClosesOnEscapeOrAClickElsewhere) {
  for (DWORD kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    SCOPED_TRACE(kind);
    HWND combo = Combo(kind, {"one", "two", "three"});
    HWND list = controls::ComboList(combo);
    // The control is 120 wide, so x 115 falls on the button at its right end.
    ClickAt(combo, 115, 10);  // the button
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetWindowLong(list, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    RECT field{}, dropped{};
    GetWindowRect(combo, &field);
    GetWindowRect(list, &dropped);
    EXPECT_EQ(dropped.top, field.bottom);
    EXPECT_EQ(dropped.left, field.left);
    ClickScreen(ItemPoint(combo, 1));
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(combo), "two");
    // The records are taken once and kept, because two different codes are counted in the same
    // batch.
    std::vector<Recorded> commands = Commands();
    EXPECT_EQ(Count(commands, CBN_SELCHANGE), 1);
    EXPECT_EQ(Count(commands, CBN_SETFOCUS), 1);

    // Escape closes without a change, also after the highlight moved.
    ClickAt(combo, 115, 10);
    Key(VK_DOWN);
    // While the list is open, Down already moves the selection that CB_GETCURSEL answers, from 1
    // to 2. Escape must therefore restore 1, and the parent must hear of neither change.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    Key(VK_ESCAPE);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(Commands(), CBN_SELCHANGE), 0);

    // F4 drops it, Down and Return pick the next item.
    Key(0x73);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(Text(combo), "three");
    EXPECT_EQ(Count(Commands(), CBN_SELCHANGE), 1);

    // A click elsewhere closes it without a change; the click is taken by the closing.
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    // The point 300, 200 of the parent lies well clear of the control, which spans x 10 to 130.
    ClickAt(parent_, 300, 200);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(Commands(), CBN_SELCHANGE), 0);

    // Closed, Up steps the selection and tells the parent.
    SetFocus(controls::ComboEdit(combo) ? controls::ComboEdit(combo) : combo);
    Pump();
    Key(VK_UP);
    EXPECT_EQ(Text(combo), "two");
    EXPECT_EQ(Count(Commands(), CBN_SELCHANGE), 1);
    DestroyWindow(combo);
    // The list must go with its combo box, or a topmost window would stay behind after each pass.
    EXPECT_FALSE(IsWindow(list));
  }
}

TEST_F(ComboBoxTest, TheSimpleKindShowsItsListAndTellsOfClicksAndEdits) {
  // Style 0 names neither drop-down kind and gives the simple one, whose list is a visible child
  // and whose window keeps its full height of 100.
  HWND combo = Combo(0, {"red", "green", "blue"});
  HWND list = controls::ComboList(combo);
  HWND edit = controls::ComboEdit(combo);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetParent(list), combo);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT r{};
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 100);
  const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  // One and a half item heights down is the middle of item 1: with a height of 16, y is 24, within
  // 16 to 31.
  ClickAt(list, 10, h + h / 2);
  EXPECT_EQ(Text(combo), "green");
  std::vector<Recorded> commands = Commands();
  EXPECT_EQ(Count(commands, CBN_SELCHANGE), 1);
  EXPECT_EQ(Count(commands, CBN_SETFOCUS), 1);
  // The click lands on the list part, yet the combo box as a whole keeps the focus, so no loss may
  // be told.
  EXPECT_EQ(Count(commands, CBN_KILLFOCUS), 0);
  ClickAt(list, 10, h + h / 2);  // the second click of a double click
  EXPECT_EQ(Count(Commands(), CBN_DBLCLK), 1);
  // Typing into the field is an edit change; text set by program is not.
  SetFocus(edit);
  Pump();
  // Empties the records after the focus moves to the field, so that the count below belongs to the
  // typed letter.
  rec().Take();
  InjectDesktopText("x");
  Pump();
  EXPECT_EQ(Count(Commands(), CBN_EDITCHANGE), 1);
  SetWindowTextA(combo, "typed");
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Count(Commands(), CBN_EDITCHANGE), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // This kind has nothing to drop: CB_SHOWDROPDOWN leaves the state FALSE although the list is in
  // view.
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  // The focus leaving the control and its parts is told once.
  SetFocus(parent_);
  Pump();
  // Compares the whole list of commands, so a second CBN_KILLFOCUS from one of the parts would
  // fail as well.
  ExpectSequence(Commands(), {Note("C", CBN_KILLFOCUS)});
}

}  // namespace
}  // namespace platform::testing
