/*
 * Turns boxes, ellipses, polygons, lines and thick strokes into horizontal spans and hands them to
 * a sink. Each span given to a sink is non-empty and lies inside clip, so the sink need not clip
 * again. Boxes, ellipses, polygons and thin lines are worked out in integers, while StrokePath and
 * the path from EllipsePath use doubles. EllipseRow holds the ellipse geometry that both the fill
 * and the outline build on, and a path from EllipsePath can be stroked by passing it to StrokePath
 * as closed. No state survives between calls.
 */
#include "platform/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform::gdi {
namespace {

// Integer division truncates toward zero, so the two signs need separate forms: -7 / 2 gives -3
// here and -4 in FloorDiv.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Returns the exact floor of the root. Converting a 128-bit value to floating point can round it,
// so the estimate may be slightly off and the two loops step it to the right integer.
std::uint64_t ISqrt(unsigned __int128 v) {
  if (v == 0) return 0;
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
  while (static_cast<unsigned __int128>(r) * r > v) --r;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Clips columns only; the caller must already have limited y to the box.
void EmitRow(const Box& clip, std::int64_t y, std::int64_t x0, std::int64_t x1, const SpanSink& sink) {
  x0 = std::max(x0, clip.left);
  x1 = std::min(x1, clip.right);
  if (x0 < x1) sink(y, x0, x1);
}

}  // namespace

void FillBox(const Box& clip, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
             const SpanSink& sink) {
  const std::int64_t y0 = std::max(top, clip.top), y1 = std::min(bottom, clip.bottom);
  for (std::int64_t y = y0; y < y1; ++y) EmitRow(clip, y, left, right, sink);
}

bool EllipseRow(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t y,
                std::int64_t* first, std::int64_t* last) {
  if (left > right || top > bottom || y < top || y > bottom) return false;
  // Doubled coordinates from the centre: X = 2x - (left + right), Y = 2y - (top + bottom); the
  // ellipse's doubled radii reach the outer edges of the box's pixels.
  const std::int64_t rx = right - left + 1, ry = bottom - top + 1, Y = 2 * y - (top + bottom);
  // X^2 ry^2 + Y^2 rx^2 <= rx^2 ry^2.
  const unsigned __int128 rx2 = static_cast<unsigned __int128>(rx) * rx;
  // The row check above keeps |Y| at most ry - 1, so the unsigned difference ry2 - y2 stays
  // positive. Within kCoordinateLimit the product with rx2 is about 2^112 and fits 128 bits.
  const unsigned __int128 ry2 = static_cast<unsigned __int128>(ry) * ry;
  const std::uint64_t ay = static_cast<std::uint64_t>(Y < 0 ? -Y : Y);
  const unsigned __int128 y2 = static_cast<unsigned __int128>(ay) * ay;
  // Largest doubled distance from the centre inside the ellipse; dropping the fraction before the
  // root does not change an integer result. For the box 0 .. 4 by 0 .. 4 and y = 0, this is the
  // root of 25 * (25 - 16) / 25 = 9, so m = 3, and with sum = 4 the columns are 1 to 3.
  const auto m = static_cast<std::int64_t>(ISqrt(rx2 * (ry2 - y2) / ry2));
  const std::int64_t sum = left + right;
  *first = std::max(left, CeilDiv(sum - m, 2));
  *last = std::min(right, FloorDiv(sum + m, 2));
  return *first <= *last;
}

void FillEllipse(const Box& clip, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 const SpanSink& sink) {
  // The ellipse's bottom and last column are inclusive while boxes and spans are exclusive, hence
  // the added ones here and in the EmitRow call.
  const std::int64_t y0 = std::max(top, clip.top), y1 = std::min(bottom + 1, clip.bottom);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::int64_t a, b;
    if (EllipseRow(left, top, right, bottom, y, &a, &b)) EmitRow(clip, y, a, b + 1, sink);
  }
}

