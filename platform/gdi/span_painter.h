// Writes spans of a shape into a DC's bitmap through its clip region. Internal to platform/gdi.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/raster.h"

namespace platform::gdi {

class SpanPainter {
 public:
  enum class Mode { kSet, kInvert };
  // The DC's lock and its bitmap's pixel lock are held for the painter's life.
  SpanPainter(DeviceContext& dc, std::uint32_t value, Mode mode = Mode::kSet);

  void operator()(std::int64_t y, std::int64_t x0, std::int64_t x1) const;
  SpanSink Sink() const {
    return [this](std::int64_t y, std::int64_t x0, std::int64_t x1) { (*this)(y, x0, x1); };
  }
  // The clip region's box, for the shape routines.
  const Box& Bounds() const { return bounds_; }

 private:
  const DeviceContext& dc_;
  std::uint32_t value_;
  Mode mode_;
  Box bounds_;
};

// A DC found and locked for drawing, with its bitmap's pixels (when it has them).
struct DrawingScope {
  explicit DrawingScope(win::HDC handle);
  std::shared_ptr<DeviceContext> dc;  // null for a bad handle
  std::unique_lock<std::mutex> dc_lock;
  std::unique_lock<std::mutex> pixels_lock;
};

// Inverts the stored bits of a span (32-bit pixels keep a zero fourth byte).
void InvertSpan(const PixelImage& image, int y, int x, int n);

}  // namespace platform::gdi
