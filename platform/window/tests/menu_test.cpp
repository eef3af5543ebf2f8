// Menu handles and their items: insertion by position and by command, states, texts, submenus,
// destruction, window bars and the system menu copy.
#include <string>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/window/menu.h"
#include "platform/window/menu_bar.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class Menus : public WindowTest {};

// The texts of a menu's items in order ("-" for a separator).
std::vector<std::string> Texts(HMENU menu) {
  std::vector<std::string> out;
  // Goes by position, as separators and submenu items cannot be told apart by a command id.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Tested before the text is read, since a separator has none.
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
      out.push_back("-");
      continue;
    }
    char text[64];
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out.push_back(text);
  }
  return out;
}

using Texts_ = std::vector<std::string>;

TEST_F(Menus, InsertByPositionAndByCommand) {
  struct Case {
    const char* what;
    UINT position;
    UINT flags;
    Texts_ expected;
  } cases[] = {
      {"position 0 goes first", 0, MF_BYPOSITION, {"x", "a", "b", "c"}},
      {"position 2 goes before the third", 2, MF_BYPOSITION, {"a", "b", "x", "c"}},
      {"a position past the end appends", 9, MF_BYPOSITION, {"a", "b", "c", "x"}},
      {"-1 appends", 0xFFFFFFFF, MF_BYPOSITION, {"a", "b", "c", "x"}},
      {"by command goes before the item with the id", 102, MF_BYCOMMAND, {"a", "x", "b", "c"}},
      {"an id that no item carries appends", 555, MF_BYCOMMAND, {"a", "b", "c", "x"}},
      {"an id only inside a submenu appends", 201, MF_BYCOMMAND, {"a", "b", "c", "x"}},
  };
  // Each case builds a, b and c anew, with c opening a submenu that holds 201. Inserting before
  // 102 gives a, x, b, c. The id 201 does not lead into the submenu: x goes to the end of the menu
  // itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 201, "s"));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 101, "a"));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 102, "b"));
    // From here on the menu owns the submenu, so destroying the menu is enough for both.
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "c"));
    ASSERT_TRUE(InsertMenuA(menu, c.position, c.flags, 300, "x"));
    EXPECT_EQ(Texts(menu), c.expected);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub));  // destroyed with its menu
  }
}

TEST_F(Menus, TheInsertionOrderOfThreeItems) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "a");
  AppendMenuA(menu, MF_STRING, 2, "b");
  // Position 0 goes ahead of both items, so the later positions shift by one: a moves to 1 and b
  // to 2.
  InsertMenuA(menu, 0, MF_BYPOSITION, 3, "c");
  EXPECT_EQ(Texts(menu), (Texts_{"c", "a", "b"}));
  EXPECT_EQ(GetMenuItemID(menu, 0), 3u);
  DeleteMenu(menu, 0, MF_BYPOSITION);
  EXPECT_EQ(Texts(menu), (Texts_{"a", "b"}));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  EXPECT_EQ(Texts(menu), (Texts_{"a", "b", "-", "-"}));
  // A separator appended with id 0 reports 0, not the failure value that a submenu item gives.
  EXPECT_EQ(GetMenuItemID(menu, 2), 0u);
  DestroyMenu(menu);
}

TEST_F(Menus, CommandsAreFoundDepthFirstInItemOrder) {
  // 7 is carried by an item of the first submenu and by a later item of the menu itself: the
  // submenu's comes first.
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 7, "inner");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
  AppendMenuA(menu, MF_STRING, 7, "outer");
  char text[32];
  // The length is that of "inner", without the terminating null.
  EXPECT_EQ(GetMenuStringA(menu, 7, text, sizeof text, MF_BYCOMMAND), 5);
  EXPECT_STREQ(text, "inner");
  // Changes the same item that the text search found: the inner one gets the tick and the outer
  // one keeps state 0.
  CheckMenuItem(menu, 7, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), 0u);
  // Deletes only the first match. The submenu is left empty but still in place, and the next
  // search for 7 passes through it to the outer item.
  EXPECT_TRUE(DeleteMenu(menu, 7, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(sub), 0);
  EXPECT_EQ(GetMenuStringA(menu, 7, text, sizeof text, MF_BYCOMMAND), 5);
  EXPECT_STREQ(text, "outer");
  DestroyMenu(menu);
}