// Either sink may be null to skip that part. A pixel goes to one of the two at most, so outline
// and interior never draw over each other. Neighbouring rows are computed even outside clip, so
// clipping does not move the outline.
void EllipseOutline(const Box& clip, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                    const SpanSink* outline, const SpanSink* interior) {
  const std::int64_t y0 = std::max(top, clip.top), y1 = std::min(bottom + 1, clip.bottom);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::int64_t a, b, ua, ub, da, db;
    if (!EllipseRow(left, top, right, bottom, y, &a, &b)) continue;
    // Interior pixels: inside, with both horizontal neighbours and the pixels above and below inside.
    std::int64_t i0 = a + 1, i1 = b - 1;
    // In a 5 by 5 circle, row 1 spans 0 .. 4 and the row above 1 .. 3, which leaves 1 .. 3 as
    // interior and columns 0 and 4 as outline.
    if (EllipseRow(left, top, right, bottom, y - 1, &ua, &ub) && EllipseRow(left, top, right, bottom, y + 1, &da, &db)) {
      i0 = std::max({i0, ua, da});
      i1 = std::min({i1, ub, db});
    } else {
      // Without a row above or below, no pixel can be interior; the empty range sends the whole
      // row to the outline.
      i1 = i0 - 1;
    }
    if (i0 > i1) {
      if (outline) EmitRow(clip, y, a, b + 1, *outline);
      continue;
    }
    if (outline) {
      EmitRow(clip, y, a, i0, *outline);
      EmitRow(clip, y, i1 + 1, b + 1, *outline);
    }
    if (interior) EmitRow(clip, y, i0, i1 + 1, *interior);
  }
}

std::vector<PointD> EllipsePath(double cx, double cy, double rx, double ry) {
  const double r = std::max(rx, ry);
  constexpr double kPi = 3.14159265358979323846;
  // A chord over 1/n of a circle strays about r * pi^2 / (2 * n^2) from it; setting that to 1/40
  // gives this n. Radius 100 needs 141 points, which the rounding below makes 144.
  int n = static_cast<int>(std::ceil(kPi * std::sqrt(20.0 * std::max(r, 0.0))));
  n = std::clamp(n, 32, 4096);
  n = (n + 3) / 4 * 4;  // the axis points are always vertices
  std::vector<PointD> path;
  path.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double c = 0, s = 0;
    // Quarter turns use exact values because sin and cos of a rounded multiple of pi would leave
    // the extreme points slightly off the axes. With 144 points, i = 36 gives case 1.
    switch ((4 * i) % n == 0 ? 4 * i / n : -1) {
      case 0: c = 1; break;
      case 1: s = 1; break;
      case 2: c = -1; break;
      case 3: s = -1; break;
      default: {
        const double a = 2 * kPi * i / n;
        c = std::cos(a);
        s = std::sin(a);
      }
    }
    path.push_back({cx + rx * c, cy + ry * s});
  }
  return path;
}

