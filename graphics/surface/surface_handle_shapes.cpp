// The shapes of the surface handle: ellipses, rectangles, polygons and thick lines in plain colours
// through the surface's device context, and the same shapes painted with fill styles. A brush shape
// draws its figure in white into a cleared mask surface, ANDs a brush surface painted with the fill
// style into it and copies the mask transparently onto this surface with the caller's draw type.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "graphics/surface/fill_style.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"

namespace {

// Draws shapes with GDI, either straight onto the surface's DC or through work surfaces when a
// fill style supplies the colours. Plain shapes fetch the DC, narrow its clip region, select pen
// and brush and draw; scope objects undo these steps in reverse order. Brush shapes first cut the
// figure to the clip rectangle, so the work surfaces are no larger than what shows, and draw the
// outline before the interior. Coordinates are mostly carried in 64 bits and clamped on their way
// into GDI. The Frame and Fill variants only preset arguments of the Draw methods.
int Clamp32(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

// The clip region of a device context as it was, put back on every way out.
class ClipScope {
 public:
  // GetClipRgn needs an existing region to write into, hence the empty one. It answers 1 only when
  // the DC has a clip region.
  explicit ClipScope(win::HDC dc) : m_dc(dc), m_saved(win::CreateRectRgn(0, 0, 0, 0)) {
    m_had = m_saved != nullptr && win::GetClipRgn(dc, m_saved) == 1;
  }
  ~ClipScope() {
    // A null region removes clipping, which restores a DC that had none. SelectClipRgn works on a
    // copy, so the saved region can be deleted straight after.
    win::SelectClipRgn(m_dc, m_had ? m_saved : nullptr);
    if (m_saved != nullptr) win::DeleteObject(m_saved);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  win::HDC m_dc;
  win::HRGN m_saved;
  bool m_had = false;
};

// A pen and a brush selected for the length of a scope; the objects made here are deleted after.
class DrawingObjects {
 public:
  // The own flags say which objects were created for this scope; stock objects are passed with
  // false and are not deleted. A null pen or brush is simply not selected, and ok() reports it.
  DrawingObjects(win::HDC dc, win::HGDIOBJ pen, bool ownPen, win::HGDIOBJ brush, bool ownBrush)
      : m_dc(dc), m_pen(pen), m_brush(brush), m_ownPen(ownPen), m_ownBrush(ownBrush) {
    if (m_pen) m_oldPen = win::SelectObject(dc, m_pen);
    if (m_brush) m_oldBrush = win::SelectObject(dc, m_brush);
  }
  ~DrawingObjects() {
    // The previous objects go back before the deletes, because GDI must not be asked to delete an
    // object still selected into a DC.
    if (m_oldBrush) win::SelectObject(m_dc, m_oldBrush);
    if (m_oldPen) win::SelectObject(m_dc, m_oldPen);
    if (m_ownBrush && m_brush) win::DeleteObject(m_brush);
    if (m_ownPen && m_pen) win::DeleteObject(m_pen);
  }
  DrawingObjects(const DrawingObjects&) = delete;
  DrawingObjects& operator=(const DrawingObjects&) = delete;
  // Both must be present, so a caller with no use for one passes the stock null pen or null brush,
  // which are real objects.
  bool ok() const { return m_pen != nullptr && m_brush != nullptr; }

 private:
  win::HDC m_dc;
  win::HGDIOBJ m_pen, m_brush;
  win::HGDIOBJ m_oldPen = nullptr, m_oldBrush = nullptr;
  bool m_ownPen, m_ownBrush;
};

// The DC of a handle, given back on every way out.
class HandleDC {
 public:
  // Fetching may yield a null DC, which callers test through get() and the destructor skips.
  // Declare it after the handle it belongs to and before any scope object using the DC, so that it
  // is released between the two.
  explicit HandleDC(cSurfaceHandle* handle) : m_handle(handle), m_dc(handle->GetDC()) {}
  ~HandleDC() {
    if (m_dc) m_handle->ReleaseDC(m_dc);
  }
  HandleDC(const HandleDC&) = delete;
  HandleDC& operator=(const HandleDC&) = delete;
  win::HDC get() const { return m_dc; }

 private:
  cSurfaceHandle* m_handle;
  win::HDC m_dc;
};

// Right and bottom are exclusive, so a box with right <= left or bottom <= top is empty. The
// 64-bit fields let sums of 32-bit coordinates, origins and pen widths stay exact.
struct Box {
  std::int64_t left, top, right, bottom;
};

// Accepts the corners in either order: (10, 20) and (3, 5) give left 3, top 5, right 10, bottom
// 20.
Box Ordered(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The figure box of a pen: the outer edge of a thick frame lies on the box.
Box Inset(const Box& b, int width) {
  // GDI centres a solid pen on the outline and leaves out the right and bottom edges. A box from 0
  // to 20 with a pen of 4 becomes 2 to 19, so the ink covers 0 to 19; a pen of 1 leaves the box
  // unchanged.
  return {b.left + width / 2, b.top + width / 2, b.right - (width - 1) / 2, b.bottom - (width - 1) / 2};
}

Box Moved(const Box& b, std::int64_t dx, std::int64_t dy) {
  return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
}

// Uses whatever pen and brush are selected, so a DrawingObjects must be alive around the call.
void DrawFigure(win::HDC dc, bool ellipse, const Box& b) {
  if (ellipse) {
    win::Ellipse(dc, Clamp32(b.left), Clamp32(b.top), Clamp32(b.right), Clamp32(b.bottom));
  } else {
    win::Rectangle(dc, Clamp32(b.left), Clamp32(b.top), Clamp32(b.right), Clamp32(b.bottom));
  }
}

// A temporary surface of the target's depth with a device context; the null surface when none can
// be made, whose missing DC then ends the operation.
void MakeWorkSurface(cSurfaceHandle* work, int bpp, std::int64_t width, std::int64_t height) {
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, bpp, 2, 0);
  // Refused sizes leave the handle as it was passed in; callers find out through IsValid or a null
  // DC.
  if (prototype == nullptr || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
  work->Create(static_cast<int>(width), static_cast<int>(height), prototype);
}

// The pixels an inside-frame rectangle covers: its frame ring as four bands (top, bottom, left,
// right; empty bands where the pen fills the whole box) and the interior inside the pen. Without a
// pen the interior is the whole box.
struct RectangleParts {
  Box ring[4];
  Box inside;
};

// The top and bottom bands take the corners and the side bands run only between them, so no pixel
// belongs to two parts and none is blended twice. A 10 by 8 box with a pen of 3 gives bands over
// rows 0 to 2 and 5 to 7, side bands on rows 3 and 4, and an interior from (3, 3) to (7, 5).
RectangleParts PartsOf(const Box& b, int penWidth) {
  const std::int64_t p = std::max(penWidth, 0);
  RectangleParts parts{};
  if (p == 0) {
    parts.inside = b;
    return parts;
  }
  // The min and max keep the bands ordered when the pen is thicker than half the box. With height
  // 4 and pen 3 both inner edges land on 3, so the side bands and the interior are empty.
  const std::int64_t innerTop = std::min(b.top + p, b.bottom), innerBottom = std::max(b.bottom - p, innerTop);
  parts.ring[0] = {b.left, b.top, b.right, innerTop};
  parts.ring[1] = {b.left, innerBottom, b.right, b.bottom};
  const std::int64_t innerLeft = std::min(b.left + p, b.right), innerRight = std::max(b.right - p, innerLeft);
  parts.ring[2] = {b.left, innerTop, innerLeft, innerBottom};
  parts.ring[3] = {innerRight, innerTop, b.right, innerBottom};
  parts.inside = {innerLeft, innerTop, innerRight, innerBottom};
  return parts;
}

// Shifts a copy and leaves the caller's points alone. The vector may throw bad_alloc, which both
// callers catch.
std::vector<win::POINT> PointsOf(const SurfacePoint* points, int count, std::int64_t dx, std::int64_t dy) {
  std::vector<win::POINT> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back({Clamp32(points[i].x + dx), Clamp32(points[i].y + dy)});
  return out;
}

}  // namespace

int cSurfaceHandle::GdiShape(ShapeKind kind, int x1, int y1, int x2, int y2, win::COLORREF fill, int penWidth,
                             win::COLORREF pen, int filled) {
  Box box = Ordered(x1, y1, x2, y2);
  // Taken before the origin shift, because FillRect is a method of this handle and receives the
  // coordinates as the caller gave them.
  if (kind == ShapeKind::kRectangle && filled && penWidth == 0)
    return FillRect(Clamp32(box.left), Clamp32(box.top), Clamp32(box.right - box.left),
                    Clamp32(box.bottom - box.top), fill);
  // Without a DC of the surface's own, the origin is subtracted here: with origin (10, 5) a corner
  // at (12, 9) is drawn at (2, 4).
  if (!m_surface->HasDC()) box = Moved(box, -std::int64_t{m_originX}, -std::int64_t{m_originY});
  HandleDC dc(this);
  if (!dc.get()) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  // Saved before the intersection below, which can only narrow the DC's clip region and would
  // otherwise stay behind after the call.
  ClipScope clip(dc.get());
  int cl = 0, ct = 0, cw = 0, ch = 0;
  GetClipRect(&cl, &ct, &cw, &ch);
  win::IntersectClipRect(dc.get(), cl, ct, Clamp32(std::int64_t{cl} + cw), Clamp32(std::int64_t{ct} + ch));
  const bool ellipse = kind == ShapeKind::kEllipse;
  if (filled) {
    const bool noPen = penWidth == 0;
    DrawingObjects objects(dc.get(),
                           noPen ? win::GetStockObject(win::NULL_PEN) : win::CreatePen(win::PS_SOLID, penWidth, pen),
                           !noPen, win::CreateSolidBrush(fill), true);
    if (!objects.ok()) return 0;
    // Without a pen there is no outline to keep inside the box, so it is not inset.
    DrawFigure(dc.get(), ellipse, noPen ? box : Inset(box, penWidth));
  } else {
    // The null brush leaves the pixels within the outline untouched.
    DrawingObjects objects(dc.get(), win::CreatePen(win::PS_SOLID, penWidth, pen), true,
                           win::GetStockObject(win::NULL_BRUSH), false);
    if (!objects.ok()) return 0;
    DrawFigure(dc.get(), ellipse, Inset(box, penWidth));
  }
  return 1;
}

// DrawLine comes here for pen widths other than 1. Both end points are shifted in 64 bits and
// clamped afterwards, so a large origin cannot wrap them round.
int cSurfaceHandle::GdiLine(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF colour) {
  std::int64_t dx = 0, dy = 0;
  if (!m_surface->HasDC()) dx = -std::int64_t{m_originX}, dy = -std::int64_t{m_originY};
  HandleDC dc(this);
  if (!dc.get()) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  ClipScope clip(dc.get());
  int cl = 0, ct = 0, cw = 0, ch = 0;
  GetClipRect(&cl, &ct, &cw, &ch);
  win::IntersectClipRect(dc.get(), cl, ct, Clamp32(std::int64_t{cl} + cw), Clamp32(std::int64_t{ct} + ch));
  // LineTo uses no brush; the null brush is there because ok() demands one.
  DrawingObjects objects(dc.get(), win::CreatePen(win::PS_SOLID, penWidth, colour), true,
                         win::GetStockObject(win::NULL_BRUSH), false);
  if (!objects.ok()) return 0;
  win::MoveToEx(dc.get(), Clamp32(x1 + dx), Clamp32(y1 + dy), nullptr);
  win::LineTo(dc.get(), Clamp32(x2 + dx), Clamp32(y2 + dy));
  return 1;
}

int cSurfaceHandle::DrawEllipse(int x1, int y1, int x2, int y2, win::COLORREF fill, int penWidth, win::COLORREF pen,
                                int filled) {
  return GdiShape(ShapeKind::kEllipse, x1, y1, x2, y2, fill, penWidth, pen, filled);
}

int cSurfaceHandle::FrameEllipse(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF pen) {
  // Zero means no outline here, whereas CreatePen would turn a width of 0 into a one-pixel pen.
  if (penWidth == 0) return 0;
  return DrawEllipse(x1, y1, x2, y2, 0, penWidth, pen, 0);
}

int cSurfaceHandle::DrawRectangle(int x1, int y1, int x2, int y2, win::COLORREF fill, int penWidth,
                                  win::COLORREF pen, int filled) {
  return GdiShape(ShapeKind::kRectangle, x1, y1, x2, y2, fill, penWidth, pen, filled);
}

int cSurfaceHandle::FrameRectangle(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF pen) {
  if (penWidth == 0) return 0;
  return DrawRectangle(x1, y1, x2, y2, 0, penWidth, pen, 0);
}

// Draws a closed figure, since Polygon joins the last point to the first. An empty or null list
// returns 0 before any DC is fetched.
int cSurfaceHandle::DrawPolygon(const SurfacePoint* points, int count, win::COLORREF fill, int penWidth,
                                win::COLORREF pen, int filled) {
  if (points == nullptr || count <= 0) return 0;
  std::int64_t dx = 0, dy = 0;
  if (!m_surface->HasDC()) dx = -std::int64_t{m_originX}, dy = -std::int64_t{m_originY};
  HandleDC dc(this);
  if (!dc.get()) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  std::vector<win::POINT> copy;
  try {
    copy = PointsOf(points, count, dx, dy);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  ClipScope clip(dc.get());
  int cl = 0, ct = 0, cw = 0, ch = 0;
  GetClipRect(&cl, &ct, &cw, &ch);
  win::IntersectClipRect(dc.get(), cl, ct, Clamp32(std::int64_t{cl} + cw), Clamp32(std::int64_t{ct} + ch));
  // Only a filled polygon can do without a pen; with neither fill nor pen there would be nothing
  // to draw.
  const bool noPen = filled && penWidth == 0;
  DrawingObjects objects(dc.get(),
                         noPen ? win::GetStockObject(win::NULL_PEN) : win::CreatePen(win::PS_SOLID, penWidth, pen),
                         !noPen, filled ? win::CreateSolidBrush(fill) : win::GetStockObject(win::NULL_BRUSH),
                         filled != 0);
  if (!objects.ok()) return 0;
  win::Polygon(dc.get(), copy.data(), count);
  return 1;
}

int cSurfaceHandle::FramePolygon(const SurfacePoint* points, int count, int penWidth, win::COLORREF pen) {
  if (penWidth == 0) return 0;
  return DrawPolygon(points, count, 0, penWidth, pen, 0);
}

// Ellipse and rectangle brush shapes. The mask and brush surfaces measure the visible part of the
// shape; the brush is painted with its origin moved so that a gradient spans the whole shape.
int cSurfaceHandle::BrushShape(ShapeKind kind, int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth,
                               cFillStyle* pen, int antialias, int type, std::uint32_t parameter, int filled) {
  const Box box = Ordered(x1, y1, x2, y2);
  int cl = 0, ct = 0, cw = 0, ch = 0;
  GetClipRect(&cl, &ct, &cw, &ch);
  // The part of the box inside the clip rectangle. For a box from 0 to 100 and a clip from 20 to
  // 60 it is 20 to 60: the work surfaces are 40 wide, the shape runs from -20 to 80 on them, and
  // the brush starts 20 pixels into its span.
  const Box visible{std::max<std::int64_t>(box.left, cl), std::max<std::int64_t>(box.top, ct),
                    std::min<std::int64_t>(box.right, std::int64_t{cl} + cw),
                    std::min<std::int64_t>(box.bottom, std::int64_t{ct} + ch)};
  if (visible.right <= visible.left || visible.bottom <= visible.top) return 0;
  const std::int64_t w = visible.right - visible.left, h = visible.bottom - visible.top;
  const int spanW = Clamp32(box.right - box.left), spanH = Clamp32(box.bottom - box.top);
  const Box shape = Moved(box, -visible.left, -visible.top);
  const bool ellipse = kind == ShapeKind::kEllipse;
  const int bpp = m_surface->Bpp();

  cSurfaceHandle brush;
  // The brush painted over the whole shape, seen through the visible part.
  auto paintBrush = [&](cFillStyle* style) {
    // SetOrigin hands back the previous origin packed as two 16-bit halves, x low and y high. The
    // signed casts on restoring keep negative values, so 0xFFFF goes back as -1, and the caller's
    // style leaves with the origin it came with.
    const std::uint32_t kept = style->SetOrigin(Clamp32(visible.left - box.left), Clamp32(visible.top - box.top));
    style->FillSurface(&brush, spanW, spanH, 1);
    style->SetOrigin(static_cast<std::int16_t>(kept & 0xFFFF), static_cast<std::int16_t>(kept >> 16));
  };

  // A 32-bit rectangle without edge smoothing and with a pen of at most 3 pixels (wider pens round
  // the frame's outer corners): its mask would be white over the square frame ring and the interior
  // and black elsewhere, and white ANDs away nothing of a 32-bit brush pixel, so the brush is copied
  // transparently over those parts alone, exactly as through the mask. A solid colour is never
  // black, so copied plainly it is a fill of those parts.
  if (!ellipse && bpp == 32 && antialias == 0 && penWidth >= 0 && penWidth <= 3 && type >= 0 && type < DRAW_TYPE_COUNT && type != DRAW_ROP &&
      !m_surface->IsForeignDC()) {
    const std::int64_t width = w, height = h;
    auto drawParts = [&](cFillStyle* style, const Box* part, int count) {
      // Only a plain copy of a solid colour can skip the brush surface; other draw types must
      // still go through the blit with their parameter.
      const auto* solid = type == DRAW_COPY ? dynamic_cast<const cSolidFill*>(style) : nullptr;
      if (solid == nullptr) {
        // Made on first need and shared by frame and interior, so a shape in solid colours
        // allocates nothing.
        if (!brush.IsValid()) MakeWorkSurface(&brush, bpp, w, h);
        if (!brush.IsValid()) return false;
        paintBrush(style);
      }
      for (int i = 0; i < count; ++i) {
        // The parts come from the whole shape and can reach past the visible area, so each is cut
        // to the work surface's bounds before it is used as a blit source.
        const std::int64_t left = std::max<std::int64_t>(part[i].left, 0), top = std::max<std::int64_t>(part[i].top, 0);
        const std::int64_t right = std::min(part[i].right, width), bottom = std::min(part[i].bottom, height);
        if (right <= left || bottom <= top) continue;
        // Parts are measured from the visible corner; adding it back gives the handle's
        // coordinates.
        const int x = Clamp32(visible.left + left), y = Clamp32(visible.top + top);
        const int pw = static_cast<int>(right - left), ph = static_cast<int>(bottom - top);
        if (solid != nullptr) {
          FillRect(x, y, pw, ph, solid->colour());
        } else {
          brush.BlitTo(this, x, y, static_cast<int>(left), static_cast<int>(top), pw, ph, 1, type, parameter, 0);
        }
      }
      return true;
    };
    const RectangleParts parts = PartsOf(shape, penWidth);
    // The frame goes first and a missing style just skips its part. A failure here means that the
    // brush surface could not be made.
    if ((penWidth != 0 && pen != nullptr && !drawParts(pen, parts.ring, 4)) ||
        (filled && fill != nullptr && !drawParts(fill, &parts.inside, 1))) {
      m_lastError = RESULT_BAD_BITMAP;
      return 0;
    }
    return 1;
  }

  MakeWorkSurface(&brush, bpp, w, h);
  // A rectangle filled without a pen needs no mask.
  if (!ellipse && filled && penWidth == 0) {
    if (!brush.IsValid()) {
      m_lastError = RESULT_BAD_BITMAP;
      return 0;
    }
    paintBrush(fill);
    return brush.BlitTo(this, Clamp32(visible.left), Clamp32(visible.top), 0, 0, static_cast<int>(w),
                        static_cast<int>(h), 1, type, parameter, antialias);
  }

  cSurfaceHandle mask;
  MakeWorkSurface(&mask, bpp, w, h);
  // Held across both passes below. It is declared after the mask, so the DC is released before the
  // mask's surface goes away.
  HandleDC maskDC(&mask);
  if (!maskDC.get() || !brush.IsValid()) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  auto combineAndCopy = [&] {
    // White keeps the brush and black clears it: 0xFF & 0x37 is 0x37, 0x00 & 0x37 is 0. The second
    // blit asks for transparency, so the cleared pixels leave the target as it was.
    brush.BlitAllTo(&mask, 0, 0, 0, DRAW_AND, 0, 0);
    return mask.BlitTo(this, Clamp32(visible.left), Clamp32(visible.top), 0, 0, static_cast<int>(w),
                       static_cast<int>(h), 1, type, parameter, antialias);
  };
  int result = 1;
  if (penWidth != 0 && pen != nullptr) {
    // Each pass starts from black, because the mask holds brush colours once a pass has been
    // combined.
    mask.Clear(0);
    paintBrush(pen);
    {
      // PS_INSIDEFRAME keeps the pen within the rectangle by itself, so that shape is drawn on its
      // full box; the ellipse uses a centred solid pen and needs Inset. The surrounding block
      // deselects pen and brush before the mask takes part in blits.
      DrawingObjects objects(maskDC.get(),
                             win::CreatePen(ellipse ? win::PS_SOLID : win::PS_INSIDEFRAME, penWidth, 0xFFFFFF), true,
                             win::GetStockObject(win::NULL_BRUSH), false);
      if (!objects.ok()) return 0;
      DrawFigure(maskDC.get(), ellipse, ellipse ? Inset(shape, penWidth) : shape);
    }
    result = combineAndCopy();
  }
  if (filled && fill != nullptr) {
    mask.Clear(0);
    paintBrush(fill);
    if (penWidth == 0) {
      // Only ellipses get this far without a pen, since filled rectangles returned above. The
      // white pen makes the edge part of the filled figure.
      DrawingObjects objects(maskDC.get(), win::GetStockObject(win::WHITE_PEN), false,
                             win::GetStockObject(win::WHITE_BRUSH), false);
      DrawFigure(maskDC.get(), ellipse, shape);
    } else {
      // The frame ring stays 0: the interior does not overlap the outline.
      DrawingObjects objects(maskDC.get(),
                             win::CreatePen(ellipse ? win::PS_SOLID : win::PS_INSIDEFRAME, penWidth, 0), true,
                             win::GetStockObject(win::WHITE_BRUSH), false);
      if (!objects.ok()) return 0;
      // Same box and pen style as in the frame pass, so the black ring falls exactly on the pixels
      // which that pass drew.
      DrawFigure(maskDC.get(), ellipse, ellipse ? Inset(shape, penWidth) : shape);
    }
    result = combineAndCopy();
  }
  return result;
}

// The unnamed int is accepted and ignored; the Frame and Fill variants pass their unused argument
// into it.
int cSurfaceHandle::DrawEllipseBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth, cFillStyle* pen,
                                     int antialias, int, int type, std::uint32_t parameter, int filled) {
  return BrushShape(ShapeKind::kEllipse, x1, y1, x2, y2, fill, penWidth, pen, antialias, type, parameter, filled);
}

int cSurfaceHandle::FrameEllipseBrush(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen, int antialias,
                                      int unused, int type, std::uint32_t parameter) {
  if (penWidth == 0) return 0;
  return DrawEllipseBrush(x1, y1, x2, y2, nullptr, penWidth, pen, antialias, unused, type, parameter, 0);
}

int cSurfaceHandle::FillEllipseBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int antialias, int unused,
                                     int type, std::uint32_t parameter) {
  if (fill == nullptr) return 0;
  // Width 0 and a null pen leave only the interior pass.
  return DrawEllipseBrush(x1, y1, x2, y2, fill, 0, nullptr, antialias, unused, type, parameter, 1);
}

int cSurfaceHandle::DrawRectangleBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth,
                                       cFillStyle* pen, int antialias, int, int type, std::uint32_t parameter,
                                       int filled) {
  return BrushShape(ShapeKind::kRectangle, x1, y1, x2, y2, fill, penWidth, pen, antialias, type, parameter, filled);
}

int cSurfaceHandle::FrameRectangleBrush(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen,
                                        int antialias, int unused, int type, std::uint32_t parameter) {
  if (penWidth == 0) return 0;
  return DrawRectangleBrush(x1, y1, x2, y2, nullptr, penWidth, pen, antialias, unused, type, parameter, 0);
}

int cSurfaceHandle::FillRectangleBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int antialias, int unused,
                                       int type, std::uint32_t parameter) {
  if (fill == nullptr) return 0;
  // Such a call does not build a mask: BrushShape either fills the interior directly or blits the
  // brush surface as a whole.
  return DrawRectangleBrush(x1, y1, x2, y2, fill, 0, nullptr, antialias, unused, type, parameter, 1);
}

