// Text on surfaces: through the surface's device context, directly or through a work surface for
// draw types and antialias.
#include <memory>

#include "graphics/surface/surface.h"
#include "graphics/surface/surface_handle.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

// A null rectangle counts as empty, so a caller that allows null has to test for it first.
bool EmptyRect(const win::RECT* rect) { return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top; }

// The origin's halves as signed 16-bit values.
void OriginOf(cSurface* surface, int* x, int* y) {
  // Either half can be negative: an origin of 0xFFFE0003 gives x = 3 and y = -2.
  const std::uint32_t origin = surface->GetOrigin();
  *x = static_cast<std::int16_t>(origin & 0xFFFF);
  *y = static_cast<std::int16_t>(origin >> 16);
}

// Selects a font for the length of a scope.
class FontSelection {
 public:
  FontSelection(win::HDC dc, win::HFONT font) : m_dc(dc) {
    // A null font keeps the one already selected; m_previous then stays null and the destructor
    // restores nothing.
    if (font != nullptr) m_previous = win::SelectObject(dc, font);
  }
  ~FontSelection() {
    if (m_previous != nullptr) win::SelectObject(m_dc, m_previous);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;

 private:
  win::HDC m_dc;
  win::HGDIOBJ m_previous = nullptr;
};

// Transparent background and the text colour for the length of a scope.
class TextModes {
 public:
  TextModes(win::HDC dc, win::COLORREF colour)
      : m_dc(dc), m_mode(win::SetBkMode(dc, win::TRANSPARENT)), m_colour(win::SetTextColor(dc, colour)) {}
  ~TextModes() {
    win::SetTextColor(m_dc, m_colour);
    win::SetBkMode(m_dc, m_mode);
  }
  TextModes(const TextModes&) = delete;
  TextModes& operator=(const TextModes&) = delete;

 private:
  win::HDC m_dc;
  int m_mode;
  win::COLORREF m_colour;
};

}  // namespace

// Replaces colour 0, because the work-surface paths clear to 0 and then blit with zero pixels
// transparent, so plain black text would vanish. Above 8 bits the replacement is red 8, which
// survives packing to five bits as 8 >> 3 = 1, where red 7 would become 0. With a palette, the
// colour of the black entry gets 0x02 in its top byte, the GDI form that asks for the nearest
// match in the logical palette.
win::COLORREF cSurface::TextColourFor(win::COLORREF colour) {
  if (colour != 0) return colour;
  if (Bpp() > 8) return 0x000008;
  if (Palette() == nullptr) return 0x800000;
  return (GetPaletteColor(GetBlackIndex()) & 0xFFFFFF) | 0x02000000;
}

int cSurface::TextOutDirect(const char* text, int length, int x, int y, win::UINT alignment, const win::RECT* clip,
                            win::COLORREF colour, win::HFONT font) {
  win::HDC dc = GetDC();
  if (dc == nullptr) return 0;
  int result = 0;
  {
    // Both guards must end before ReleaseDC because their destructors still use dc; the inner
    // block ensures that order.
    FontSelection selection(dc, font);
    TextModes modes(dc, colour);
    const win::UINT previous = win::SetTextAlign(dc, alignment);
    // A negative length draws no characters; it is not a request to measure a null-terminated
    // string.
    result = win::ExtTextOutA(dc, x, y, win::ETO_CLIPPED, clip, text, length < 0 ? 0 : static_cast<win::UINT>(length),
                              nullptr);
    if (previous != win::GDI_ERROR) win::SetTextAlign(dc, previous);
  }
  ReleaseDC(dc);
  return result;
}

int cSurface::DrawTextDirect(const char* text, int length, win::RECT* rect, win::UINT format, win::COLORREF colour,
                             win::HFONT font, int leftMargin, int rightMargin, int tabLength) {
  win::HDC dc = GetDC();
  if (dc == nullptr) return 0;
  int result = 0;
  {
    FontSelection selection(dc, font);
    // The structure takes the tab length before the margins, unlike the parameter list, and GDI
    // reads it only when format has DT_TABSTOP.
    win::DRAWTEXTPARAMS params = {sizeof(win::DRAWTEXTPARAMS), tabLength, leftMargin, rightMargin, 0};
    // DT_CALCRECT writes the measured size into rect and draws nothing, so the text colour and
    // background mode do not matter.
    if ((format & win::DT_CALCRECT) != 0) {
      result = win::DrawTextExA(dc, text, length, rect, format, &params);
    } else {
      TextModes modes(dc, colour);
      result = win::DrawTextExA(dc, text, length, rect, format, &params);
    }
  }
  ReleaseDC(dc);
  return result;
}

