// The EDIT control driven as a user drives it (keys and clicks through the input queue) and through
// its messages, with a recording parent: editing tables (text, selection and caret after each
// step), notifications, limits, case and password styles, read-only, undo, line queries,
// scrolling, tab stops, the clipboard and the caret's blink.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/controls/edit_messages.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/text_calls.h"
#include "platform/system/clipboard.h"
#include "platform/window/activation.h"
#include "platform/window/device_context.h"
#include "platform/window/input_injection.h"
#include "platform/window/painting.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/system_metrics.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;
using controls::EditCaret;

constexpr int kEditId = 7;

class EditControl : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clipboard::ResetClipboard();
    ASSERT_TRUE(controls::RegisterEditClass());
    parent_ = Make("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  }
  void TearDown() override {
    clipboard::ResetClipboard();
    WindowTest::TearDown();
  }

  HWND MakeEdit(DWORD style, const char* text = "", int width = 200, int height = 100) {
    edit_ = CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
    rec().Name(edit_, "E");
    SetFocus(edit_);
    Pump();
    rec().Take();
    return edit_;
  }

  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  // Plain characters are typed as WM_CHAR; {Name} presses a key, with S- (Shift) and C- (Ctrl)
  // held: {S-Left}, {C-z}.
  void Keys(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != '{') {
        SendMessage(edit_, WM_CHAR, static_cast<unsigned char>(keys[i]), 1);
        continue;
      }
      const std::size_t close = keys.find('}', i);
      std::string name = keys.substr(i + 1, close - i - 1);
      i = close;
      bool shift = false, control = false;
      while (name.size() > 2 && name[1] == '-') {
        (name[0] == 'S' ? shift : control) = true;
        name = name.substr(2);
      }
      Press(KeyOf(name), shift, control);
    }
  }

  void Press(BYTE vk, bool shift, bool control) {
    if (shift) InjectKey(edit_, VK_SHIFT, true);
    if (control) InjectKey(edit_, VK_CONTROL, true);
    InjectKey(edit_, vk, true);
    InjectKey(edit_, vk, false);
    if (control) InjectKey(edit_, VK_CONTROL, false);
    if (shift) InjectKey(edit_, VK_SHIFT, false);
    Pump();
  }

  static BYTE KeyOf(const std::string& name) {
    static const std::pair<const char*, BYTE> kKeys[] = {
        {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},     {"Down", VK_DOWN},     {"Home", VK_HOME},
        {"End", VK_END},   {"Back", VK_BACK},   {"Del", VK_DELETE}, {"Return", VK_RETURN}, {"Tab", VK_TAB},
        {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},  {"Ins", VK_INSERT}};
    for (const auto& [n, vk] : kKeys) {
      if (name == n) return vk;
    }
    if (name.size() == 1) return static_cast<BYTE>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
    ADD_FAILURE() << "no key " << name;
    return 0;
  }

  std::string Text() const { return wm::WindowText(edit_); }
  std::pair<DWORD, DWORD> Selection() const {
    DWORD start = 0, end = 0;
    SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  // The client x of a position on the first line, in the control's font.
  int XOf(const std::string& line, std::size_t position) const {
    HDC dc = GetDC(edit_);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(position), &size);
    SelectObject(dc, old);
    ReleaseDC(edit_, dc);
    return 1 + size.cx;
  }
  int LineHeight() const {
    HDC dc = GetDC(edit_);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(edit_, dc);
    return tm.tmHeight;
  }

  std::vector<WORD> Notifications() {
    std::vector<WORD> codes;
    for (const Recorded& r : Only(rec().Take(), {WM_COMMAND})) {
      EXPECT_EQ(LOWORD(r.wparam), kEditId);
      EXPECT_EQ(r.lparam, reinterpret_cast<LPARAM>(edit_));
      codes.push_back(HIWORD(r.wparam));
    }
    return codes;
  }

  // How often the parent was asked for the control's colours with this message.
  std::size_t ColourAsks(UINT message) {
    std::size_t count = 0;
    for (const Recorded& r : Only(rec().Take(), {message})) count += r.lparam == reinterpret_cast<LPARAM>(edit_);
    return count;
  }

  struct Step {
    const char* keys;
    const char* text;
    DWORD start, end;
    std::size_t caret;
  };
  void RunSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.keys);
      Keys(step.keys);
      EXPECT_EQ(Text(), step.text);
      EXPECT_EQ(Selection(), std::make_pair(step.start, step.end));
      EXPECT_EQ(EditCaret(edit_), step.caret);
    }
  }

  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(EditControl, SingleLineKeys) {
  MakeEdit(ES_AUTOHSCROLL);
  RunSteps({
      {"hello world", "hello world", 11, 11, 11},
      {"{Left}{Left}", "hello world", 9, 9, 9},
      {"{S-Left}", "hello world", 8, 9, 8},
      {"{S-C-Left}", "hello world", 6, 9, 6},
      {"{Left}", "hello world", 6, 6, 6},            // a selection collapses to its start
      {"{C-Left}", "hello world", 0, 0, 0},
      {"{C-Right}", "hello world", 6, 6, 6},
      {"{S-End}", "hello world", 6, 11, 11},
      {"{Right}", "hello world", 11, 11, 11},
      {"{S-Home}X", "X", 1, 1, 1},                   // typing replaces the selection
      {"ab{Back}", "Xa", 2, 2, 2},
      {"{Home}{Del}", "a", 0, 0, 0},
      {"{Return}{Tab}", "a", 0, 0, 0},               // a single line keeps neither
      {"{Up}", "a", 0, 0, 0},
      {"{Down}", "a", 1, 1, 1},                      // Up and Down go as Left and Right
      {"{Del}", "a", 1, 1, 1},
      {"{Home}{Back}", "a", 0, 0, 0},
  });
}

