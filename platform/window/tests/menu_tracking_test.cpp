// The menu loop: popups and the system menu driven by keys and the mouse through the desktop's
// input, menu-bar tracking, mnemonics, greyed items, placement and how picks are delivered.
#include <functional>
#include <string>
#include <vector>

#include "platform/window/desktop_input.h"
#include "platform/window/menu.h"
#include "platform/window/menu_bar.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Fixture that scripts the menu loop from inside. A tracking call blocks until the loop ends, so a
// test first hands its input to OnIdle, then tracks; the steps run from the owner's message
// handler while that call is still on the stack, one per WM_ENTERIDLE. What the pick produced is
// read afterwards, through Commands() for posted messages or straight from the recorder for sent
// ones. Setting the script after the tracking call would leave the loop without input.
class MenuTracking : public WindowTest {
 protected:
  using Step = std::function<void(HWND popup)>;

  void SetUp() override {
    WindowTest::SetUp();
    // The owner covers x 100 to 500 and y 100 to 400. The tests depend on that: popups open inside
    // it at (150, 150), and (480, 380) still counts as a press on the owner.
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  }

  // Each step runs when the menu loop has nothing left to do (WM_ENTERIDLE to the owner); once
  // they are all done, Alt ends the loop.
  void OnIdle(std::vector<Step> steps) {
    // Replaces the previous script and restarts both counters, so one test can track several times
    // with a fresh script for each run.
    steps_ = std::move(steps);
    next_ = 0;
    idles_ = 0;
    // Messages other than WM_ENTERIDLE are answered with nullopt, which leaves them to their
    // normal handling; WM_CLOSE, for example, still destroys the owner.
    rec().SetHandler([this](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
      if (message != WM_ENTERIDLE) return std::nullopt;
      EXPECT_EQ(wparam, MSGF_MENU);
      ++idles_;
      const HWND popup = reinterpret_cast<HWND>(lparam);
      if (next_ < steps_.size()) {
        // The index moves on before the step is called, so an idle that arrives while a step is
        // running gets the next step instead of repeating this one.
        steps_[next_++](popup);
      } else {
        // This keeps a test from hanging: a script that leaves the menu open is ended at the
        // following idle. It also means that a result of 0 alone doesn't prove the last step
        // closed the menu; idles_ can tell the two apart.
        Press(VK_MENU);
      }
      return 0;
    });
  }

  static void Press(BYTE vk) {
    InjectDesktopKey(vk, true);
    InjectDesktopKey(vk, false);
  }

  // One key per idle, so the loop has fully handled a key, including opening or closing a popup,
  // before the next one is injected. The key is captured by value because the steps outlive the
  // initializer list.
  static std::vector<Step> Keys(std::initializer_list<BYTE> keys) {
    std::vector<Step> steps;
    for (BYTE k : keys) steps.push_back([k](HWND) { Press(k); });
    return steps;
  }

  // Delivers what was posted and answers the menu commands the owner got.
  std::vector<Recorded> Commands() {
    // A posted WM_COMMAND isn't seen by the window procedure until it is dispatched, so the queue
    // is drained before the records are taken. The null window filter accepts messages for any
    // window of this thread.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return Only(rec().Take(), {WM_COMMAND, WM_SYSCOMMAND});
  }

  // Counts windows of class "#32768", the system's class for menu popups. Zero after tracking
  // shows that submenus were taken down as well as the first popup.
  static int PopupCount() {
    int n = 0;
    for (HWND w : headless::AllWindows()) {
      headless::WindowDescription d;
      if (headless::DescribeWindow(w, &d) && d.class_name == "#32768") ++n;
    }
    return n;
  }

