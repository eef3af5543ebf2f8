// Decoding an image stream straight into a drawing surface.
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"

class CFltList;
class cSurfaceHandle;

// LoadImageIntoSurface flags.
inline constexpr int LOAD_KEEP_SURFACE_DEPTH = 1;
inline constexpr int LOAD_KEEP_SURFACE_PALETTE = 2;

// Decodes the stream's image into the surface behind the handle, re-creating the surface at the
// image's size (and, unless the surface's depth is kept, the image's depth). Answers 1 on success,
// 0 on failure. When mask_out is given and the image carries a mask, it receives a width x height
// block from AllocMemory that the caller frees with FreeMemory; nothing is stored on failure.
int LoadImageIntoSurface(CFltList* registry, cSurfaceHandle* handle, CInputStream* stream, int flags,
                         std::uint8_t** mask_out);