TEST_F(Menus, StatesChecksAndTheirPreviousValues) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 50, "one");
  AppendMenuA(sub, MF_STRING, 51, "two");
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 10, "grey");
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 11, "ticked");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "more");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);

  // The state of a submenu item carries the number of its items in the second byte, so two items
  // add 0x200. Position 4 is one past the last item and 99 is no id here; both give 0xFFFFFFFF,
  // which no real state equals.
  struct Case {
    UINT item, flags, state;
  } states[] = {
      {10, MF_BYCOMMAND, MF_GRAYED},
      {11, MF_BYCOMMAND, MF_CHECKED},
      {2, MF_BYPOSITION, MF_POPUP | (2u << 8)},
      {3, MF_BYPOSITION, MF_SEPARATOR},
      {4, MF_BYPOSITION, 0xFFFFFFFF},
      {99, MF_BYCOMMAND, 0xFFFFFFFF},
  };
  for (const Case& c : states) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(GetMenuState(menu, c.item, c.flags), c.state);
  }
  // The previous state is returned, so the same call made twice gives MF_CHECKED and then
  // MF_UNCHECKED. Without MF_BYPOSITION, 11 is taken as a command id.
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_UNCHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), 0xFFFFFFFFu);
  // Position 0 is the item with id 10. It was greyed at creation, and that old state is what comes
  // back.
  EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 10, MF_GRAYED | MF_DISABLED), static_cast<BOOL>(MF_ENABLED));
  // The two flags are kept apart: an item that is greyed and disabled reports both bits.
  EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND), MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);
  // An item that opens a submenu has no command of its own, so its id reads as the failure value.
  EXPECT_EQ(GetMenuItemID(menu, 2), 0xFFFFFFFFu);
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  DestroyMenu(menu);
}

TEST_F(Menus, RadioItemsByPositionAndByCommand) {
  HMENU menu = CreatePopupMenu();
  // All four start with a tick, so a cleared one proves that the call reached it and a kept one
  // that it did not.
  for (UINT id = 20; id < 24; ++id) AppendMenuA(menu, MF_STRING | MF_CHECKED, id, "r");
  // The arguments are the first, the last and the checked item: 0 and 2 lose their tick, 1 keeps
  // it, and 3 is not touched.
  EXPECT_TRUE(CheckMenuRadioItem(menu, 0, 2, 1, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), 0u);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), 0u);
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), MF_CHECKED);  // outside the range
  // The same by id: of 21 to 23 only 23 stays checked.
  EXPECT_TRUE(CheckMenuRadioItem(menu, 21, 23, 23, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 21, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(menu, 23, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_FALSE(CheckMenuRadioItem(menu, 0, 1, 3, MF_BYPOSITION));  // the checked one outside
  EXPECT_FALSE(CheckMenuRadioItem(menu, 2, 6, 3, MF_BYPOSITION));  // past the end
  DestroyMenu(menu);
}

TEST_F(Menus, TextsAndTheirLengths) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "&Open\tCtrl+O");
  char text[8];
  // A null buffer asks for the length alone. "&Open" is 5, the tab 1 and "Ctrl+O" 6, which makes
  // 12; the ampersand counts like any other character.
  EXPECT_EQ(GetMenuStringA(menu, 1, nullptr, 0, MF_BYCOMMAND), 12);
  // Eight bytes hold seven characters and the terminating null, so the text is cut after the C and
  // the result is the copied length, not the full 12.
  EXPECT_EQ(GetMenuStringA(menu, 1, text, sizeof text, MF_BYCOMMAND), 7);
  EXPECT_STREQ(text, "&Open\tC");
  // For an id that is not found the buffer is emptied, so the text of the call before does not
  // stay in it.
  EXPECT_EQ(GetMenuStringA(menu, 2, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "");
  // Replaces the item in place with both a new text and a new id, so from here on it is found
  // under 5.
  EXPECT_TRUE(ModifyMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 5, "Close"));
  EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
  EXPECT_EQ(GetMenuStringA(menu, 5, text, sizeof text, MF_BYCOMMAND), 5);
  EXPECT_STREQ(text, "Close");
  DestroyMenu(menu);
}