TEST_F(EditControl, MultiLineKeys) {
  MakeEdit(ES_MULTILINE);
  RunSteps({
      {"ab{Return}cd", "ab\r\ncd", 6, 6, 6},
      {"{Up}", "ab\r\ncd", 2, 2, 2},
      {"{S-Down}", "ab\r\ncd", 2, 6, 6},
      {"{Right}", "ab\r\ncd", 6, 6, 6},
      {"{Left}{Left}{Left}", "ab\r\ncd", 2, 2, 2},  // the line break is one step
      {"{Right}", "ab\r\ncd", 4, 4, 4},
      {"{Back}", "abcd", 2, 2, 2},                  // and one deletion
      {"{Return}{Del}", "ab\r\nd", 4, 4, 4},
      {"{Tab}x", "ab\r\n\txd", 6, 6, 6},
      {"{C-Home}", "ab\r\n\txd", 0, 0, 0},
      {"{S-C-End}", "ab\r\n\txd", 0, 7, 7},
      {"{S-C-Left}", "ab\r\n\txd", 0, 5, 5},
      {"{End}", "ab\r\n\txd", 7, 7, 7},
      {"{Home}", "ab\r\n\txd", 4, 4, 4},
      {"{PgUp}", "ab\r\n\txd", 0, 0, 0},
      {"{PgDn}", "ab\r\n\txd", 4, 4, 4},
  });
}

TEST_F(EditControl, ClipboardKeysAndMessages) {
  MakeEdit(ES_MULTILINE);
  RunSteps({
      {"one{Return}two{S-Up}", "one\r\ntwo", 3, 8, 3},
      {"{C-c}{C-End}{C-v}", "one\r\ntwo\r\ntwo", 13, 13, 13},
      {"{S-Home}{C-x}", "one\r\ntwo\r\n", 10, 10, 10},
      {"{S-Ins}", "one\r\ntwo\r\ntwo", 13, 13, 13},
      {"{C-z}", "one\r\ntwo\r\n", 10, 10, 10},       // the paste undone
      {"{C-Home}{S-Right}{C-Ins}{C-End}{S-Ins}", "one\r\ntwo\r\no", 11, 11, 11},
      {"{S-Left}{S-Del}", "one\r\ntwo\r\n", 10, 10, 10},
  });
  // The clipboard holds CF_TEXT with its terminating byte.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE block = GetClipboardData(CF_TEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 2u);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "o");
  GlobalUnlock(block);
  CloseClipboard();

  // The messages do the same; a single-line control pastes the first line only.
  HWND multi = edit_;
  MakeEdit(ES_AUTOHSCROLL, "x");
  SendMessage(multi, EM_SETSEL, 0, -1);
  SendMessage(multi, WM_COPY, 0, 0);
  SendMessage(edit_, EM_SETSEL, 0, -1);
  SendMessage(edit_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "one");
  SendMessage(edit_, EM_SETSEL, 1, 2);
  SendMessage(edit_, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), "oe");
  SendMessage(edit_, EM_SETSEL, 0, 1);
  SendMessage(edit_, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), "e");
  SendMessage(edit_, EM_SETSEL, -1, 0);
  SendMessage(edit_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "ne");
}

