// The LISTBOX control: its messages, sorted insertion, and selection by mouse and keys in the
// three selection kinds, with LBN_SELCHANGE for user changes only.
#include <string>
#include <vector>

#include "platform/controls/listbox.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_input.h"
#include "platform/window/input_injection.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Drives list boxes with window messages and injected desktop input, then checks their answers,
// their selection and the WM_COMMAND notifications recorded on the way. List builds the control,
// measures its item height and empties the recorder, so a later SelChanges counts what the test
// itself caused. Click turns an item index into a desktop point using that measured height, so it
// fits the list made last. Click and Key both pump the queue before they return, so the selection
// can be read straight after them.
class ListBoxTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterListBoxClass());
    parent_ = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
  }
  // The controls free their state when they are destroyed; a reset of the desktop only drops them.
  void TearDown() override {
    // Destroying the parent destroys its child lists as well, so a test may leave its lists open.
    DestroyWindow(parent_);
    WindowTest::TearDown();
  }
  // A list at 10, 10 of the parent, five items high, holding the items.
  HWND List(DWORD style, const std::vector<std::string>& items) {
    // LBS_NOTIFY makes the list send its LBN_ codes to the parent, and LBS_NOINTEGRALHEIGHT keeps
    // the control from rounding the height that is set below.
    HWND list = Make("L", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | style, 10, 10, 150, 100, parent_,
                     0, controls::kListBoxClass);
    // The height of 100 at creation is provisional: the item height can be asked for once the
    // control exists, and the window is then cut to exactly five rows. The scrolling check in the
    // key test depends on that.
    item_height_ = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(list, nullptr, 0, 0, 150, item_height_ * 5, SWP_NOMOVE | SWP_NOZORDER);
    // With LBS_SORT an item's index follows the sort order, not its place in this vector.
    for (const std::string& item : items) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // Whatever creation and filling left in the queue is handled first and then dropped from the
    // recorder, so it cannot be counted later.
    Pump();
    rec().Take();
    return list;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // A click on item k, with keys held.
  void Click(int k, std::vector<BYTE> held = {}) {
    for (BYTE key : held) InjectKey(GetFocus() ? GetFocus() : parent_, key, true);
    // Desktop coordinates: the parent is at 0, 0 and the list at 10, 10. With a height of 16, item
    // 3 is hit at y = 10 + 48 + 8 = 66, the middle of its row. This holds while the list is not
    // scrolled.
    InjectDesktopMouseMove(30, 10 + k * item_height_ + item_height_ / 2);
    InjectDesktopMouseButton(MouseButton::kLeft, true);
    InjectDesktopMouseButton(MouseButton::kLeft, false);
    // The click must be handled while the keys are still down, or the list would see it without
    // Ctrl or Shift.
    Pump();
    // The focus is asked for again because the click may have moved it to the list.
    for (BYTE key : held) InjectKey(GetFocus() ? GetFocus() : parent_, key, false);
    Pump();
  }
  static void Key(HWND list, BYTE key, bool shift = false) {
    if (shift) InjectKey(list, VK_SHIFT, true);
    InjectKey(list, key, true);
    InjectKey(list, key, false);
    // Shift goes up after this pump, so the key is handled with Shift still held.
    Pump();
    if (shift) InjectKey(list, VK_SHIFT, false);
    Pump();
  }
  // The selected items as a string of indexes.
  static std::string Selected(HWND list) {
    std::string out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // The test for > 0 keeps LB_ERR, which is negative, from counting as selected. Items 1 and 3
      // give "13", which is unambiguous while a list has at most ten items.
      if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out += std::to_string(i);
    }
    return out;
  }
  // Counts the LBN_SELCHANGE codes since the recorder was last emptied. It takes all the records,
  // so a second call starts from zero and other notifications are lost to later checks.
  static int SelChanges() {
    int n = 0;
    for (const Recorded& r : Only(rec().Take(), {WM_COMMAND})) n += HIWORD(r.wparam) == LBN_SELCHANGE ? 1 : 0;
    return n;
  }
  static std::string Text(HWND list, int k) {
    // LB_GETTEXT is given no buffer size, so an item may have at most 255 characters here.
    char buffer[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }

  HWND parent_ = nullptr;
  int item_height_ = 16;
};

