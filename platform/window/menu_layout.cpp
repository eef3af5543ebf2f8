/*
 * Turns menu snapshots into rectangles and paints popups and bars from them. Both layout functions
 * add one rectangle per item, separators included, so an index means the same item in the
 * snapshot, the layout and the `selected` argument. Measuring and painting share the font, the
 * column widths and the split of the text at its first tab; a change to one of these has to reach
 * both sides, or texts will no longer fit their rectangles.
 */
#include "platform/window/menu_layout.h"

#include <algorithm>
#include <string>

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/menu.h"
#include "platform/window/system_metrics.h"

namespace platform::menu {
namespace {

constexpr int kBarItemPadding = 6;     // each side of a bar item's text
constexpr int kCheckColumn = 18;       // popup: before the labels
constexpr int kAcceleratorGap = 16;    // popup: between the longest label and the accelerators
constexpr int kArrowColumn = 16;       // popup: after the texts
// Used for measuring and for drawing labels, so that '&' is treated alike in both.
constexpr win::UINT kTextFormat = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_LEFT;

// "Open\tCtrl+O" gives "Open"; without a tab, find answers npos and substr takes the whole text.
std::string LabelOf(const MenuItem& item) { return item.text.substr(0, item.text.find('\t')); }

std::string AcceleratorOf(const MenuItem& item) {
  const std::size_t tab = item.text.find('\t');
  return tab == std::string::npos ? std::string() : item.text.substr(tab + 1);
}

// A DC with the GUI font for measuring.
class MeasuringDc {
 public:
  MeasuringDc() : dc_(win::CreateCompatibleDC(nullptr)) {
    // Must be the font that DcState selects for painting, or the measured widths would be wrong.
    if (dc_) win::SelectObject(dc_, win::GetStockObject(win::DEFAULT_GUI_FONT));
  }
  ~MeasuringDc() {
    if (dc_) win::DeleteDC(dc_);
  }
  // A copy would delete the same DC twice.
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;

  int Width(const std::string& text) const {
    if (!dc_ || text.empty()) return 0;
    win::RECT r{0, 0, 0, 0};
    // DT_CALCRECT makes the call fill in the rectangle without drawing, so the width can be read
    // from it.
    win::DrawTextA(dc_, text.data(), static_cast<int>(text.size()), &r, kTextFormat | win::DT_CALCRECT);
    return r.right - r.left;
  }

 private:
  win::HDC dc_;
};

// Draws text in the item's colours: greyed items not highlighted are embossed.
void DrawItemText(win::HDC dc, const std::string& text, win::RECT r, win::UINT format, bool enabled,
                  bool highlighted) {
  if (text.empty()) return;
  const int n = static_cast<int>(text.size());
  if (!enabled && !highlighted) {
    // The light copy goes one pixel down and right and is drawn first; the shadow-coloured text
    // drawn last then lies over it and looks engraved.
    win::RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    win::DrawTextA(dc, text.data(), n, &shifted, format);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNSHADOW));
  } else if (!enabled) {
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_GRAYTEXT));
  } else {
    win::SetTextColor(dc, win::GetSysColor(highlighted ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_MENUTEXT));
  }
  win::DrawTextA(dc, text.data(), n, &r, format);
}

// Small glyphs, one string a row, 'X' the pixels drawn.
constexpr const char* kCheckGlyph[] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
constexpr const char* kBulletGlyph[] = {".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."};
constexpr const char* kArrowGlyph[] = {"X...", "XX..", "XXX.", "XXXX", "XXX.", "XX..", "X..."};

template <std::size_t Rows>
void DrawGlyph(win::HDC dc, const char* const (&glyph)[Rows], int x, int y, win::COLORREF colour) {
  for (std::size_t row = 0; row < Rows; ++row) {
    // Ends at the string's terminator, so the glyph tables need no separate width.
    for (int col = 0; glyph[row][col]; ++col) {
      if (glyph[row][col] == 'X') win::SetPixel(dc, x + col, y + static_cast<int>(row), colour);
    }
  }
}

