// Decoding into a surface.
#include "player/imagefiles/surface_loading.h"

#include <cstring>

#include "engine/foundation/memory.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "player/imagefiles/image_codec.h"
#include "player/imagefiles/image_result.h"

// The order matters: the surface first gets its depth, then its size, then its palette, and only
// then is it locked, because re-creating it would replace the pixels being written.
int LoadImageIntoSurface(CFltList* registry, cSurfaceHandle* handle, CInputStream* stream, int flags,
                         std::uint8_t** mask_out) {
  if (handle == nullptr) return 0;
  CImageCodec codec(registry);
  if (codec.Open(stream) != IMAGE_OK) return 0;
  const int width = codec.Width(), height = codec.Height(), depth = codec.BitsPerPixel();
  std::uint8_t* mask = nullptr;
  auto fail = [&]() {
    FreeMemory(&mask);
    codec.Close();
    return 0;
  };
  // When the block cannot be had, mask stays null and the image is still decoded. The 0xFF fill is
  // what remains wherever the decoder stores no mask value.
  if (mask_out != nullptr && codec.HasMask() &&
      AllocMemory(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), &mask)) {
    std::memset(mask, 0xFF, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  if (width < 1 || height < 1) return fail();

  const win::LOGPALETTE* output_palette = nullptr;
  // An image of fewer than 8 bits per pixel gets an 8-bit surface.
  if (handle->GetSurface()->Bpp() != depth && (flags & LOAD_KEEP_SURFACE_DEPTH) == 0) {
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth < 8 ? 8 : depth, handle->GetCreationKind(), handle->GetCreationOption());
    if (prototype == nullptr) return fail();
    handle->Create(width, height, prototype);
    // Only an 8-bit surface that was not re-created just now can keep its palette; the decoder is
    // then given it as the output palette.
    if (!handle->IsValid()) return fail();
  } else if (handle->GetSurface()->Bpp() == 8 && (flags & LOAD_KEEP_SURFACE_PALETTE) != 0) {
    if (cPalette* palette = handle->GetPaletteObject()) output_palette = &palette->log;
  }

  // The 4 x 4 temporary, created after the handle, serves as the prototype, so the handle is not
  // its own model while being re-created.
  if (handle->GetSurface()->Width() != width || handle->GetSurface()->Height() != height) {
    cSurfaceHandle temporary;
    temporary.Create(4, 4, handle);
    handle->Create(width, height, &temporary);
    if (!handle->IsValid()) return fail();
  }
  if (handle->GetSurface()->Bpp() <= 8 && (flags & LOAD_KEEP_SURFACE_PALETTE) == 0 && codec.Palette() != nullptr) {
    handle->SetPaletteEntries(codec.Palette(), 0);
  }

  auto* pixels = static_cast<std::uint8_t*>(handle->Lock());
  // A surface that gives no pixels receives no image: that is a failure, not an empty success.
  if (pixels == nullptr) return fail();
  const cSurface* surface = handle->GetSurface();
  int result = codec.ReadFrame(pixels, width, height, surface->SignedPitch(), surface->Bpp(), output_palette, mask);
  // Unlocked before the result is looked at, so a failed decode does not leave the surface locked.
  handle->Unlock();
  if (result != IMAGE_OK) return fail();
  codec.Close();
  if (mask_out != nullptr) {
    *mask_out = mask;
  } else {
    // mask is still null here, since it is allocated only when mask_out is given.
    FreeMemory(&mask);
  }
  return 1;
}
