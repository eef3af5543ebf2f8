/*
 * Draws classic button edges, focus rectangles and button faces straight into a DC's bitmap. Each
 * public call opens a DrawingScope on the handle, converts the logical rectangle to 64-bit bitmap
 * coordinates and paints there with system colours. The edge and face helpers shrink the rectangle
 * they are given as they draw, so what is left is the interior, which DrawEdge and
 * DrawFrameControl convert back for callers that ask for it. A DC without pixels gets the same
 * arithmetic but no drawing.
 */
#include "platform/gdi/frames.h"

#include <algorithm>

#include "platform/gdi/span_painter.h"
#include "platform/gdi/system_colours.h"

namespace win {

using namespace platform::gdi;

namespace {

// Right and bottom are exclusive. Shrinking can leave a rectangle empty or inverted, so code that
// fills one tests it first.
struct Rect64 {
  std::int64_t l, t, r, b;
};

class Painter {
 public:
  explicit Painter(DrawingScope& s) : s_(s) {}
  void Fill(int colour_index, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    const SpanPainter p(*s_.dc, StoredValueLocked(*s_.dc, GetSysColor(colour_index)));
    FillBox(p.Bounds(), l, t, r, b, p.Sink());
  }
  // One ring of a border inside the rectangle, on the sides asked for.
  void Ring(Rect64& r, UINT sides, int light, int dark) {
    // An empty rectangle is neither drawn nor shrunk. One a single pixel wide, 0 to 1, comes out
    // inverted as 1 to 0 when both vertical sides are asked for, and the next ring then stops
    // here.
    if (r.r <= r.l || r.b <= r.t) return;
    if (sides & BF_LEFT) Fill(light, r.l, r.t, r.l + 1, r.b);
    if (sides & BF_TOP) Fill(light, r.l, r.t, r.r, r.t + 1);
    if (sides & BF_RIGHT) Fill(dark, r.r - 1, r.t, r.r, r.b);
    if (sides & BF_BOTTOM) Fill(dark, r.l, r.b - 1, r.r, r.b);
    // Only the sides drawn move inwards, so a following ring lies against this one and still
    // reaches the outer edge on the open sides.
    if (sides & BF_LEFT) ++r.l;
    if (sides & BF_TOP) ++r.t;
    if (sides & BF_RIGHT) --r.r;
    if (sides & BF_BOTTOM) --r.b;
  }
  DeviceContext& dc() { return *s_.dc; }