template <std::size_t Rows>
void DrawGlyphCentred(win::HDC dc, const char* const (&glyph)[Rows], const win::RECT& box, bool enabled,
                      bool highlighted) {
  // Taken from the first row, so the rows of a glyph must be equally long. The 7-pixel check mark
  // in the 18-pixel column starts (18 - 7) / 2 = 5 pixels in.
  const int width = static_cast<int>(std::char_traits<char>::length(glyph[0]));
  const int x = box.left + (box.right - box.left - width) / 2;
  const int y = box.top + (box.bottom - box.top - static_cast<int>(Rows)) / 2;
  if (!enabled && !highlighted) {
    DrawGlyph(dc, glyph, x + 1, y + 1, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    DrawGlyph(dc, glyph, x, y, win::GetSysColor(win::COLOR_BTNSHADOW));
    return;
  }
  const int colour = !enabled ? win::COLOR_GRAYTEXT : highlighted ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_MENUTEXT;
  DrawGlyph(dc, glyph, x, y, win::GetSysColor(colour));
}

// Puts back the font, text colour and background mode that drawing a menu changes.
class DcState {
 public:
  // Each call sets the menu's value and answers the previous one, which the destructor puts back.
  // The object therefore has to live as long as the drawing does.
  explicit DcState(win::HDC dc)
      : dc_(dc),
        font_(win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT))),
        colour_(win::SetTextColor(dc, win::GetSysColor(win::COLOR_MENUTEXT))),
        mode_(win::SetBkMode(dc, win::TRANSPARENT)) {}
  ~DcState() {
    // Null here, and 0 for the mode below, mean that the call in the constructor failed and there
    // is nothing to restore.
    if (font_) win::SelectObject(dc_, font_);
    win::SetTextColor(dc_, colour_);
    if (mode_) win::SetBkMode(dc_, mode_);
  }
  DcState(const DcState&) = delete;
  DcState& operator=(const DcState&) = delete;

 private:
  win::HDC dc_;
  win::HGDIOBJ font_;
  win::COLORREF colour_;
  int mode_;
};

}  // namespace

// Greyed items count as selectable; separators alone do not.
bool IsSelectable(const MenuItem& item) { return !(item.flags & win::MF_SEPARATOR); }
bool IsEnabled(const MenuItem& item) { return !(item.flags & (win::MF_GRAYED | win::MF_DISABLED)); }

