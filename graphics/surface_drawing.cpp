// CISurface: the drawing members. Each member marks the area it changes (grown to cover every pixel
// it draws) and draws through the surface handle, in the plain form (GDI in colours) while the pen
// is plain, else in the brush form with the fill and pen styles, the draw mode and level.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/surface_members.h"
#include "graphics/point_array_class.h"
#include "graphics/surface/fill_style.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "graphics/surface_owner.h"

namespace {

// Turns script calls on a surface into drawing on its pixels. CallDrawingMember reads the
// arguments, fills gaps from the current position m_x, m_y or a fixed default, and either draws or
// changes the pen and fill state. UpdatePenState condenses that state into m_plainPen and
// m_fillPath, which the drawing methods read, so it has to run after a change of draw mode,
// antialiasing, pen style or fill style. Lines, shapes, polygons and pixels mark their area before
// they draw, and they also move the position. Sums are done in 64 bits and cut to int by Clamp32
// when stored or drawn.
int Clamp32(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// m_plainPen stays 1 only if the draw mode is 0, antialiasing is off, the pen has no style and the
// fill is absent or solid (kind 4). m_fillPath is 0 for no style, 1 for a pen style alone, 2 for a
// fill alone and 3 for both. A gradient fill (kind 5) with an unstyled pen thus gives 0 and 2.
// While m_plainPen is 1, m_fillPath can only be 0 or 2, so the plain branches may read non-zero as
// "filled".
void CISurface::UpdatePenState() {
  m_plainPen = 1;
  m_fillPath = 0;
  if (m_drawMode != 0) m_plainPen = 0;
  if (m_antialias) m_plainPen = 0;
  if (m_fillKind != 0) {
    m_fillPath = 2;
    if (m_fillKind != 4) m_plainPen = 0;
  }
  if (m_penKind != 0) {
    m_plainPen = 0;
    m_fillPath = m_fillPath == 2 ? 3 : 1;
  }
}

// Half the pen size rounded up, plus one pixel for antialiasing: size 1 gives 0, size 2 gives 1,
// size 5 gives 3, or 4 with antialiasing. The 64-bit sum keeps the largest pen size from
// overflowing.
std::int64_t CISurface::PenMargin() const {
  std::int64_t margin = m_penSize > 1 ? (std::int64_t{m_penSize} + 1) / 2 : 0;
  if (m_antialias) margin += 1;
  return margin;
}

// Returns the pen style if there is one, else a solid brush in the pen colour. That brush belongs
// to the caller's temporary, which must outlive the drawing call. The result is null when the
// allocation fails.
cFillStyle* CISurface::PenBrush(std::unique_ptr<cFillStyle>* temporary) {
  if (m_penStyle) return m_penStyle.get();
  temporary->reset(new (std::nothrow) cSolidFill(m_penColour));
  return temporary->get();
}

void CISurface::Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const std::int64_t margin = PenMargin();
  // The end points are themselves drawn, hence the + 1 on the exclusive right and bottom edges. A
  // line from x 10 to x 4 with pen size 3 has margin 2 and marks 2 to 13.
  Mark(std::min(x1, x2) - margin, std::min(y1, y2) - margin, std::max(x1, x2) + 1 + margin,
       std::max(y1, y2) + 1 + margin);
  // The position moves to the end point before drawing, so a following LineTo continues from there
  // even if no brush could be made below.
  m_x = Clamp32(x2);
  m_y = Clamp32(y2);
  if (m_plainPen && m_penKind == 0 && !m_antialias) {
    m_pixels->DrawLine(Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2), m_penSize, m_penColour);
    return;
  }
  std::unique_ptr<cFillStyle> temporary;
  cFillStyle* brush = PenBrush(&temporary);
  if (brush == nullptr) return;
  m_pixels->DrawLineBrush(Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2), m_penSize, brush, m_antialias,
                          m_transparent, m_drawMode, static_cast<std::uint32_t>(m_drawLevel));
}