TEST_F(ListBoxTest, SortedInsertionFoldsWindows1252CaseAndKeepsEqualItemsInOrder) {
  // "\xC9" (E acute) folds to "\xE9"; "\x8A" (S caron) to "\x9A".
  HWND list = List(LBS_SORT, {"b", "B2", "a", "A", "\xE9t\xE9", "\xC9T\xC9", "\x9A", "\x8A", "c"});
  // Items compare by folded bytes: 0x9A sorts after "c" (0x63) and before 0xE9. Items that fold
  // alike, such as "a" and "A", stay in the order they were added, and "b" precedes the longer
  // "B2".
  const std::vector<std::string> expected = {"a", "A", "b", "B2", "c", "\x9A", "\x8A", "\xE9t\xE9", "\xC9T\xC9"};
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Text(list, static_cast<int>(i)), expected[i]) << i;
  // "AA" folds to "aa", which goes after "a" and "A" and before "b", hence index 2.
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("AA")), 2);
  // LB_INSERTSTRING does not sort.
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz")), 0);
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("no")), LB_ERR);
  EXPECT_EQ(controls::FoldCase1252(0xD7), 0xD7);  // the multiplication sign has no lower case
  // The distance between the cases varies: 0x20 for 0xC9, 0x10 for 0x8A and 0x60 here, so one
  // fixed offset would not do.
  EXPECT_EQ(controls::FoldCase1252(0x9F), 0xFF);
}