TEST_F(EditControl, MouseEditing) {
  const std::string text = "alpha beta gamma";
  MakeEdit(ES_AUTOHSCROLL, text.c_str(), 300, 30);
  const int y = 5;
  struct Click {
    const char* what;
    std::size_t at;  // the position under the pointer
    bool shift, twice, drag_to_end;
    DWORD start, end;
    std::size_t caret;
  } clicks[] = {
      {"click", 2, false, false, false, 2, 2, 2},
      {"shift click extends", 8, true, false, false, 2, 8, 8},
      {"click collapses", 7, false, false, false, 7, 7, 7},
      {"drag selects", 1, false, false, true, 1, 16, 16},
      {"double click selects the word", 8, false, true, false, 6, 10, 10},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.what);
    const int x = XOf(text, c.at);
    if (c.shift) InjectKey(edit_, VK_SHIFT, true);
    InjectMouseButton(edit_, MouseButton::kLeft, true, x, y);
    if (c.drag_to_end) InjectMouseMove(edit_, 290, y);
    InjectMouseButton(edit_, MouseButton::kLeft, false, c.drag_to_end ? 290 : x, y);
    if (c.twice) {
      InjectMouseButton(edit_, MouseButton::kLeft, true, x, y);
      InjectMouseButton(edit_, MouseButton::kLeft, false, x, y);
    }
    if (c.shift) InjectKey(edit_, VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Selection(), std::make_pair(c.start, c.end));
    EXPECT_EQ(EditCaret(edit_), c.caret);
    // Clicks more than half a second apart stay single.
    ScopedManualClock clock(NowMs() + 1000);
  }
}

TEST_F(EditControl, NotificationsOfTypingFocusAndSetText) {
  MakeEdit(ES_AUTOHSCROLL);
  Keys("hello");
  EXPECT_EQ(Notifications(), std::vector<WORD>(5, EN_CHANGE));
  SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("!"));
  SetWindowTextA(edit_, "new");
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
  SetFocus(parent_);
  SetFocus(edit_);
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));

  // A multi-line control's WM_SETTEXT sends nothing; setting the text clears the modified flag and undo.
  MakeEdit(ES_MULTILINE);
  Keys("a");
  EXPECT_EQ(SendMessage(edit_, EM_GETMODIFY, 0, 0), TRUE);
  EXPECT_EQ(SendMessage(edit_, EM_CANUNDO, 0, 0), TRUE);
  Notifications();
  SetWindowTextA(edit_, "b");
  EXPECT_TRUE(Notifications().empty());
  EXPECT_EQ(SendMessage(edit_, EM_GETMODIFY, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(edit_, EM_CANUNDO, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(edit_, WM_GETTEXTLENGTH, 0, 0), 1);
  char small[1] = {'x'};
  EXPECT_EQ(SendMessage(edit_, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(small[0], '\0');
}

TEST_F(EditControl, TheLimitStopsTypingAndPastingButNotSetText) {
  MakeEdit(ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessage(edit_, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 3);
  Keys("abcd");
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_MAXTEXT}));
  // A replacement keeps what fits.
  SendMessage(edit_, EM_SETSEL, 1, 2);
  SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("XYZ"));
  EXPECT_EQ(Text(), "aXc");
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_MAXTEXT, EN_CHANGE}));
  SetWindowTextA(edit_, "longer than three");
  EXPECT_EQ(Text(), "longer than three");
  SendMessage(edit_, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);

  // Without ES_AUTOHSCROLL a single line ends where the control does.
  MakeEdit(0, "", 30, 24);
  Keys("WWWWWWWWWW");
  const std::string shown = Text();
  EXPECT_LT(shown.size(), 10u);
  EXPECT_GT(XOf("WWWWWWWWWW", shown.size() + 1), 30 - 2);
  EXPECT_EQ(Notifications().back(), EN_MAXTEXT);
  // Without ES_AUTOVSCROLL a multi-line control takes no more lines than it shows.
  MakeEdit(ES_MULTILINE, "", 100, 2 + 2 * LineHeight());
  Keys("a{Return}b{Return}c");
  EXPECT_EQ(Text(), "a\r\nbc");
  EXPECT_EQ(Notifications().back(), EN_CHANGE);
  Keys("{Return}");
  EXPECT_EQ(Notifications(), std::vector<WORD>{EN_MAXTEXT});
}