void CISurface::Shape(bool ellipse, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  // Sorting the corners lets the script give them in either order; the clamped values serve for
  // both marking and drawing.
  const int x1 = Clamp32(std::min(ax, bx)), y1 = Clamp32(std::min(ay, by));
  const int x2 = Clamp32(std::max(ax, bx)), y2 = Clamp32(std::max(ay, by));
  const std::int64_t margin = m_antialias ? 1 : 0;
  // Unlike in Line, x2 and y2 are taken as exclusive edges, and the area grows for antialiasing
  // but not for the pen size.
  Mark(std::int64_t{x1} - margin, std::int64_t{y1} - margin, std::int64_t{x2} + margin, std::int64_t{y2} + margin);
  // The position becomes the lower right corner, not the second one given: corners (50, 50) and
  // (10, 10) leave it at (50, 50).
  m_x = x2;
  m_y = y2;
  const std::uint32_t level = static_cast<std::uint32_t>(m_drawLevel);
  cSurfaceHandle* p = m_pixels;
  if (m_plainPen) {
    if (m_fillPath) {
      if (ellipse) {
        p->DrawEllipse(x1, y1, x2, y2, m_fillColour, m_penSize, m_penColour, 1);
      } else {
        p->DrawRectangle(x1, y1, x2, y2, m_fillColour, m_penSize, m_penColour, 1);
      }
    } else if (m_penSize > 0) {
      // With neither a fill nor a pen width the plain form draws nothing, although the area is
      // already marked.
      if (ellipse) {
        p->FrameEllipse(x1, y1, x2, y2, m_penSize, m_penColour);
      } else {
        p->FrameRectangle(x1, y1, x2, y2, m_penSize, m_penColour);
      }
    }
    return;
  }
  // Pen size 0 means no outline, so only the fill style can still draw; without one there is
  // nothing to do.
  if (m_penSize <= 0) {
    if (!m_fillStyle) return;
    if (ellipse) {
      p->FillEllipseBrush(x1, y1, x2, y2, m_fillStyle.get(), m_antialias, m_transparent, m_drawMode, level);
    } else {
      p->FillRectangleBrush(x1, y1, x2, y2, m_fillStyle.get(), m_antialias, m_transparent, m_drawMode, level);
    }
    return;
  }
  std::unique_ptr<cFillStyle> temporary;
  cFillStyle* pen = PenBrush(&temporary);
  if (pen == nullptr) return;
  if (m_fillStyle) {
    if (ellipse) {
      p->DrawEllipseBrush(x1, y1, x2, y2, m_fillStyle.get(), m_penSize, pen, m_antialias, m_transparent, m_drawMode,
                          level, 1);
    } else {
      p->DrawRectangleBrush(x1, y1, x2, y2, m_fillStyle.get(), m_penSize, pen, m_antialias, m_transparent,
                            m_drawMode, level, 1);
    }
  } else if (ellipse) {
    p->FrameEllipseBrush(x1, y1, x2, y2, m_penSize, pen, m_antialias, m_transparent, m_drawMode, level);
  } else {
    p->FrameRectangleBrush(x1, y1, x2, y2, m_penSize, pen, m_antialias, m_transparent, m_drawMode, level);
  }
}

