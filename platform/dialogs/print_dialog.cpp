/*
 * Turns a caller's PRINTDLGA record into a dialog, runs it and writes the outcome back into the
 * same record. PrintDlgA copies flags, pages and copies into a local Choice; a layout function
 * fills the CommonDialog with controls, and callbacks move values between Choice and either the
 * controls or a DialogAnswer. The record is not written until RunCommonDialog succeeds; then come
 * the DEVMODE and DEVNAMES blocks, the returned flags, pages and copies, and last the optional DC.
 * Print setup shares this path but takes nothing from Choice.
 */
#include "platform/dialogs/print_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/controls/button_messages.h"
#include "platform/controls/edit_messages.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/gdi/display_modes.h"
#include "platform/system/printing.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::dialogs {
namespace {

struct Choice {
  bool to_file = false;
  win::DWORD range = win::PD_ALLPAGES;  // PD_ALLPAGES, PD_PAGENUMS or PD_SELECTION
  int from = 1, to = 1, copies = 1;
};

// Reads an unsigned decimal. A sign, blank or letter anywhere makes the whole text count as the
// fallback, as an empty field does.
int Number(const std::string& text, int fallback) {
  if (text.empty()) return fallback;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    // Capping at each digit prevents overflow however long the text is: "700000" passes 7000,
    // becomes 65535 at the fifth digit and stays there. The cap also makes the result fit a WORD.
    value = std::min(65535L, value * 10 + (c - '0'));
  }
  return static_cast<int>(value);
}

// A control the layout left out counts as unchecked, which is how a hidden "Print to file" box
// reads.
bool Checked(const CommonDialog& d, int id) {
  win::HWND control = d.Control(id);
  return control != nullptr && win::SendMessage(control, win::BM_GETCHECK, 0, 0) == static_cast<win::LRESULT>(win::BST_CHECKED);
}

void Check(const CommonDialog& d, int id, bool on) {
  if (win::HWND control = d.Control(id)) win::SendMessage(control, win::BM_SETCHECK, on ? win::BST_CHECKED : win::BST_UNCHECKED, 0);
}

void Enable(const CommonDialog& d, int id, bool on) {
  if (win::HWND control = d.Control(id)) win::EnableWindow(control, on ? win::TRUE : win::FALSE);
}

// Writes the printer's records into the caller's blocks when they are large enough, else into new ones.
bool WriteBlock(win::HGLOBAL* block, const void* bytes, std::size_t size) {
  // A large enough block is reused in place, and its bytes past `size` keep what they held. A new
  // block is allocated before the old one is freed, so a failed allocation leaves the caller's
  // handle as it was.
  if (*block == nullptr || win::GlobalSize(*block) < size) {
    win::HGLOBAL fresh = win::GlobalAlloc(win::GHND, size);
    if (fresh == nullptr) return false;
    if (*block != nullptr) win::GlobalFree(*block);
    *block = fresh;
  }
  void* target = win::GlobalLock(*block);
  if (target == nullptr) return false;
  std::memcpy(target, bytes, size);
  win::GlobalUnlock(*block);
  return true;
}

bool WritePrinterRecords(win::PRINTDLGA* print, bool to_file, int copies) {
  win::DEVMODE mode{};
  // The copy stops one short of the array and `mode` starts zeroed, so an overlong name would be
  // cut but still end in a NUL.
  std::strncpy(mode.dmDeviceName, printing::kDeviceName, sizeof mode.dmDeviceName - 1);
  mode.dmSpecVersion = 0x0401;
  mode.dmSize = sizeof(win::DEVMODE);
  mode.dmFields = 0x1 | 0x2 | 0x100 | 0x400;  // orientation, paper size, copies, print quality
  mode.dmPrinterFields[0] = 1;                 // portrait
  mode.dmPrinterFields[1] = 1;                 // letter
  // The field is a signed short, so 40000 copies are recorded here as 32767, while nCopies, a
  // WORD, can hold the full number.
  mode.dmPrinterFields[5] = static_cast<short>(std::clamp(copies, 1, 32767));
  mode.dmPrinterFields[7] = static_cast<short>(printing::kDotsPerInch);
  mode.dmYResolution = static_cast<short>(printing::kDotsPerInch);
  const std::string driver = printing::kDriverName, device = printing::kDeviceName;
  const std::string output = to_file ? "FILE:" : printing::kPortName;
  // Room for the header comes first because the offsets count from the start of the block. After
  // its 8 bytes "marquee" starts at 8, the device name at 8 + 8 = 16 and the output at 16 + 24 =
  // 40, each length including its NUL.
  std::string names(sizeof(win::DEVNAMES), '\0');
  win::DEVNAMES head{};
  head.wDriverOffset = static_cast<win::WORD>(names.size());
  names += driver + '\0';
  head.wDeviceOffset = static_cast<win::WORD>(names.size());
  names += device + '\0';
  head.wOutputOffset = static_cast<win::WORD>(names.size());
  names += output + '\0';
  head.wDefault = win::DN_DEFAULTPRN;
  // Copied in last, once the three offsets are known; the appends may also have moved the string's
  // storage.
  std::memcpy(names.data(), &head, sizeof head);
  return WriteBlock(&print->hDevMode, &mode, sizeof mode) && WriteBlock(&print->hDevNames, names.data(), names.size());
}

