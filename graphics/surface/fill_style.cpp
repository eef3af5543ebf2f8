// Solid and gradient fill styles. Gradients are painted band by band with GDI brushes on the
// surface's device context; the band colours step in double precision from the first colour.
#include "graphics/surface/fill_style.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "graphics/surface/pixel_ops.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_handle.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"

namespace {

win::COLORREF NotBlack(win::COLORREF colour) { return colour == 0 ? 0x000008 : colour; }

int Channel(win::COLORREF colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// The band colours of a gradient: n bands, the colour of band k is colour 1 plus k steps.
class Bands {
 public:
  Bands(win::COLORREF from, win::COLORREF to) {
    const int dr = Channel(to, 0) - Channel(from, 0);
    const int dg = Channel(to, 8) - Channel(from, 8);
    const int db = Channel(to, 16) - Channel(from, 16);
    m_count = std::max({std::abs(dr), std::abs(dg), std::abs(db), 1});
    m_step[0] = static_cast<double>(dr) / m_count;
    m_step[1] = static_cast<double>(dg) / m_count;
    m_step[2] = static_cast<double>(db) / m_count;
    m_value[0] = Channel(from, 0);
    m_value[1] = Channel(from, 8);
    m_value[2] = Channel(from, 16);
  }
  int count() const { return m_count; }
  void Step() {
    for (int i = 0; i < 3; ++i) m_value[i] += m_step[i];
  }
  win::COLORREF Colour(int avoidBlack) const {
    int r = static_cast<int>(m_value[0]), g = static_cast<int>(m_value[1]), b = static_cast<int>(m_value[2]);
    if (avoidBlack && r < 8 && g < 8 && b < 8) {
      if (b > r && b > g) {
        b = 8;
      } else if (g > r && g > b) {
        g = 8;
      } else {
        r = 8;
      }
    }
    return static_cast<win::COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
  }

 private:
  int m_count;
  double m_step[3];
  double m_value[3];
};

// A band is a rectangle fill of the surface itself: the same pixels as a solid brush on its device
// context, without a brush object per band.
void PaintBand(cSurfaceHandle* handle, int left, int top, int right, int bottom, win::COLORREF colour) {
  if (right <= left || bottom <= top) return;
  const auto extent = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, INT32_MAX)); };
  handle->FillRect(left, top, extent(std::int64_t{right} - left), extent(std::int64_t{bottom} - top), colour);
}

// Band ends computed in 64 bits and kept in the 32-bit range.
int Clamped(double value) { return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0)); }

}  // namespace

std::uint32_t cFillStyle::SetOrigin(int, int) { return 0; }

int cFillStyle::FillSurface(cSurfaceHandle* handle, int, int, int avoidBlack) {
  cSurface* surface = handle->GetSurface();
  return FillArea(handle, 0, 0, surface->Width(), surface->Height(), avoidBlack);
}

cSolidFill::cSolidFill(win::COLORREF colour) : m_colour(NotBlack(colour)) {}

int cSolidFill::FillArea(cSurfaceHandle* handle, int left, int top, int right, int bottom, int avoidBlack) {
  const win::COLORREF colour = avoidBlack ? NotBlack(m_colour) : m_colour;
  const std::int64_t w = std::int64_t{right} - left, h = std::int64_t{bottom} - top;
  return handle->FillRect(left, top, static_cast<int>(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX)),
                          static_cast<int>(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX)), colour);
}

cGradientFill::cGradientFill(win::COLORREF colour1, win::COLORREF colour2, int direction, int originX, int originY)
    : m_originX(originX),
      m_originY(originY),
      m_colour1(NotBlack(colour1)),
      m_colour2(NotBlack(colour2)),
      m_direction(direction) {}

std::uint32_t cGradientFill::SetOrigin(int x, int y) {
  const std::uint32_t previous =
      (static_cast<std::uint32_t>(m_originY) << 16) | (static_cast<std::uint32_t>(m_originX) & 0xFFFF);
  m_originX = x;
  m_originY = y;
  return previous;
}

int cGradientFill::FillArea(cSurfaceHandle* handle, int left, int top, int right, int bottom, int avoidBlack) {
  win::HDC dc = handle->GetDC();
  if (dc == nullptr) return 0;
  Bands bands(m_colour1, m_colour2);
  const int n = bands.count();
  const bool across = m_direction == 0;
  const double size = (across ? static_cast<double>(right) - left : static_cast<double>(bottom) - top) / n;
  const double start = across ? left : top;
  for (int i = 0; i < n; ++i) {
    const int from = Clamped(start + std::trunc(i * size));
    const int to = Clamped(start + std::trunc((i + 1) * size));
    if (to != from) {
      if (across) {
        PaintBand(handle, from, top, to, bottom, bands.Colour(avoidBlack));
      } else {
        PaintBand(handle, left, from, right, to, bands.Colour(avoidBlack));
      }
    }
    bands.Step();
  }
  handle->ReleaseDC(dc);
  return 1;
}

int cGradientFill::FillSurface(cSurfaceHandle* handle, int width, int height, int avoidBlack) {
  win::HDC dc = handle->GetDC();
  if (dc == nullptr) return 0;
  cSurface* surface = handle->GetSurface();
  Bands bands(m_colour1, m_colour2);
  const int n = bands.count();
  const bool across = m_direction == 0;
  const double length = across ? width : height;
  const double origin = across ? m_originX : m_originY;
  const int cross = across ? surface->Height() : surface->Width();
  const double size = length / n;
  // Bands across a 24- or 32-bit surface are painted once into a row of its own, which is then
  // stretched down over the surface: the same pixels as band after band of full height.
  cSurfaceHandle row;
  const int bpp = surface->Bpp();
  if (across && cross > 1 && (bpp == 24 || bpp == 32)) row.Create(surface->Width(), 1, handle);
  const bool byRow = row.IsValid() != 0;
  int painted = 0;
  auto paint = [&](int from, int to) {
    if (from == to) return;
    if (byRow) {
      PaintBand(&row, from, 0, to, 1, bands.Colour(avoidBlack));
      painted = std::max(painted, to);
    } else if (across) {
      PaintBand(handle, from, 0, to, cross, bands.Colour(avoidBlack));
    } else {
      PaintBand(handle, 0, from, cross, to, bands.Colour(avoidBlack));
    }
  };
  if (size > 0 && std::isfinite(size)) {
    const double first = size - std::fmod(origin, size);
    const double skipped = std::trunc(origin / size);
    // The first band's colour lies that many steps along; beyond the last band the colour stays put.
    const double steps = std::clamp(skipped, 0.0, static_cast<double>(n));
    for (int k = 0; k < static_cast<int>(steps); ++k) bands.Step();
    paint(0, Clamped(std::trunc(first)));
    bands.Step();
    const double further = std::trunc((length - first) / size);
    const int m = static_cast<int>(std::clamp(further, 0.0, static_cast<double>(n) + 1.0));
    for (int j = 0; j < m; ++j) {
      paint(Clamped(std::trunc(first + j * size)), Clamped(std::trunc(first + (j + 1) * size)));
      bands.Step();
    }
  }
  painted = std::min(painted, surface->Width());
  if (byRow && painted > 0) row.StretchTo(handle, 0, 0, painted, cross, 0, 0, painted, 1, 0, DRAW_COPY, 0, 0);
  handle->ReleaseDC(dc);
  return 1;
}