TEST_F(ListBoxTest, MessagesAnswerAsTheProtocolSays) {
  HWND list = List(0, {"apple", "banana", "cherry", "Apricot", "blue"});
  // The rows run in order on one list, and the last two depend on it: LB_SELECTSTRING selects item
  // 2, which LB_GETCURSEL then reports. A search begins after the item in wParam, so -1 starts at
  // item 0, while 3 tries item 4 and then wraps to item 0.
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    const char* text;  // lParam
    LRESULT answer;
  } cases[] = {
      {"single selection has no count", LB_GETSELCOUNT, 0, nullptr, LB_ERR},
      {"prefix, case ignored, from the start", LB_FINDSTRING, static_cast<WPARAM>(-1), "AP", 0},
      {"prefix after the start", LB_FINDSTRING, 0, "ap", 3},
      {"prefix wraps", LB_FINDSTRING, 3, "ap", 0},
      {"empty text finds item 0", LB_FINDSTRING, 2, "", 0},
      {"no match", LB_FINDSTRING, static_cast<WPARAM>(-1), "x", LB_ERR},
      {"exact, case ignored", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "BLUE", 4},
      {"exact is not a prefix", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "blu", LB_ERR},
      {"text length", LB_GETTEXTLEN, 1, nullptr, 6},
      {"text length out of range", LB_GETTEXTLEN, 5, nullptr, LB_ERR},
      {"no selection yet", LB_GETCURSEL, 0, nullptr, LB_ERR},
      {"set cursel out of range", LB_SETCURSEL, 9, nullptr, LB_ERR},
      {"set sel on a single list", LB_SETSEL, 1, nullptr, LB_ERR},
      {"select string", LB_SELECTSTRING, static_cast<WPARAM>(-1), "ch", 2},
      {"after it, the current item", LB_GETCURSEL, 0, nullptr, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(list, c.message, c.wparam, reinterpret_cast<LPARAM>(c.text)), c.answer) << c.name;
  }
  const int h = item_height_;
  // The whole result is compared, so this also requires a high word of 0: the point is inside the
  // list, on item 1.
  EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), 1);
  // Below the last item and outside the client area: the high word is 1.
  HWND tall = Make("T", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 200, 10, 100, h * 8, parent_, 0,
                   controls::kListBoxClass);
  SendMessage(tall, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  // One item in a window eight rows high leaves blank space, so y = 3h is inside the client area
  // but below the item. The next point fails on x instead, 500 against a width of 100.
  EXPECT_EQ(HIWORD(SendMessage(tall, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h * 3))), 1);
  EXPECT_EQ(HIWORD(SendMessage(tall, LB_ITEMFROMPOINT, 0, MAKELPARAM(500, 2))), 1);
  EXPECT_EQ(HIWORD(SendMessage(tall, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 2))), 0);
  RECT r{};
  EXPECT_EQ(SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, 2 * h);
  EXPECT_EQ(r.bottom, 3 * h);
  EXPECT_EQ(SendMessage(list, LB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  // Item data, and deletion moving the current item.
  EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 4, 77), LB_OKAY);
  // Four items remain. Those after the deleted one move down by one, so the data set on item 4 is
  // read at 3 and the current item goes from 2 to 1.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 3, 0), 77);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SelChanges(), 0);  // nothing made by program is told
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, MouseSelectionInTheThreeKinds) {
  struct Step {
    int item;
    std::vector<BYTE> held;
    const char* selected;
    int changes;
  };
  // Each step builds on the selection left by the one before. In the extended list, Shift extends
  // from the anchor at 1 to 3 ("123"), Ctrl adds 0 and then takes 2 out ("013"), and a plain click
  // on 4 drops the rest. In the multiple list a plain click toggles its item. Clicking the
  // selected item of a single list reports no change.
  struct Case {
    const char* name;
    DWORD style;
    std::vector<Step> steps;
  } cases[] = {
      {"single", 0, {{1, {}, "1", 1}, {1, {}, "1", 0}, {3, {VK_CONTROL}, "3", 1}}},
      {"multiple", LBS_MULTIPLESEL, {{1, {}, "1", 1}, {3, {}, "13", 1}, {1, {}, "3", 1}}},
      {"extended",
       LBS_EXTENDEDSEL,
       {{1, {}, "1", 1}, {3, {VK_SHIFT}, "123", 1}, {0, {VK_CONTROL}, "0123", 1}, {2, {VK_CONTROL}, "013", 1},
        {4, {}, "4", 1}}},
      {"no selection", LBS_NOSELECTION, {{1, {}, "", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND list = List(c.style, {"a", "b", "c", "d", "e"});
    int k = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(k++);
      Click(s.item, s.held);
      EXPECT_EQ(Selected(list), s.selected);
      EXPECT_EQ(SelChanges(), s.changes);
    }
    // The next list is made at the same place, so this one has to go before it.
    DestroyWindow(list);
  }
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndAFirstLetterFindsTheNextItem) {
  HWND list = List(0, {"alpha", "beta", "bravo", "charlie", "delta", "echo", "foxtrot"});
  SetFocus(list);
  Pump();
  rec().Take();
  // The first Down gives 1, not 0, because the caret starts on item 0 even though nothing is
  // selected.
  struct Step {
    BYTE key;
    int cur;
  } steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {0x23 /* End */, 6}, {0x24 /* Home */, 0}};
  for (const Step& s : steps) {
    Key(list, s.key);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), s.cur) << static_cast<int>(s.key);
  }
  EXPECT_EQ(SelChanges(), 5);
  // The first letter: from after the caret, wrapping.
  SendMessage(list, WM_CHAR, 'b', 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  SendMessage(list, WM_CHAR, 'B', 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  // From item 2 the search passes 3 to 6 and item 0, then finds "beta" at 1 again.
  SendMessage(list, WM_CHAR, 'b', 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  // The top index follows the caret.
  Key(list, 0x23);
  // Seven items in five rows: with item 6 on the last row, the top one is 6 - 4 = 2.
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2);
}

TEST_F(ListBoxTest, ExtendedKeysWithShiftAndSpaceInAMultipleList) {
  HWND extended = List(LBS_EXTENDEDSEL, {"a", "b", "c", "d"});
  SetFocus(extended);
  Pump();
  Key(extended, VK_DOWN);
  // The plain Down set the anchor at 1; each Down with Shift moves only the far end, first to 2
  // and then to 3.
  Key(extended, VK_DOWN, true);
  Key(extended, VK_DOWN, true);
  EXPECT_EQ(Selected(extended), "123");
  DestroyWindow(extended);
  HWND multiple = List(LBS_MULTIPLESEL, {"a", "b", "c", "d"});
  SetFocus(multiple);
  Pump();
  Key(multiple, VK_DOWN);
  EXPECT_EQ(Selected(multiple), "");  // the caret moves alone
  Key(multiple, VK_SPACE);
  Key(multiple, VK_DOWN);
  Key(multiple, VK_SPACE);
  EXPECT_EQ(Selected(multiple), "12");
  EXPECT_EQ(SendMessage(multiple, LB_GETSELCOUNT, 0, 0), 2);
  int items[4] = {};
  // wParam is the capacity of the array, and the answer is the number of indexes written.
  EXPECT_EQ(SendMessage(multiple, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 2);
  // The low word is the first item and the high word the last, which is included. In LB_SETSEL
  // below, an index of -1 means every item.
  SendMessage(multiple, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 3));
  EXPECT_EQ(Selected(multiple), "0123");
  SendMessage(multiple, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(Selected(multiple), "");
}

TEST_F(ListBoxTest, DoubleClickAndFocusNotifications) {
  HWND list = List(0, {"a", "b"});
  Click(1);
  // A second press on the same spot arrives as a double click. Item 1 is already selected, so it
  // adds LBN_DBLCLK but no second LBN_SELCHANGE.
  Click(1);
  std::vector<WORD> codes;
  for (const Recorded& r : Only(rec().Take(), {WM_COMMAND})) codes.push_back(HIWORD(r.wparam));
  EXPECT_EQ(codes, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
  SetFocus(parent_);
  // No pump is needed, since the notification is sent and not posted. The low word of wParam is
  // the list's control id, 0, and lParam is its window.
  ExpectSequence(Only(rec().Take(), {WM_COMMAND}),
                 {{"P", WM_COMMAND, kSent, MAKEWPARAM(0, LBN_KILLFOCUS), W("L")}});
  (void)list;
}

}  // namespace
}  // namespace platform::testing
