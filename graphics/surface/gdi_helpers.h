// GDI functions of the surface layer: the copy between device contexts through a DIB (capture,
// printing), the system colours as the display shows them, and the GDI palette of a shared
// palette.
#pragma once

#include "platform/base/gdi_types.h"

class cPalette;

// Copies (sx, sy, sw, sh) of the source DC onto (dx, dy, dw, dh) of the destination through a DIB
// of the source's depth; with pump, the thread's waiting messages are dispatched first; with fit,
// the destination size keeps the source's aspect. At 8 bits or fewer the DIB's colours are
// realised in the destination as a background palette for the copy (the destination keeps its own
// palette afterwards). 1 on success; 0 for a size below 1 or any failure.
int CopyDCThroughDIB(win::HDC source, win::HDC destination, int sx, int sy, int dx, int dy, int sw, int sh, int dw,
                     int dh, int pump, int fit);

// System colours 0 to 28 from a cache filled at the first call (on a 15- or 16-bit display holding
// the colours as the display stores them; 25 holds 0); any other index goes to GetSysColor.
win::COLORREF GetCachedSysColor(int index);
// Fills the cache again when it was filled before.
void RefreshSysColorCache();

// The palette's HPALETTE, made on first use (entries 10-245 marked PC_NOCOLLAPSE); null without a
// palette or when it cannot be made.
win::HPALETTE GetPaletteGdiHandle(cPalette* palette);

// The per-thread capture of the system's static colours into the built-in default palette, when
// the screen is a 256-colour palette device.
void CaptureStaticColours();
