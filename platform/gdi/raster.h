// Scan conversion of the shapes into horizontal spans, in bitmap coordinates (the point (x, y) is
// the centre of pixel (x, y)). Every routine only visits the rows and columns of the given box.
// Internal to platform/gdi.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/geometry.h"

namespace platform::gdi {

// Receives the pixels x0 .. x1 - 1 of row y.
using SpanSink = std::function<void(std::int64_t y, std::int64_t x0, std::int64_t x1)>;

struct Box {
  std::int64_t left, top, right, bottom;  // right and bottom exclusive
};

struct PointI {
  std::int64_t x, y;
};
struct PointD {
  double x, y;
};

// Coordinates of the shapes are taken within this range.
inline constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 27;
inline std::int64_t LimitCoordinate(std::int64_t v) {
  return v < -kCoordinateLimit ? -kCoordinateLimit : v > kCoordinateLimit ? kCoordinateLimit : v;
}

// Pixels left .. right - 1 by top .. bottom - 1.
void FillBox(const Box& clip, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
             const SpanSink& sink);

// The columns first .. last of row y whose centres lie inside or on the ellipse inscribed in the
// pixels left .. right by top .. bottom (inclusive: the ellipse touches their outer edges); false
// when the row has none.
bool EllipseRow(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t y,
                std::int64_t* first, std::int64_t* last);
// The whole ellipse (outline false), or the outline pixels and separately the rest (interior).
void FillEllipse(const Box& clip, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 const SpanSink& sink);
void EllipseOutline(const Box& clip, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                    const SpanSink* outline, const SpanSink* interior);

// The closed path through the points of an ellipse with centre and radii (enough points that no
// chord strays 1/40 pixel from the curve).
std::vector<PointD> EllipsePath(double cx, double cy, double rx, double ry);

void FillPolygon(const Box& clip, const PointI* points, std::size_t count, bool winding, const SpanSink& sink);

// Bresenham's line from a to b, without b.
void CosmeticLine(const Box& clip, PointI a, PointI b, const SpanSink& sink);

// The pixels whose centres lie within radius of the polyline (closed: back to the first point).
void StrokePath(const Box& clip, const std::vector<PointD>& path, bool closed, double radius, const SpanSink& sink);

}  // namespace platform::gdi