TEST_F(Menus, SubmenusAreDestroyedByDeleteAndModifyButNotByRemove) {
  HMENU menu = CreatePopupMenu();
  HMENU a = CreatePopupMenu(), b = CreatePopupMenu(), c = CreatePopupMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "a");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "b");
  // Removing only detaches: a stays alive and belongs to the test again. The item for b moves up
  // to position 0, which the next call uses.
  EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(a));
  // The item gives up b for c, and b is destroyed because nothing holds it any more.
  EXPECT_TRUE(ModifyMenuA(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(c), "c"));
  EXPECT_FALSE(IsMenu(b));
  EXPECT_EQ(GetSubMenu(menu, 0), c);
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(c));
  // A removed submenu can go into another menu; a held one cannot.
  EXPECT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "a"));
  HMENU other = CreatePopupMenu();
  // Cleared first, so that the code checked below must come from this call.
  SetLastError(0);
  EXPECT_FALSE(AppendMenuA(other, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "again"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The refused item left nothing in this menu, so destroying it does not touch a, which goes with
  // the menu that holds it.
  DestroyMenu(other);
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(a));
}

TEST_F(Menus, RefusedItems) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
  // The first two cases would close a ring of menus, in which a depth-first search or the
  // destruction of a tree would find no end. The last passes a number that is no menu handle,
  // which has an error code of its own.
  struct Case {
    const char* what;
    HMENU into;
    UINT flags;
    UINT_PTR id;
    DWORD error;
  } cases[] = {
      {"a menu inside itself", menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), ERROR_INVALID_PARAMETER},
      {"a menu inside a menu below it", sub, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), ERROR_INVALID_PARAMETER},
      {"a bitmap item", menu, MF_BITMAP, 1, ERROR_INVALID_PARAMETER},
      {"an owner-drawn item", menu, MF_OWNERDRAW, 1, ERROR_INVALID_PARAMETER},
      {"a submenu that is no menu", menu, MF_POPUP, 12345, ERROR_INVALID_MENU_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_FALSE(AppendMenuA(c.into, c.flags, c.id, "x"));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A refused item changes nothing: the menu still has its one submenu and the submenu is still
  // empty.
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemCount(sub), 0);
  DestroyMenu(menu);
}

