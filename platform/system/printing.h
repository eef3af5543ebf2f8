// The virtual printer: the one printer of the system. CreateDC("marquee", "Marquee Virtual
// Printer", port, mode) makes a printer DC, a memory DC over a US Letter page at 300 dpi
// (2550 x 3300 pixels, 32 bits) drawn on through the GDI calls like any memory DC. Its capabilities
// are the page's (HORZRES 2550, VERTRES 3300, LOGPIXELSX and LOGPIXELSY 300, BITSPIXEL 32), and the
// GETPHYSPAGESIZE escape answers the same size.
//
// StartDoc opens a job; StartPage makes the page white; EndPage writes it as a PNG file
// `job-NNNN-page-NNN.png` in the print folder ($MARQUEE_PRINT_DIR, else ~/marquee-prints, made
// when missing), the job number one past the highest already in that folder. The document name
// never becomes part of a file name. EndDoc closes the job and keeps its pages; AbortDoc, and
// DeleteDC of a DC whose job is still open, close it and remove the pages it wrote. The port and
// StartDoc's output ("FILE:" when printing to a file) are kept but do not move the pages.
#pragma once

#include <string>

#include "platform/base/gdi_types.h"
#include "platform/base/win_types.h"

namespace win {

struct DOCINFOA {
  int cbSize;
  const char* lpszDocName;
  const char* lpszOutput;
  const char* lpszDatatype;
  DWORD fwType;
};

inline constexpr int SP_ERROR = -1;
inline constexpr int GETPHYSPAGESIZE = 12;
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// Null (ERROR_INVALID_PARAMETER) for any other driver or device name (letter case ignored), and
// when the page cannot be allocated (ERROR_NOT_ENOUGH_MEMORY). The mode is not read.
HDC CreateDCA(const char* driver, const char* device, const char* port, const void* mode);
// The job number (above 0), or SP_ERROR for a DC that is no printer or already has a job open.
int StartDocA(HDC dc, const DOCINFOA* info);
// Each answers a value above 0, or SP_ERROR out of order (a page outside a job, a page started
// twice, EndDoc with a page open) or when the page cannot be written.
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// GETPHYSPAGESIZE writes the page size (a POINT) to `out`; QUERYESCSUPPORT answers 1 for the
// escapes known. Above 0 on success, 0 for an unknown escape or a DC that is no printer.
int Escape(HDC dc, int escape, int input_size, const char* input, void* out);

}  // namespace win

namespace platform::printing {

inline constexpr const char* kDriverName = "marquee";
inline constexpr const char* kDeviceName = "Marquee Virtual Printer";
inline constexpr const char* kPortName = "PNG:";
inline constexpr int kPageWidth = 2550;
inline constexpr int kPageHeight = 3300;
inline constexpr int kDotsPerInch = 300;

// The host folder the pages go to.
std::string PrintFolder();
// True for a DC made by CreateDCA here.
bool IsPrinterDC(win::HDC dc);

}  // namespace platform::printing