void LayOutPrint(CommonDialog& d, win::DWORD flags) {
  using namespace win;
  d.width = 360;
  d.height = 230;
  d.controls.push_back({"STATIC", "Printer:", 0, {10, 12, 70, 28}, 0x401});
  d.controls.push_back({"STATIC", printing::kDeviceName, 0, {75, 12, 260, 28}, 0x402});
  // Hiding leaves the check box out of the list, while disabling keeps it there greyed. With both
  // flags set, hiding wins.
  if ((flags & PD_HIDEPRINTTOFILE) == 0) {
    d.controls.push_back({"BUTTON", "Print to fi&le", WS_TABSTOP | BS_AUTOCHECKBOX | ((flags & PD_DISABLEPRINTTOFILE) ? WS_DISABLED : 0),
                          {250, 40, 350, 58}, kPrintToFileId});
  }
  d.controls.push_back({"BUTTON", "Print range", BS_GROUPBOX, {10, 40, 240, 150}, 0x430});
  // WS_GROUP opens the radio group in which checking one button clears the others. Pages and
  // Selection join it by not carrying the style themselves.
  d.controls.push_back({"BUTTON", "&All", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, {20, 60, 120, 78}, kAllPagesId});
  d.controls.push_back({"BUTTON", "Pa&ges", BS_AUTORADIOBUTTON | ((flags & PD_NOPAGENUMS) ? WS_DISABLED : 0), {20, 86, 80, 104}, kPageNumsId});
  d.controls.push_back({"STATIC", "&from:", 0, {85, 88, 115, 104}, 0x431});
  d.controls.push_back({"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ((flags & PD_NOPAGENUMS) ? WS_DISABLED : 0), {118, 85, 158, 106}, kFromEditId});
  d.controls.push_back({"STATIC", "&to:", 0, {165, 88, 185, 104}, 0x432});
  d.controls.push_back({"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ((flags & PD_NOPAGENUMS) ? WS_DISABLED : 0), {188, 85, 228, 106}, kToEditId});
  d.controls.push_back({"BUTTON", "&Selection", BS_AUTORADIOBUTTON | ((flags & PD_NOSELECTION) ? WS_DISABLED : 0), {20, 114, 120, 132}, kSelectionId});
  d.controls.push_back({"STATIC", "Number of &copies:", 0, {250, 88, 350, 104}, 0x433});
  d.controls.push_back({"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {250, 108, 300, 129}, kCopiesEditId});
  d.controls.push_back({"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, {194, 195, 269, 218}, IDOK});
  d.controls.push_back({"BUTTON", "Cancel", WS_TABSTOP, {275, 195, 350, 218}, IDCANCEL});
}

// Paper and orientation are fixed texts here. They must agree with the letter and portrait values
// that WritePrinterRecords stores.
void LayOutSetup(CommonDialog& d) {
  using namespace win;
  d.width = 320;
  d.height = 150;
  d.controls.push_back({"STATIC", "Printer:", 0, {10, 12, 70, 28}, 0x401});
  d.controls.push_back({"STATIC", printing::kDeviceName, 0, {75, 12, 310, 28}, 0x402});
  d.controls.push_back({"STATIC", "Paper:", 0, {10, 40, 70, 56}, 0x403});
  d.controls.push_back({"STATIC", "Letter 8.5 x 11 in, 300 dpi", 0, {75, 40, 310, 56}, 0x404});
  d.controls.push_back({"STATIC", "Orientation:", 0, {10, 68, 70, 84}, 0x405});
  d.controls.push_back({"STATIC", "Portrait", 0, {75, 68, 310, 84}, 0x406});
  d.controls.push_back({"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, {154, 115, 229, 138}, IDOK});
  d.controls.push_back({"BUTTON", "Cancel", WS_TABSTOP, {235, 115, 310, 138}, IDCANCEL});
}

}  // namespace
}  // namespace platform::dialogs

namespace win {

BOOL PrintDlgA(PRINTDLGA* print) {
  using namespace platform::dialogs;
  SetCommDlgError(0);
  // Either size is accepted, and in both cases the fields are read through this build's own
  // struct.
  if (print == nullptr || (print->lStructSize != kPrintDlgSize32 && print->lStructSize != sizeof(PRINTDLGA))) {
    SetCommDlgError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  const DWORD flags = print->Flags;
  const bool setup = (flags & PD_PRINTSETUP) != 0;
  // std::clamp requires its lower bound not to exceed its upper one, so a smaller nMaxPage is
  // raised: limits 5 and 0 give 5 to 5.
  const int min_page = print->nMinPage, max_page = std::max<int>(print->nMinPage, print->nMaxPage);
  const auto keep = [&](int page) { return std::clamp(page, min_page, max_page); };
  const bool file_allowed = (flags & (PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE)) == 0;

  Choice choice;
  choice.to_file = file_allowed && (flags & PD_PRINTTOFILE) != 0;
  // Pages win over Selection when both are asked for, and a range whose PD_NO flag is set is
  // passed over: PD_PAGENUMS | PD_NOPAGENUMS | PD_SELECTION starts on Selection.
  choice.range = (flags & PD_PAGENUMS) && !(flags & PD_NOPAGENUMS)    ? PD_PAGENUMS
                 : (flags & PD_SELECTION) && !(flags & PD_NOSELECTION) ? PD_SELECTION
                                                                      : PD_ALLPAGES;
  choice.from = keep(print->nFromPage);
  // A backward range collapses to one page: 7 to 3 within limits 1 to 10 becomes 7 to 7.
  choice.to = std::max(choice.from, keep(print->nToPage));
  choice.copies = std::max<int>(1, print->nCopies);

  CommonDialog d;
  d.kind = setup ? AnswerKind::kPrintSetup : AnswerKind::kPrint;
  d.title = setup ? "Print Setup" : "Print";
  d.owner = print->hwndOwner;
  if (setup) {
    LayOutSetup(d);
  } else {
    LayOutPrint(d, flags);
    // This callback and the two below hold references to this function's locals, so they must not
    // be called after it returns.
    d.initialise = [&](CommonDialog& dialog) {
      Check(dialog, kPrintToFileId, choice.to_file);
      Check(dialog, kAllPagesId, choice.range == PD_ALLPAGES);
      Check(dialog, kPageNumsId, choice.range == PD_PAGENUMS);
      Check(dialog, kSelectionId, choice.range == PD_SELECTION);
      dialog.SetText(kFromEditId, std::to_string(choice.from));
      dialog.SetText(kToEditId, std::to_string(choice.to));
      dialog.SetText(kCopiesEditId, std::to_string(choice.copies));
      Enable(dialog, kPrintToFileId, file_allowed);
    };
    d.confirm = [&](CommonDialog& dialog) {
      choice.to_file = file_allowed && Checked(dialog, kPrintToFileId);
      choice.range = Checked(dialog, kPageNumsId) ? PD_PAGENUMS : Checked(dialog, kSelectionId) ? PD_SELECTION : PD_ALLPAGES;
      // The page fields count just for a page range; otherwise the caller's clamped pages stay. An
      // empty or unreadable "from" becomes the first allowed page, and such a "to" the last.
      if (choice.range == PD_PAGENUMS) {
        choice.from = keep(Number(dialog.TextOf(kFromEditId), min_page));
        choice.to = std::max(choice.from, keep(Number(dialog.TextOf(kToEditId), max_page)));
      }
      choice.copies = std::max(1, Number(dialog.TextOf(kCopiesEditId), 1));
      return true;
    };
  }
  // Moves a prepared answer into `choice` without reading the controls. With limits 1 to 10,
  // from=5 to=50 becomes 5 to 10. An answer without pages, or with pages where they are
  // disallowed, keeps the range taken from the caller's flags.
  d.apply = [&](CommonDialog&, const DialogAnswer& answer) {
    if (setup) return true;
    if (answer.hasRange && !(flags & PD_NOPAGENUMS)) {
      choice.range = PD_PAGENUMS;
      choice.from = keep(answer.from);
      choice.to = std::max(choice.from, keep(answer.to));
    }
    // This replaces the caller's nCopies even when the answer line named no copies, since such an
    // answer holds 1.
    choice.copies = std::clamp(answer.copies, 1, 65535);
    choice.to_file = file_allowed && answer.toFile;
    return true;
  };
  if (!RunCommonDialog(d)) return FALSE;

  // Setup has no copies field or file box, so it records the caller's nCopies and the printer's
  // normal output.
  if (!WritePrinterRecords(print, !setup && choice.to_file, setup ? print->nCopies : choice.copies)) {
    SetCommDlgError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (!setup) {
    // The old choice bits are cleared first, or PD_PAGENUMS would survive a switch to All. Other
    // bits pass through: PD_RETURNDC | PD_PAGENUMS confirmed with All and a file gives 0x100 |
    // 0x20 = 0x120.
    print->Flags = (flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE)) | choice.range | (choice.to_file ? PD_PRINTTOFILE : 0);
    print->nFromPage = static_cast<WORD>(choice.from);
    print->nToPage = static_cast<WORD>(choice.to);
    print->nCopies = static_cast<WORD>(choice.copies);
  }
  // The DC gets the same output name as the DEVNAMES block. When it cannot be made, the call
  // returns FALSE with the blocks and fields above already updated.
  if (flags & PD_RETURNDC) {
    print->hDC = CreateDCA(platform::printing::kDriverName, platform::printing::kDeviceName,
                           !setup && choice.to_file ? "FILE:" : platform::printing::kPortName, nullptr);
    if (print->hDC == nullptr) {
      SetCommDlgError(CDERR_INITIALIZATION);
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace win
