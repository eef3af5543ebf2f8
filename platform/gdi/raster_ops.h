// Bit-block transfers with any of the 256 ternary raster operations: result bit = bit
// ((P << 2) | (S << 1) | D) of (rop >> 16) AND 0xFF, P the destination DC's brush. The source is
// first converted to the destination's format (pixel_image.h), then the operation runs on the
// destination's stored bits (palette indices at 8 bits and below); 32-bit results keep a zero
// fourth byte. A null brush leaves operations that use the pattern undone.
//
// StretchBlt is nearest-neighbour: destination column j of |width| takes source column
// floor((2j + 1) x |source width| / (2 x |width|)), the same for rows; extents of opposite sign
// mirror; a zero extent draws nothing. Destination pixels whose source lies outside the source
// bitmap stay as they are. Drawing on a placeholder DC, or from one, does nothing and succeeds.
#pragma once

#include "platform/base/gdi_types.h"

namespace win {

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop);
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop);
// An operation without a source.
BOOL PatBlt(HDC destination, int x, int y, int width, int height, DWORD rop);

}  // namespace win