  // A popup: New, Open (greyed), a separator, Recent (One, Two), Exit.
  static HMENU FileMenu() {
    // The submenu is built first because its handle goes into the item that opens it. The tests
    // destroy only the outer menu.
    HMENU recent = CreatePopupMenu();
    AppendMenuA(recent, MF_STRING, 20, "&One");
    AppendMenuA(recent, MF_STRING, 21, "&Two");
    HMENU menu = CreatePopupMenu();
    // Positions are New 0, Open 1, separator 2, Recent 3 and Exit 4; the mouse tests address items
    // by these positions and the keyboard tests expect the ids. The text after the tab is the
    // shortcut column.
    AppendMenuA(menu, MF_STRING, 10, "&New\tCtrl+N");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "&Open");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
    AppendMenuA(menu, MF_STRING, 12, "E&xit");
    return menu;
  }

  // A bar: File (Open, Save), Edit (Cut, Copy), Help (a command of its own).
  static HMENU Bar() {
    // The ids differ across both popups and the bar's own command, so the id in a WM_COMMAND is
    // enough to tell where the pick came from.
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 30, "&Open");
    AppendMenuA(file, MF_STRING, 31, "&Save");
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, 40, "Cu&t");
    AppendMenuA(edit, MF_STRING, 41, "&Copy");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    AppendMenuA(bar, MF_STRING, 50, "&Help");
    return bar;
  }

  // The centre of a popup item, items 17 pixels high under a frame of 3.
  static POINT ItemPoint(HWND popup, int item) {
    // Item 0 fills rows 3 to 19, so its point is top + 11; item 1 gives top + 28. The formula
    // takes items above as 17 pixels high, so a point below a separator needs correcting by the
    // caller.
    RECT r{};
    GetWindowRect(popup, &r);
    return {r.left + 30, r.top + 3 + 17 * item + 8};
  }

  HWND owner_ = nullptr;
  std::vector<Step> steps_;
  // Index of the next step, and so also the number of steps started since OnIdle.
  std::size_t next_ = 0;
  // Counts idles since OnIdle, including those that only pressed Alt. Zero means that the loop
  // never waited for input.
  int idles_ = 0;
};

TEST_F(MenuTracking, APopupPicksWithDownDownReturn) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "a");
  AppendMenuA(menu, MF_STRING, 2, "b");
  // Inserting at position 0 makes the order c, a, b. Two Downs therefore land on a, whose id 1 is
  // expected below; ids follow the item, not its position.
  InsertMenuA(menu, 0, MF_BYPOSITION, 3, "c");
  OnIdle(Keys({VK_DOWN, VK_DOWN, VK_RETURN}));
  // Drops what creating the owner recorded, so that only messages from the tracking are compared.
  rec().Take();
  // Without TPM_RETURNCMD the result only says whether tracking succeeded; the picked id arrives
  // in the posted WM_COMMAND.
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 150, 150, 0, owner_, nullptr));
  EXPECT_EQ(PopupCount(), 0);
  ExpectSequence(Commands(), {{"owner", WM_COMMAND, kPosted, 1, 0}});
  DestroyMenu(menu);
}

TEST_F(MenuTracking, TheSystemMenuFromTheKeyboardPicksCloseWithUpReturn) {
  // Up moves backwards past the first item and wraps to the last one, Close.
  OnIdle(Keys({VK_UP, VK_RETURN}));
  rec().Take();
  TrackSystemMenu(owner_, {110, 130}, true);
  EXPECT_EQ(PopupCount(), 0);
  // The system command is sent, not posted, so it is already recorded when tracking returns and no
  // pump is needed. WM_COMMAND is in the filter to show that none was sent alongside.
  auto records = Only(rec().Take(), {WM_SYSCOMMAND, WM_CLOSE, WM_COMMAND});
  ExpectSequence(records, {{"owner", WM_SYSCOMMAND, kSent, SC_CLOSE, 0}, {"owner", WM_CLOSE, kSent, 0, 0}});
  EXPECT_FALSE(IsWindow(owner_));
}

