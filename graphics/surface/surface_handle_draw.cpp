// Software drawing of the surface handle: one-pixel lines and the scan-line flood fill.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "graphics/surface/pixel_format.h"
#include "graphics/surface/surface_handle.h"

namespace {

// a + b * c / d truncated toward zero, without overflow for any 32-bit inputs.
std::int64_t Interpolate(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  const __int128 product = static_cast<__int128>(b) * static_cast<__int128>(c);
  return a + static_cast<std::int64_t>(product / d);
}

}  // namespace

int cSurfaceHandle::DrawLine(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF colour) {
  // Other widths are drawn by the device context of the surface kinds that have one.
  if (penWidth != 1) return GdiLine(x1, y1, x2, y2, penWidth, colour);
  int cl = 0, ct = 0, cw = 0, ch = 0;
  GetClipRect(&cl, &ct, &cw, &ch);
  const std::int64_t left = cl, top = ct, right = std::int64_t{cl} + cw, bottom = std::int64_t{ct} + ch;
  auto outcode = [&](std::int64_t x, std::int64_t y) {
    int code = 0;
    if (y > bottom) {
      code |= 1;
    } else if (y < top) {
      code |= 2;
    }
    if (x > right) {
      code |= 4;
    } else if (x < left) {
      code |= 8;
    }
    return code;
  };
  std::int64_t ax = x1, ay = y1, bx = x2, by = y2;
  int codeA = outcode(ax, ay), codeB = outcode(bx, by);
  while (codeA | codeB) {
    if (codeA & codeB) return 1;
    const int code = codeA ? codeA : codeB;
    std::int64_t x, y;
    if (code & 1) {
      x = Interpolate(ax, bx - ax, bottom - ay, by - ay), y = bottom;
    } else if (code & 2) {
      x = Interpolate(ax, bx - ax, top - ay, by - ay), y = top;
    } else if (code & 4) {
      y = Interpolate(ay, by - ay, right - ax, bx - ax), x = right;
    } else {
      y = Interpolate(ay, by - ay, left - ax, bx - ax), x = left;
    }
    if (code == codeA) {
      ax = x, ay = y, codeA = outcode(ax, ay);
    } else {
      bx = x, by = y, codeB = outcode(bx, by);
    }
  }
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t stepX = dx >= 0 ? 1 : -1, stepY = dy >= 0 ? 1 : -1;
  const std::int64_t twiceX = 2 * (dx < 0 ? -dx : dx), twiceY = 2 * (dy < 0 ? -dy : dy);
  std::int64_t x = ax, y = ay;
  auto plot = [&] {
    m_surface->SetPixel(static_cast<int>(x - m_originX), static_cast<int>(y - m_originY), colour);
  };
  if (twiceX > twiceY) {
    std::int64_t d = twiceY - (twiceX >> 1);
    for (;;) {
      plot();
      if (x == bx) break;
      if (d >= 0) y += stepY, d -= twiceX;
      x += stepX;
      d += twiceY;
    }
  } else {
    std::int64_t d = twiceX - (twiceY >> 1);
    for (;;) {
      plot();
      if (y == by) break;
      if (d >= 0) x += stepX, d -= twiceY;
      y += stepY;
      d += twiceX;
    }
  }
  return 1;
}

