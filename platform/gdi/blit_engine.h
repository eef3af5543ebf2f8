// The transfer behind BitBlt, StretchBlt, PatBlt and StretchDIBits. Internal to platform/gdi.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_internal.h"

namespace platform::gdi {

struct BlitArea {
  std::int64_t x, y, width, height;  // bitmap (or image) coordinates; negative extents mirror
};

// Runs rop from the source image (null for none) onto the DC's bitmap. The DC's lock and the
// pixel locks of both bitmaps are held. The source may be the destination's own pixels.
void RunBlit(DeviceContext& dc, const BlitArea& to, const PixelImage* source, const BlitArea& from, std::uint32_t rop);

}  // namespace platform::gdi
