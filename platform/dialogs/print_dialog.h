// The print dialog and the print setup dialog over the one printer, the virtual printer
// (platform/system/printing.h). The print dialog shows the printer, "Print to file", the range
// (All, Pages from/to, Selection) and the number of copies; the setup dialog the printer and its
// letter-sized paper. Both answer the printer's DEVMODE and DEVNAMES (driver "marquee", device
// "Marquee Virtual Printer", output "PNG:", or "FILE:" when printing to a file) in moveable
// global blocks, made anew unless the caller's are large enough; PD_RETURNDC adds the printer's
// DC. The range kept within nMinPage-nMaxPage.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/system/clipboard_blocks.h"
#include "platform/window/window_types.h"

namespace win {

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  const CHAR* lpPrintTemplateName;
  const CHAR* lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};

inline constexpr DWORD kPrintDlgSize32 = 66;
inline constexpr DWORD PD_ALLPAGES = 0x00000000;
inline constexpr DWORD PD_SELECTION = 0x00000001;
inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_PRINTTOFILE = 0x00000020;
inline constexpr DWORD PD_PRINTSETUP = 0x00000040;
inline constexpr DWORD PD_NOWARNING = 0x00000080;
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
inline constexpr WORD DN_DEFAULTPRN = 0x0001;

// TRUE when confirmed; FALSE when cancelled or refused (CommDlgExtendedError: CDERR_STRUCTSIZE,
// CDERR_INITIALIZATION when the blocks or the DC cannot be made).
BOOL PrintDlgA(PRINTDLGA* print);

}  // namespace win

namespace platform::dialogs {
inline constexpr int kPrintToFileId = 0x410;
inline constexpr int kAllPagesId = 0x420;
inline constexpr int kSelectionId = 0x421;
inline constexpr int kPageNumsId = 0x422;
inline constexpr int kFromEditId = 0x480;
inline constexpr int kToEditId = 0x481;
inline constexpr int kCopiesEditId = 0x482;
}  // namespace platform::dialogs
