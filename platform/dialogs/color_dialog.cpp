/*
 * Builds and runs the colour dialog on top of CommonDialog. ChooseColorA checks the caller's
 * record, lays out the controls and attaches callbacks that share its local variables by
 * reference, which works because RunCommonDialog returns only after the dialog has ended. The
 * swatches are painted, not child windows, so painting and clicking both go through SwatchRect.
 * The three Edits hold the current colour; it is read back from them on OK and on Add to Custom
 * Colors.
 */
#include "platform/dialogs/color_dialog.h"

#include <algorithm>
#include <string>

#include "platform/controls/button_messages.h"
#include "platform/controls/edit_messages.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/painting.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::dialogs {
namespace {

// Red goes in the lowest byte: Rgb(255, 128, 64) is 0x4080FF.
constexpr win::COLORREF Rgb(int r, int g, int b) {
  return static_cast<win::COLORREF>(r | (g << 8) | (b << 16));
}

// Listed row by row, eight to a row: entry 10 is drawn in row 1, column 2.
constexpr win::COLORREF kBasic[kBasicColourCount] = {
    Rgb(255, 128, 128), Rgb(255, 255, 128), Rgb(128, 255, 128), Rgb(0, 255, 128),
    Rgb(128, 255, 255), Rgb(0, 128, 255),   Rgb(255, 128, 192), Rgb(255, 128, 255),
    Rgb(255, 0, 0),     Rgb(255, 255, 0),   Rgb(128, 255, 0),   Rgb(0, 255, 64),
    Rgb(0, 255, 255),   Rgb(0, 128, 192),   Rgb(128, 128, 192), Rgb(255, 0, 255),
    Rgb(128, 64, 64),   Rgb(255, 128, 64),  Rgb(0, 255, 0),     Rgb(0, 128, 128),
    Rgb(0, 64, 128),    Rgb(128, 128, 255), Rgb(128, 0, 64),    Rgb(255, 0, 128),
    Rgb(128, 0, 0),     Rgb(255, 128, 0),   Rgb(0, 128, 0),     Rgb(0, 128, 64),
    Rgb(0, 0, 255),     Rgb(0, 0, 160),     Rgb(128, 0, 128),   Rgb(128, 0, 255),
    Rgb(64, 0, 0),      Rgb(128, 64, 0),    Rgb(0, 64, 0),      Rgb(0, 64, 64),
    Rgb(0, 0, 128),     Rgb(0, 0, 64),      Rgb(64, 0, 64),     Rgb(64, 0, 128),
    Rgb(0, 0, 0),       Rgb(128, 128, 0),   Rgb(128, 128, 64),  Rgb(128, 128, 128),
    Rgb(64, 128, 128),  Rgb(192, 192, 192), Rgb(64, 0, 64),     Rgb(255, 255, 255),
};

constexpr int kSwatch = 18;
constexpr int kGap = 5;
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kColumns = 8;
// Six basic rows of 23 pixels below the top margin, plus 12 of space: 10 + 138 + 12 = 160.
constexpr int kCustomTop = kTop + 6 * (kSwatch + kGap) + 12;

// Rows 0 to 5 are the basic colours, 6 and 7 the custom ones, which start at kCustomTop. Row 7 has
// its top at 160 + 23 = 183.
win::RECT SwatchRect(int row, int column) {
  const int x = kLeft + column * (kSwatch + kGap), y = (row < 6 ? kTop + row * (kSwatch + kGap) : kCustomTop + (row - 6) * (kSwatch + kGap));
  return {x, y, x + kSwatch, y + kSwatch};
}

// Reads the leading digits and stops at the first other character, so "12a" gives 12 and an empty
// Edit gives 0. Capping at every digit keeps a long number at 255 and the sum from overflowing.
int Channel(const CommonDialog& d, int id) {
  const std::string text = d.TextOf(id);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(255, value * 10 + (c - '0'));
  }
  return value;
}

void ShowColour(const CommonDialog& d, win::COLORREF colour) {
  d.SetText(kRedEditId, std::to_string(colour & 0xFF));
  d.SetText(kGreenEditId, std::to_string((colour >> 8) & 0xFF));
  d.SetText(kBlueEditId, std::to_string((colour >> 16) & 0xFF));
}

win::COLORREF Current(const CommonDialog& d) {
  return Rgb(Channel(d, kRedEditId), Channel(d, kGreenEditId), Channel(d, kBlueEditId));
}

void FillSwatch(win::HDC dc, const win::RECT& r, win::COLORREF colour) {
  win::HBRUSH brush = win::CreateSolidBrush(colour);
  win::HGDIOBJ old_brush = win::SelectObject(dc, brush);
  win::HGDIOBJ old_pen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
  win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The old pen and brush go back into the context first, because a brush must not be deleted
  // while selected. The stock pen is not deleted.
  win::SelectObject(dc, old_pen);
  win::SelectObject(dc, old_brush);
  win::DeleteObject(brush);
}

}  // namespace

