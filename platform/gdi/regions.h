// Regions: sets of pixels kept as y-banded rectangle lists. A rectangle covers left <= x < right,
// top <= y < bottom.
#pragma once

#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"

namespace win {

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

inline constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};

struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};

struct XFORM;

// Corners in any order.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// destination = source1 op source2 (source2 unused for RGN_COPY); the result's kind or ERROR.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
// bytes: the length of data. The rectangles need not be ordered or disjoint. No transform is taken
// (a non-null one is refused).
HRGN ExtCreateRegion(const XFORM* transform, DWORD bytes, const RGNDATA* data);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);

}  // namespace win

namespace platform::gdi {

// The rectangles of a region, for tests and the layers above; false for a bad handle.
bool GetRegionRects(win::HRGN region, std::vector<win::RECT>* rects);

}  // namespace platform::gdi
