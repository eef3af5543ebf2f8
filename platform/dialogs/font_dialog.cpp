/*
 * Runs the modal font chooser behind ChooseFontA. The call checks the caller's structure, gathers
 * the family names, and keeps a working FontChoice that the dialog's callbacks read and change by
 * reference. The initialise callback fills the lists and selects the starting values, command
 * follows the user's picks, and apply checks a DialogAnswer and copies it in. The caller's LOGFONT
 * and result fields are written after RunCommonDialog reports confirmation, so a cancelled dialog
 * leaves them as they were.
 */
#include "platform/dialogs/font_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/button_messages.h"
#include "platform/controls/listbox.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_enumeration.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/device_context.h"
#include "platform/window/message_box.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::dialogs {
namespace {

struct NamedColour {
  win::COLORREF colour;
  const char* name;
};

// Values are COLORREFs, 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 blue. The order is also the
// row order of the colour list: a selected row is turned back into a colour by its index here.
constexpr NamedColour kColours[kFontColourCount] = {
    {0x000000, "Black"},  {0x000080, "Maroon"}, {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"}, {0x808000, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},    {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"}, {0xFFFFFF, "White"},
};

constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The position encodes the style: add 2 for bold and 1 for italic, so 3 is "Bold Italic". style_of
// builds this index and the command callback takes it apart again; a new order must change both.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

// The data parameter carries the vector that Families passes in. Returning nonzero keeps the
// enumeration going to the next font.
int CollectFamily(const win::LOGFONTA* font, const win::TEXTMETRICA*, win::DWORD, win::LPARAM data) {
  reinterpret_cast<std::vector<std::string>*>(data)->push_back(font->lfFaceName);
  return 1;
}

// An empty face name with DEFAULT_CHARSET asks for every family in every character set. The names
// keep the order of enumeration, which later becomes the row order of the face list.
std::vector<std::string> Families() {
  std::vector<std::string> names;
  win::LOGFONTA all{};
  all.lfCharSet = win::DEFAULT_CHARSET;
  win::HDC screen = win::GetDC(nullptr);
  win::EnumFontFamiliesExA(screen, &all, &CollectFamily, reinterpret_cast<win::LPARAM>(&names), 0);
  win::ReleaseDC(nullptr, screen);
  return names;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Compares without regard to case for ASCII letters alone, independent of the locale; other bytes
// must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

struct FontChoice {
  win::LOGFONTA font{};
  int points = 12;
  win::COLORREF colour = 0;
};

// Converts a LOGFONT height to points at 96 DPI, ignoring its sign: -16 gives 16 * 72 / 96 = 12
// points. A height of zero means no preference and becomes 12.
int PointsOf(const win::LOGFONTA& font) {
  const int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  return pixels == 0 ? 12 : std::max(1, win::MulDiv(pixels, 72, 96));
}

// Returns the first row whose text equals the given text, ignoring case, or -1 when there is none.
// Passing that -1 on to LB_SETCURSEL clears the selection.
win::LRESULT FindItem(win::HWND list, const std::string& text) {
  const win::LRESULT count = win::SendMessage(list, win::LB_GETCOUNT, 0, 0);
  for (win::LRESULT i = 0; i < count; ++i) {
    char item[64] = {};
    // LB_GETTEXT takes no buffer size, so a text of 64 characters or more, which would not fit
    // with its NUL, is passed over.
    if (win::SendMessage(list, win::LB_GETTEXTLEN, static_cast<win::WPARAM>(i), 0) >= static_cast<win::LRESULT>(sizeof item)) continue;
    win::SendMessage(list, win::LB_GETTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(item));
    if (SameName(item, text)) return i;
  }
  return -1;
}

}  // namespace

// An index out of range is clamped, so -1 answers black and 16 answers white.
win::COLORREF FontDialogColour(int index) { return kColours[std::clamp(index, 0, kFontColourCount - 1)].colour; }
const char* FontDialogColourName(int index) { return kColours[std::clamp(index, 0, kFontColourCount - 1)].name; }

}  // namespace platform::dialogs