// Fewer than three points draw nothing, and the last point is joined to the first. Pixels exactly
// on a left edge are filled and those on a right edge are not, so polygons that share an edge do
// not overlap there.
void FillPolygon(const Box& clip, const PointI* points, std::size_t count, bool winding, const SpanSink& sink) {
  if (count < 3) return;
  std::int64_t min_y = points[0].y, max_y = points[0].y;
  for (std::size_t i = 1; i < count; ++i) min_y = std::min(min_y, points[i].y), max_y = std::max(max_y, points[i].y);
  const std::int64_t y0 = std::max(min_y, clip.top), y1 = std::min(max_y, clip.bottom);
  std::vector<std::pair<std::int64_t, int>> crossings;
  for (std::int64_t y = y0; y < y1; ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < count; ++i) {
      PointI a = points[i], b = points[(i + 1) % count];
      int direction = 1;
      if (a.y > b.y) std::swap(a, b), direction = -1;
      // Counting the upper end but not the lower one makes an edge chain cross a row once at a
      // shared vertex, and leaves out horizontal edges, whose den would be zero.
      if (!(a.y <= y && y < b.y)) continue;
      // The first pixel at or right of the crossing: ceil(a.x + (y - a.y)(b.x - a.x) / (b.y - a.y)).
      const std::int64_t den = b.y - a.y;
      // In the triangle (0,0), (4,0), (0,4) at y = 1 the slanted edge gives (4 * 4 + 1 * -4) / 4 =
      // 3 and the left edge 0, so pixels 0 to 2 are filled.
      const std::int64_t num = a.x * den + (y - a.y) * (b.x - a.x);
      crossings.push_back({CeilDiv(num, den), direction});
    }
    std::sort(crossings.begin(), crossings.end());
    int inside = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      // With winding set, downward edges add 1 and upward ones subtract 1, and a non-zero sum is
      // inside; otherwise an odd number of crossings is.
      inside += winding ? crossings[k].second : 1;
      const bool filled = winding ? inside != 0 : (inside & 1) != 0;
      if (filled && crossings[k].first < crossings[k + 1].first) {
        EmitRow(clip, y, crossings[k].first, crossings[k + 1].first, sink);
      }
    }
  }
}

void CosmeticLine(const Box& clip, PointI a, PointI b, const SpanSink& sink) {
  const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
  const std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = 2 * ax > 2 * ay;
  const std::int64_t major = x_major ? ax : ay, minor = x_major ? ay : ax;
  if (major == 0) return;  // the last point is left out, and it is the only one
  // Steps 0 .. major - 1 whose major coordinate lies in the box.
  std::int64_t k0 = 0, k1 = major - 1;
  const std::int64_t start = x_major ? a.x : a.y, step = x_major ? sx : sy;
  const std::int64_t lo = x_major ? clip.left : clip.top, hi = (x_major ? clip.right : clip.bottom) - 1;
  // Solves lo <= start + step * k <= hi for k, so a long line costs only its steps within the box.
  // Going left from 10 with columns 0 .. 7 visible, k runs from 3 to 10.
  if (step > 0) {
    k0 = std::max(k0, lo - start);
    k1 = std::min(k1, hi - start);
  } else {
    k0 = std::max(k0, start - hi);
    k1 = std::min(k1, start - lo);
  }
  for (std::int64_t k = k0; k <= k1; ++k) {
    // Rounds minor * k / major to the nearest integer, halves away from a. From (0,0) to (5,2) the
    // rows are 0, 0, 1, 1, 2. As each step is computed from k alone, a clipped line has the same
    // pixels as an unclipped one.
    const std::int64_t m = (2 * minor * k + major) / (2 * major);
    const std::int64_t x = x_major ? a.x + sx * k : a.x + sx * m;
    const std::int64_t y = x_major ? a.y + sy * m : a.y + sy * k;
    if (y >= clip.top && y < clip.bottom && x >= clip.left && x < clip.right) sink(y, x, x + 1);
  }
}

namespace {

// Starts empty with lo above hi, which is also how callers recognise a row without pixels. Add
// widens it to the hull of all parts.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Add(double a, double b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
};

// Intersects [lo, hi] with the x satisfying lower <= (x - origin) * v <= upper.
bool Constrain(double v, double origin, double lower, double upper, double* lo, double* hi) {
  // The product is zero for any x, so the condition either holds everywhere or nowhere, and
  // dividing by v is avoided.
  if (v == 0) return lower <= 0 && 0 <= upper;
  double a = origin + lower / v, b = origin + upper / v;
  if (a > b) std::swap(a, b);
  *lo = std::max(*lo, a);
  *hi = std::min(*hi, b);
  return *lo <= *hi;
}