TEST_F(MenuTracking, TheSystemMenuFollowsTheWindowWhenItOpens) {
  HMENU system = GetSystemMenu(owner_, FALSE);
  EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);  // the program's own change
  // Restore is greyed because the window is neither maximised nor minimised at this point.
  EXPECT_EQ(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND), MF_GRAYED);
  ShowWindow(owner_, SW_MAXIMIZE);
  EXPECT_EQ(GetSystemMenu(owner_, FALSE), system);
  EXPECT_EQ(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND), MF_GRAYED);  // kept until it opens
  EXPECT_EQ(GetMenuState(system, SC_MINIMIZE, MF_BYCOMMAND), MF_GRAYED);
  // A lone Return picks Restore, so opening from the keyboard has already highlighted the first
  // item.
  OnIdle(Keys({VK_RETURN}));  // Restore, enabled now
  rec().Take();
  TrackSystemMenu(owner_, {0, 0}, true);
  // Maximise was greyed when the menu opened over a maximised window. The pick has since restored
  // the window, but item states are only brought up to date at opening, so the grey remains.
  EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND), MF_GRAYED);
  ExpectSequence(Only(rec().Take(), {WM_SYSCOMMAND}), {{"owner", WM_SYSCOMMAND, kSent, SC_RESTORE, 0}});
  EXPECT_FALSE(IsZoomed(owner_));
}

TEST_F(MenuTracking, KeysAndMnemonicsInPopups) {
  // An expected id of 0 means nothing was picked. Three Downs from no highlight go to New, Open
  // and then Recent, as the separator is passed over. Right or Return then opens the submenu with
  // One highlighted, so one more Down gives Two, id 21. After Left or Escape the highlight is back
  // on Recent, and Down reaches Exit, id 12. Letters are given as capitals because those are their
  // virtual key codes.
  struct Case {
    const char* what;
    std::initializer_list<BYTE> keys;
    UINT picked;
  } cases[] = {
      {"Down picks the first", {VK_DOWN, VK_RETURN}, 10},
      {"Up wraps to the last", {VK_UP, VK_RETURN}, 12},
      {"a greyed item is highlighted but never picked", {VK_DOWN, VK_DOWN, VK_RETURN}, 0},
      {"separators are skipped; Right opens a submenu", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 21},
      {"Return opens a submenu at its first item", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, 20},
      {"Left closes the submenu", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 12},
      {"Escape closes one level", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN}, 12},
      {"Escape at the top ends", {VK_DOWN, VK_ESCAPE}, 0},
      {"Alt ends", {VK_DOWN, VK_MENU}, 0},
      {"a mnemonic picks", {'X'}, 12},
      {"a mnemonic opens, the next picks there", {'R', 'T'}, 21},
      {"a greyed item's mnemonic only highlights", {'O', VK_RETURN}, 0},
      {"a letter no item has does nothing", {'Q', VK_DOWN, VK_RETURN}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU menu = FileMenu();
    OnIdle(Keys(c.keys));
    rec().Take();
    // With TPM_RETURNCMD the BOOL carries the command id itself, hence the cast of the expected
    // id.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), static_cast<BOOL>(c.picked));
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_TRUE(Commands().empty());  // TPM_RETURNCMD answers instead of posting
    DestroyMenu(menu);
  }
}

TEST_F(MenuTracking, SeveralItemsWithOneMnemonicAreCycled) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "&Alpha");
  AppendMenuA(menu, MF_STRING, 2, "&Apple");
  AppendMenuA(menu, MF_STRING, 3, "&Beta");
  // With two items sharing A, the letter only moves the highlight: first Alpha, then Apple. Return
  // is needed to pick, unlike a letter that belongs to a single item, which picks at once.
  OnIdle(Keys({'A', 'A', VK_RETURN}));
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), 2);
  DestroyMenu(menu);
}

