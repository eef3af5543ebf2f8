// Bitmaps and DIB sections, and the transfers between them and packed device-independent bitmaps.
//
// A BITMAPINFO is accepted with biSize of at least 40, one plane, a width above 0, a height other
// than 0 (positive: bottom-up rows), and one of: 1, 4, 8, 16 (5-5-5), 24 or 32 bits BI_RGB; 16 bits
// BI_BITFIELDS with the 5-6-5 or 5-5-5 masks; 32 bits BI_BITFIELDS with 8-8-8 masks. The masks follow
// the first 40 bytes; the colour table follows the header (and the masks of a 40-byte header): up
// to 8 bits biClrUsed entries (2^bits when 0, never more), as RGBQUADs or, with DIB_PAL_COLORS, as
// 16-bit indices into the DC's palette. Rows are ((width x bits + 31) AND NOT 31) / 8 bytes. Sides
// go up to 32767 and images up to 2^26 pixels. Callers that know how many bytes lie behind the
// header or the bits pass the lengths; the rest is refused (ERROR_INVALID_PARAMETER).
#pragma once

#include <cstddef>

#include "platform/base/gdi_types.h"

namespace win {

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// The length a caller does not know: the header is trusted as it is.
inline constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);

// One plane of one bit per pixel; the bits (or null: zero) have rows padded to 16 bits.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// Of a window or screen DC: the desktop's format; of a memory DC: the format of its bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Zero-filled pixels in memory of the layer's own; section must be null. DIB_PAL_COLORS takes the
// colours from the DC's palette (the default palette without a DC).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset,
                         std::size_t info_length = kUnknownLength);

// Of the DIB section selected into the DC; start + count is clamped to the table (at most 256).
// Each answers the entries set or read.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);

// Scan lines start .. start + lines - 1 (counted from the bottom for bottom-up DIBs) of a bitmap of
// the DIB's width and height, into or out of the bits. GetDIBits with null bits fills the header:
// with a bit count of 0 it describes the bitmap, otherwise it sets biSizeImage and the colour
// table. Each answers the lines copied (non-zero for the header), 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage,
              std::size_t info_length = kUnknownLength, std::size_t bits_length = kUnknownLength);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage,
              std::size_t info_length = kUnknownLength, std::size_t bits_length = kUnknownLength);
// The source rectangle is in DIB coordinates: for a bottom-up DIB, y counts from the bottom row up.
// Answers the source height, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x, int source_y, int source_width,
                  int source_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                  std::size_t info_length = kUnknownLength, std::size_t bits_length = kUnknownLength);

}  // namespace win

namespace platform::gdi {

// What the layer knows of a bitmap, for tests and the layers above.
struct BitmapFacts {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  bool bottom_up = false;
  bool dib_section = false;
  bool from_palette_indices = false;  // a DIB section made with DIB_PAL_COLORS
  int colour_count = 0;
};
bool DescribeBitmap(win::HBITMAP bitmap, BitmapFacts* facts);

}  // namespace platform::gdi