TEST_F(EditControl, CaseStylesPasswordAndReadOnly) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* text;
  } cases[] = {
      {ES_UPPERCASE, "Ab\xE9z", "AB\xC9Z"},
      {ES_LOWERCASE, "Ab\xC9Z", "ab\xE9z"},
      {ES_PASSWORD, "Secret", "Secret"},
      {ES_READONLY, "typed", "fixed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MakeEdit(ES_AUTOHSCROLL | c.style, "fixed");
    if (!(c.style & ES_READONLY)) SetWindowTextA(edit_, "");
    Keys(c.typed);
    EXPECT_EQ(Text(), c.text);
  }
  // A password is not copied.
  MakeEdit(ES_PASSWORD, "pw");
  SendMessage(edit_, EM_SETSEL, 0, -1);
  SendMessage(edit_, WM_COPY, 0, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

  // Read-only: keys move but change nothing; EM_SETREADONLY switches; the parent is asked for the
  // static colours.
  MakeEdit(ES_READONLY, "abc");
  Keys("{End}{Back}{Del}");
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Selection(), std::make_pair(DWORD{3}, DWORD{3}));
  rec().Take();
  InvalidateRect(edit_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ColourAsks(WM_CTLCOLORSTATIC), 1u);
  EXPECT_EQ(SendMessage(edit_, EM_SETREADONLY, FALSE, 0), TRUE);
  EXPECT_EQ(GetWindowLong(edit_, GWL_STYLE) & ES_READONLY, 0);
  Keys("{Back}");
  EXPECT_EQ(Text(), "ab");
  rec().Take();
  InvalidateRect(edit_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ColourAsks(WM_CTLCOLOREDIT), 1u);
}

TEST_F(EditControl, SingleLevelUndo) {
  MakeEdit(ES_AUTOHSCROLL);
  Keys("one two");
  EXPECT_EQ(SendMessage(edit_, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(SendMessage(edit_, WM_UNDO, 0, 0), TRUE);  // undoing the undo
  EXPECT_EQ(Text(), "one two");
  Keys("{Left}x");  // moving ends the typing run
  Keys("{C-z}");
  EXPECT_EQ(Text(), "one two");
  SendMessage(edit_, EM_SETSEL, 0, 3);
  SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("1"));
  EXPECT_EQ(Text(), "1 two");
  EXPECT_EQ(SendMessage(edit_, EM_CANUNDO, 0, 0), FALSE);
  SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("!"));
  EXPECT_EQ(SendMessage(edit_, EM_CANUNDO, 0, 0), TRUE);
  SendMessage(edit_, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_EQ(SendMessage(edit_, EM_CANUNDO, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(edit_, EM_SETMODIFY, FALSE, 0), 0);
  EXPECT_EQ(SendMessage(edit_, EM_GETMODIFY, 0, 0), FALSE);
}

TEST_F(EditControl, SetSelectionForms) {
  MakeEdit(ES_AUTOHSCROLL, "abcdef");
  struct Case {
    long start, end;
    DWORD sel_start, sel_end;
    std::size_t caret;
  } cases[] = {
      {1, 3, 1, 3, 3},  {4, 2, 2, 4, 2},   {0, -1, 0, 6, 6},  {2, 100, 2, 6, 6},
      {-1, 1, 1, 1, 1},  // the selection goes, the caret moves to the end argument
      {2, 5, 2, 5, 5},   {-1, 99, 5, 5, 5},  // not a position: the caret stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Selection(), std::make_pair(c.sel_start, c.sel_end));
    EXPECT_EQ(EditCaret(edit_), c.caret);
  }
  EXPECT_EQ(SendMessage(edit_, EM_GETSEL, 0, 0), MAKELPARAM(5, 5));
}

TEST_F(EditControl, LineQueries) {
  MakeEdit(ES_MULTILINE, "first\r\n\r\nthird line");
  struct Query {
    UINT message;
    long wparam;
    LRESULT answer;
  } queries[] = {
      {EM_GETLINECOUNT, 0, 3},   {EM_LINEINDEX, 0, 0},    {EM_LINEINDEX, 1, 7},     {EM_LINEINDEX, 2, 9},
      {EM_LINEINDEX, 3, -1},     {EM_LINELENGTH, 0, 5},   {EM_LINELENGTH, 7, 0},    {EM_LINELENGTH, 9, 10},
      {EM_LINELENGTH, 99, 10},   {EM_LINEFROMCHAR, 6, 0}, {EM_LINEFROMCHAR, 8, 1},  {EM_LINEFROMCHAR, 19, 2},
      {EM_LINEINDEX, -1, 0},     // the caret's line
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(testing::MessageName(q.message) + " " + std::to_string(q.wparam));
    EXPECT_EQ(SendMessage(edit_, q.message, static_cast<WPARAM>(q.wparam), 0), q.answer);
  }
  SendMessage(edit_, EM_SETSEL, 2, 12);
  EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
  EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2 + 7);  // unselected on those lines

  // EM_GETLINE: the first word is the room; no terminating byte; a missing line copies nothing.
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  WORD room = 4;
  std::memcpy(buffer, &room, sizeof room);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_EQ(std::string(buffer, 5), "thir#");
  room = 15;
  std::memcpy(buffer, &room, sizeof room);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINE, 5, reinterpret_cast<LPARAM>(buffer)), 0);

  // A single-line control has one line whatever is asked.
  MakeEdit(ES_AUTOHSCROLL, "solo");
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 3, 0), 4);
  EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, 3, 0), 0);
}