TEST_F(MenuTracking, TheMousePicksOnRelease) {
  // The item is a position in FileMenu() and picked is its id, or 0 for none. In the cases
  // expecting 0 the press and release don't choose anything, and the Alt after the last step can
  // end the loop.
  struct Case {
    const char* what;
    UINT flags;
    MouseButton button;
    int item;
    UINT picked;
  } cases[] = {
      {"left button on an item", 0, MouseButton::kLeft, 0, 10},
      {"left button on a greyed item", 0, MouseButton::kLeft, 1, 0},
      {"right button without TPM_RIGHTBUTTON", 0, MouseButton::kRight, 0, 0},
      {"right button with TPM_RIGHTBUTTON", TPM_RIGHTBUTTON, MouseButton::kRight, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU menu = FileMenu();
    POINT at{};
    // Move, press and release are separate steps so that the loop handles them one by one.
    // Capturing locals by reference is fine here, since the steps run before TrackPopupMenu
    // returns.
    OnIdle({[&](HWND popup) {
              at = ItemPoint(popup, c.item);
              InjectDesktopMouseMove(at.x, at.y);
            },
            [&](HWND) { InjectDesktopMouseButton(c.button, true); },
            [&](HWND) { InjectDesktopMouseButton(c.button, false); }});
    EXPECT_EQ(TrackPopupMenu(menu, c.flags | TPM_RETURNCMD, 150, 150, 0, owner_, nullptr),
              static_cast<BOOL>(c.picked));
    DestroyMenu(menu);
  }
}

TEST_F(MenuTracking, HoverOpensASubmenuAndAPressOutsideDismisses) {
  HMENU menu = FileMenu();
  OnIdle({[](HWND popup) {
            // ItemPoint gives top + 62 for item 3, but the separator is 9 pixels high, not 17.
            // Taking off 17 and adding 9 gives top + 54, the middle of Recent, which spans top +
            // 46 to top + 62.
            const POINT p = ItemPoint(popup, 3);  // Recent, under New, Open and a separator
            InjectDesktopMouseMove(p.x, p.y - 17 + 9);
          },
          [](HWND popup) {
            // The submenu is the topmost popup now; its first item.
            const POINT p = ItemPoint(popup, 0);
            // No button was pressed on Recent; the popup passed to this step is the submenu
            // because the pointer resting there opened it.
            InjectDesktopMouseMove(p.x, p.y);
          },
          [](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, true); },
          [](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, false); }});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), 20);

  // On the owner, away from the popup.
  OnIdle({[](HWND) { InjectDesktopMouseMove(480, 380); },
          [](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, true); }});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), 0);
  // Two idles and no third: the press itself ended the loop, not the Alt that OnIdle would have
  // pressed next.
  EXPECT_EQ(idles_, 2);
  DestroyMenu(menu);
}

TEST_F(MenuTracking, PlacementFollowsTheAlignmentAndStaysOnTheDesktop) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "An item");
  AppendMenuA(menu, MF_STRING, 2, "Another item");
  RECT size{};
  // A first run only measures the popup. Its width depends on the text, so the expected positions
  // below are computed from it, and the rectangle has to be read while the popup is still open.
  OnIdle({[&](HWND popup) {
    GetWindowRect(popup, &size);
    Press(VK_ESCAPE);
  }});
  TrackPopupMenu(menu, 0, 200, 200, 0, owner_, nullptr);
  const int w = size.right - size.left, h = size.bottom - size.top;
  ASSERT_GT(w, 0);
  // Two items of 17 pixels plus a frame of 3 above and below, 40 in all.
  EXPECT_EQ(h, 2 * 17 + 6);
  // With h = 40, bottom alignment at y = 200 puts the top at 160 and centring puts it at 180. At y
  // = 760 the popup would reach 800, past the 768 pixel high desktop, so it opens upwards from the
  // point to 720. At y = 5 with bottom alignment the top would be -35 and is moved to 0.
  struct Case {
    const char* what;
    int x, y;
    UINT flags;
    int left, top;
  } cases[] = {
      {"left and top", 200, 200, TPM_LEFTALIGN | TPM_TOPALIGN, 200, 200},
      {"right and bottom", 200, 200, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 200 - w, 200 - h},
      {"centred", 200, 200, TPM_CENTERALIGN | TPM_VCENTERALIGN, 200 - w / 2, 200 - h / 2},
      {"flipped at the right and bottom edges", 1020, 760, 0, 1020 - w, 760 - h},
      {"kept on the desktop", 5, 5, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT r{};
    OnIdle({[&](HWND popup) {
      GetWindowRect(popup, &r);
      Press(VK_ESCAPE);
    }});
    TrackPopupMenu(menu, c.flags, c.x, c.y, 0, owner_, nullptr);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
  }
  DestroyMenu(menu);
}