// The x extent of a capsule (segment a-b, radius r) on the line of height y.
Range CapsuleRow(PointD a, PointD b, double r, double y) {
  // Joins the two end discs and the rectangle between them. A capsule is convex, so its part of a
  // row is one interval and the hull adds nothing extra. When a and b coincide, only the disc
  // counts.
  Range out;
  for (const PointD& p : {a, b}) {
    const double d = y - p.y;
    if (d * d <= r * r) {
      const double h = std::sqrt(r * r - d * d);
      out.Add(p.x - h, p.x + h);
    }
  }
  const double vx = b.x - a.x, vy = b.y - a.y, length2 = vx * vx + vy * vy;
  if (length2 > 0) {
    const double length = std::sqrt(length2);
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    const double along = (y - a.y) * vy, across = (y - a.y) * vx;
    // 0 <= (x - a.x) vx + along <= length^2 and |(x - a.x) vy - across| <= r length.
    if (Constrain(vx, a.x, -along, length2 - along, &lo, &hi) &&
        Constrain(vy, a.x, across - r * length, across + r * length, &lo, &hi)) {
      out.Add(lo, hi);
    }
  }
  return out;
}

}  // namespace

void StrokePath(const Box& clip, const std::vector<PointD>& path, bool closed, double radius, const SpanSink& sink) {
  if (path.empty() || clip.left >= clip.right || clip.top >= clip.bottom) return;
  // A path of one point still gets one segment, from the point to itself, which draws a disc.
  const std::size_t segments = closed ? path.size() : std::max<std::size_t>(path.size() - 1, 1);
  double min_y = path[0].y, max_y = path[0].y;
  for (const PointD& p : path) min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  const std::int64_t y0 = std::max(clip.top, static_cast<std::int64_t>(std::floor(min_y - radius)));
  const std::int64_t y1 = std::min(clip.bottom, static_cast<std::int64_t>(std::ceil(max_y + radius)) + 1);
  if (y0 >= y1) return;
  // Spans are collected per row before any is sent, because neighbouring segments overlap at their
  // joints; after merging, the sink sees each pixel once, which matters if it combines with what
  // is already there.
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> rows(static_cast<std::size_t>(y1 - y0));
  for (std::size_t i = 0; i < segments; ++i) {
    const PointD a = path[i], b = path.size() == 1 ? path[0] : path[(i + 1) % path.size()];
    const std::int64_t s0 = std::max(y0, static_cast<std::int64_t>(std::floor(std::min(a.y, b.y) - radius)));
    const std::int64_t s1 = std::min(y1, static_cast<std::int64_t>(std::ceil(std::max(a.y, b.y) + radius)) + 1);
    for (std::int64_t y = s0; y < s1; ++y) {
      const Range r = CapsuleRow(a, b, radius, static_cast<double>(y));
      if (r.lo > r.hi) continue;
      // Rounds inward to pixel centres: an extent of 2.3 to 2.8 becomes 3 to 2 and is skipped.
      // Clamping comes before the conversion to integers.
      const double lo = std::max(std::ceil(r.lo), static_cast<double>(clip.left));
      const double hi = std::min(std::floor(r.hi), static_cast<double>(clip.right - 1));
      if (lo > hi) continue;
      rows[static_cast<std::size_t>(y - y0)].push_back({static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)});
    }
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    auto& list = rows[k];
    if (list.empty()) continue;
    std::sort(list.begin(), list.end());
    std::int64_t start = list[0].first, end = list[0].second;
    for (std::size_t i = 1; i < list.size(); ++i) {
      // Ends are inclusive, so spans that merely touch are joined as well: 2 .. 5, 4 .. 8 and 9 ..
      // 10 go out as one call with 2 and 11. This relies on the sort by start.
      if (list[i].first <= end + 1) {
        end = std::max(end, list[i].second);
      } else {
        sink(y0 + static_cast<std::int64_t>(k), start, end + 1);
        start = list[i].first;
        end = list[i].second;
      }
    }
    sink(y0 + static_cast<std::int64_t>(k), start, end + 1);
  }
}

}  // namespace platform::gdi