// Finds the character after the first single '&' and answers it in upper case, or 0 when there is
// none. "Save && &exit" skips the double '&' and gives 'E'. The scan stops at the tab, so
// accelerator text never supplies a mnemonic, and a '&' at the very end has no character to mark.
unsigned char MnemonicOf(const MenuItem& item) {
  const std::string& t = item.text;
  for (std::size_t i = 0; i + 1 < t.size() && t[i] != '\t'; ++i) {
    if (t[i] != '&') continue;
    if (t[i + 1] == '&') {
      ++i;
      continue;
    }
    auto c = static_cast<unsigned char>(t[i + 1]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    // Accented letters of the Western code page lie 32 apart as well: 0xE9 becomes 0xC9. 0xF7 is
    // the division sign and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<unsigned char>(c - 32);
    return c;
  }
  return 0;
}

// Works in two passes, because the widest label and accelerator must be known before any item's
// rectangle can be given its right edge.
PopupLayout LayoutPopup(const MenuSnapshot& menu) {
  MeasuringDc measure;
  int labels = 0, accelerators = 0;
  for (const MenuItem& item : menu.items) {
    if (!IsSelectable(item)) continue;
    labels = std::max(labels, measure.Width(LabelOf(item)));
    accelerators = std::max(accelerators, measure.Width(AcceleratorOf(item)));
  }
  PopupLayout layout;
  // Labels of 60 and accelerators of 40 give 18 + 60 + 16 + 40 + 16 = 150. With no accelerators
  // the gap goes too, leaving 94.
  const int inner = kCheckColumn + labels + (accelerators ? kAcceleratorGap + accelerators : 0) + kArrowColumn;
  layout.width = inner + 2 * kPopupFrame;
  // Lies kArrowColumn short of the inner right edge, so accelerators never run into the submenu
  // arrows.
  layout.accelerator_right = kPopupFrame + kCheckColumn + labels +
                             (accelerators ? kAcceleratorGap + accelerators : 0);
  int y = kPopupFrame;
  for (const MenuItem& item : menu.items) {
    const int h = IsSelectable(item) ? kPopupItemHeight : kPopupSeparatorHeight;
    layout.items.push_back({kPopupFrame, y, layout.width - kPopupFrame, y + h});
    y += h;
  }
  // `y` began at the frame, so a menu without items is two frames high.
  layout.height = y + kPopupFrame;
  return layout;
}

BarLayout LayoutBar(const MenuSnapshot& menu, const win::RECT& bar) {
  MeasuringDc measure;
  BarLayout layout;
  const int row_height = metrics::kMenuBar;
  int x = bar.left, y = bar.top;
  for (const MenuItem& item : menu.items) {
    const int w = measure.Width(LabelOf(item)) + 2 * kBarItemPadding;
    // The first test keeps an item wider than the bar at the start of its row instead of leaving
    // an empty row above it. In a bar from 0 to 100, three items of 40 put the third at x 0 of the
    // second row, as 80 + 40 exceeds 100.
    if (x > bar.left && x + w > bar.right) {
      x = bar.left;
      y += row_height;
      ++layout.rows;
    }
    layout.items.push_back({x, y, x + w, y + row_height});
    x += w;
  }
  return layout;
}

void PaintPopup(win::HDC dc, const MenuSnapshot& menu, const PopupLayout& layout, int selected) {
  win::RECT frame{0, 0, layout.width, layout.height};
  win::FillRect(dc, &frame, win::GetSysColorBrush(win::COLOR_MENU));
  win::DrawEdge(dc, &frame, win::EDGE_RAISED, win::BF_RECT);
  const DcState state(dc);
  // Both lengths are tested, so a layout made from another snapshot cannot be read past its end.
  for (std::size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    const win::RECT& r = layout.items[i];
    if (!IsSelectable(item)) {
      // Two one-pixel lines meet at the middle: between 100 and 108 the dark one is at 103 and the
      // light one at 104.
      const int mid = (r.top + r.bottom) / 2 - 1;
      win::RECT dark{r.left + 1, mid, r.right - 1, mid + 1};
      win::RECT light{r.left + 1, mid + 1, r.right - 1, mid + 2};
      win::FillRect(dc, &dark, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
      win::FillRect(dc, &light, win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT));
      continue;
    }
    const bool highlighted = static_cast<int>(i) == selected;
    const bool enabled = IsEnabled(item);
    // Filled before the glyphs and texts, which are drawn on top with a transparent background.
    if (highlighted) win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
    if (item.flags & win::MF_CHECKED) {
      const win::RECT box{r.left, r.top, r.left + kCheckColumn, r.bottom};
      if (item.radio) {
        DrawGlyphCentred(dc, kBulletGlyph, box, enabled, highlighted);
      } else {
        DrawGlyphCentred(dc, kCheckGlyph, box, enabled, highlighted);
      }
    }
    win::RECT label{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawItemText(dc, LabelOf(item), label, kTextFormat, enabled, highlighted);
    const std::string accelerator = AcceleratorOf(item);
    if (!accelerator.empty()) {
      // Right-aligned against the shared edge from the layout, so accelerators of different
      // lengths line up.
      win::RECT right{label.left, r.top, layout.accelerator_right, r.bottom};
      DrawItemText(dc, accelerator, right, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_RIGHT, enabled,
                   highlighted);
    }
    if (item.submenu) {
      const win::RECT box{r.right - kArrowColumn, r.top, r.right, r.bottom};
      DrawGlyphCentred(dc, kArrowGlyph, box, enabled, highlighted);
    }
  }
}

void PaintBar(win::HDC dc, const MenuSnapshot& menu, const BarLayout& layout, const win::RECT& bar,
              int selected, bool open) {
  // The height comes from the rows laid out, so wrapped rows are filled even where `bar` is
  // shorter.
  win::RECT all{bar.left, bar.top, bar.right, bar.top + layout.rows * metrics::kMenuBar};
  win::FillRect(dc, &all, win::GetSysColorBrush(win::COLOR_MENU));
  const DcState state(dc);
  for (std::size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    win::RECT r = layout.items[i];
    const bool chosen = static_cast<int>(i) == selected;
    int shift = 0;
    if (chosen) {
      win::RECT edge = r;
      win::DrawEdge(dc, &edge, open ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
      // The text moves one pixel down and right with the sunken edge, like a pressed button.
      if (open) shift = 1;
    }
    win::RECT text{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
    // Highlighting is passed as false because the edge marks the chosen bar item; its text keeps
    // the normal menu colours.
    DrawItemText(dc, LabelOf(item), text, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_CENTER, IsEnabled(item),
                 false);
  }
}

}  // namespace platform::menu
