// The screen's format and its display modes. The GDI layer keeps the screen's size and depth (the
// window layer's desktop and every DC's capabilities read them here); which modes exist and what a
// switch does are a back-end's, installed through the seam below. Without one the screen lists its
// one current mode and accepts only it.
#pragma once

#include "platform/base/win_types.h"

namespace win {

// The 156-byte display-mode record.
struct DEVMODE {
  CHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmPrinterFields[8];  // orientation, paper, scale and copies of printers; position of monitors
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  CHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODE) == 156);

inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

inline constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
inline constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;

// Mode number n of the primary display (device null), or the current or registry mode; FALSE past
// the last mode.
BOOL EnumDisplaySettingsA(const CHAR* device, DWORD mode_number, DEVMODE* mode);
// Switches to the mode (fields named by dmFields; the rest as now); null goes back to the
// registry mode.
LONG ChangeDisplaySettingsA(const DEVMODE* mode, DWORD flags);

}  // namespace win

namespace platform::gdi {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  int frequency = 0;
};

// The screen as it is now.
DisplayMode ScreenFormat();
// The headless desktop sets its size and depth here; that is also the registry mode.
void SetScreenFormat(int width, int height, int bits_per_pixel);
// A back-end records the mode it switched to.
void SetCurrentScreenMode(const DisplayMode& mode);

class DisplayModeBackend {
 public:
  virtual ~DisplayModeBackend() = default;
  // Mode number n; false past the last.
  virtual bool GetMode(win::DWORD number, DisplayMode* mode) = 0;
  // The mode to switch to, or null for the registry mode; a DISP_CHANGE_ result.
  virtual win::LONG ChangeMode(const DisplayMode* mode, win::DWORD flags) = 0;
};

// Installs a back-end (null: none). It must outlive its installation.
void SetDisplayModeBackend(DisplayModeBackend* backend);

}  // namespace platform::gdi
