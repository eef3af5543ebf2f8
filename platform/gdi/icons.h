// Icons and cursors as RGBA images: a pixel is transparent (alpha 0) where the AND mask's bit is 1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/gdi_types.h"

namespace win {

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

// The colour bitmap gives the size (without one, the mask is twice as high: the AND mask above the
// XOR mask, white where its bit is 1); a mask pixel counts as 1 when it is not black. An icon's hot
// spot is its centre; a cursor's is kept inside the image.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

}  // namespace win

namespace platform::gdi {

struct IconImage {
  bool is_icon = true;
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, top row first
};

bool GetIconImage(win::HICON icon, IconImage* image);
// An icon or cursor made straight from an image (alpha 0 transparent, any other alpha opaque), with
// CreateIconIndirect's rules for the hot spot: an icon's is its centre, a cursor's is kept inside.
// Null for an empty or mis-sized image or when memory runs out.
win::HICON CreateIconFromImage(const IconImage& image);

}  // namespace platform::gdi