// A multi-line control without ES_AUTOHSCROLL wraps at its width: the line queries, the caret
// keys and the scrolling go by rows, and the rows follow typing, the width and the font.
TEST_F(EditControl, WrappedRows) {
  const std::string first = "aaaa bbbb cccc dddd";
  const int room = XOf(first, 9) - 1;  // "aaaa bbbb" fits, its blank hangs
  const std::string all = first + "\r\neeee";
  MakeEdit(ES_MULTILINE, all.c_str(), 2 + room, 100);
  struct Query {
    UINT message;
    long wparam;
    LRESULT answer;
  } queries[] = {
      {EM_GETLINECOUNT, 0, 3},   {EM_LINEINDEX, 0, 0},     {EM_LINEINDEX, 1, 10},    {EM_LINEINDEX, 2, 21},
      {EM_LINEINDEX, 3, -1},     {EM_LINELENGTH, 5, 10},   {EM_LINELENGTH, 10, 9},   {EM_LINELENGTH, 22, 4},
      {EM_LINEFROMCHAR, 9, 0},   {EM_LINEFROMCHAR, 10, 1}, {EM_LINEFROMCHAR, 19, 1}, {EM_LINEFROMCHAR, 21, 2},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(testing::MessageName(q.message) + " " + std::to_string(q.wparam));
    EXPECT_EQ(SendMessage(edit_, q.message, static_cast<WPARAM>(q.wparam), 0), q.answer);
  }
  char buffer[16] = {};
  const WORD capacity = 15;
  std::memcpy(buffer, &capacity, sizeof capacity);
  ASSERT_EQ(SendMessage(edit_, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 9);
  EXPECT_EQ(std::string(buffer, 9), "cccc dddd");

  // End stays on its row (the caret's line is still the first), Up and Down keep the column.
  RunSteps({
      {"{C-Home}{End}", all.c_str(), 10, 10, 10},
      {"{Down}", all.c_str(), 19, 19, 19},
      {"{Home}", all.c_str(), 10, 10, 10},
      {"{Right}{Up}", all.c_str(), 1, 1, 1},
      {"{Down}{Down}", all.c_str(), 22, 22, 22},
  });
  SendMessage(edit_, EM_SETSEL, 0, 0);
  Keys("{End}");
  EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 0);
  Keys("{Right}");
  EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 10);

  // Typing into the first row pushes its last word down.
  SendMessage(edit_, EM_SETSEL, 4, 4);
  Keys("zz");
  EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 1, 0), 7);  // "aaaazz " then "bbbb cccc "
  EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 2, 0), 17);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 4);
  Keys("{Back}{Back}");
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 3);

  // A wider control holds the first line whole; a narrower one breaks at every word.
  SetWindowPos(edit_, nullptr, 0, 0, 2 + XOf(first, first.size()), 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 2);
  int widest = 0;
  for (const char* word : {"aaaa", "bbbb", "cccc", "dddd"}) widest = std::max(widest, XOf(word, 4));
  SetWindowPos(edit_, nullptr, 0, 0, 2 + widest, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 3, 0), 15);

  // Rows are a font's: a font twice as large breaks the words themselves.
  SetWindowPos(edit_, nullptr, 0, 0, 2 + room, 100, SWP_NOMOVE | SWP_NOZORDER);
  LOGFONTA large{};
  large.lfHeight = 2 * LineHeight();
  HFONT wide = CreateFontIndirectA(&large);
  SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(wide), TRUE);
  EXPECT_GT(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 3);
  SendMessage(edit_, WM_SETFONT, 0, TRUE);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 3);
  DeleteObject(wide);

  // Rows scroll one by one; with ES_AUTOHSCROLL the control does not wrap.
  MakeEdit(ES_MULTILINE, "aaaa bbbb cccc dddd eeee ffff gggg", 2 + room, 2 + 2 * LineHeight());
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_PAGEDOWN, 0), MAKELPARAM(2, TRUE));
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  EXPECT_EQ(SendMessage(edit_, EM_LINESCROLL, 5, -1), TRUE);  // no sideways scrolling while wrapped
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, first.c_str(), 2 + room, 100);
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 1);

  // Without ES_AUTOVSCROLL the wrapped rows stop at the height: the word that would start a third
  // row is refused with EN_MAXTEXT.
  MakeEdit(ES_MULTILINE, "", 2 + room, 2 + 2 * LineHeight());
  Keys("aaaa bbbb cccc dddd e");
  EXPECT_EQ(Text(), "aaaa bbbb cccc dddd ");
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 2);
  const std::vector<WORD> codes = Notifications();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), EN_MAXTEXT);
}

