#include "platform/window/cursor_icon.h"

#include "platform/gdi/drawing.h"
#include "platform/gdi/icons.h"

namespace win {

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  platform::gdi::IconImage image;
  if (!dc || !platform::gdi::GetIconImage(icon, &image) || !(flags & DI_NORMAL)) return FALSE;
  if (width <= 0) width = image.width;
  if (height <= 0) height = image.height;
  for (int row = 0; row < height; ++row) {
    const int sy = static_cast<int>(static_cast<long long>(row) * image.height / height);
    for (int col = 0; col < width; ++col) {
      const int sx = static_cast<int>(static_cast<long long>(col) * image.width / width);
      const std::uint32_t pixel = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
      const bool opaque = (pixel >> 24) != 0;
      if (!opaque && (flags & DI_MASK)) continue;
      COLORREF colour = 0;
      if (flags & DI_IMAGE) colour = RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
      SetPixel(dc, x + col, y + row, colour);
    }
  }
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

}  // namespace win
