// Reading and checking the BITMAPINFO of the DIB calls. Internal to platform/gdi.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/gdi_internal.h"

namespace platform::gdi {

struct DibLayout {
  int width = 0;
  int height = 0;  // rows
  bool bottom_up = true;
  Layout layout = Layout::kX888;
  std::int64_t pitch = 0;
  std::int64_t image_bytes = 0;
  int table_entries = 0;          // entries in the colour table (indexed layouts)
  std::size_t table_offset = 0;   // from the start of the BITMAPINFO
  std::size_t table_bytes = 0;
  std::uint32_t masks[3] = {};
  win::DWORD compression = 0;
};

// Checks a header and the colour table's room; false (ERROR_INVALID_PARAMETER) when refused.
bool ReadDibLayout(const win::BITMAPINFO* info, std::size_t info_length, win::UINT usage, DibLayout* out);
// The colour table of a checked header, through the DC's palette for DIB_PAL_COLORS. DC lock held
// (or no DC).
void ReadDibColours(const win::BITMAPINFO* info, const DibLayout& layout, win::UINT usage, const DeviceContext* dc,
                    ColourTable* table);
// A view over a packed DIB's bits.
PixelImage DibImage(const DibLayout& layout, const std::uint8_t* bits, const ColourTable* table);

}  // namespace platform::gdi
