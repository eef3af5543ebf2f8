/*
 * Creates palettes, selects them into device contexts and matches colours against them.
 * SelectPalette keeps the same selection count as SelectObject, so a deleted palette stays in the
 * table until its last device context lets go. Realising and the system palette query only look up
 * the device context and change nothing.
 */
#include "platform/gdi/palettes.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/base/error_codes.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace win {

using namespace platform::gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0) return Fail<HPALETTE>(ERROR_INVALID_PARAMETER, nullptr);
  auto object = std::shared_ptr<Palette>(new (std::nothrow) Palette);
  if (!object) return Fail<HPALETTE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  const int count = std::min<int>(palette->palNumEntries, 256);
  object->entries.assign(palette->palPalEntry, palette->palPalEntry + count);
  return static_cast<HPALETTE>(AddObject(object));
}

HPALETTE SelectPalette(HDC dc_handle, HPALETTE palette_handle, BOOL) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return nullptr;
  auto palette = Find<Palette>(palette_handle);
  if (!palette) return nullptr;
  std::lock_guard<std::mutex> guard(dc->lock);
  if (dc->palette == palette) return palette_handle;
  if (!TakeSelection(*palette, false)) return Fail<HPALETTE>(ERROR_INVALID_HANDLE, nullptr);
  // The new palette is already counted, so the slot never holds one without a selection.
  std::shared_ptr<Palette> old = std::exchange(dc->palette, palette);
  if (!old) return nullptr;
  // Must come before DropSelection, which may remove the old palette and clear its handle.
  const auto old_handle = static_cast<HPALETTE>(old->handle());
  DropSelection(*old);
  return old_handle;
}

UINT RealizePalette(HDC dc) { return Find<DeviceContext>(dc) ? 0 : static_cast<UINT>(GDI_ERROR); }

UINT GetSystemPaletteEntries(HDC dc, UINT, UINT, PALETTEENTRY*) {
  Find<DeviceContext>(dc);
  return 0;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF colour) {
  auto palette = Find<Palette>(handle);
  if (!palette) return CLR_INVALID;
  // The entries are copied into a colour table so that the matching used for bitmaps also serves
  // palettes; the table index equals the palette index.
  ColourTable table;
  table.count = static_cast<int>(palette->entries.size());
  for (int i = 0; i < table.count; ++i) {
    const PALETTEENTRY& e = palette->entries[static_cast<std::size_t>(i)];
    table.rgb[static_cast<std::size_t>(i)] = (static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
  }
  return NearestTableIndex(table, RgbOf(colour & 0xFFFFFF));
}

}  // namespace win