TEST_F(MenuTracking, EmptyMenusAndBadOwnersAreNotTracked) {
  HMENU empty = CreatePopupMenu();
  HMENU menu = FileMenu();
  // An empty script presses Alt at the first idle, so a menu tracked by mistake ends and shows up
  // in idles_ instead of blocking the test.
  OnIdle({});
  EXPECT_FALSE(TrackPopupMenu(empty, 0, 10, 10, 0, owner_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 10, 10, 0, nullptr, nullptr));
  // The value 8 serves as a handle that names no window, and below as one that names no menu; both
  // are refused before the loop starts.
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 10, 10, 0, reinterpret_cast<HWND>(std::uintptr_t{8}), nullptr));
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(std::uintptr_t{8}), 0, 10, 10, 0, owner_, nullptr));
  EXPECT_EQ(idles_, 0);
  DestroyMenu(empty);
  DestroyMenu(menu);
}

TEST_F(MenuTracking, AQuitEndsTheLoopAndIsKept) {
  HMENU menu = FileMenu();
  OnIdle({[](HWND) { PostQuitMessage(5); }});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), 0);
  EXPECT_EQ(PopupCount(), 0);
  MSG msg;
  // GetMessage returns 0 only for WM_QUIT. The menu loop must stop on the quit yet leave it, with
  // its exit code, for the program's main loop, which would otherwise keep running.
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 5u);
  DestroyMenu(menu);
}

TEST_F(MenuTracking, OneMenuLoopAtATime) {
  HMENU menu = FileMenu();
  HMENU other = FileMenu();
  // Starts as TRUE so that the FALSE checked below can only have come from the refused nested
  // call.
  BOOL nested = TRUE;
  OnIdle({[&](HWND) {
    nested = TrackPopupMenu(other, 0, 10, 10, 0, owner_, nullptr);
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), 0);
  EXPECT_FALSE(nested);
  DestroyMenu(menu);
  DestroyMenu(other);
}

TEST_F(MenuTracking, TheOwnerGoingEndsTheLoop) {
  HMENU menu = FileMenu();
  // Posted, so the menu loop itself dispatches the close and loses its owner while tracking. No
  // WM_ENTERIDLE can reach the owner after that, so the loop has to notice by itself that the
  // window is gone.
  OnIdle({[this](HWND) { PostMessage(owner_, WM_CLOSE, 0, 0); }});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner_, nullptr), 0);
  EXPECT_FALSE(IsWindow(owner_));
  EXPECT_EQ(PopupCount(), 0);
  DestroyMenu(menu);
}

TEST_F(MenuTracking, APopupPickWithoutReturnCmdIsPostedAfterThePopupsAreGone) {
  HMENU menu = FileMenu();
  // Stays at -1 if no WM_COMMAND reaches the handler below, which makes the last check fail in
  // that case too.
  int popups_at_command = -1;
  OnIdle(Keys({VK_DOWN, VK_RETURN}));
  TrackPopupMenu(menu, 0, 150, 150, 0, owner_, nullptr);
  // The handler can be replaced after tracking because the command is still waiting in the queue;
  // Commands() then dispatches it to this one.
  rec().SetHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND) popups_at_command = PopupCount();
    return std::nullopt;
  });
  ExpectSequence(Commands(), {{"owner", WM_COMMAND, kPosted, 10, 0}});
  EXPECT_EQ(popups_at_command, 0);
  DestroyMenu(menu);
}

