// Cursors and icons as the window manager uses them: drawing an icon into a DC.
#pragma once

#include "platform/base/gdi_types.h"

namespace win {

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;

// Draws the icon (or cursor) at x, y scaled to width x height (0: its own size), leaving the
// transparent pixels alone. With DI_MASK alone the opaque pixels are drawn black; with DI_IMAGE
// alone every pixel is drawn. `brush` and `step` (animation) are not used by static images.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

}  // namespace win