 private:
  // Borrowed: the scope must outlive the painter.
  DrawingScope& s_;
};

Rect64 ToBitmap(const DeviceContext& dc, const RECT& r) {
  return {LimitCoordinate(dc.ToBitmapX(r.left)), LimitCoordinate(dc.ToBitmapY(r.top)),
          LimitCoordinate(dc.ToBitmapX(r.right)), LimitCoordinate(dc.ToBitmapY(r.bottom))};
}

// The inner ring is drawn in what the outer one left of the rectangle, so the order matters. If
// both the raised and the sunken bit of a ring are set, raised wins.
void Edges(Painter& p, Rect64& r, UINT edge, UINT sides) {
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    if (edge & BDR_RAISEDOUTER) {
      p.Ring(r, sides, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    } else {
      p.Ring(r, sides, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    }
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) {
      p.Ring(r, sides, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    } else {
      p.Ring(r, sides, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
  }
}

// Moves a rectangle in bitmap coordinates back into the DC's logical ones.
RECT ToLogical(const DeviceContext& dc, const Rect64& r) {
  // The inverse of ToBitmapX: with window_org.x 10 and device_origin.x 3, logical 15 becomes
  // bitmap 8, and 8 + 7 gives 15 again.
  const std::int64_t dx = std::int64_t{dc.window_org.x} - dc.device_origin.x;
  const std::int64_t dy = std::int64_t{dc.window_org.y} - dc.device_origin.y;
  return {Clamp32(r.l + dx), Clamp32(r.t + dy), Clamp32(r.r + dx), Clamp32(r.b + dy)};
}

}  // namespace

BOOL DrawEdge(HDC handle, RECT* rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  Rect64 r = ToBitmap(*s.dc, *rect);
  if (s.dc->HasPixels()) {
    Painter p(s);
    Edges(p, r, edge, flags & BF_RECT);
    if ((flags & BF_MIDDLE) && r.r > r.l && r.b > r.t) p.Fill(COLOR_BTNFACE, r.l, r.t, r.r, r.b);
  } else {
    // Nothing to draw on; the rectangle still shrinks as it would have.
    const UINT rings = ((edge & 3) ? 1u : 0u) + ((edge & 12) ? 1u : 0u);
    // The masks 3 and 12 cover the outer and inner bits: EDGE_RAISED (5) counts two rings,
    // BDR_SUNKENOUTER (2) one.
    if (flags & BF_LEFT) r.l += rings;
    if (flags & BF_TOP) r.t += rings;
    if (flags & BF_RIGHT) r.r -= rings;
    if (flags & BF_BOTTOM) r.b -= rings;
  }
  if (flags & BF_ADJUST) *rect = ToLogical(*s.dc, r);
  return TRUE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
  if (!rect) return FALSE;
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  if (!s.dc->HasPixels()) return TRUE;
  const Rect64 r = ToBitmap(*s.dc, *rect);
  if (r.r <= r.l || r.b <= r.t) return TRUE;
  const SpanPainter invert(*s.dc, 0, SpanPainter::Mode::kInvert);
  // Parity in logical coordinates.
  const std::int64_t shift = std::int64_t{s.dc->window_org.x} - s.dc->device_origin.x + s.dc->window_org.y -
                             s.dc->device_origin.y;
  // The shift turns a bitmap x + y into the logical sum, so a rectangle keeps its dot pattern
  // whatever the DC's origins. The lowest bit gives the parity of negative sums too.
  auto dot = [&](std::int64_t x, std::int64_t y) {
    if (((x + y + shift) & 1) == 0) invert(y, x, x + 1);
  };
  const Box& clip = invert.Bounds();
  // Cutting the range to the clip bounds first keeps a huge rectangle from costing a step for each
  // unseen pixel.
  const std::int64_t x0 = std::max(r.l, clip.left), x1 = std::min(r.r, clip.right);
  for (std::int64_t x = x0; x < x1; ++x) {
    dot(x, r.t);
    // In a rectangle one pixel high both rows are the same, and inverting twice would erase the
    // dots.
    if (r.b - 1 > r.t) dot(x, r.b - 1);
  }
  // The corners belong to the rows above; starting one row in and stopping one short keeps them
  // from being inverted back.
  const std::int64_t y0 = std::max(r.t + 1, clip.top), y1 = std::min(r.b - 1, clip.bottom);
  for (std::int64_t y = y0; y < y1; ++y) {
    dot(r.l, y);
    if (r.r - 1 > r.l) dot(r.r - 1, y);
  }
  return TRUE;
}

namespace {

// Both looks use two rings, so the interior has the same size pushed or raised and a label can
// keep its place.
void PushFace(Painter& p, Rect64& r, UINT state) {
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
    p.Ring(r, BF_RECT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
    p.Ring(r, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
  } else {
    Edges(p, r, EDGE_RAISED, BF_RECT);
  }
  if (r.r > r.l && r.b > r.t) p.Fill(COLOR_BTNFACE, r.l, r.t, r.r, r.b);
}

// The square of a check box or radio button inside the rectangle.
Rect64 MarkBox(const Rect64& r) {
  // The lower limit of 0 turns an inverted rectangle into an empty box. One 13 wide and 20 high
  // gives a side of 13, starting (20 - 13) / 2 = 3 rows down.
  const std::int64_t side = std::max<std::int64_t>(0, std::min(r.r - r.l, r.b - r.t));
  const std::int64_t top = r.t + (r.b - r.t - side) / 2;
  return {r.l, top, r.l + side, top + side};
}

void CheckFace(Painter& p, Rect64& box, UINT state) {
  Edges(p, box, EDGE_SUNKEN, BF_RECT);
  if (box.r <= box.l || box.b <= box.t) return;
  const bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  p.Fill(grey ? COLOR_BTNFACE : COLOR_WINDOW, box.l, box.t, box.r, box.b);
  if (!(state & DFCS_CHECKED)) return;
  // The classic seven-by-seven tick, centred.
  static constexpr int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
  // An interior of 9 puts the tick 1 pixel in. In one of 5 the offset is -1, and the limits in the
  // loop drop the first and last columns, which would land on the border.
  const std::int64_t ox = box.l + (box.r - box.l - 7) / 2, oy = box.t + (box.b - box.t - 7) / 2;
  const int colour = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  for (int i = 0; i < 7; ++i) {
    // Each column is three pixels high, so the deepest, starting at 4, ends on row 6 of the seven.
    const std::int64_t x = ox + i, y = oy + kTop[i];
    const std::int64_t l = std::max(x, box.l), r = std::min(x + 1, box.r);
    const std::int64_t t = std::max(y, box.t), b = std::min(y + 3, box.b);
    if (l < r && t < b) p.Fill(colour, l, t, r, b);
  }
}

// The outline of a circle split along the falling diagonal into a light upper left and a dark
// lower right.
void CircleRing(Painter& p, const Rect64& box, int upper, int lower) {
  if (box.r <= box.l || box.b <= box.t) return;
  const SpanPainter a(p.dc(), StoredValueLocked(p.dc(), GetSysColor(upper)));
  const SpanPainter b(p.dc(), StoredValueLocked(p.dc(), GetSysColor(lower)));
  // Twice the centre's x plus twice its y, which keeps the diagonal test in whole numbers.
  const std::int64_t sum = (box.l + box.r - 1) + (box.t + box.b - 1);
  const SpanSink split = [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
    // Upper left: 2x + 2y < sum.
    const std::int64_t v = sum - 2 * y + 1;
    // The first x of the lower right half, v / 2 rounded down; the negative branch is there
    // because C++ division rounds towards zero. For a box from 0 to 5, sum is 8; row 1 gives v = 7
    // and cut = 3, so columns 0 to 2 are light. The clamp lets a span fall wholly on one side.
    const std::int64_t cut = std::clamp<std::int64_t>(v >= 0 ? v / 2 : -((-v + 1) / 2), x0, x1);
    if (x0 < cut) a(y, x0, cut);
    if (cut < x1) b(y, cut, x1);
  };
  EllipseOutline(a.Bounds(), box.l, box.t, box.r - 1, box.b - 1, &split, nullptr);
}

void RadioFace(Painter& p, Rect64& box, UINT state) {
  CircleRing(p, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  Rect64 inner{box.l + 1, box.t + 1, box.r - 1, box.b - 1};
  CircleRing(p, inner, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  // Set before the early return, so the caller gets the shrunken box even when nothing is left to
  // fill.
  box = {box.l + 2, box.t + 2, box.r - 2, box.b - 2};
  if (box.r <= box.l || box.b <= box.t) return;
  const bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  const SpanPainter inside(p.dc(), StoredValueLocked(p.dc(), GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW)));
  FillEllipse(inside.Bounds(), box.l, box.t, box.r - 1, box.b - 1, inside.Sink());
  if (!(state & DFCS_CHECKED)) return;
  // The dot takes about the middle third: an interior of 9 gives an inset of 3 and a dot over
  // pixels 3 to 5.
  const std::int64_t inset = (box.r - box.l) / 3;
  const int colour = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  const SpanPainter dot(p.dc(), StoredValueLocked(p.dc(), GetSysColor(colour)));
  FillEllipse(dot.Bounds(), box.l + inset, box.t + inset, box.r - 1 - inset, box.b - 1 - inset, dot.Sink());
}

}  // namespace

BOOL DrawFrameControl(HDC handle, RECT* rect, UINT type, UINT state) {
  if (!rect || type != DFC_BUTTON) return FALSE;
  DrawingScope s(handle);
  if (!s.dc) return FALSE;
  Rect64 r = ToBitmap(*s.dc, *rect);
  const bool pixels = s.dc->HasPixels();
  Painter p(s);
  if (state & DFCS_BUTTONPUSH) {
    if (pixels) {
      PushFace(p, r, state);
    } else {
      // Stands in for the two rings PushFace would have drawn.
      r = {r.l + 2, r.t + 2, r.r - 2, r.b - 2};
    }
  } else {
    Rect64 box = MarkBox(r);
    if (!pixels) {
      box = {box.l + 2, box.t + 2, box.r - 2, box.b - 2};
    } else if (state & DFCS_BUTTONRADIO) {
      RadioFace(p, box, state);
    } else {
      // Takes any state without the push and radio bits, DFCS_BUTTON3STATE included.
      CheckFace(p, box, state);
    }
    // The adjusted rectangle is thus the inside of the mark, not the space beside it where a label
    // would go.
    r = box;
  }
  if (state & DFCS_ADJUSTRECT) *rect = ToLogical(*s.dc, r);
  return TRUE;
}

}  // namespace win
