// Nearest-neighbour resize: each source row is scaled at most once and repeated rows are byte copies.
#include <cstdint>
#include <cstring>

#include "graphics/surface/pixel_ops.h"

namespace {

// Resizes without blending by adding the destination-to-source ratio, in 16.16 fixed point, to an
// accumulator for each source pixel or row and writing output whenever it reaches kOne.
// StretchNearest does this for rows and ScaleRow for the pixels of one row. Both sides must share
// a pixel size, because the destination's is used for each, and rectangles must already be
// clipped.
constexpr std::uint64_t kOne = 0x10000;

template <int kBytes>
void ScaleRow(std::uint8_t* d, const std::uint8_t* s, int dw, int sw, std::uint64_t xstep) {
  int written = 0;
  auto put = [&](int k) {
    std::memcpy(d + static_cast<std::ptrdiff_t>(written) * kBytes, s + static_cast<std::ptrdiff_t>(k) * kBytes, kBytes);
    ++written;
  };
  std::uint64_t acc = xstep;
  // Enlarging from 2 to 5 has a step of 2.5, so pixel 0 is written twice and the carried half
  // gives pixel 1 three copies. From 3 to 4 the truncated step yields only three pixels, and the
  // loop after this one repeats the last.
  if (xstep >= kOne) {
    for (int k = 0; k < sw && written < dw; ++k) {
      for (std::uint64_t n = acc / kOne; n > 0 && written < dw; --n) put(k);
      acc = (acc % kOne) + xstep;
    }
    while (written < dw) put(sw - 1);
  } else {
    // Shrinking keeps the first pixel of each group: 4 to 2 writes pixels 0 and 2.
    int groupStart = 0;
    for (int k = 0; k < sw && written < dw; ++k) {
      if (acc >= kOne) {
        put(groupStart);
        acc %= kOne;
        groupStart = k + 1;
      }
      acc += xstep;
    }
    while (written < dw) put(groupStart < sw ? groupStart : sw - 1);
  }
}

void ScaleRowAny(int bytes, std::uint8_t* d, const std::uint8_t* s, int dw, int sw, std::uint64_t xstep) {
  switch (bytes) {
    case 1:
      ScaleRow<1>(d, s, dw, sw, xstep);
      break;
    case 2:
      ScaleRow<2>(d, s, dw, sw, xstep);
      break;
    case 3:
      ScaleRow<3>(d, s, dw, sw, xstep);
      break;
    case 4:
      ScaleRow<4>(d, s, dw, sw, xstep);
      break;
    default:
      break;
  }
}

}  // namespace

void StretchNearest(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int dw, int dh,
                    int sw, int sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const int bytes = dst->bytesPerPixel;
  const std::size_t rowBytes = static_cast<std::size_t>(dw) * static_cast<std::size_t>(bytes);
  // Widened before the shift, so that dw << 16 cannot overflow an int.
  const std::uint64_t xstep = (static_cast<std::uint64_t>(dw) << 16) / static_cast<std::uint64_t>(sw);
  const std::uint64_t ystep = (static_cast<std::uint64_t>(dh) << 16) / static_cast<std::uint64_t>(sh);
  int produced = 0;
  std::uint64_t acc = ystep;
  for (int r = 0; r < sh && produced < dh; ++r) {
    bool first = true;
    // When shrinking, the row that completes a step is used: 4 to 2 takes rows 1 and 3.
    while (acc >= kOne && produced < dh) {
      std::uint8_t* out = dst->At(dx, dy + produced);
      if (first) {
        ScaleRowAny(bytes, out, src->At(sx, sy + r), dw, sw, xstep);
        first = false;
      } else {
        std::memcpy(out, dst->At(dx, dy + produced - 1), rowBytes);
      }
      ++produced;
      acc -= kOne;
    }
    acc += ystep;
  }
  // A truncated step can stay just below kOne: 3 rows to 1 add up to 65535, so the last source row
  // is taken.
  if (produced == 0) {
    ScaleRowAny(bytes, dst->At(dx, dy), src->At(sx, sy + sh - 1), dw, sw, xstep);
    produced = 1;
  }
  for (; produced < dh; ++produced) std::memcpy(dst->At(dx, dy + produced), dst->At(dx, dy + produced - 1), rowBytes);
}