int cSurface::TextOut(const char* text, int length, int x, int y, win::UINT alignment, const win::RECT* clip,
                      win::COLORREF colour, win::HFONT font, int, int type, std::uint32_t parameter, int antialias) {
  if (clip != nullptr && EmptyRect(clip)) return 0;
  colour = TextColourFor(colour);
  if (type == 0 && antialias == 0) return TextOutDirect(text, length, x, y, alignment, clip, colour, font);
  // The work surface takes its size from clip, so a null clip, which the direct path accepts, ends
  // here.
  if (EmptyRect(clip)) return 0;
  const int w = clip->right - clip->left;
  const int h = clip->bottom - clip->top;
  std::unique_ptr<cSurface> work(CreateCompatible(w, h));
  if (!work) return 0;
  work->FillRect(0, 0, w, h, 0);
  const win::RECT moved = {0, 0, w, h};
  // Coordinates become relative to the clip corner: with clip (10, 20, 60, 40) the work surface is
  // 50 by 20, and text at (12, 23) is drawn at (2, 3).
  const int result = work->TextOutDirect(text, length, x - clip->left, y - clip->top, alignment, &moved, colour, font);
  int ox = 0;
  int oy = 0;
  OriginOf(this, &ox, &oy);
  // The origin is taken off the clip corner before the blit, so left 10 with ox = 3 becomes 7.
  // Pixels the text did not touch are still 0, which the transparent flag 1 treats as holes.
  work->BlitTo(this, clip->left - ox, clip->top - oy, 0, 0, w, h, 1, type, parameter, antialias);
  return result;
}

int cSurface::DrawText(const char* text, int length, win::RECT* rect, win::UINT format, win::COLORREF colour,
                       win::HFONT font, int, int type, std::uint32_t parameter, int antialias, int leftMargin,
                       int rightMargin, int tabLength) {
  if (rect == nullptr) return 0;
  const bool measuring = (format & win::DT_CALCRECT) != 0;
  // A measuring call may pass an empty rectangle, since the size is its output. It also goes
  // direct whatever the draw type, so that the result reaches the caller's rect.
  if (!measuring && EmptyRect(rect)) return 0;
  colour = TextColourFor(colour);
  if ((type == 0 && antialias == 0) || measuring)
    return DrawTextDirect(text, length, rect, format, colour, font, leftMargin, rightMargin, tabLength);
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  std::unique_ptr<cSurface> work(CreateCompatible(w, h));
  if (!work) return 0;
  work->FillRect(0, 0, w, h, 0);
  // GDI works on this local rectangle, so the caller's rect keeps its values on this path.
  win::RECT moved = {0, 0, w, h};
  const int result =
      work->DrawTextDirect(text, length, &moved, format, colour, font, leftMargin, rightMargin, tabLength);
  int ox = 0;
  int oy = 0;
  OriginOf(this, &ox, &oy);
  work->BlitTo(this, rect->left - ox, rect->top - oy, 0, 0, w, h, 1, type, parameter, antialias);
  return result;
}

int cSurfaceHandle::TextOut(const char* text, int length, int x, int y, win::UINT alignment, const win::RECT* clip,
                            win::COLORREF colour, win::HFONT font, int unused, int type, std::uint32_t parameter,
                            int antialias) {
  return m_surface->TextOut(text, length, x, y, alignment, clip, colour, font, unused, type, parameter, antialias);
}

int cSurfaceHandle::DrawText(const char* text, int length, win::RECT* rect, win::UINT format, win::COLORREF colour,
                             win::HFONT font, int unused, int type, std::uint32_t parameter, int antialias,
                             int leftMargin, int rightMargin, int tabLength) {
  return m_surface->DrawText(text, length, rect, format, colour, font, unused, type, parameter, antialias, leftMargin,
                             rightMargin, tabLength);
}