// Polygon and line brush shapes: the mask and brush surfaces measure the figure's box grown by the
// pen width, cut to the clip rectangle (what lies outside is never shown); the brush is painted
// over the whole box with its origin moved, as for the other shapes.
namespace {

struct FigureArea {
  Box full;     // the figure's box grown by the pen width
  Box visible;  // the part of it inside the clip rectangle
  bool empty;
};

// Expects ordered minima and maxima. The border adds the full pen width on each side, although a
// centred pen reaches out only about half of it. Points from 10 to 50 with a pen of 4 give 6 to
// 54, and a level line at y 10 with a pen of 1 gets rows 9 and 10, where without a border it would
// have no height and count as empty.
FigureArea AreaOf(cSurfaceHandle* handle, std::int64_t minX, std::int64_t minY, std::int64_t maxX, std::int64_t maxY,
                  std::int64_t border) {
  int cl = 0, ct = 0, cw = 0, ch = 0;
  handle->GetClipRect(&cl, &ct, &cw, &ch);
  FigureArea area;
  area.full = {minX - border, minY - border, maxX + border, maxY + border};
  area.visible = {std::max<std::int64_t>(area.full.left, cl), std::max<std::int64_t>(area.full.top, ct),
                  std::min<std::int64_t>(area.full.right, std::int64_t{cl} + cw),
                  std::min<std::int64_t>(area.full.bottom, std::int64_t{ct} + ch)};
  area.empty = area.visible.right <= area.visible.left || area.visible.bottom <= area.visible.top;
  return area;
}

// The origin is the distance from the full box to its visible part, so a gradient keeps its
// position when the clip rectangle cuts the figure. The style's own origin is put back afterwards,
// with signed casts for negative halves.
void PaintBrushOver(cFillStyle* style, cSurfaceHandle* brush, const FigureArea& area) {
  const std::uint32_t kept =
      style->SetOrigin(Clamp32(area.visible.left - area.full.left), Clamp32(area.visible.top - area.full.top));
  style->FillSurface(brush, Clamp32(area.full.right - area.full.left), Clamp32(area.full.bottom - area.full.top), 1);
  style->SetOrigin(static_cast<std::int16_t>(kept & 0xFFFF), static_cast<std::int16_t>(kept >> 16));
}

}  // namespace