const win::COLORREF* BasicColours() { return kBasic; }

}  // namespace platform::dialogs

namespace win {

BOOL ChooseColorA(CHOOSECOLORA* choose) {
  using namespace platform::dialogs;
  // Cleared here as well as in RunCommonDialog, since the refusals below return before reaching
  // it.
  SetCommDlgError(0);
  if (choose == nullptr || (choose->lStructSize != kChooseColorSize32 && choose->lStructSize != sizeof(CHOOSECOLORA))) {
    SetCommDlgError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (choose->lpCustColors == nullptr) {
    SetCommDlgError(CDERR_INITIALIZATION);
    return FALSE;
  }
  // The caller's own array: a colour added through the button stays there even if the dialog is
  // then cancelled.
  COLORREF* custom = choose->lpCustColors;
  int next_custom = 0;
  const COLORREF start = (choose->Flags & CC_RGBINIT) != 0 ? (choose->rgbResult & 0xFFFFFF) : 0;
  COLORREF chosen = start;

  CommonDialog d;
  d.kind = AnswerKind::kColor;
  d.title = "Color";
  d.owner = choose->hwndOwner;
  // Eight columns without the last gap, between two margins: 20 + 8 * 23 - 5 = 199.
  d.width = kLeft * 2 + kColumns * (kSwatch + kGap) - kGap;
  const int fields_top = kCustomTop + 2 * (kSwatch + kGap) + 6;
  // The fields start at 212; three rows of 26 and 70 for the buttons below make 360.
  d.height = fields_top + 3 * 26 + 70;
  const char* names[] = {"&Red:", "&Green:", "&Blue:"};
  const int edits[] = {kRedEditId, kGreenEditId, kBlueEditId};
  for (int i = 0; i < 3; ++i) {
    const int y = fields_top + i * 26;
    d.controls.push_back({"STATIC", names[i], 0, {kLeft, y + 3, kLeft + 50, y + 19}, 0x2D0 + i});
    d.controls.push_back({"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {kLeft + 55, y, kLeft + 105, y + 21}, edits[i]});
  }
  d.controls.push_back({"BUTTON", "&Add to Custom Colors", WS_TABSTOP, {kLeft, fields_top + 3 * 26, d.width - kLeft, fields_top + 3 * 26 + 23}, kAddCustomId});
  const int buttons_top = d.height - 33;
  d.controls.push_back({"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, {kLeft, buttons_top, kLeft + 75, buttons_top + 23}, IDOK});
  d.controls.push_back({"BUTTON", "Cancel", WS_TABSTOP, {kLeft + 81, buttons_top, kLeft + 156, buttons_top + 23}, IDCANCEL});
  d.initialise = [&](CommonDialog& dialog) { ShowColour(dialog, start); };
  d.paint = [&](CommonDialog&, HDC dc) {
    for (int i = 0; i < kBasicColourCount; ++i) FillSwatch(dc, SwatchRect(i / kColumns, i % kColumns), kBasic[i]);
    for (int i = 0; i < 16; ++i) FillSwatch(dc, SwatchRect(6 + i / kColumns, i % kColumns), custom[i] & 0xFFFFFF);
  };
  d.click = [&](CommonDialog& dialog, POINT at) {
    for (int i = 0; i < kBasicColourCount + 16; ++i) {
      // The 48 basic colours fill whole rows, so i % kColumns is the right column for custom
      // swatches too: i = 57 is custom colour 9, in row 7, column 1.
      const int row = i < kBasicColourCount ? i / kColumns : 6 + (i - kBasicColourCount) / kColumns;
      const RECT r = SwatchRect(row, i % kColumns);
      // Right and bottom edges are excluded, so a click in the gap between swatches changes
      // nothing.
      if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
        ShowColour(dialog, i < kBasicColourCount ? kBasic[i] : custom[i - kBasicColourCount] & 0xFFFFFF);
        return;
      }
    }
  };
  d.command = [&](CommonDialog& dialog, int id, int code) {
    if (id != kAddCustomId || code != BN_CLICKED) return;
    custom[next_custom] = Current(dialog);
    // Slots fill in order from 0 each time the dialog opens, and the seventeenth addition
    // overwrites the first.
    next_custom = (next_custom + 1) % 16;
    // The swatches are drawn by the dialog itself, so it has to be repainted for the new colour to
    // show.
    InvalidateRect(dialog.window, nullptr, TRUE);
  };
  d.confirm = [&](CommonDialog& dialog) {
    chosen = Current(dialog);
    return true;
  };
  d.apply = [&](CommonDialog&, const DialogAnswer& answer) {
    const std::uint32_t rgb = answer.color & 0xFFFFFF;
    // Swaps red and blue, bypassing the Edits: an answer of 0x112233 becomes the COLORREF
    // 0x332211.
    chosen = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
  };
  // A cancelled dialog leaves rgbResult as it was.
  if (!RunCommonDialog(d)) return FALSE;
  choose->rgbResult = chosen;
  return TRUE;
}

}  // namespace win