// Gathers the points from a point array or from plain coordinate pairs, then marks their bounds
// and draws with the same choice of forms as Shape. The code after each RaiseError counts on it
// not returning: a null object would otherwise be used on the next step.
void CISurface::DrawPolygonMember() {
  const std::int32_t count = m_run.GetArgumentCount();
  std::vector<SurfacePoint> points;
  try {
    const CValue* first = count > 0 ? m_run.GetArgument(0) : nullptr;
    // The kind of the first argument decides the form; an object there must be a two-dimensional
    // point array, and later arguments are then not read.
    if (first != nullptr && first->GetKind() == ValueKind::Object) {
      CIBaseClassImpl* object = first->GetObject();
      if (object == nullptr || object->GetClassId() != kClassPointArray)
        m_run.RaiseError(ScriptError::NOT_POINT_ARRAY, 2);
      auto* array = static_cast<CIPointArray*>(object);
      if (array->GetDimension() != 2) m_run.RaiseError(ScriptError::BAD_POINT_DIMENSION);
      points.resize(static_cast<std::size_t>(array->GetCount()));
      for (std::int32_t i = 0; i < array->GetCount(); ++i)
        points[static_cast<std::size_t>(i)] = {array->GetIntElement(i, 0), array->GetIntElement(i, 1)};
    } else {
      // Arguments 2i and 2i + 1 make point i, so six arguments give three points and an odd count
      // leaves a coordinate without its partner.
      if (count % 2 != 0) m_run.RaiseError(ScriptError::ODD_COORDINATE_COUNT);
      points.resize(static_cast<std::size_t>(count / 2));
      for (std::int32_t i = 0; i < count / 2; ++i)
        points[static_cast<std::size_t>(i)] = {m_run.GetIntArgument(2 * i), m_run.GetIntArgument(2 * i + 1)};
    }
  } catch (const std::bad_alloc&) {
    // A failed resize of the point list becomes a script error instead of a C++ exception leaving
    // the member.
    m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  // The start values are reversed, minimum at the surface size and maximum at 0, so that points
  // within the surface pull both ends to their true bounds.
  std::int64_t minX = m_width, minY = m_height, maxX = 0, maxY = 0;
  for (const SurfacePoint& pt : points) {
    minX = std::min<std::int64_t>(minX, pt.x), minY = std::min<std::int64_t>(minY, pt.y);
    maxX = std::max<std::int64_t>(maxX, pt.x), maxY = std::max<std::int64_t>(maxY, pt.y);
  }
  const std::int64_t margin = PenMargin();
  Mark(minX - margin, minY - margin, maxX + 1 + margin, maxY + 1 + margin);
  const int n = static_cast<int>(points.size());
  const std::uint32_t level = static_cast<std::uint32_t>(m_drawLevel);
  if (n > 0) {
    const SurfacePoint* pts = points.data();
    if (m_plainPen) {
      if (m_fillPath) {
        m_pixels->DrawPolygon(pts, n, m_fillColour, m_penSize, m_penColour, 1);
      } else if (m_penSize > 0) {
        m_pixels->FramePolygon(pts, n, m_penSize, m_penColour);
      }
    } else if (m_penSize <= 0) {
      if (m_fillStyle) m_pixels->FillPolygonBrush(pts, n, m_fillStyle.get(), m_antialias, m_transparent, m_drawMode, level);
    } else {
      std::unique_ptr<cFillStyle> temporary;
      if (cFillStyle* pen = PenBrush(&temporary)) {
        if (m_fillStyle) {
          m_pixels->DrawPolygonBrush(pts, n, m_fillStyle.get(), m_penSize, pen, m_antialias, m_transparent,
                                     m_drawMode, level, 1);
        } else {
          m_pixels->FramePolygonBrush(pts, n, m_penSize, pen, m_antialias, m_transparent, m_drawMode, level);
        }
      }
    }
  }
  // The largest x and the largest y are found separately, so the new position need not be one of
  // the points: (10, 80) and (60, 20) give (60, 80). Without points the position stays as it was.
  std::int64_t lastX = INT64_MIN, lastY = INT64_MIN;
  for (const SurfacePoint& pt : points) lastX = std::max<std::int64_t>(lastX, pt.x), lastY = std::max<std::int64_t>(lastY, pt.y);
  if (!points.empty()) m_x = Clamp32(lastX), m_y = Clamp32(lastY);
}

// The argument count picks the form: one is a colour at the current position, three or more are x,
// y and colour, and otherwise the pen draws at x, y. The forms with a colour bypass the pen style
// and the draw mode.
void CISurface::SetPixelMember() {
  const std::int32_t count = m_run.GetArgumentCount();
  auto direct = [&](std::int64_t x, std::int64_t y, win::COLORREF colour) {
    Mark(x, y, x + 1, y + 1);
    SurfacePoint origin{0, 0};
    m_pixels->GetOrigin(&origin);
    // This writes to the surface itself instead of through the handle, so the handle's origin has
    // to be subtracted first. The position then steps one pixel right, which lets repeated
    // one-argument calls draw a row.
    m_pixels->GetSurface()->SetPixel(Clamp32(x - origin.x), Clamp32(y - origin.y), colour);
    m_x = Clamp32(x + 1);
    m_y = Clamp32(y);
  };
  if (count == 1) {
    direct(m_x, m_y, SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(0))));
    return;
  }
  if (count >= 3) {
    const std::int64_t x = m_run.IsArgumentMissing(0) ? m_x : m_run.GetIntArgument(0);
    const std::int64_t y = m_run.IsArgumentMissing(1) ? m_y : m_run.GetIntArgument(1);
    direct(x, y, SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(2))));
    return;
  }
  const std::int64_t x = m_run.IsArgumentMissing(0) ? m_x : m_run.GetIntArgument(0);
  const std::int64_t y = m_run.IsArgumentMissing(1) ? m_y : m_run.GetIntArgument(1);
  if (m_plainPen) {
    direct(x, y, m_penColour);
    return;
  }
  const std::int64_t size = m_penSize;
  const std::int64_t grow = m_antialias ? 1 : 0;
  if (size <= 1) {
    Mark(x - grow, y - grow, x + 1 + grow, y + 1 + grow);
  } else {
    // The full pen size is allowed on both sides of the point: size 4 with antialiasing marks 5
    // pixels each way.
    Mark(x - size - grow, y - size - grow, x + size + grow, y + size + grow);
  }
  std::unique_ptr<cFillStyle> temporary;
  // The dot is a line whose two ends coincide, so it takes its width from the pen size.
  if (cFillStyle* brush = PenBrush(&temporary))
    m_pixels->DrawLineBrush(Clamp32(x), Clamp32(y), Clamp32(x), Clamp32(y), m_penSize, brush, m_antialias,
                            m_transparent, m_drawMode, static_cast<std::uint32_t>(m_drawLevel));
  if (size < 2) {
    m_x = Clamp32(x + 1), m_y = Clamp32(y);
  } else {
    // A wide pen moves the position diagonally by half its size: size 5 at (10, 10) leaves (12,
    // 12).
    m_x = Clamp32(x + size / 2), m_y = Clamp32(y + size / 2);
  }
}

