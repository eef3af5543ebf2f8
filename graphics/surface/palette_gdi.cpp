// The GDI side of shared palettes: their HPALETTE and the capture of the static colours.
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/palette.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/palettes.h"
#include "platform/window/device_context.h"

win::HPALETTE GetPaletteGdiHandle(cPalette* palette) {
  if (!palette) return nullptr;
  if (palette->gdiPalette) return static_cast<win::HPALETTE>(palette->gdiPalette);
  win::LOGPALETTE log = palette->log;
  for (int i = 10; i <= 245; ++i) log.palPalEntry[i].peFlags = win::PC_NOCOLLAPSE;
  win::HPALETTE handle = win::CreatePalette(&log);
  palette->gdiPalette = handle;
  return handle;
}

void CaptureStaticColours() {
  // The device's capabilities and system palette: a memory DC of the screen answers them
  // without the screen's own DC, which would compose the whole desktop first.
  win::HDC screen = win::CreateCompatibleDC(nullptr);
  if (!screen) return;
  const int bits = win::GetDeviceCaps(screen, win::BITSPIXEL), planes = win::GetDeviceCaps(screen, win::PLANES);
  const int caps = win::GetDeviceCaps(screen, win::RASTERCAPS);
  if ((caps & win::RC_PALETTE) && bits * planes == 8) {
    win::PALETTEENTRY low[10], high[10];
    if (win::GetSystemPaletteEntries(screen, 0, 10, low) == 10 && win::GetSystemPaletteEntries(screen, 246, 10, high) == 10) {
      SetDefaultStaticColours(low, high);
    }
  }
  win::DeleteDC(screen);
}