namespace {

struct Span {
  std::int32_t y, left, right, dy;
};

// The scan-line seed fill over the window (x0..x1, y0..y1) from the seed. The region is read and
// painted a run of a row at a time through the caller's runs: RunRight(x, y, limit) answers the
// first x' in x..limit outside the region (limit + 1 when none is), RunLeft(x, y, limit) the
// leftmost x' >= limit from which x'..x all lie inside (x + 1 when x is outside), SkipRight(x, y,
// limit) the first x' in x..limit inside (limit + 1 when none is) and Paint(l, r, y) paints l..r.
// -1 when the span stack cannot be had; *outOfMemory when it could not grow.
template <class Runs>
int SpanFill(Runs& runs, int x0, int x1, int y0, int y1, int sx, int sy, bool* outOfMemory) {
  // The span stack grows as the region needs it, so no part of a branchy region is left out.
  std::vector<Span> stack;
  auto push = [&](std::int32_t py, std::int32_t l, std::int32_t r, std::int32_t dy) {
    if (py + dy < y0 || py + dy > y1 || *outOfMemory) return;
    try {
      stack.push_back(Span{py, l, r, dy});
    } catch (const std::bad_alloc&) {
      *outOfMemory = true;
    }
  };
  try {
    stack.reserve(1024);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (sx < x0 || sx > x1) return 1;
  push(sy, sx, sx, 1);
  push(sy + 1, sx, sx, -1);
  while (!stack.empty() && !*outOfMemory) {
    const Span s = stack.back();
    stack.pop_back();
    const int py = s.y + s.dy, dy = s.dy, left = s.left, right = s.right;
    int px = runs.RunLeft(left, py, x0);
    int l;
    if (px > left) {
      // Nothing inside at the left end: skip to the next inside pixel of the span.
      px = runs.SkipRight(left + 1, py, right);
      l = px;
      if (px > right) continue;
    } else {
      runs.Paint(px, left, py);
      l = px;
      if (l < left) push(py, l, left - 1, -dy);
      px = left + 1;
    }
    do {
      const int end = runs.RunRight(px, py, x1);
      if (end > px) runs.Paint(px, end - 1, py);
      px = end;
      push(py, l, px - 1, dy);
      if (px > right + 1) push(py, right + 1, px - 1, -dy);
      px = runs.SkipRight(px + 1, py, right);
      l = px;
    } while (px <= right);
  }
  return 1;
}

// Runs over a pixel test and a pixel painter.
template <class Inside, class PaintPixel>
struct PixelRuns {
  Inside inside;
  PaintPixel paint;
  int RunRight(int x, int y, int limit) {
    while (x <= limit && inside(x, y)) ++x;
    return x;
  }
  int RunLeft(int x, int y, int limit) {
    while (x >= limit && inside(x, y)) --x;
    return x + 1;
  }
  int SkipRight(int x, int y, int limit) {
    while (x <= limit && !inside(x, y)) ++x;
    return x;
  }
  void Paint(int l, int r, int y) {
    for (int x = l; x <= r; ++x) paint(x, y);
  }
};

template <class Inside, class PaintPixel>
PixelRuns<Inside, PaintPixel> RunsOf(Inside inside, PaintPixel paint) {
  return {inside, paint};
}

// Runs over the stored words of a 32-bit surface; Match tells a word of the region.
template <class Match>
struct WordRuns {
  const BitmapDesc& d;
  Match match;
  std::uint32_t stored;
  const std::uint8_t* Row(int y) const { return d.At(0, y); }
  int RunRight(int x, int y, int limit) {
    const std::uint8_t* row = Row(y);
    while (x <= limit && match(pixfmt::Fmt32::Load(row + 4 * x))) ++x;
    return x;
  }
  int RunLeft(int x, int y, int limit) {
    const std::uint8_t* row = Row(y);
    while (x >= limit && match(pixfmt::Fmt32::Load(row + 4 * x))) --x;
    return x + 1;
  }
  int SkipRight(int x, int y, int limit) {
    const std::uint8_t* row = Row(y);
    while (x <= limit && !match(pixfmt::Fmt32::Load(row + 4 * x))) ++x;
    return x;
  }
  void Paint(int l, int r, int y) {
    std::uint8_t* at = d.At(l, y);
    for (int x = l; x <= r; ++x, at += 4) pixfmt::Fmt32::Store(at, stored);
  }
};

template <class Match>
WordRuns<Match> WordRunsOf(const BitmapDesc& d, Match match, std::uint32_t stored) {
  return {d, match, stored};
}

}  // namespace

int cSurfaceHandle::FloodFill(int x, int y, win::COLORREF colour, int antialias, int tolerance, int, int type,
                              std::uint32_t parameter) {
  cSurface* surface = m_surface;
  colour &= 0xFFFFFF;
  switch (surface->Bpp()) {
    case 8:
      colour = surface->GetPaletteColor(surface->GetNearestIndex(colour));
      break;
    case 15:
      colour &= 0xF8F8F8;
      break;
    case 16:
      colour &= 0xF8FCF8;
      break;
    default:
      break;
  }
  win::COLORREF seed = 0;
  if (!GetPixel(x, y, &seed)) return 0;
  if (colour == seed) return 0;
  const int sx = static_cast<int>(std::int64_t{x} - m_originX), sy = static_cast<int>(std::int64_t{y} - m_originY);

  // With an effect the region is painted into a cleared work surface and blitted at the end.
  std::unique_ptr<cSurface> work;
  cSurface* target = surface;
  if (colour != 0 && parameter != 0) {
    work.reset(surface->CreateCompatible(surface->Width(), surface->Height()));
    if (!work) {
      m_lastError = RESULT_NO_MEMORY;
      return 0;
    }
    work->FillRect(0, 0, work->Width(), work->Height(), 0);
    int l, t, w, h;
    surface->GetClipRect(&l, &t, &w, &h);
    work->SetClipRect(l, t, w, h);
    target = work.get();
  }

  const int x0 = 0, x1 = surface->Width() - 1, y0 = 0, y1 = surface->Height() - 1;
  bool outOfMemory = false;
  int result = 1;
  // A 32-bit surface in memory painted directly is tested and painted on its stored words, under one
  // lock for the whole fill; the same pixels as reading and writing them one call at a time.
  const int kind = surface->GetKind();
  const bool inMemory = kind == SURFACE_KIND_MEMORY || kind == SURFACE_KIND_DIB_SECTION || kind == SURFACE_KIND_DIB_SECTION_DC;
  if (target == surface && surface->Bpp() == 32 && inMemory) {
    cSurfaceLock lock(surface);
    if (lock) {
      const BitmapDesc& d = surface->Desc();
      const std::uint32_t stored = pixfmt::Fmt32::Pack(colour), seedStored = pixfmt::Fmt32::Pack(seed);
      // Nothing outside the clip rectangle is inside the region, so the fill's window is the clip
      // rectangle and the tests within it need no bounds of their own.
      if (sx < d.clipLeft || sx >= d.clipRight || sy < d.clipTop || sy >= d.clipBottom) return 1;
      const int cx0 = d.clipLeft, cx1 = d.clipRight - 1, cy0 = d.clipTop, cy1 = d.clipBottom - 1;
      if (tolerance == 0) {
        // The seed's own colour only (it differs from the fill colour, so a painted pixel is out).
        const std::uint32_t wanted = seedStored & 0xFFFFFF;
        auto runs = WordRunsOf(d, [wanted](std::uint32_t v) { return (v & 0xFFFFFF) == wanted; }, stored);
        result = SpanFill(runs, cx0, cx1, cy0, cy1, sx, sy, &outOfMemory);
      } else {
        auto near = [seedStored, stored, tolerance](std::uint32_t word) {
          const std::uint32_t v = word & 0xFFFFFF;
          for (int shift = 0; shift < 24; shift += 8) {
            const int diff = static_cast<int>((v >> shift) & 0xFF) - static_cast<int>((seedStored >> shift) & 0xFF);
            if (diff > tolerance || -diff > tolerance) return false;
          }
          return v != stored;
        };
        auto runs = WordRunsOf(d, near, stored);
        result = SpanFill(runs, cx0, cx1, cy0, cy1, sx, sy, &outOfMemory);
      }
      if (result < 0) {
        m_lastError = RESULT_NO_MEMORY;
        return 0;
      }
      if (outOfMemory) {
        m_lastError = RESULT_NO_MEMORY;
        return 0;
      }
      return 1;
    }
  }

  auto channel = [](win::COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  auto inside = [&](int px, int py) {
    win::COLORREF c = 0, painted = 0;
    if (!surface->GetPixel(px, py, &c)) return false;
    for (int shift = 0; shift < 24; shift += 8) {
      const int diff = channel(c, shift) - channel(seed, shift);
      if (diff > tolerance || -diff > tolerance) return false;
    }
    if (!target->GetPixel(px, py, &painted)) return false;
    return painted != colour;
  };
  auto paint = [&](int px, int py) { target->SetPixel(px, py, colour); };
  auto runs = RunsOf(inside, paint);
  result = SpanFill(runs, x0, x1, y0, y1, sx, sy, &outOfMemory);
  if (result < 0) {
    m_lastError = RESULT_NO_MEMORY;
    return 0;
  }
  if (outOfMemory) {
    m_lastError = RESULT_NO_MEMORY;
    return 0;
  }
  if (work) work->BlitTo(surface, 0, 0, 0, 0, work->Width(), work->Height(), 1, type, parameter, antialias);
  return 1;
}
