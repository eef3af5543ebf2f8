// Single pixels, rectangle fills and the shapes, drawn with the DC's pen and brush.
//
// The rasterisation is the layer's own. Pixel (x, y) is the unit square whose centre is the point
// (x, y) of the shapes' geometry; coordinates are taken within +/- 2^27.
// - FillRect covers left .. right - 1 by top .. bottom - 1 with the brush.
// - Rectangle(l, t, r, b) (corners in any order): a pen of width 0 or 1 draws the frame l .. r - 1
//   by t .. b - 1 and the brush fills l + 1 .. r - 2 by t + 1 .. b - 2; with the null pen the brush
//   fills l .. r - 2 by t .. b - 2.
// - Ellipse(l, t, r, b): a pixel is inside when its centre lies inside or on the ellipse inscribed
//   in the pixels l .. r - 1 by t .. b - 1 (touching their outer edges). A pen of width 0 or 1 draws
//   the inside pixels that have a 4-neighbour outside, the brush the other inside pixels; with the
//   null pen the brush fills the ellipse of the pixels l .. r - 2 by t .. b - 2.
// - A wider pen (PS_SOLID) is centred on the figure's path through the pixel centres l .. r - 1 by
//   t .. b - 1 (for Ellipse, the ellipse with its axes' ends there): it covers the pixels whose
//   centres lie within width / 2 of the path (round caps and joins), drawn over the brush, which
//   fills the figure's inside. PS_INSIDEFRAME moves the path of Rectangle and
//   Ellipse (width - 1) / 2 inwards so that the pen stays inside l .. r - 1 by t .. b - 1.
// - Polygon: the brush fills the pixels whose centres lie inside (ALTERNATE: odd crossings, WINDING:
//   non-zero winding), a centre on a left or top edge counting as inside and one on a right or bottom
//   edge as outside; the pen draws the closed outline.
// - MoveToEx / LineTo: a pen of width 0 or 1 plots Bresenham's line (a step across the minor axis when
//   the doubled error reaches zero) without its last point; a wider pen covers the segment with round
//   caps at both ends.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"

namespace win {

// The colour stored (as it reads back), CLR_INVALID outside the clip region.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
// The brush may be a system colour index + 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);

}  // namespace win
