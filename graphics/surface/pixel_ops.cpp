// The five per-depth kernel tables.
#include "graphics/surface/pixel_ops.h"

#include "graphics/surface/pixel_kernels.h"

namespace {

// The position is the depth index, the numbering ConvertFrom also switches on, so both must change
// together.
constexpr PixelOps kTables[5] = {
    pixfmt::MakeOps<pixfmt::Fmt8>(),  pixfmt::MakeOps<pixfmt::Fmt15>(), pixfmt::MakeOps<pixfmt::Fmt16>(),
    pixfmt::MakeOps<pixfmt::Fmt24>(), pixfmt::MakeOps<pixfmt::Fmt32>(),
};

}  // namespace

const PixelOps* GetPixelOps(int depthIndex) {
  // An index outside 0..4 gives null.
  return depthIndex >= 0 && depthIndex < 5 ? &kTables[depthIndex] : nullptr;
}