// Finds the bounding box of the points, prepares mask and brush surfaces for its visible part,
// then runs one pass for the outline and one for the interior. Returns 0 when nothing is visible,
// otherwise the result of the last pass run, or 1 if no pass was needed.
int cSurfaceHandle::DrawPolygonBrush(const SurfacePoint* points, int count, cFillStyle* fill, int penWidth,
                                     cFillStyle* pen, int antialias, int, int type, std::uint32_t parameter,
                                     int filled) {
  if (points == nullptr || count <= 0) return 0;
  // Seeding from the first point relies on the count check above.
  std::int64_t minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
  for (int i = 1; i < count; ++i) {
    minX = std::min<std::int64_t>(minX, points[i].x), maxX = std::max<std::int64_t>(maxX, points[i].x);
    minY = std::min<std::int64_t>(minY, points[i].y), maxY = std::max<std::int64_t>(maxY, points[i].y);
  }
  // A negative width counts as no border, so it cannot shrink the box.
  const std::int64_t border = std::max(penWidth, 0);
  const FigureArea area = AreaOf(this, minX, minY, maxX, maxY, border);
  if (area.empty) return 0;
  const std::int64_t w = area.visible.right - area.visible.left, h = area.visible.bottom - area.visible.top;
  std::vector<win::POINT> shifted;
  try {
    // Moves the points into the work surfaces' coordinates. Points left of or above the visible
    // part turn negative, and GDI clips what falls off the mask.
    shifted = PointsOf(points, count, -area.visible.left, -area.visible.top);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int bpp = m_surface->Bpp();
  cSurfaceHandle mask, brush;
  MakeWorkSurface(&mask, bpp, w, h);
  MakeWorkSurface(&brush, bpp, w, h);
  // Declared after both surfaces, so the DC is released before the mask is destroyed.
  HandleDC maskDC(&mask);
  if (!maskDC.get() || !brush.IsValid()) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  const int atX = Clamp32(area.visible.left), atY = Clamp32(area.visible.top);
  // Takes over penObject when ownPen is set: the DrawingObjects inside deletes it, on the failing
  // path too. The brush comes from the stock index and is not deleted.
  auto pass = [&](cFillStyle* style, win::HGDIOBJ penObject, bool ownPen, int brushIndex) {
    mask.Clear(0);
    PaintBrushOver(style, &brush, area);
    {
      // This inner block ends before the blits, so pen and brush are out of the mask's DC by then.
      DrawingObjects objects(maskDC.get(), penObject, ownPen, win::GetStockObject(brushIndex), false);
      if (!objects.ok()) return 0;
      win::Polygon(maskDC.get(), shifted.data(), count);
    }
    brush.BlitAllTo(&mask, 0, 0, 0, DRAW_AND, 0, 0);
    return mask.BlitTo(this, atX, atY, 0, 0, static_cast<int>(w), static_cast<int>(h), 1, type, parameter, antialias);
  };
  int result = 1;
  // Outline pass: white pen, no interior. It runs first and its result is replaced if the interior
  // pass follows.
  if (penWidth != 0 && pen != nullptr)
    result = pass(pen, win::CreatePen(win::PS_SOLID, penWidth, 0xFFFFFF), true, win::NULL_BRUSH);
  if (filled && fill != nullptr) {
    // The frame ring stays 0: the interior does not overlap the outline.
    result = penWidth == 0 ? pass(fill, win::GetStockObject(win::NULL_PEN), false, win::WHITE_BRUSH)
                           : pass(fill, win::CreatePen(win::PS_SOLID, penWidth, 0), true, win::WHITE_BRUSH);
  }
  return result;
}

int cSurfaceHandle::FramePolygonBrush(const SurfacePoint* points, int count, int penWidth, cFillStyle* pen,
                                      int antialias, int unused, int type, std::uint32_t parameter) {
  if (penWidth == 0) return 0;
  // The null fill and the final 0 both switch off the interior pass.
  return DrawPolygonBrush(points, count, nullptr, penWidth, pen, antialias, unused, type, parameter, 0);
}

int cSurfaceHandle::FillPolygonBrush(const SurfacePoint* points, int count, cFillStyle* fill, int antialias,
                                     int unused, int type, std::uint32_t parameter) {
  // With no style there is nothing to paint, so it stops before any surface is made.
  if (fill == nullptr) return 0;
  return DrawPolygonBrush(points, count, fill, 0, nullptr, antialias, unused, type, parameter, 1);
}

// A line has no interior, so a single pass does: the line is drawn white on the mask, combined
// with the brush and copied transparently. Returns 0 if the style is null or the line lies outside
// the clip rectangle.
int cSurfaceHandle::DrawLineBrush(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* brushStyle, int antialias,
                                  int, int type, std::uint32_t parameter) {
  if (brushStyle == nullptr) return 0;
  const std::int64_t border = std::max(penWidth, 0);
  const FigureArea area =
      AreaOf(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), border);
  if (area.empty) return 0;
  const std::int64_t w = area.visible.right - area.visible.left, h = area.visible.bottom - area.visible.top;
  const int bpp = m_surface->Bpp();
  cSurfaceHandle mask, brush;
  MakeWorkSurface(&mask, bpp, w, h);
  MakeWorkSurface(&brush, bpp, w, h);
  if (!mask.IsValid() || !brush.IsValid()) {
    m_lastError = RESULT_BAD_BITMAP;
    return 0;
  }
  // End points relative to the visible corner. They may lie off the mask, where DrawLine or GDI
  // cuts the line.
  const int ax = Clamp32(x1 - area.visible.left), ay = Clamp32(y1 - area.visible.top);
  const int bx = Clamp32(x2 - area.visible.left), by = Clamp32(y2 - area.visible.top);
  mask.Clear(0);
  PaintBrushOver(brushStyle, &brush, area);
  // A one-pixel line uses the software path of DrawLine, which needs no DC and plots both end
  // points, while LineTo leaves out the last one.
  if (penWidth == 1) {
    mask.DrawLine(ax, ay, bx, by, 1, 0xFFFFFF);
  } else {
    // Lives only in this branch, so the DC is back with the mask before the blits below.
    HandleDC maskDC(&mask);
    if (!maskDC.get()) {
      m_lastError = RESULT_BAD_BITMAP;
      return 0;
    }
    DrawingObjects objects(maskDC.get(), win::CreatePen(win::PS_SOLID, penWidth, 0xFFFFFF), true,
                           win::GetStockObject(win::NULL_BRUSH), false);
    if (!objects.ok()) return 0;
    win::MoveToEx(maskDC.get(), ax, ay, nullptr);
    win::LineTo(maskDC.get(), bx, by);
  }
  // The AND has to come first, since it puts the brush colours into the white line; the copy then
  // brings only that line to the target.
  brush.BlitAllTo(&mask, 0, 0, 0, DRAW_AND, 0, 0);
  return mask.BlitTo(this, Clamp32(area.visible.left), Clamp32(area.visible.top), 0, 0, static_cast<int>(w),
                     static_cast<int>(h), 1, type, parameter, antialias);
}
