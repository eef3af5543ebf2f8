// What the device-context kinds share: the raster operation of a GDI copy and the origin word.
#pragma once

#include <cstdint>

#include "graphics/surface/pixel_ops.h"
#include "graphics/surface/surface.h"
#include "platform/gdi/raster_ops.h"

// The parameter is the raster operation for draw type 7; every other type copies.
inline win::DWORD GdiRop(int type, std::uint32_t parameter) {
  return type == DRAW_ROP ? static_cast<win::DWORD>(parameter) : win::SRCCOPY;
}

// The origin packed as (y << 16) | (x & 0xFFFF), each half read back as a signed 16-bit value.
inline std::uint32_t PackOrigin(int x, int y) {
  return (static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF);
}
inline int OriginX(std::uint32_t packed) { return static_cast<std::int16_t>(packed & 0xFFFF); }
inline int OriginY(std::uint32_t packed) { return static_cast<std::int16_t>(packed >> 16); }

// Where a surface with a device context keeps its origin: the offset to add to surface coordinates
// given to its DC.
inline int DcOffsetX(cSurface* s) { return s->HasDC() ? OriginX(s->GetOrigin()) : 0; }
inline int DcOffsetY(cSurface* s) { return s->HasDC() ? OriginY(s->GetOrigin()) : 0; }
