/*
 * Implements the pixel, fill, shape and line calls by turning logical coordinates into bitmap
 * coordinates and handing spans to the rasterisers. Nearly every call opens a DrawingScope, which
 * finds the DC and holds its locks until the call returns; MoveToEx locks the DC alone because it
 * touches no pixels. Shapes paint the brush first and the pen over it, each through a SpanPainter
 * built from a stored pixel value. A DC without pixels is not an error for the shapes: they report
 * success and draw nothing.
 */
#include "platform/gdi/drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/span_painter.h"
#include "platform/gdi/system_colours.h"

namespace platform::gdi {

// The DC lock comes first, since HasPixels and the bitmap pointer are read under it, and the
// bitmap's pixel lock second. Both stay held for the scope's lifetime. Callers must test dc, which
// is null for an unknown handle, before using anything else.
DrawingScope::DrawingScope(win::HDC handle) : dc(Find<DeviceContext>(handle)) {
  if (!dc) return;
  dc_lock = std::unique_lock<std::mutex>(dc->lock);
  if (dc->HasPixels()) pixels_lock = std::unique_lock<std::mutex>(dc->bitmap->pixels_lock);
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

namespace {

// The pen reduced to what the shapes need. The defaults describe a pen that draws nothing.
struct PenUse {
  bool none = true;
  bool geometric = false;
  bool inside = false;
  int width = 0;
  std::uint32_t value = 0;
};

PenUse PenOf(const DeviceContext& dc) {
  PenUse p;
  if (!dc.pen || dc.pen->style == PS_NULL) return p;
  p.none = false;
  p.width = dc.pen->width;
  // Widths 0 and 1 take the one-pixel routines; from 2 upwards the pen is stroked as an area
  // around a path. An inside-frame pen of width 1 therefore draws like a plain one.
  p.geometric = p.width > 1;
  p.inside = dc.pen->style == PS_INSIDEFRAME;
  p.value = StoredValueLocked(dc, dc.pen->colour);
  return p;
}

// False means nothing is to be filled, and *value is then left alone.
bool BrushValue(const DeviceContext& dc, std::uint32_t* value) {
  if (!dc.brush || dc.brush->style == BS_NULL) return false;
  *value = StoredValueLocked(dc, dc.brush->colour);
  return true;
}

// Corners in any order, in bitmap coordinates within the coordinate limit.
void Order(const DeviceContext& dc, int l, int t, int r, int b, std::int64_t* out) {
  // Sorting comes after the conversion to bitmap coordinates, so a conversion that swaps left and
  // right or top and bottom still yields ordered corners.
  std::int64_t x0 = LimitCoordinate(dc.ToBitmapX(l)), x1 = LimitCoordinate(dc.ToBitmapX(r));
  std::int64_t y0 = LimitCoordinate(dc.ToBitmapY(t)), y1 = LimitCoordinate(dc.ToBitmapY(b));
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  out[0] = x0, out[1] = y0, out[2] = x1, out[3] = y1;
}

}  // namespace

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
  DrawingScope s(handle);
  if (!s.dc) return CLR_INVALID;
  // Without pixels there is nothing to read back, so the requested colour counts as stored.
  if (!s.dc->HasPixels()) return colour;
  const std::int64_t bx = s.dc->ToBitmapX(x), by = s.dc->ToBitmapY(y);
  // The range is checked before narrowing: an x of 4294967301 would otherwise wrap to 5 and could
  // hit a visible pixel.
  if (bx < INT32_MIN || bx > INT32_MAX || by < INT32_MIN || by > INT32_MAX ||
      !s.dc->effective.Contains(static_cast<int>(bx), static_cast<int>(by))) {
    return CLR_INVALID;
  }
  const PixelImage& image = s.dc->bitmap->image;
  const std::uint32_t value = StoredValueLocked(*s.dc, colour);
  StoreValue(image, static_cast<int>(bx), static_cast<int>(by), value);
  s.dc->bitmap->NoteTouched(bx, by, bx + 1, by + 1);
  // Read back from the image instead of echoing the argument, because the bitmap's format may not
  // hold the exact colour asked for.
  return ColorRefOf(ValueToRgb(image, LoadValue(image, static_cast<int>(bx), static_cast<int>(by))));
}

COLORREF GetPixel(HDC handle, int x, int y) {
  DrawingScope s(handle);
  if (!s.dc || !s.dc->HasPixels()) return CLR_INVALID;
  const std::int64_t bx = s.dc->ToBitmapX(x), by = s.dc->ToBitmapY(y);
  if (bx < INT32_MIN || bx > INT32_MAX || by < INT32_MIN || by > INT32_MAX ||
      !s.dc->effective.Contains(static_cast<int>(bx), static_cast<int>(by))) {
    return CLR_INVALID;
  }
  const PixelImage& image = s.dc->bitmap->image;
  return ColorRefOf(ValueToRgb(image, LoadValue(image, static_cast<int>(bx), static_cast<int>(by))));
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
  if (!rect) return 0;
  std::shared_ptr<Brush> brush;
  const auto small = reinterpret_cast<std::uintptr_t>(brush_handle);
  // Small handle values are a system colour index plus one, so 6 selects colour 5. Zero falls
  // through to the ordinary lookup.
  if (small >= 1 && small <= static_cast<std::uintptr_t>(kSysColourCount)) {
    brush = SysColourBrush(static_cast<int>(small - 1));
  } else {
    brush = Find<Brush>(brush_handle);
  }
  if (!brush) return 0;
  DrawingScope s(handle);
  if (!s.dc) return 0;
  // Drawing nothing with a null brush or without pixels still counts as success; only a missing
  // rectangle, brush or DC gives 0.
  if (!s.dc->HasPixels() || brush->style == BS_NULL) return 1;
  const std::int64_t l = LimitCoordinate(s.dc->ToBitmapX(rect->left)), r = LimitCoordinate(s.dc->ToBitmapX(rect->right));
  const std::int64_t t = LimitCoordinate(s.dc->ToBitmapY(rect->top)), b = LimitCoordinate(s.dc->ToBitmapY(rect->bottom));
  const SpanPainter paint(*s.dc, StoredValueLocked(*s.dc, brush->colour));
  FillBox(paint.Bounds(), l, t, r, b, paint.Sink());
  return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  if (!s.dc->HasPixels()) return TRUE;
  std::int64_t c[4];
  Order(*s.dc, left, top, right, bottom, c);
  const std::int64_t l = c[0], t = c[1], r = c[2], b = c[3];
  if (r <= l || b <= t) return TRUE;
  const PenUse pen = PenOf(*s.dc);
  std::uint32_t fill = 0;
  const SpanPainter pen_paint(*s.dc, pen.value);
  const Box& clip = pen_paint.Bounds();
  // How far the pen's path lies inside the outermost pixel centres.
  double inset = 0;
  if (pen.geometric && pen.inside) {
    // Half the pen's reach, limited to half the figure. In a 10 x 10 box a pen of width 5 moves in
    // by 2; one of width 20 would need 9.5 but stops at 4.5, where the path shrinks to the centre
    // instead of turning inside out.
    inset = std::min({(pen.width - 1) / 2.0, (r - 1 - l) / 2.0, (b - 1 - t) / 2.0});
  }
  if (BrushValue(*s.dc, &fill)) {
    const SpanPainter brush_paint(*s.dc, fill);
    if (pen.none) {
      // FillBox excludes its right and bottom bounds, so for 0 .. 10 this covers pixels 0 to 8.
      FillBox(clip, l, t, r - 1, b - 1, brush_paint.Sink());
    } else if (!pen.geometric || !pen.inside) {
      // Only the outermost ring is left to the pen. A wide centred pen also covers part of this
      // area, and wins there because it is drawn later.
      FillBox(clip, l + 1, t + 1, r - 1, b - 1, brush_paint.Sink());
    } else {
      // Rounded up to whole pixels: width 4 gives an inset of 1.5 and the brush starts at l + 2.
      // The pen reaches 2 pixels to either side of its path at l + 1.5, so no gap opens between
      // them.
      const auto in0 = static_cast<std::int64_t>(std::ceil(inset));
      FillBox(clip, l + in0, t + in0, r - in0, b - in0, brush_paint.Sink());
    }
  }
  if (pen.none) return TRUE;
  if (!pen.geometric) {
    FillBox(clip, l, t, r, t + 1, pen_paint.Sink());
    // In a box one row high the bottom row is the top row, so it is skipped. The columns below
    // leave out the corners, and each frame pixel is painted once.
    if (b - 1 > t) FillBox(clip, l, b - 1, r, b, pen_paint.Sink());
    FillBox(clip, l, t + 1, l + 1, b - 1, pen_paint.Sink());
    if (r - 1 > l) FillBox(clip, r - 1, t + 1, r, b - 1, pen_paint.Sink());
    return TRUE;
  }
  // The path runs through pixel centres, hence r - 1 and b - 1: a box of 0 .. 10 without inset has
  // its corners at 0 and 9.
  const double x0 = static_cast<double>(l) + inset, x1 = static_cast<double>(r - 1) - inset;
  const double y0 = static_cast<double>(t) + inset, y1 = static_cast<double>(b - 1) - inset;
  StrokePath(clip, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, pen.width / 2.0, pen_paint.Sink());
  return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  if (!s.dc->HasPixels()) return TRUE;
  std::int64_t c[4];
  Order(*s.dc, left, top, right, bottom, c);
  const std::int64_t l = c[0], t = c[1], r = c[2], b = c[3];
  if (r <= l || b <= t) return TRUE;
  const PenUse pen = PenOf(*s.dc);
  std::uint32_t fill = 0;
  const bool filled = BrushValue(*s.dc, &fill);
  const SpanPainter pen_paint(*s.dc, pen.value), brush_paint(*s.dc, fill);
  const Box& clip = pen_paint.Bounds();
  if (pen.none) {
    // FillEllipse takes inclusive corners, unlike FillBox, so leaving out the last column and row
    // here means r - 2 and b - 2.
    if (filled) FillEllipse(clip, l, t, r - 2, b - 2, brush_paint.Sink());
    return TRUE;
  }
  if (!pen.geometric) {
    const SpanSink outline = pen_paint.Sink(), interior = brush_paint.Sink();
    // Outline and interior are produced in one pass; a null interior sink leaves the inside
    // unpainted.
    EllipseOutline(clip, l, t, r - 1, b - 1, &outline, filled ? &interior : nullptr);
    return TRUE;
  }
  const double inset = pen.inside ? std::min({(pen.width - 1) / 2.0, (r - 1 - l) / 2.0, (b - 1 - t) / 2.0}) : 0;
  if (filled) {
    const auto in0 = static_cast<std::int64_t>(std::ceil(inset));
    FillEllipse(clip, l + in0, t + in0, r - 1 - in0, b - 1 - in0, brush_paint.Sink());
  }
  // Centre and radii come from the pixel centres: for 0 .. 10 the centre is 4.5 and the radius 4.5
  // less the inset.
  const double cx = (static_cast<double>(l) + static_cast<double>(r - 1)) / 2;
  const double cy = (static_cast<double>(t) + static_cast<double>(b - 1)) / 2;
  const double rx = static_cast<double>(r - 1 - l) / 2 - inset, ry = static_cast<double>(b - 1 - t) / 2 - inset;
  StrokePath(clip, EllipsePath(cx, cy, std::max(rx, 0.0), std::max(ry, 0.0)), true, pen.width / 2.0,
             pen_paint.Sink());
  return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  // Two points are enough: they give a line drawn there and back.
  if (!points || count < 2) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  if (!s.dc->HasPixels()) return TRUE;
  std::vector<PointI> p(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    p[static_cast<std::size_t>(i)] = {LimitCoordinate(s.dc->ToBitmapX(points[i].x)),
                                      LimitCoordinate(s.dc->ToBitmapY(points[i].y))};
  }
  const PenUse pen = PenOf(*s.dc);
  std::uint32_t fill = 0;
  const SpanPainter pen_paint(*s.dc, pen.value);
  const Box& clip = pen_paint.Bounds();
  if (BrushValue(*s.dc, &fill)) {
    const SpanPainter brush_paint(*s.dc, fill);
    FillPolygon(clip, p.data(), p.size(), s.dc->poly_fill_mode == WINDING, brush_paint.Sink());
  }
  if (pen.none) return TRUE;
  if (!pen.geometric) {
    // The index wraps so that the last point joins the first. CosmeticLine leaves out its end
    // point, so each vertex is plotted by the edge that starts there.
    for (std::size_t i = 0; i < p.size(); ++i) CosmeticLine(clip, p[i], p[(i + 1) % p.size()], pen_paint.Sink());
    return TRUE;
  }
  std::vector<PointD> path;
  path.reserve(p.size());
  for (const PointI& q : p) path.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
  StrokePath(clip, path, true, pen.width / 2.0, pen_paint.Sink());
  return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
  auto dc = Find<DeviceContext>(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> guard(dc->lock);
  // The old position is handed out before it is overwritten.
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  // The position moves even when nothing can be drawn, so a following LineTo starts from the right
  // point whatever the pen or bitmap.
  const POINT from = std::exchange(s.dc->position, POINT{x, y});
  if (!s.dc->HasPixels()) return TRUE;
  const PenUse pen = PenOf(*s.dc);
  if (pen.none) return TRUE;
  // The position is kept in logical coordinates and converted only now, so both ends use the
  // mapping in force at this call.
  const PointI a{LimitCoordinate(s.dc->ToBitmapX(from.x)), LimitCoordinate(s.dc->ToBitmapY(from.y))};
  const PointI b{LimitCoordinate(s.dc->ToBitmapX(x)), LimitCoordinate(s.dc->ToBitmapY(y))};
  const SpanPainter paint(*s.dc, pen.value);
  if (!pen.geometric) {
    CosmeticLine(paint.Bounds(), a, b, paint.Sink());
  } else {
    StrokePath(paint.Bounds(),
               {{static_cast<double>(a.x), static_cast<double>(a.y)}, {static_cast<double>(b.x), static_cast<double>(b.y)}},
               false, pen.width / 2.0, paint.Sink());
  }
  return TRUE;
}

}  // namespace win