TEST_F(Menus, StaleAndMadeUpHandlesFail) {
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(DestroyMenu(menu));
  // If this menu takes the slot of the destroyed one, the old handle must still fail and not reach
  // the new menu.
  HMENU next = CreatePopupMenu();  // may take the same slot
  // A handle that was once valid, null, and a number that was never handed out must all fail
  // alike.
  const HMENU bad[] = {menu, nullptr, reinterpret_cast<HMENU>(std::uintptr_t{0x12345})};
  for (HMENU h : bad) {
    SetLastError(0);
    EXPECT_FALSE(IsMenu(h));
    EXPECT_EQ(GetMenuItemCount(h), -1);
    EXPECT_FALSE(AppendMenuA(h, MF_STRING, 1, "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(DestroyMenu(h));
  }
  // Shows that the append through the stale handle did not land in the new menu.
  EXPECT_EQ(GetMenuItemCount(next), 0);
  DestroyMenu(next);
}

TEST_F(Menus, SetMenuTakesRoomFromTheClientAreaAndNullKeepsTheMenu) {
  HWND w = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  RECT before{}, with_bar{}, after{};
  GetClientRect(w, &before);
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&File");
  EXPECT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  GetClientRect(w, &with_bar);
  // Client coordinates start at 0, so the row that the bar takes at the top shows as a smaller
  // bottom. One row is 19 pixels.
  EXPECT_EQ(with_bar.bottom, before.bottom - 19);
  // Null takes the bar off the window without destroying it, and the client area gets its height
  // back. The test owns the bar again and can set it once more below.
  EXPECT_TRUE(SetMenu(w, nullptr));
  EXPECT_EQ(GetMenu(w), nullptr);
  EXPECT_TRUE(IsMenu(bar));
  GetClientRect(w, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(DrawMenuBar(w));
  // A bar goes with its window; a destroyed bar leaves none.
  EXPECT_TRUE(SetMenu(w, bar));
  HMENU spare = CreateMenu();
  HWND other = Make("other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
  SetMenu(other, spare);
  // The window still has this bar when it is destroyed, and then reports no menu instead of a dead
  // handle.
  DestroyMenu(spare);
  EXPECT_EQ(GetMenu(other), nullptr);
  // Destroys the attached bar as well, and calls on the dead window then fail.
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(SetMenu(w, nullptr));
  EXPECT_FALSE(DrawMenuBar(w));
}

TEST_F(Menus, ChildWindowsHaveNoBar) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HMENU bar = CreateMenu();
  // The refused bar does not pass to the window, so the test has to destroy it itself.
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetMenu(child), nullptr);
  // Even with a width given, a child reserves no row.
  EXPECT_EQ(MenuBarHeight(child, 200), 0);
  EXPECT_EQ(GetSystemMenu(child, FALSE), nullptr);
  DestroyMenu(bar);
}

TEST_F(Menus, BarRowsWrap) {
  HWND w = Make("w", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
  // Without a menu there is no row at all, unlike the empty bar below.
  EXPECT_EQ(MenuBarHeight(w, 200), 0);
  HMENU bar = CreateMenu();
  SetMenu(w, bar);
  EXPECT_EQ(MenuBarHeight(w, 200), 19);  // an empty bar keeps its row
  const char* names[] = {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Window", "&Help"};
  for (const char* n : names) AppendMenuA(bar, MF_STRING, 1, n);
  // The height follows from the width passed in, not from the window's own: at 1000 all eight
  // items share one row, at 200 they need two.
  EXPECT_EQ(MenuBarHeight(w, 1000), 19);
  EXPECT_EQ(MenuBarHeight(w, 200), 38);
  // No item fits into a width of 1, yet each still gets a row, so eight items make 152 pixels.
  EXPECT_EQ(MenuBarHeight(w, 1), 8 * 19);  // one item a row at the least
}

TEST_F(Menus, SystemMenuCopyFollowsStateAndStyle) {
  // Restore is grey while the window is neither maximised nor minimised, and Minimize or Maximize
  // is grey while the window is already in that state. A style without the two boxes greys both.
  struct Case {
    const char* what;
    DWORD style;
    int show;
    std::vector<WPARAM> greyed;  // of Restore, Move, Size, Minimize, Maximize
  } cases[] = {
      {"sizable, restored", WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, {SC_RESTORE}},
      {"sizable, maximised", WS_OVERLAPPEDWINDOW, SW_MAXIMIZE, {0xF010, 0xF000, SC_MAXIMIZE}},
      {"sizable, minimised", WS_OVERLAPPEDWINDOW, SW_MINIMIZE, {0xF000, SC_MINIMIZE}},
      {"fixed frame without boxes", WS_CAPTION | WS_SYSMENU, SW_SHOWNORMAL,
       {SC_RESTORE, 0xF000, SC_MINIMIZE, SC_MAXIMIZE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = Make("w", c.style, 10, 10, 300, 200);
    // The state is set before the menu is fetched, as the greyed items depend on it.
    ShowWindow(w, c.show);
    HMENU system = GetSystemMenu(w, FALSE);
    ASSERT_NE(system, nullptr);
    // The copy is made once for each window: a second request returns the same handle.
    EXPECT_EQ(GetSystemMenu(w, FALSE), system);
    // Style and state change only which items are grey; the items and their order stay the same.
    EXPECT_EQ(Texts(system), (Texts_{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "-", "&Close\tAlt+F4"}));
    // The casts give the list a single element type, which a braced list in a range-based for
    // needs. SC_CLOSE is in none of the greyed lists, so it must be enabled in every case.
    for (UINT id : {UINT(SC_RESTORE), 0xF010u, 0xF000u, UINT(SC_MINIMIZE), UINT(SC_MAXIMIZE), UINT(SC_CLOSE)}) {
      bool greyed = false;
      for (WPARAM g : c.greyed) greyed = greyed || g == id;
      EXPECT_EQ(GetMenuState(system, id, MF_BYCOMMAND), greyed ? MF_GRAYED : 0u) << std::hex << id;
    }
    DestroyWindow(w);
    // The copy belongs to its window and is destroyed with it.
    EXPECT_FALSE(IsMenu(system));
  }
}

TEST_F(Menus, GreyedCloseAndTheRestoredSystemMenu) {
  HWND w = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  // Asked before the window has a copy of the menu: Close then counts as enabled.
  EXPECT_FALSE(IsSystemCloseGrayed(w));
  HMENU system = GetSystemMenu(w, FALSE);
  // Changes the window's own copy, and the query below reads the state from there. The result is
  // the previous state, enabled.
  EXPECT_EQ(EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_TRUE(IsSystemCloseGrayed(w));
  // TRUE throws the copy away and returns null. The old handle is dead from then on, and the
  // greyed Close is forgotten with it.
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(system));
  EXPECT_FALSE(IsSystemCloseGrayed(w));
  // A new copy with the default states, so Close is enabled again.
  HMENU fresh = GetSystemMenu(w, FALSE);
  EXPECT_EQ(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND), 0u);
  DeleteMenu(fresh, SC_CLOSE, MF_BYCOMMAND);
  EXPECT_TRUE(IsSystemCloseGrayed(w));  // no Close at all
}

}  // namespace
}  // namespace platform::testing