namespace win {

BOOL ChooseFontA(CHOOSEFONTA* choose) {
  using namespace platform::dialogs;
  // Clears the error of an earlier call, so that a plain cancel can be told from a refusal.
  SetCommDlgError(0);
  // Two sizes are accepted: the 60 bytes of the 32-bit layout and this build's own size, which is
  // larger where pointers are 64 bits wide.
  if (choose == nullptr || (choose->lStructSize != kChooseFontSize32 && choose->lStructSize != sizeof(CHOOSEFONTA))) {
    SetCommDlgError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (choose->lpLogFont == nullptr) {
    SetCommDlgError(CDERR_INITIALIZATION);
    return FALSE;
  }
  const std::vector<std::string> families = Families();
  if (families.empty()) {
    SetCommDlgError(CFERR_NOFONTS);
    return FALSE;
  }
  const bool effects = (choose->Flags & CF_EFFECTS) != 0;
  FontChoice choice;
  if (choose->Flags & CF_INITTOLOGFONTSTRUCT) choice.font = *choose->lpLogFont;
  // The starting face when the caller gives none. Together with the zeroed LOGFONT this makes the
  // default choice Arial, Regular, 12 points.
  if (choice.font.lfFaceName[0] == '\0') std::strncpy(choice.font.lfFaceName, "Arial", LF_FACESIZE - 1);
  // A face name copied from the caller may fill its whole array, so the last byte is forced to NUL
  // before the name is read as a string.
  choice.font.lfFaceName[LF_FACESIZE - 1] = '\0';
  if (choice.font.lfWeight == 0) choice.font.lfWeight = FW_NORMAL;
  choice.points = PointsOf(choice.font);
  // The top byte is dropped so that the value can equal an entry of the colour table.
  choice.colour = effects ? (choose->rgbColors & 0xFFFFFF) : 0;
  HFONT sample_font = nullptr;

  CommonDialog d;
  d.kind = AnswerKind::kFont;
  d.title = "Font";
  d.owner = choose->hwndOwner;
  d.width = 420;
  d.height = 320;
  d.controls.push_back({"STATIC", "&Font:", 0, {10, 8, 170, 24}, 0x440});
  // The list boxes leave out LBS_SORT, because their row numbers are used directly as indexes into
  // families, kStyles, kSizes and the colours.
  d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, {10, 26, 170, 160}, kFontFaceListId});
  d.controls.push_back({"STATIC", "Font st&yle:", 0, {180, 8, 290, 24}, 0x441});
  d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, {180, 26, 290, 100}, kFontStyleListId});
  d.controls.push_back({"STATIC", "&Size:", 0, {300, 8, 410, 24}, 0x442});
  d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, {300, 26, 410, 160}, kFontSizeListId});
  if (effects) {
    d.controls.push_back({"BUTTON", "Effects", BS_GROUPBOX, {10, 168, 170, 290}, 0x430});
    d.controls.push_back({"BUTTON", "Stri&keout", WS_TABSTOP | BS_AUTOCHECKBOX, {20, 186, 160, 204}, kStrikeoutId});
    d.controls.push_back({"BUTTON", "&Underline", WS_TABSTOP | BS_AUTOCHECKBOX, {20, 208, 160, 226}, kUnderlineId});
    d.controls.push_back({"STATIC", "&Color:", 0, {20, 232, 160, 248}, 0x443});
    d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, {20, 250, 160, 284}, kFontColourListId});
  }
  d.controls.push_back({"STATIC", "AaBbYyZz", WS_BORDER, {180, 168, 410, 250}, kFontSampleId});
  d.controls.push_back({"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, {254, 287, 329, 310}, IDOK});
  d.controls.push_back({"BUTTON", "Cancel", WS_TABSTOP, {335, 287, 410, 310}, IDCANCEL});

  // Builds the sample's font from a copy with the height worked out from the points, 12 giving
  // -16. The control gets the new font before the old one is deleted, so it does not hold a dead
  // handle; the last font is deleted after the dialog has closed.
  const auto show_sample = [&](CommonDialog& dialog) {
    LOGFONTA lf = choice.font;
    lf.lfHeight = -MulDiv(choice.points, 96, 72);
    HFONT made = CreateFontIndirectA(&lf);
    if (HWND sample = dialog.Control(kFontSampleId)) SendMessage(sample, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (sample_font) DeleteObject(sample_font);
    sample_font = made;
  };
  const auto select = [](CommonDialog& dialog, int id, const std::string& text) {
    if (HWND list = dialog.Control(id)) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(FindItem(list, text)), 0);
  };
  const auto style_of = [&] {
    return std::string(kStyles[(choice.font.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (choice.font.lfItalic ? 1 : 0)]);
  };
  d.initialise = [&](CommonDialog& dialog) {
    if (HWND list = dialog.Control(kFontFaceListId))
      for (const std::string& family : families) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(family.c_str()));
    if (HWND list = dialog.Control(kFontStyleListId))
      for (const char* style : kStyles) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
    if (HWND list = dialog.Control(kFontSizeListId))
      for (int size : kSizes) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
    if (HWND list = dialog.Control(kFontColourListId))
      for (int i = 0; i < kFontColourCount; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FontDialogColourName(i)));
    select(dialog, kFontFaceListId, choice.font.lfFaceName);
    select(dialog, kFontStyleListId, style_of());
    // A size missing from kSizes, such as 13, leaves the list without a selection, but
    // choice.points keeps it until another is picked. Unlisted faces and colours behave the same
    // way.
    select(dialog, kFontSizeListId, std::to_string(choice.points));
    for (int i = 0; i < kFontColourCount; ++i)
      if (FontDialogColour(i) == choice.colour) select(dialog, kFontColourListId, FontDialogColourName(i));
    if (HWND box = dialog.Control(kStrikeoutId)) SendMessage(box, BM_SETCHECK, choice.font.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED, 0);
    if (HWND box = dialog.Control(kUnderlineId)) SendMessage(box, BM_SETCHECK, choice.font.lfUnderline ? BST_CHECKED : BST_UNCHECKED, 0);
    show_sample(dialog);
  };
  d.command = [&](CommonDialog& dialog, int id, int code) {
    HWND control = dialog.Control(id);
    if (control == nullptr) return;
    if (id == kStrikeoutId || id == kUnderlineId) {
      if (code != BN_CLICKED) return;
      // An automatic check box has already flipped when BN_CLICKED arrives, so the state read here
      // is the new one.
      const BYTE on = SendMessage(control, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED) ? 1 : 0;
      (id == kStrikeoutId ? choice.font.lfStrikeOut : choice.font.lfUnderline) = on;
      show_sample(dialog);
      return;
    }
    if (code != LBN_SELCHANGE) return;
    const LRESULT index = SendMessage(control, LB_GETCURSEL, 0, 0);
    if (index < 0) return;
    if (id == kFontFaceListId && static_cast<std::size_t>(index) < families.size()) {
      std::memset(choice.font.lfFaceName, 0, LF_FACESIZE);
      std::strncpy(choice.font.lfFaceName, families[static_cast<std::size_t>(index)].c_str(), LF_FACESIZE - 1);
    } else if (id == kFontStyleListId && index < 4) {
      choice.font.lfWeight = index >= 2 ? FW_BOLD : FW_NORMAL;
      choice.font.lfItalic = (index % 2) ? 1 : 0;
    } else if (id == kFontSizeListId && index < static_cast<LRESULT>(std::size(kSizes))) {
      choice.points = kSizes[index];
    } else if (id == kFontColourListId && index < kFontColourCount) {
      choice.colour = FontDialogColour(static_cast<int>(index));
    }
    show_sample(dialog);
  };
  d.apply = [&](CommonDialog& dialog, const DialogAnswer& answer) {
    // The answer's face must name a listed family, in any case of letters; the list's own spelling
    // is what gets stored. Both checks come before the first change to choice, so a refused answer
    // alters nothing.
    auto found = std::find_if(families.begin(), families.end(), [&](const std::string& f) { return SameName(f, answer.face); });
    if (found == families.end()) {
      MessageBox(dialog.window, "There is no font with that name.\nChoose a font from the list of fonts.", dialog.title.c_str(),
                 MB_OK | MB_ICONWARNING);
      return false;
    }
    if (answer.size < 1 || answer.size > 1638) {
      MessageBox(dialog.window, "Size must be between 1 and 1638 points.", dialog.title.c_str(), MB_OK | MB_ICONWARNING);
      return false;
    }
    std::memset(choice.font.lfFaceName, 0, LF_FACESIZE);
    std::strncpy(choice.font.lfFaceName, found->c_str(), LF_FACESIZE - 1);
    choice.points = answer.size;
    choice.font.lfWeight = answer.bold ? FW_BOLD : FW_NORMAL;
    choice.font.lfItalic = answer.italic ? 1 : 0;
    if (effects) {
      choice.font.lfUnderline = answer.underline ? 1 : 0;
      choice.font.lfStrikeOut = answer.strikeout ? 1 : 0;
      if (answer.hasColor) {
        const std::uint32_t rgb = answer.color & 0xFFFFFF;
        // The answer's colour is 0xRRGGBB, so red and blue trade places to make a COLORREF:
        // 0xFF8000 becomes 0x0080FF.
        choice.colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
      }
    }
    return true;
  };
  const bool confirmed = RunCommonDialog(d);
  if (sample_font) DeleteObject(sample_font);
  if (!confirmed) return FALSE;
  // The height is worked out again from the points, so the caller gets a negative one even if it
  // passed a positive one. The zero width lets the font mapper pick the natural width for that
  // height.
  choice.font.lfHeight = -MulDiv(choice.points, 96, 72);
  choice.font.lfWidth = 0;
  // Without effects the user had no way to see or clear these two, so values that came in with the
  // caller's LOGFONT are dropped.
  if (!effects) choice.font.lfUnderline = choice.font.lfStrikeOut = 0;
  *choose->lpLogFont = choice.font;
  choose->iPointSize = choice.points * 10;
  if (effects) choose->rgbColors = choice.colour;
  // Weights from FW_SEMIBOLD up count as bold, the same limit style_of uses. A bold italic choice
  // gives 0x2000 | 0x0100 | 0x0200 = 0x2300.
  choose->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (choice.font.lfWeight >= FW_SEMIBOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                        (choice.font.lfItalic ? ITALIC_FONTTYPE : 0));
  return TRUE;
}

}  // namespace win
