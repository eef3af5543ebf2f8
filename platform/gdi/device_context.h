// Device contexts: memory DCs over a selected bitmap, DCs over a DIB section with an origin and a
// clip region (what window DCs are made of), and the placeholder DCs of windows and the screen,
// which answer the desktop's capabilities and on which drawing does nothing.
//
// Coordinates: a logical point (x, y) is device point (x - window origin x, y - window origin y);
// a device point lies at its position plus the DC's origin in the bitmap. Clip regions are in
// device coordinates; drawing lands only inside the clip region, the DC's own region and the bitmap.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/gdi/font_types.h"

namespace win {

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;

inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;


inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// A memory DC with a 1 x 1 monochrome bitmap, WHITE_BRUSH, BLACK_PEN, DEFAULT_PALETTE, opaque white
// background, black text, TA_TOP | TA_LEFT, ALTERNATE and origin 0, 0. Any DC (or null: the screen)
// may be given.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
// The new clip region's kind (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// A copy of the region (device coordinates) becomes the clip region; null removes it.
int SelectClipRgn(HDC dc, HRGN region);
// Copies the clip region (device coordinates) into an existing region: 1, 0 when the context has
// no clip region (the region is left alone), -1 for a bad context or region.
int GetClipRgn(HDC dc, HRGN region);
// The box of what drawing may touch, in logical coordinates, and the clip region's kind.
int GetClipBox(HDC dc, RECT* box);

// Each answers the previous value (0, CLR_INVALID or GDI_ERROR for a bad DC).
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
UINT SetTextAlign(HDC dc, UINT align);
int SetPolyFillMode(HDC dc, int mode);

// The desktop's capabilities, whatever the DC (memory DCs answer the screen's, as GDI does); 0 for
// a bad DC or an unknown index.
int GetDeviceCaps(HDC dc, int index);

// a x b / c rounded to the nearest integer (halves away from zero); -1 for c = 0 or a result
// outside the 32-bit range.
int MulDiv(int a, int b, int c);

}  // namespace win

namespace platform::gdi {

// The DC of a window or of the screen until they draw: width x height is the area it stands for.
win::HDC CreatePlaceholderDC(int width, int height);
// A DC over a DIB section: device (0, 0) lies at (origin x, origin y) of the bitmap and drawing
// lands only inside the region (bitmap coordinates; null: the whole bitmap). Null for a bad bitmap.
win::HDC CreateDCOverBitmap(win::HBITMAP bitmap, int origin_x, int origin_y, win::HRGN region);
// Moves such a DC and replaces its region.
bool SetDCOverBitmapPlace(win::HDC dc, int origin_x, int origin_y, win::HRGN region);
// Ends a placeholder DC or a DC over a bitmap (DeleteDC refuses them).
bool DestroyLayerDC(win::HDC dc);

// A device that stands behind some memory DCs of its own (the printer): it answers their
// capabilities (true with `*value` set; false leaves the desktop's answer) and hears of their
// deletion before DeleteDC ends them. Null members are not called.
struct DeviceHooks {
  bool (*device_caps)(win::HDC dc, int index, int* value) = nullptr;
  void (*before_delete)(win::HDC dc) = nullptr;
};
void SetDeviceHooks(const DeviceHooks& hooks);

}  // namespace platform::gdi
