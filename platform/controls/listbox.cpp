/*
 * Runs a list box window: ListBoxProc turns window messages into changes of one List record,
 * created at WM_NCCREATE, kept as a window property and freed at WM_NCDESTROY. Mouse and key
 * handlers select through UserSelect, which applies the selection style, and then tell the parent;
 * list messages from the program go to Message, which tells it nothing. Single selection lives in
 * cur, multiple selection in each item's flag. A message sent to the parent can end the window and
 * the record with it, so the code notifies last or asks IsWindow afterwards.
 */
#include "platform/controls/listbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/controls/list_items.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/input_injection.h"
#include "platform/window/painting.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {

// Lower case for the Windows-1252 code page: 0xC4 becomes 0xE4. 0xD7 is left alone because it is
// the multiplication sign, and the switch takes the capitals whose small forms don't lie 0x20
// higher.
unsigned char FoldCase1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

// Orders by folded byte values, not by a language's rules: "Ab" equals "aB", and an underscore
// (0x5F) comes before an a (0x61). When one text begins the other, the shorter comes first.
int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = FoldCase1252(static_cast<unsigned char>(a[i]));
    const int y = FoldCase1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

namespace {

using namespace win;

constexpr const char* kStateProperty = "ListBoxState";
constexpr BYTE kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr UINT kSetFont = 0x0030, kGetFont = 0x0031;

struct List {
  ListItems items;
  int cur = -1;     // single selection: the selected item
  int caret = 0;    // the focus item
  int anchor = 0;   // extended selection: where a Shift range starts
  int top = 0;
  int item_height = 16;
  int extent = 0;   // horizontal extent
  int x_offset = 0;
  std::vector<int> tabs;  // in dialog units
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;  // the button is held after a press in the list
};

List* StateOf(HWND hwnd) { return static_cast<List*>(GetProp(hwnd, kStateProperty)); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Multiple(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const List& l) { return static_cast<int>(l.items.size()); }
// The cast makes a WPARAM of -1 a negative index, which is turned away like one past the end.
bool Valid(const List& l, WPARAM index) { return static_cast<int>(index) >= 0 && static_cast<int>(index) < Count(l); }

// Focus changes are told to the parent even without LBS_NOTIFY; the other codes need that style.
// The send returns only when the parent has handled it.
void Notify(HWND hwnd, WORD code) {
  if (code != LBN_SETFOCUS && code != LBN_KILLFOCUS && !(StyleOf(hwnd) & LBS_NOTIFY)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const auto id = static_cast<WORD>(GetWindowLong(hwnd, GWL_ID));
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

int ClientHeight(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

// Whole rows only: 100 pixels with rows of 16 make 6. At least 1, so that paging still moves in a
// list lower than one row.
int Visible(HWND hwnd, const List& l) { return std::max(1, ClientHeight(hwnd) / std::max(1, l.item_height)); }

void UpdateScrollBars(HWND hwnd, List& l) {
  const DWORD style = StyleOf(hwnd);
  const UINT keep = (style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  if (style & WS_VSCROLL) {
    // The bar takes the page off the end of its range: 50 items with 6 visible give 0 to 49, page
    // 6 and a last position of 44, the same limit as in SetTop.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(Count(l) - 1, 0),
                  static_cast<UINT>(Visible(hwnd, l)), l.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    RECT r{};
    GetClientRect(hwnd, &r);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(l.extent - 1, 0),
                  static_cast<UINT>(r.right), l.x_offset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void SetTop(HWND hwnd, List& l, int top) {
  const int last = std::max(0, Count(l) - Visible(hwnd, l));
  top = std::clamp(top, 0, last);
  if (top == l.top) return;
  l.top = top;
  UpdateScrollBars(hwnd, l);
  Redraw(hwnd);
}

// Scrolls no more than needed: with 6 rows visible from 0, item 8 makes top 3 and becomes the
// bottom row.
void EnsureVisible(HWND hwnd, List& l, int index) {
  if (index < 0) return;
  const int visible = Visible(hwnd, l);
  if (index < l.top) {
    SetTop(hwnd, l, index);
  } else if (index >= l.top + visible) {
    SetTop(hwnd, l, index - visible + 1);
  }
}

// Without a device context or metrics the old height stays. A height set by LB_SETITEMHEIGHT is
// overwritten here.
void MeasureFont(HWND hwnd, List& l) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, l.font ? l.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  if (GetTextMetricsA(dc, &tm)) l.item_height = std::max<int>(1, tm.tmHeight);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

// Selection helpers; each answers whether anything changed.
bool SelectOnly(List& l, int index) {
  bool changed = false;
  for (std::size_t i = 0; i < l.items.size(); ++i) {
    const bool want = static_cast<int>(i) == index;
    if (l.items[i].selected != want) {
      l.items[i].selected = want;
      changed = true;
    }
  }
  return changed;
}

// The ends may come in either order, as when Shift selects upwards: anchor 5 and index 2 cover 2
// to 5. Items outside keep their state unless clear_others is set.
bool SelectRange(List& l, int first, int last, bool state, bool clear_others) {
  if (first > last) std::swap(first, last);
  bool changed = false;
  for (std::size_t i = 0; i < l.items.size(); ++i) {
    const int k = static_cast<int>(i);
    const bool inside = k >= first && k <= last;
    if (!inside && !clear_others) continue;
    const bool want = inside ? state : false;
    if (l.items[i].selected != want) {
      l.items[i].selected = want;
      changed = true;
    }
  }
  return changed;
}

// Looks from the item after start and round to start itself: with 5 items and start 3 the order is
// 4, 0, 1, 2, 3. A start of -1 or out of range begins at item 0. An empty prefix matches item 0 at
// once.
int Find(const List& l, int start, std::string_view text, bool exact) {
  const int n = Count(l);
  if (n == 0) return static_cast<int>(LB_ERR);
  if (text.empty() && !exact) return 0;
  if (start < -1 || start >= n) start = -1;
  for (int step = 1; step <= n; ++step) {
    const int i = (start + step) % n;
    const std::string& item = l.items[static_cast<std::size_t>(i)].text;
    if (exact) {
      if (CompareFolded(item, text) == 0) return i;
    } else if (item.size() >= text.size() && CompareFolded(std::string_view(item).substr(0, text.size()), text) == 0) {
      return i;
    }
  }
  return static_cast<int>(LB_ERR);
}

// The user moved to item index (mouse or keys) with these modifiers; answers whether the
// selection changed.
bool UserSelect(HWND hwnd, List& l, int index, bool shift, bool ctrl, bool toggle_plain) {
  // toggle_plain is true for a press and the space bar, which may flip a single item, and false
  // for arrow keys, drags and typed letters. The caret moves even when the selection doesn't, and
  // the focus frame then needs a redraw.
  const DWORD style = StyleOf(hwnd);
  if (index < 0 || index >= Count(l)) return false;
  const bool moved = l.caret != index;
  l.caret = index;
  bool changed = false;
  if (style & LBS_NOSELECTION) {
    // the caret moves; nothing is selected
  } else if (style & LBS_EXTENDEDSEL) {
    // Shift leaves the anchor alone, so the range turns about it: from anchor 3, item 6 gives 3 to
    // 6 and then item 1 gives 1 to 3. With Ctrl as well, items outside the range are kept.
    if (shift) {
      changed = SelectRange(l, l.anchor, index, true, !ctrl);
    } else if (ctrl && toggle_plain) {
      ListItem& item = l.items[static_cast<std::size_t>(index)];
      item.selected = !item.selected;
      l.anchor = index;
      changed = true;
    } else if (!ctrl) {
      changed = SelectOnly(l, index);
      l.anchor = index;
    }
  } else if (style & LBS_MULTIPLESEL) {
    // A press or the space bar flips the item and leaves the others; arrow keys move only the
    // caret.
    if (toggle_plain) {
      ListItem& item = l.items[static_cast<std::size_t>(index)];
      item.selected = !item.selected;
      changed = true;
    }
  } else {
    changed = l.cur != index;
    l.cur = index;
  }
  EnsureVisible(hwnd, l, index);
  if (changed || moved) Redraw(hwnd);
  return changed;
}

int ItemAt(HWND hwnd, const List& l, int y, bool* outside) {
  const int h = std::max(1, l.item_height);
  // A y above the list needs its own case, since -5 / 16 is 0 and would name the top row. With top
  // 10 and height 16, y = 40 gives item 12.
  int index = l.top + (y < 0 ? -1 : y / h);
  *outside = y < 0 || y >= ClientHeight(hwnd) || index >= Count(l);
  index = std::clamp(index, 0, std::max(0, Count(l) - 1));
  return index;
}

// The k-th tab stop (from 0) in dialog units: every 32 without stops, every n for one stop n, else
// the stops given and then every 32 after the last.
int TabStop(const List& l, int k) {
  // With the stops 20 and 50, k = 2 gives 50 + 32 = 82 and k = 3 gives 114. A lone stop of 0 or
  // less is raised to 1 so that its multiples still grow.
  if (l.tabs.empty()) return kDefaultTabStop * (k + 1);
  if (l.tabs.size() == 1) return std::max(1, l.tabs[0]) * (k + 1);
  const int n = static_cast<int>(l.tabs.size());
  if (k < n) return l.tabs[static_cast<std::size_t>(k)];
  return l.tabs.back() + kDefaultTabStop * (k - n + 1);
}

void DrawItemText(HDC dc, const List& l, const std::string& text, int x, int y, bool tabs) {
  if (!tabs) {
    TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
    return;
  }
  std::size_t start = 0;
  int pen = x, k = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', start);
    const std::size_t end = tab == std::string::npos ? text.size() : tab;
    TextOutA(dc, pen, y, text.data() + start, static_cast<int>(end - start));
    if (tab == std::string::npos) return;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data() + start, static_cast<int>(end - start), &size);
    pen += size.cx;
    int next = pen;
    // Stops the text has already passed are skipped: with stops at 40 and 80 pixels and pen at 50,
    // the text goes on at 80. The stops come from the program and need not rise, so the tries are
    // limited, and the max below keeps pen from going back.
    for (int guard = 0; guard < 1024; ++guard) {
      next = x + TabStop(l, k++) * kListBaseUnitX / 4;
      if (next > pen) break;
    }
    pen = std::max(pen, next);
    start = end + 1;
  }
}

void Paint(HWND hwnd, List& l) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  HBRUSH background = GetSysColorBrush(COLOR_WINDOW);
  // Set before the parent is asked, so that these are the defaults its handler can replace on this
  // context.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  if (HWND parent = GetParent(hwnd)) {
    if (auto b = reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(hwnd)))) {
      background = b;
    }
  }
  // The parent's handler may have destroyed the list, and l with it.
  if (!IsWindow(hwnd)) return;
  // SetTextColor answers the former colour, so setting any colour reads the one in force; each row
  // sets its own later.
  const COLORREF asked = SetTextColor(dc, 0);  // the parent's text colour, if it set one
  const COLORREF text_colour = IsWindowEnabled(hwnd) ? asked : GetSysColor(COLOR_GRAYTEXT);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, background);
  HGDIOBJ old_font = SelectObject(dc, l.font ? l.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const DWORD style = StyleOf(hwnd);
  const bool tabs = (style & LBS_USETABSTOPS) != 0;
  const bool multiple = Multiple(style);
  const int h = std::max(1, l.item_height);
  for (int i = l.top; i < Count(l); ++i) {
    const int y = (i - l.top) * h;
    if (y >= client.bottom) break;
    const ListItem& item = l.items[static_cast<std::size_t>(i)];
    const bool selected = !(style & LBS_NOSELECTION) && (multiple ? item.selected : i == l.cur);
    RECT row{client.left, y, client.right, y + h};
    if (selected) {
      FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, text_colour);
    }
    DrawItemText(dc, l, item.text, 2 - l.x_offset, y, tabs);
    if (l.focused && i == l.caret) DrawFocusRect(dc, &row);
  }
  // An empty list has no caret item, so the focus frame goes where the first would be.
  if (l.focused && Count(l) == 0) {
    RECT row{client.left, 0, client.right, h};
    DrawFocusRect(dc, &row);
  }
  SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

void ScrollBy(HWND hwnd, List& l, WPARAM wparam, bool vertical) {
  const int code = LOWORD(wparam);
  if (vertical) {
    // One row less than a screen, so that one row stays in view from page to page.
    const int page = std::max(1, Visible(hwnd, l) - 1);
    switch (code) {
      case SB_LINEUP: SetTop(hwnd, l, l.top - 1); break;
      case SB_LINEDOWN: SetTop(hwnd, l, l.top + 1); break;
      case SB_PAGEUP: SetTop(hwnd, l, l.top - page); break;
      case SB_PAGEDOWN: SetTop(hwnd, l, l.top + page); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetTop(hwnd, l, HIWORD(wparam)); break;
      case SB_TOP: SetTop(hwnd, l, 0); break;
      case SB_BOTTOM: SetTop(hwnd, l, Count(l)); break;
      default: break;
    }
    return;
  }
  RECT r{};
  GetClientRect(hwnd, &r);
  int x = l.x_offset;
  switch (code) {
    case SB_LINELEFT: x -= 8; break;
    case SB_LINERIGHT: x += 8; break;
    case SB_PAGELEFT: x -= r.right; break;
    case SB_PAGERIGHT: x += r.right; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = HIWORD(wparam); break;
    default: break;
  }
  // There is nothing to scroll unless extent is wider than the client area; with the initial
  // extent of 0 the offset stays 0.
  x = std::clamp(x, 0, std::max(0, l.extent - r.right));
  if (x != l.x_offset) {
    l.x_offset = x;
    UpdateScrollBars(hwnd, l);
    Redraw(hwnd);
  }
}

LRESULT OnKey(HWND hwnd, List& l, WPARAM key) {
  const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  const int n = Count(l);
  if (n == 0) return 0;
  const int page = std::max(1, Visible(hwnd, l) - 1);
  int target = -1;
  switch (key) {
    case VK_UP: target = l.caret - 1; break;
    case VK_DOWN: target = l.caret + 1; break;
    case kPageUp: target = l.caret - page; break;
    case kPageDown: target = l.caret + page; break;
    case kHome: target = 0; break;
    case kEnd: target = n - 1; break;
    case VK_SPACE: {
      const DWORD style = StyleOf(hwnd);
      if (!(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) || (style & LBS_NOSELECTION)) return 0;
      // In an extended list Space alone selects just the caret item and Ctrl+Space flips it; in a
      // multiple one Space flips it with or without Ctrl.
      if (UserSelect(hwnd, l, l.caret, shift && (style & LBS_EXTENDEDSEL), ctrl || (style & LBS_MULTIPLESEL), true))
        Notify(hwnd, LBN_SELCHANGE);
      return 0;
    }
    default: return 0;
  }
  // Moves past either end stop there: Page Down from item 8 of 10 with a page of 5 gives 13, cut
  // to 9.
  target = std::clamp(target, 0, n - 1);
  const DWORD style = StyleOf(hwnd);
  // Arrows with Ctrl in an extended list move the caret alone.
  if ((style & LBS_EXTENDEDSEL) && ctrl && !shift) {
    // The anchor isn't moved, so a later Shift range still starts from the old one.
    l.caret = target;
    EnsureVisible(hwnd, l, target);
    Redraw(hwnd);
    return 0;
  }
  if (UserSelect(hwnd, l, target, shift, false, false)) Notify(hwnd, LBN_SELCHANGE);
  return 0;
}

LRESULT OnChar(HWND hwnd, List& l, WPARAM ch) {
  if (ch < 0x20 || ch == ' ') return 0;
  const char letter = static_cast<char>(ch);
  // The search starts behind the caret, so the same letter typed again goes to the next match:
  // with matches 2, 5 and 9 and the caret on 2, it visits 5, 9 and 2.
  const int found = Find(l, l.caret, std::string_view(&letter, 1), false);
  if (found < 0) return 0;
  if (UserSelect(hwnd, l, found, false, false, false)) Notify(hwnd, LBN_SELCHANGE);
  return 0;
}

LRESULT OnPress(HWND hwnd, List& l, WPARAM keys, LPARAM lparam, bool double_click) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // The focus change notifies the parent, which may destroy the list while it handles that.
  if (!IsWindow(hwnd)) return 0;
  bool outside = false;
  const int index = ItemAt(hwnd, l, static_cast<short>(HIWORD(lparam)), &outside);
  // Taken even for a press below the last item, so that a drag up from there can still select.
  SetCapture(hwnd);
  l.tracking = true;
  if (outside || Count(l) == 0) return 0;
  if (UserSelect(hwnd, l, index, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, true)) Notify(hwnd, LBN_SELCHANGE);
  // The selection change is told first, and the parent may have ended the window in answer to it.
  if (double_click && IsWindow(hwnd)) Notify(hwnd, LBN_DBLCLK);
  return 0;
}

LRESULT OnDrag(HWND hwnd, List& l, WPARAM keys, LPARAM lparam) {
  if (!l.tracking || GetCapture() != hwnd || Count(l) == 0) return 0;
  const DWORD style = StyleOf(hwnd);
  if ((style & LBS_MULTIPLESEL) && !(style & LBS_EXTENDEDSEL)) return 0;
  // Signed, because under capture the mouse can be above the client area.
  const int y = static_cast<short>(HIWORD(lparam));
  if (y < 0 || y >= ClientHeight(hwnd)) {
    // Dragging above or below the list scrolls it a line.
    const int target = y < 0 ? std::max(0, l.top - 1) : std::min(Count(l) - 1, l.top + Visible(hwnd, l));
    if (target == l.caret) return 0;
    if (UserSelect(hwnd, l, target, (style & LBS_EXTENDEDSEL) != 0, (keys & MK_CONTROL) != 0, false))
      Notify(hwnd, LBN_SELCHANGE);
    return 0;
  }
  bool outside = false;
  const int index = ItemAt(hwnd, l, y, &outside);
  // Moves within one row change nothing and must not notify the parent again.
  if (index == l.caret) return 0;
  // Passing shift as true makes an extended list select from the anchor to the item under the
  // mouse.
  if (UserSelect(hwnd, l, index, (style & LBS_EXTENDEDSEL) != 0, (keys & MK_CONTROL) != 0, false))
    Notify(hwnd, LBN_SELCHANGE);
  return 0;
}

// An index of -1 appends; otherwise it is the item to go in front of, but when sorted is set the
// order decides the place. Null text makes an empty item.
LRESULT Insert(HWND hwnd, List& l, int index, const char* text, bool sorted) {
  if (index < -1 || index > Count(l)) return LB_ERR;
  ListItem item;
  item.text = text ? text : "";
  std::size_t at = 0;
  if (sorted) {
    at = l.items.InsertSorted(std::move(item));
  } else {
    at = index == -1 ? l.items.size() : static_cast<std::size_t>(index);
    l.items.Insert(at, std::move(item));
  }
  const int k = static_cast<int>(at);
  // Keeps cur, caret and anchor on the same items: a caret of 4 becomes 5 when an item goes in at
  // 2. A cur of -1 never reaches k, and the first item of an empty list leaves caret and anchor at
  // 0.
  if (l.cur >= k) ++l.cur;
  if (l.caret >= k && Count(l) > 1) ++l.caret;
  if (l.anchor >= k && Count(l) > 1) ++l.anchor;
  UpdateScrollBars(hwnd, l);
  Redraw(hwnd);
  return k;
}

LRESULT Delete(HWND hwnd, List& l, WPARAM wparam) {
  if (!Valid(l, wparam)) return LB_ERR;
  const int k = static_cast<int>(wparam);
  l.items.Erase(static_cast<std::size_t>(k));
  if (l.cur == k) {
    l.cur = -1;
  } else if (l.cur > k) {
    --l.cur;
  }
  // An index behind the deleted item follows its item down; one on it stays and so names the next,
  // unless it was the last: with 5 items, caret 4 and k = 4 give caret 3.
  if (l.caret > k || l.caret >= Count(l)) l.caret = std::max(0, l.caret - 1);
  if (l.anchor > k || l.anchor >= Count(l)) l.anchor = std::max(0, l.anchor - 1);
  l.top = std::clamp(l.top, 0, std::max(0, Count(l) - Visible(hwnd, l)));
  UpdateScrollBars(hwnd, l);
  Redraw(hwnd);
  return Count(l);
}

LRESULT Message(HWND hwnd, List& l, UINT message, WPARAM wparam, LPARAM lparam) {
  const DWORD style = StyleOf(hwnd);
  const bool multiple = Multiple(style);
  switch (message) {
    case LB_RESETCONTENT:
      l.items.Clear();
      l.cur = -1;
      l.caret = l.anchor = l.top = 0;
      UpdateScrollBars(hwnd, l);
      Redraw(hwnd);
      return LB_OKAY;
    case LB_ADDSTRING:
      return Insert(hwnd, l, -1, reinterpret_cast<const char*>(lparam), (style & LBS_SORT) != 0);
    // Goes in where it is told even with LBS_SORT; only LB_ADDSTRING looks at that style.
    case LB_INSERTSTRING:
      return Insert(hwnd, l, static_cast<int>(wparam), reinterpret_cast<const char*>(lparam), false);
    case LB_DELETESTRING: return Delete(hwnd, l, wparam);
    case LB_GETCOUNT: return Count(l);
    case LB_GETTEXTLEN:
      return Valid(l, wparam) ? static_cast<LRESULT>(l.items[wparam].text.size()) : LB_ERR;
    case LB_GETTEXT: {
      if (!Valid(l, wparam) || !lparam) return LB_ERR;
      const std::string& text = l.items[wparam].text;
      // The terminating zero is copied too, so the buffer must hold one byte more than
      // LB_GETTEXTLEN answers.
      std::memcpy(reinterpret_cast<char*>(lparam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case LB_SETCURSEL: {
      if (multiple) return LB_ERR;
      const int index = static_cast<int>(wparam);
      // An index of -1 clears the selection; the answer is then LB_ERR, as for one out of range.
      l.cur = Valid(l, wparam) ? index : -1;
      if (l.cur >= 0) {
        l.caret = l.cur;
        EnsureVisible(hwnd, l, l.cur);
      }
      Redraw(hwnd);
      return l.cur >= 0 ? l.cur : LB_ERR;
    }
    case LB_GETCURSEL:
      // cur isn't used in a multiple list, so the focus item is the answer, selected or not.
      if (multiple) return Count(l) ? l.caret : LB_ERR;
      return l.cur;
    case LB_SETSEL: {
      if (!multiple) return LB_ERR;
      const int index = static_cast<int>(lparam);
      // Sets or clears the whole list and leaves caret and anchor where they are.
      if (index == -1) {
        SelectRange(l, 0, Count(l) - 1, wparam != 0, false);
      } else if (Valid(l, static_cast<WPARAM>(lparam))) {
        l.items[static_cast<std::size_t>(index)].selected = wparam != 0;
        l.caret = index;
        l.anchor = index;
      } else {
        return LB_ERR;
      }
      Redraw(hwnd);
      return LB_OKAY;
    }
    case LB_GETSEL:
      if (!Valid(l, wparam)) return LB_ERR;
      return multiple ? (l.items[wparam].selected ? 1 : 0) : (static_cast<int>(wparam) == l.cur ? 1 : 0);
    case LB_GETSELCOUNT: {
      if (!multiple) return LB_ERR;
      int n = 0;
      for (std::size_t i = 0; i < l.items.size(); ++i) n += l.items[i].selected ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!multiple) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lparam);
      int n = 0;
      // wparam is the room in the caller's array; the indices come in rising order, and those that
      // don't fit are left out.
      for (std::size_t i = 0; i < l.items.size() && n < static_cast<int>(wparam); ++i) {
        if (l.items[i].selected) out[n++] = static_cast<int>(i);
      }
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!multiple) return LB_ERR;
      const int first = LOWORD(lparam), last = HIWORD(lparam);
      if (Count(l) == 0) return LB_OKAY;
      // Ends past the list are pulled back to its last item: 8 to 20 in a list of 10 becomes 8 to
      // 9.
      SelectRange(l, std::min(first, Count(l) - 1), std::min(last, Count(l) - 1), wparam != 0, false);
      Redraw(hwnd);
      return LB_OKAY;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      // Null text is searched for as empty: in a list with items the prefix search gives item 0,
      // the exact one the next item without text.
      return Find(l, static_cast<int>(wparam), lparam ? reinterpret_cast<const char*>(lparam) : "",
                  message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      const int found = Find(l, static_cast<int>(wparam), lparam ? reinterpret_cast<const char*>(lparam) : "", false);
      if (found < 0) return LB_ERR;
      if (multiple) {
        l.items[static_cast<std::size_t>(found)].selected = true;
        l.caret = l.anchor = found;
      } else {
        l.cur = l.caret = found;
      }
      EnsureVisible(hwnd, l, found);
      Redraw(hwnd);
      return found;
    }
    case LB_ITEMFROMPOINT: {
      const int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
      RECT r{};
      GetClientRect(hwnd, &r);
      bool outside = false;
      const int index = ItemAt(hwnd, l, y, &outside);
      outside = outside || x < 0 || x >= r.right;
      // Two answers in one number: item 7 for a point outside gives 0x10007.
      return static_cast<LRESULT>((index & 0xFFFF) | (outside ? 0x10000 : 0));
    }
    case LB_GETITEMRECT: {
      if (!Valid(l, wparam) || !lparam) return LB_ERR;
      RECT r{};
      GetClientRect(hwnd, &r);
      // Items scrolled out of view get a rectangle outside the client area: item 2 under top 5 at
      // height 16 has y = -48.
      const int y = (static_cast<int>(wparam) - l.top) * l.item_height;
      *reinterpret_cast<RECT*>(lparam) = {0, y, r.right, y + l.item_height};
      return 1;
    }
    case LB_SETTABSTOPS: {
      // The old stops go first, so a count of 0 brings back the default ones.
      l.tabs.clear();
      const auto* stops = reinterpret_cast<const int*>(lparam);
      for (WPARAM i = 0; stops && i < wparam; ++i) l.tabs.push_back(stops[i]);
      Redraw(hwnd);
      return TRUE;
    }
    case LB_GETCARETINDEX: return l.caret;
    case LB_SETCARETINDEX:
      if (!Valid(l, wparam)) return LB_ERR;
      l.caret = static_cast<int>(wparam);
      EnsureVisible(hwnd, l, l.caret);
      Redraw(hwnd);
      return LB_OKAY;
    case LB_GETITEMDATA: return Valid(l, wparam) ? l.items[wparam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(l, wparam)) return LB_ERR;
      l.items[wparam].data = lparam;
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return l.item_height;
    case LB_SETITEMHEIGHT: {
      const int h = LOWORD(lparam);
      if (h <= 0 || h > 255) return LB_ERR;
      l.item_height = h;
      UpdateScrollBars(hwnd, l);
      Redraw(hwnd);
      return LB_OKAY;
    }
    case LB_GETTOPINDEX: return l.top;
    case LB_SETTOPINDEX:
      if (Count(l) > 0 && !Valid(l, wparam)) return LB_ERR;
      SetTop(hwnd, l, static_cast<int>(wparam));
      return LB_OKAY;
    case LB_GETHORIZONTALEXTENT: return l.extent;
    case LB_SETHORIZONTALEXTENT:
      l.extent = static_cast<int>(wparam);
      UpdateScrollBars(hwnd, l);
      return 0;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* l = new List;
    SetProp(hwnd, kStateProperty, l);
    MeasureFont(hwnd, *l);
    return DefWindowProc(hwnd, message, wparam, lparam);
  }
  List* l = StateOf(hwnd);
  if (!l) return DefWindowProc(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_NCDESTROY:
      // Taken off the window before the delete, so that no later lookup finds the freed record.
      RemoveProp(hwnd, kStateProperty);
      delete l;
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_CREATE: {
      const DWORD style = StyleOf(hwnd);
      if (!(style & LBS_NOINTEGRALHEIGHT)) {
        // The list shows whole items: the client area is cut to a multiple of the item height.
        RECT window{}, client{};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        // A client area of 100 with items of 16 leaves 4 over; the window gets 4 lower and the
        // client area becomes 96. A list no higher than one item keeps its size.
        const int cut = client.bottom % std::max(1, l->item_height);
        if (cut && client.bottom > l->item_height) {
          SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - cut,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      UpdateScrollBars(hwnd, *l);
      return 0;
    }
    case WM_PAINT: Paint(hwnd, *l); return 0;
    // Paint fills the whole client area itself, so there is nothing to erase beforehand.
    case WM_ERASEBKGND: return 1;
    case kSetFont:
      // The list only selects this font and never deletes it; it stays with whoever sent it.
      l->font = reinterpret_cast<HFONT>(wparam);
      MeasureFont(hwnd, *l);
      UpdateScrollBars(hwnd, *l);
      if (lparam) Redraw(hwnd);
      return 0;
    case kGetFont: return reinterpret_cast<LRESULT>(l->font);
    case WM_SETFOCUS:
      l->focused = true;
      Redraw(hwnd);
      // Comes last, since the parent may destroy the list while it handles this.
      Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focused = false;
      Redraw(hwnd);
      Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: return OnPress(hwnd, *l, wparam, lparam, false);
    case WM_LBUTTONDBLCLK: return OnPress(hwnd, *l, wparam, lparam, true);
    case WM_MOUSEMOVE: return OnDrag(hwnd, *l, wparam, lparam);
    case WM_LBUTTONUP:
      l->tracking = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    // Losing the capture to another window ends the drag too, though no button release arrives
    // here.
    case WM_CAPTURECHANGED: l->tracking = false; return 0;
    case WM_KEYDOWN: return OnKey(hwnd, *l, wparam);
    case WM_CHAR: return OnChar(hwnd, *l, wparam);
    case WM_VSCROLL:
    case WM_HSCROLL:
      // lparam names a scroll bar control; 0 means the window's own bars, the only ones handled.
      if (lparam == 0) ScrollBy(hwnd, *l, wparam, message == WM_VSCROLL);
      return 0;
    case WM_SIZE: UpdateScrollBars(hwnd, *l); return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_ENABLE: Redraw(hwnd); return 0;
    default: return Message(hwnd, *l, message, wparam, lparam);
  }
}

bool RegisterListBoxClass() {
  WNDCLASS wc{};
  // Without CS_DBLCLKS the second press would come as another WM_LBUTTONDOWN, and LBN_DBLCLK would
  // never be sent.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ListBoxProc;
  wc.lpszClassName = kListBoxClass;
  // A class that is already registered counts as success, so this may be called more than once.
  return RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform::controls