TEST_F(EditControl, Scrolling) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + (i < 29 ? "\r\n" : "");
  MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL, text.c_str(), 200, 2 + 5 * LineHeight());
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(SendMessage(edit_, EM_LINESCROLL, 0, 4), TRUE);
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_LINEDOWN, 0), MAKELPARAM(1, TRUE));
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_PAGEDOWN, 0), MAKELPARAM(5, TRUE));
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_PAGEUP, 0), MAKELPARAM(-5, TRUE));
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_LINEUP, 0), MAKELPARAM(-1, TRUE));
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, 9, 0), FALSE);
  EXPECT_EQ(SendMessage(edit_, EM_LINESCROLL, 0, 100), TRUE);  // held to the last page
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 25);
  EXPECT_TRUE(Notifications().empty());  // the messages scroll without notifying

  // The wheel and the scroll bar notify.
  InjectMouseWheel(edit_, WHEEL_DELTA, 20, 20);
  Pump();
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 22);
  SendMessage(edit_, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_VSCROLL, EN_VSCROLL}));

  // Moving the caret below the last visible line scrolls it into view.
  Keys("{C-Home}{Down}{Down}{Down}{Down}{Down}{Down}");
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  Keys("{C-End}");
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 25);
  EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_LINEDOWN, 0), MAKELPARAM(0, TRUE));

  // A single-line control scrolls sideways to follow the caret.
  MakeEdit(ES_AUTOHSCROLL, "", 40, 24);
  Keys("a long line that does not fit");
  EXPECT_GT(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  Keys("{Home}");
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// WS_VSCROLL and WS_HSCROLL give the control frame bars that show its rows and pixels scrolled,
// follow every scroll and move the text when used.
TEST_F(EditControl, ScrollBars) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + (i < 29 ? "\r\n" : "");
  MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, text.c_str(), 200, 2 + 5 * LineHeight());
  auto bar = [&](int which) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(edit_, which, &info));
    return std::vector<int>{info.nMin, info.nMax, static_cast<int>(info.nPage), info.nPos};
  };
  EXPECT_EQ(bar(SB_VERT), (std::vector<int>{0, 29, 5, 0}));
  SendMessage(edit_, EM_LINESCROLL, 0, 4);
  EXPECT_EQ(bar(SB_VERT), (std::vector<int>{0, 29, 5, 4}));
  Keys("{C-End}{Return}");
  EXPECT_EQ(bar(SB_VERT), (std::vector<int>{0, 30, 5, 26}));
  Notifications();

  // The bar's down arrow, pressed and let go, scrolls a row; a thumb drag goes where it is let go.
  RECT window{};
  GetWindowRect(edit_, &window);
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  SendMessage(edit_, WM_VSCROLL, SB_TOP, 0);
  InjectNcMouseButton(edit_, MouseButton::kLeft, true, HTVSCROLL, window.right - arrow / 2, window.bottom - arrow / 2);
  InjectNcMouseButton(edit_, MouseButton::kLeft, false, HTVSCROLL, window.right - arrow / 2, window.bottom - arrow / 2);
  Pump();
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(bar(SB_VERT)[3], 1);
  SendMessage(edit_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), 0);
  EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 12);
  const std::vector<WORD> codes = Notifications();
  // Each scroll message above tells the parent once: four in all.
  EXPECT_EQ(codes.size(), 4u);
  for (WORD code : codes) EXPECT_EQ(code, EN_VSCROLL);

  // Sideways: the range is the widest row, the page the control's width.
  const std::string wide(60, 'w');
  MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, ("short\r\n" + wide).c_str(), 200, 100);
  const int room = 200 - 2;
  const int widest = XOf(wide, wide.size()) - 1;
  EXPECT_EQ(bar(SB_HORZ), (std::vector<int>{0, widest - 1, room, 0}));
  SendMessage(edit_, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(bar(SB_HORZ)[3], widest - room);
  SendMessage(edit_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
  EXPECT_EQ(bar(SB_HORZ)[3], 40);
  SendMessage(edit_, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(bar(SB_HORZ)[3], 0);

  // A wrapped control fits its width: its horizontal bar has nothing to scroll.
  MakeEdit(ES_MULTILINE | WS_HSCROLL | WS_VSCROLL, wide.c_str(), 200, 100);
  const std::vector<int> horizontal = bar(SB_HORZ);
  EXPECT_EQ(horizontal[0], 0);
  EXPECT_EQ(horizontal[2], 200 - 2 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(horizontal[3], 0);
  // The widest wrapped row (its width depends on the font's advances) fits the page.
  EXPECT_LE(horizontal[1] - horizontal[0] + 1, horizontal[2]);
  EXPECT_EQ(bar(SB_VERT)[1], SendMessage(edit_, EM_GETLINECOUNT, 0, 0) - 1);
}

TEST_F(EditControl, TabStops) {
  MakeEdit(ES_MULTILINE, "\tX", 300, 40);
  HDC dc = GetDC(edit_);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(edit_, dc);
  const int average = tm.tmAveCharWidth;
  auto caret_after_click = [&](int x) {
    InjectMouseButton(edit_, MouseButton::kLeft, true, x, 5);
    InjectMouseButton(edit_, MouseButton::kLeft, false, x, 5);
    Pump();
    ScopedManualClock later(NowMs() + 1000);
    return EditCaret(edit_);
  };
  // The default stop is 32 dialog units (8 average characters): just before it is still the tab.
  EXPECT_EQ(caret_after_click(1 + 8 * average - 2), 1u);
  int every_two[] = {8};
  EXPECT_EQ(SendMessage(edit_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(every_two)), TRUE);
  EXPECT_EQ(caret_after_click(1 + 8 * average - 2), 2u);  // the X now ends well before
  EXPECT_EQ(SendMessage(edit_, EM_SETTABSTOPS, 0, 0), TRUE);  // back to the default
  EXPECT_EQ(caret_after_click(1 + 8 * average - 2), 1u);

  MakeEdit(ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessage(edit_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(every_two)), FALSE);
}

TEST_F(EditControl, TheCaretBlinksEveryHalfSecondFromItsLastMove) {
  ScopedManualClock clock;
  MakeEdit(ES_AUTOHSCROLL, "", 100, 24);
  UpdateWindow(edit_);
  auto caret_drawn = [&] {
    Pump();
    HDC dc = GetDC(edit_);
    const COLORREF c = GetPixel(dc, 1, 5);
    ReleaseDC(edit_, dc);
    return c == RGB(0, 0, 0);
  };
  EXPECT_TRUE(caret_drawn());
  clock.Advance(499);
  EXPECT_TRUE(caret_drawn());
  clock.Advance(1);
  EXPECT_FALSE(caret_drawn());
  clock.Advance(300);
  Keys("{Home}");  // a move shows it and starts the period again
  EXPECT_TRUE(caret_drawn());
  clock.Advance(499);
  EXPECT_TRUE(caret_drawn());
  clock.Advance(1);
  EXPECT_FALSE(caret_drawn());
  clock.Advance(500);
  EXPECT_TRUE(caret_drawn());
  SetFocus(parent_);
  EXPECT_FALSE(caret_drawn());
}

}  // namespace
}  // namespace platform::testing
