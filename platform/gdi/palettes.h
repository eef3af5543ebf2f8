// Logical palettes. The desktop is never a palette device: realising maps nothing and the system
// palette has no entries to give.
#pragma once

#include "platform/base/gdi_types.h"

namespace win {

// COLORREF flags: a palette index, or a colour matched in the palette.
constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

// Up to 256 entries (a count above is clamped); null for no entries.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
// Entries mapped into the system palette: always 0.
UINT RealizePalette(HDC dc);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
// The nearest entry (squared distance, ties to the lowest index); CLR_INVALID for a bad handle.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);

}  // namespace win
