/*
 * Builds icons and cursors as ARGB pixel arrays, either from a mask and an optional colour bitmap
 * or straight from an image, and copies them out again. Both creators check sizes, fill a private
 * Icon completely and only then enter it in the handle table, where other threads can find it.
 * Both reduce alpha to 0 or 255. Cursors share the Icon type and differ by the is_icon flag, which
 * also decides how the hot spot is set.
 */
#include "platform/gdi/icons.h"

#include <algorithm>
#include <new>

#include "platform/base/error_codes.h"
#include "platform/gdi/gdi_internal.h"

namespace platform::gdi {

bool GetIconImage(win::HICON handle, IconImage* image) {
  auto icon = Find<Icon>(handle);
  if (!icon || !image) return false;
  image->is_icon = icon->is_icon;
  image->width = icon->width;
  image->height = icon->height;
  image->hot_x = icon->hot_x;
  image->hot_y = icon->hot_y;
  image->argb = icon->argb;
  return true;
}

win::HICON CreateIconFromImage(const IconImage& image) {
  // The product is taken in size_t, because width times height could overflow an int.
  if (image.width < 1 || image.height < 1 ||
      image.argb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return Fail<win::HICON>(win::ERROR_INVALID_PARAMETER, nullptr);
  }
  auto icon = std::shared_ptr<Icon>(new (std::nothrow) Icon);
  if (!icon) return Fail<win::HICON>(win::ERROR_NOT_ENOUGH_MEMORY, nullptr);
  try {
    // Reserving the full size here means the push_back calls below cannot allocate, and so cannot
    // throw.
    icon->argb.reserve(image.argb.size());
  } catch (const std::bad_alloc&) {
    return Fail<win::HICON>(win::ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  // 0x80112233 becomes 0xFF112233, while 0x00112233 keeps its colour bits and stays transparent.
  for (std::uint32_t p : image.argb) icon->argb.push_back((p >> 24) != 0 ? 0xFF000000u | (p & 0xFFFFFFu) : p & 0xFFFFFFu);
  icon->is_icon = image.is_icon;
  icon->width = image.width;
  icon->height = image.height;
  icon->hot_x = image.is_icon ? image.width / 2 : std::clamp(image.hot_x, 0, image.width - 1);
  icon->hot_y = image.is_icon ? image.height / 2 : std::clamp(image.hot_y, 0, image.height - 1);
  return static_cast<win::HICON>(AddObject(icon));
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return Fail<HICON>(ERROR_INVALID_PARAMETER, nullptr);
  auto mask = Find<Bitmap>(info->hbmMask);
  if (!mask) return nullptr;
  std::shared_ptr<Bitmap> colour;
  if (info->hbmColor && !(colour = Find<Bitmap>(info->hbmColor))) return nullptr;
  auto icon = std::shared_ptr<Icon>(new (std::nothrow) Icon);
  if (!icon) return Fail<HICON>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  std::unique_lock<std::mutex> mask_lock(mask->pixels_lock, std::defer_lock), colour_lock;
  // The same bitmap may serve as mask and colour; its mutex must then be locked just once. For two
  // bitmaps std::lock avoids a deadlock with a call that names them in the other order.
  if (colour && colour != mask) {
    colour_lock = std::unique_lock<std::mutex>(colour->pixels_lock, std::defer_lock);
    std::lock(mask_lock, colour_lock);
  } else {
    mask_lock.lock();
  }
  const PixelImage& m = mask->image;
  const int width = colour ? colour->image.width : m.width;
  const int height = colour ? colour->image.height : m.height / 2;
  // The mask may be larger than the icon but not smaller. Without a colour bitmap a 32x64 mask
  // gives a 32x32 icon, and a mask one row high gives height 0 and is refused.
  if (width < 1 || height < 1 || m.width < width || m.height < (colour ? height : 2 * height)) {
    return Fail<HICON>(ERROR_INVALID_PARAMETER, nullptr);
  }
  try {
    icon->argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    return Fail<HICON>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool transparent = ValueToRgb(m, LoadValue(m, x, y)) != 0;
      std::uint32_t rgb;
      if (colour) {
        rgb = ValueToRgb(colour->image, LoadValue(colour->image, x, y));
      } else {
        rgb = ValueToRgb(m, LoadValue(m, x, y + height)) != 0 ? 0xFFFFFF : 0;
      }
      icon->argb[static_cast<std::size_t>(y) * width + x] = (transparent ? 0u : 0xFF000000u) | rgb;
    }
  }
  icon->is_icon = info->fIcon != FALSE;
  icon->width = width;
  icon->height = height;
  if (icon->is_icon) {
    icon->hot_x = width / 2;
    icon->hot_y = height / 2;
  } else {
    // Compared as unsigned values before the cast, so a huge hot spot such as 0xFFFFFFFF ends at
    // width - 1 and not at a negative number.
    icon->hot_x = static_cast<int>(std::min<DWORD>(info->xHotspot, static_cast<DWORD>(width - 1)));
    icon->hot_y = static_cast<int>(std::min<DWORD>(info->yHotspot, static_cast<DWORD>(height - 1)));
  }
  return static_cast<HICON>(AddObject(icon));
}

BOOL DestroyIcon(HICON handle) {
  auto icon = Find<Icon>(handle);
  if (!icon) return FALSE;
  // Removal does not wait for selections. If another thread removed the icon after Find, the
  // result is FALSE.
  return RemoveObject(*icon) ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR handle) { return DestroyIcon(reinterpret_cast<HICON>(handle)); }

}  // namespace win