void CISurface::SetDrawMode() {
  const std::int32_t mode = m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0);
  std::int32_t level = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
  // The unsigned cast turns a negative mode into a huge number, so one comparison enforces the
  // range 0 to 9.
  if (static_cast<std::uint32_t>(mode) > 9) m_run.RaiseError(ScriptError::BAD_DRAW_MODE);
  if (mode == 1) {
    // Mode 1 maps a level of 0 to 255 onto 0 to 128: 255 gives 128 and 100 gives 50. A level
    // outside the range counts as 255, while a missing one was already set to 0. The other modes
    // keep the level as given.
    if (level > 255 || level < 0) level = 255;
    level = (level + 1) / 2;
  }
  if (mode == m_drawMode && level == m_drawLevel) return;
  m_drawMode = mode;
  m_drawLevel = level;
  UpdatePenState();
}

// Serves pen and fill alike by binding references to the style and kind of one of them. An
// existing gradient is changed in place, so colours and direction can be set by separate calls
// without recreating it.
void CISurface::SetGradient(bool pen, bool direction) {
  std::unique_ptr<cFillStyle>& style = pen ? m_penStyle : m_fillStyle;
  std::int32_t& kind = pen ? m_penKind : m_fillKind;
  if (kind != 5 || !style) {
    style.reset(new (std::nothrow) cGradientFill(0, 0xFFFFFF, 0, 0, 0));
    if (!style) {
      // The old style is already gone, so the kind and the derived state must say "none" before
      // the error leaves the method.
      kind = 0;
      UpdatePenState();
      m_run.RaiseError(ScriptError::NO_MEMORY);
    }
    kind = 5;
  }
  // The cast holds because kind 5 is set here only together with a gradient object; another style
  // under kind 5 would break it.
  auto* gradient = static_cast<cGradientFill*>(style.get());
  if (direction) {
    gradient->SetDirection(m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0));
  } else {
    gradient->SetColours(SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(0))),
                         SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(1))));
  }
  UpdatePenState();
}