TEST_F(MenuTracking, TheMenuBarFromTheKeyboard) {
  // A mnemonic of 0 stands for Alt alone, which highlights File without opening it. From there
  // Right, Down opens Edit at Cut, a second Down moves to Copy and Return picks 41. A popup
  // reached by mnemonic, or by Right from another popup, already has its first item highlighted.
  // Bar mnemonics ignore case: both 'f' and 'F' open File.
  struct Case {
    const char* what;
    char mnemonic;
    std::initializer_list<BYTE> keys;
    std::vector<Expected> commands;
  } cases[] = {
      {"Alt alone, Right, Down opens Edit", 0, {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 41, 0}}},
      {"Alt alone, Left wraps to the bar's own command", 0, {VK_LEFT, VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 50, 0}}},
      {"a mnemonic opens its popup at the first item", 'e', {VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 40, 0}}},
      {"Right from a popup goes to the next bar item's", 'f', {VK_RIGHT, VK_DOWN, VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 41, 0}}},
      {"Left from the first popup wraps to the last item", 'f', {VK_LEFT, VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 50, 0}}},
      {"mnemonics inside the popup", 'F', {'S'}, {{"owner", WM_COMMAND, kPosted, 31, 0}}},
      {"a bar mnemonic from the bar", 0, {'E', VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 40, 0}}},
      {"Escape closes the popup, then the bar", 'f', {VK_ESCAPE, VK_ESCAPE}, {}},
      {"Escape, then another item", 'f', {VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN}, {{"owner", WM_COMMAND, kPosted, 40, 0}}},
      {"the bar's own command picked at once", 'h', {}, {{"owner", WM_COMMAND, kPosted, 50, 0}}},
      {"a mnemonic no item has", 'z', {}, {}},
  };
  // One bar serves every case, so a case also relies on the one before it having left no highlight
  // or open popup behind.
  HMENU bar = Bar();
  ASSERT_TRUE(SetMenu(owner_, bar));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnIdle(Keys(c.keys));
    rec().Take();
    TrackMenuBarFromKeyboard(owner_, c.mnemonic);
    EXPECT_EQ(PopupCount(), 0);
    ExpectSequence(Commands(), c.commands);
  }
}

TEST_F(MenuTracking, TheMenuBarFromTheMouse) {
  HMENU bar = Bar();
  ASSERT_TRUE(SetMenu(owner_, bar));
  RECT window{};
  GetWindowRect(owner_, &window);
  // The bar lies under the caption inside the sizing frame (4 + 19); File is its first item.
  const POINT file{window.left + 4 + 5, window.top + 4 + 19 + 9};
  // The press that opens File is followed by its release over the same item, which must not close
  // the popup; the later steps then choose Save, item 1, with a full click.
  OnIdle({[&](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, false); },  // release over File: stays open
          [](HWND popup) {
            const POINT p = ItemPoint(popup, 1);
            InjectDesktopMouseMove(p.x, p.y);
          },
          [](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, true); },
          [](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, false); }});
  // The button call carries no position, so the pointer has to be over File before the press.
  InjectDesktopMouseMove(file.x, file.y);
  rec().Take();
  // The press on the bar reaches DefWindowProc as WM_NCLBUTTONDOWN(HTMENU), which tracks the bar.
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  // Commands() pumps until the queue is empty, so a WM_COMMAND posted while an earlier message is
  // being dispatched is still delivered in the same call.
  ExpectSequence(Commands(), {{"owner", WM_COMMAND, kPosted, 31, 0}});

  // A press on the open item closes the menu.
  OnIdle({[&](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, false); },
          [&](HWND) { InjectDesktopMouseButton(MouseButton::kLeft, true); }});
  InjectDesktopMouseMove(file.x, file.y);
  TrackMenuBarFromMouse(owner_, file);
  EXPECT_EQ(PopupCount(), 0);
  EXPECT_TRUE(Commands().empty());
  // Both steps ran, so the menu was still open after the release and it was there for the second
  // press.
  EXPECT_EQ(next_, 2u);

  // A press outside the bar is not tracked at all.
  OnIdle({});
  // The point (300, 300) is inside the owner but well below its bar. With no idle counted, the
  // call returned without entering the loop.
  TrackMenuBarFromMouse(owner_, {window.left + 200, window.top + 200});
  EXPECT_EQ(idles_, 0);
}

}  // namespace
}  // namespace platform::testing