void CISurface::CallDrawingMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  // Scripts give red in the high byte and a COLORREF has it in the low one: 0xFF0000 becomes
  // 0x0000FF.
  auto colourArgument = [&](std::int32_t index) {
    return SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(index)));
  };
  switch (static_cast<SurfaceMember>(member_id)) {
    case SurfaceMember::MoveTo:
      m_x = Clamp32(intOr(0, m_x));
      m_y = Clamp32(intOr(1, m_y));
      return;
    case SurfaceMember::Line:
      Line(intOr(0, m_x), intOr(1, m_y), intOr(2, 0), intOr(3, 0));
      return;
    case SurfaceMember::LineTo:
      Line(m_x, m_y, intOr(0, 0), intOr(1, 0));
      return;
    case SurfaceMember::Ellipse:
    case SurfaceMember::Rectangle:
      Shape(static_cast<SurfaceMember>(member_id) == SurfaceMember::Ellipse, intOr(0, m_x), intOr(1, m_y),
            intOr(2, 0), intOr(3, 0));
      return;
    case SurfaceMember::DrawPolygon:
      DrawPolygonMember();
      return;
    case SurfaceMember::SetPenColor:
      // A surface that belongs to a window sends the colour through the window, which hands it
      // back to SetColor.
      if (m_owner != nullptr) {
        m_owner->ApplyColor(colourArgument(0));
      } else {
        SetColor(colourArgument(0));
      }
      return;
    case SurfaceMember::SetFillColor:
      // Calling this without a colour removes the fill. The state is updated before a memory error
      // is raised, so a failed call also leaves a consistent surface without a fill.
      m_fillStyle.reset();
      m_fillKind = 0;
      if (!m_run.IsArgumentMissing(0)) {
        m_fillColour = colourArgument(0);
        m_fillStyle.reset(new (std::nothrow) cSolidFill(m_fillColour));
        if (m_fillStyle) m_fillKind = 4;
      }
      UpdatePenState();
      if (!m_fillStyle && !m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::NO_MEMORY);
      return;
    case SurfaceMember::SetFillGradientColor:
      SetGradient(false, false);
      return;
    case SurfaceMember::SetFillGradientDir:
      SetGradient(false, true);
      return;
    case SurfaceMember::SetPenGradientColor:
      SetGradient(true, false);
      return;
    case SurfaceMember::SetPenGradientDir:
      SetGradient(true, true);
      return;
    case SurfaceMember::SetPenSize:
      // Negative sizes become 0, which shapes and polygons treat as no outline.
      m_penSize = std::max(m_run.GetIntArgument(0), 0);
      UpdatePenState();
      return;
    case SurfaceMember::SetAntiAlias:
      m_antialias = m_run.GetIntArgument(0) != 0 && !m_run.IsArgumentMissing(0) ? 1 : 0;
      UpdatePenState();
      return;
    case SurfaceMember::SetDrawMode:
      SetDrawMode();
      return;
    case SurfaceMember::SetTransparentMode:
      // UpdatePenState does not depend on transparency, so it is not called; the flag reaches the
      // brush forms and the copies, not the plain form.
      m_transparent = m_run.GetIntArgument(0) != 0 && !m_run.IsArgumentMissing(0) ? 1 : 0;
      return;
    case SurfaceMember::Fill: {
      const std::int64_t x = intOr(0, m_x), y = intOr(1, m_y);
      const std::int32_t tolerance = static_cast<std::int32_t>(intOr(2, 0));
      // How far the flood will spread is not known beforehand, so the whole surface is marked.
      MarkWhole();
      m_pixels->FloodFill(Clamp32(x), Clamp32(y), m_fillColour, 0, tolerance, 1, 0, 0);
      return;
    }
    case SurfaceMember::SetPixel:
      SetPixelMember();
      return;
    case SurfaceMember::GetPixel:
    case SurfaceMember::GetPixelIndex: {
      const bool index = static_cast<SurfaceMember>(member_id) == SurfaceMember::GetPixelIndex;
      if (index && m_depth != 8) m_run.RaiseError(ScriptError::NOT_PALETTE_SURFACE);
      const std::int64_t x = intOr(0, m_x), y = intOr(1, m_y);
      // The one pixel is restored under the sprites before it is read, so this has to come before
      // both reads below.
      if (m_autoBack && !m_locked) RestoreUnderSprites(x, y, x + 1, y + 1);
      if (index) {
        std::uint32_t value = 0;
        if (!m_pixels->GetPixelRaw(Clamp32(x), Clamp32(y), &value)) value = 0;
        result->SetInt(static_cast<std::int32_t>(value));
      } else {
        win::COLORREF colour = 0;
        if (!m_pixels->GetPixel(Clamp32(x), Clamp32(y), &colour)) colour = 0;
        result->SetInt(static_cast<std::int32_t>(SwapRedBlue(colour & 0xFFFFFF)));
      }
      return;
    }
    case SurfaceMember::ReplaceColor:
      MarkWhole();
      m_pixels->ReplaceColor(colourArgument(0), colourArgument(1));
      return;
    case SurfaceMember::Clear:
      // The defaults 0xFFFFFF and 0 are the same in either byte order and need no swap.
      ResetDrawingState(1, m_run.IsArgumentMissing(0) ? 0xFFFFFF : colourArgument(0),
                        m_run.IsArgumentMissing(1) ? 0 : colourArgument(1));
      return;
    case SurfaceMember::ClearSprites:
    case SurfaceMember::UpdateSprites:
    case SurfaceMember::DrawSprites:
    case SurfaceMember::ScrollSprites:
    case SurfaceMember::DeleteSprites:
    case SurfaceMember::GetFirstSprite:
    case SurfaceMember::GetLastSprite:
    case SurfaceMember::GetNextSprite:
    case SurfaceMember::GetPrevSprite:
      CallSpriteMember(member_id);
      return;
    case SurfaceMember::Rotate:
    case SurfaceMember::LoadImage:
    case SurfaceMember::SaveImage:
    case SurfaceMember::Copy:
    case SurfaceMember::Stretch:
    case SurfaceMember::Scroll:
    case SurfaceMember::ReverseX:
    case SurfaceMember::ReverseY:
    case SurfaceMember::CaptureScreen:
    case SurfaceMember::CaptureWindow:
      CallPictureMember(member_id);
      return;
    default:
      CIBaseClassImpl::CallMember(member_id);
  }
}
