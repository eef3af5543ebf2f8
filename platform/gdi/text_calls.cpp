// The GDI text calls over the device contexts of the layer.
#include "platform/gdi/text_calls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_cache.h"
#include "platform/gdi/font_library.h"
#include "platform/gdi/font_objects.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/text_layout.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_render.h"

namespace fonts = platform::fonts;

namespace platform::gdi {
namespace {

using fonts::FontInstance;

// The logical font a DC draws with. DC lock held.
const win::LOGFONTA& FontOfLocked(const DeviceContext& dc) {
  // A DC without a font of its own draws with the system font. The reference is good only while
  // the lock is held, so TextScope copies what it gets.
  return dc.font ? dc.font->log_font : StockFont(win::SYSTEM_FONT)->log_font;
}

// A DC with its lock and the font engine's lock, and the instance of its font.
class TextScope {
 public:
  // Drawing needs the bitmap's pixels too: their lock comes before the font engine's.
  TextScope(win::HDC handle, bool drawing) : dc_(Find<DeviceContext>(handle)) {
    // An unknown handle leaves everything empty and no lock taken; Ok() then tells the caller to
    // give up.
    if (!dc_) return;
    // The locks are taken in the order DC, pixels, font engine. Code that holds more than one of
    // them has to keep to it, or two threads could wait for each other.
    dc_lock_ = std::unique_lock<std::mutex>(dc_->lock);
    log_font_ = FontOfLocked(*dc_);
    if (drawing && dc_->HasPixels()) {
      // The shared pointer keeps the bitmap, and with it the mutex locked next, alive for the
      // whole scope.
      bitmap_ = dc_->bitmap;
      pixels_lock_ = std::unique_lock<std::mutex>(bitmap_->pixels_lock);
    }
    engine_lock_ = std::unique_lock<std::mutex>(fonts::FontEngineMutex());
    // Looked up under the engine's lock and used only while this scope still holds it.
    font_ = fonts::InstanceForLogFont(log_font_);
  }
  // What the text may have drawn on: the DC's clip box.
  ~TextScope() {
    // The destructor's body runs before the members go, so the DC and pixel locks are still held
    // here. The whole clip box is noted, even when the call drew less or nothing.
    if (bitmap_) {
      const win::RECT box = dc_->effective.Bounds();
      bitmap_->NoteTouched(box.left, box.top, box.right, box.bottom);
    }
  }
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;
  // Must be true before dc() or font() is called, as both dereference without a check.
  bool Ok() const { return dc_ && font_ != nullptr; }
  DeviceContext& dc() { return *dc_; }
  FontInstance& font() { return *font_; }
  const win::LOGFONTA& log_font() const { return log_font_; }
  // Also false for a scope made without drawing, even if the DC has a bitmap.
  bool HasPixels() const { return bitmap_ != nullptr; }

 private:
  // The order of these members matters: they are destroyed from the last to the first, so the
  // locks are released before the pointers that keep their mutexes alive are dropped.
  std::shared_ptr<DeviceContext> dc_;
  std::shared_ptr<Bitmap> bitmap_;
  std::unique_lock<std::mutex> dc_lock_;
  std::unique_lock<std::mutex> pixels_lock_;
  std::unique_lock<std::mutex> engine_lock_;
  win::LOGFONTA log_font_{};
  FontInstance* font_ = nullptr;
};

// What NearestValue needs, passed through the renderer as an untyped pointer.
struct NearestContext {
  const DeviceContext* dc;
  NearestIndex* nearest;
};

// Called by the text renderer to turn a colour into the value stored in a pixel. An indexed image
// needs a search for the closest entry of its table; the others pack the colour directly. The mask
// drops the top byte of the COLORREF.
std::uint32_t NearestValue(const void* context, win::COLORREF colour) {
  const auto* c = static_cast<const NearestContext*>(context);
  const PixelImage& image = c->dc->bitmap->image;
  if (IsIndexed(image.layout)) return (*c->nearest)(RgbOf(colour & 0xFFFFFF));
  return RgbToValue(image.layout, image.colours, RgbOf(colour & 0xFFFFFF));
}

// The pixels of a DC as the text renderer draws on them. Locks held.
class DcTarget {
 public:
  explicit DcTarget(const DeviceContext& dc) : dc_(dc), nearest_(dc.bitmap->image.colours) {
    const PixelImage& image = dc.bitmap->image;
    target_.top = image.top;
    target_.stride = image.step;
    target_.width = image.width;
    target_.height = image.height;
    target_.bpp = image.Bits();
    target_.rgb565 = image.layout == Layout::k565;
    // Images without a colour table leave the renderer's table fields at their defaults.
    if (image.colours != nullptr) {
      target_.colours = image.colours->rgb.data();
      target_.colour_count = image.colours->count;
    }
    // target_ points to context_, which points to nearest_, all within this object. A copy would
    // still refer to the original's members, so use the object where it was made.
    context_ = {&dc_, &nearest_};
    target_.nearest = &NearestValue;
    target_.nearest_context = &context_;
    // The rectangles stay the property of the DC, so the target is valid only while the DC's lock
    // is held and its clip region does not change.
    const std::vector<win::RECT>& rects = dc.effective.Rects();
    target_.clips = rects.data();
    target_.clip_count = static_cast<int>(rects.size());
  }
  const fonts::TextTarget& get() const { return target_; }
  // The stored value and the blending colour of a COLORREF (palette indices through the DC's
  // palette).
  std::uint32_t Value(win::COLORREF colour) const { return StoredValueLocked(dc_, colour); }
  win::COLORREF Visible(win::COLORREF colour) const {
    // A top byte of 1 marks a palette index in the low 16 bits, which has to be looked up. Other
    // COLORREFs just lose their top byte.
    if ((colour >> 24) == 0x01) return ColorRefOf(PaletteRgbLocked(dc_, colour & 0xFFFF));
    return colour & 0xFFFFFF;
  }
  // A rectangle of logical coordinates in the bitmap's.
  win::RECT ToBitmap(const win::RECT& r) const {
    return {Clamp32(dc_.ToBitmapX(r.left)), Clamp32(dc_.ToBitmapY(r.top)), Clamp32(dc_.ToBitmapX(r.right)),
            Clamp32(dc_.ToBitmapY(r.bottom))};
  }

 private:
  const DeviceContext& dc_;
  NearestIndex nearest_;
  NearestContext context_{};
  fonts::TextTarget target_;
};

// A bar (underline, strike-out, prefix underline) under or through a run.
void DrawBar(const DcTarget& target, std::int64_t left, std::int64_t right, std::int64_t baseline, int offset,
             int rows, std::uint32_t ink, const win::RECT* clip) {
  // The offset counts down from the baseline: with a baseline of 20, an offset of 2 and one row,
  // the bar runs from 22 to 23. Sums are made in 64 bits and clamped to fit a RECT.
  const win::RECT bar = {Clamp32(left), Clamp32(baseline + offset), Clamp32(right), Clamp32(baseline + offset + rows)};
  fonts::FillPixels(target.get(), bar, ink, clip);
}

// A run of text with its bars, the pen at (x, baseline) in bitmap coordinates.
void DrawRun(const DcTarget& target, FontInstance& font, const win::LOGFONTA& log_font, const std::uint8_t* text,
             int count, std::int64_t x, std::int64_t baseline, std::int64_t extent, const int* advances,
             win::COLORREF colour, const win::RECT* clip) {
  const std::uint32_t ink = target.Value(colour);
  fonts::DrawGlyphRun(target.get(), font, text, count, Clamp32(x), Clamp32(baseline), advances, target.Visible(colour),
                      ink, clip);
  const fonts::PixelMetrics& m = font.metrics();
  // The bars span the extent given by the caller, not the glyphs, so they run on under blanks and
  // follow the caller's own advances.
  if (log_font.lfUnderline != 0) DrawBar(target, x, x + extent, baseline, m.underline_offset, m.underline_rows, ink, clip);
  if (log_font.lfStrikeOut != 0) DrawBar(target, x, x + extent, baseline, m.strikeout_offset, m.strikeout_rows, ink, clip);
}

// The caller's advances replace the font's when given, and must then hold count entries. The
// 64-bit sum keeps large ones from overflowing.
std::int64_t ExtentOf(FontInstance& font, const std::uint8_t* text, int count, const win::INT* advances) {
  if (advances == nullptr) return fonts::RunExtent(font, text, count);
  std::int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += advances[i];
  return sum;
}

}  // namespace
}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  if (metrics == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  TextScope scope(dc, false);
  if (!scope.Ok()) return FALSE;
  platform::fonts::FillTextMetrics(scope.font(), scope.log_font(), metrics);
  return TRUE;
}

UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics) {
  TextScope scope(dc, false);
  if (!scope.Ok()) return 0;
  // Without a buffer the size passed on is 0, whatever the caller gave.
  return platform::fonts::CopyOutlineTextMetrics(scope.font(), scope.log_font(), metrics != nullptr ? size : 0,
                                                 metrics);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size) {
  // Null text is accepted for a count of 0, where no byte is read.
  if (size == nullptr || count < 0 || (text == nullptr && count > 0)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  TextScope scope(dc, false);
  if (!scope.Ok()) return FALSE;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  size->cx = Clamp32(platform::fonts::RunExtent(scope.font(), bytes, count));
  // The height comes from the font alone and does not depend on the text.
  size->cy = scope.font().metrics().height;
  return TRUE;
}

int GetTextFaceA(HDC dc, int count, char* name) {
  TextScope scope(dc, false);
  if (!scope.Ok()) return 0;
  const std::string face = platform::fonts::TextFaceName(scope.font(), scope.log_font());
  // The query counts the terminating zero but the copy does not: for "Arial" this returns 6, and a
  // copy into a large enough buffer returns 5. A buffer of 4 gets "Ari" and returns 3.
  if (name == nullptr) return static_cast<int>(face.size()) + 1;
  if (count <= 0) return Fail(ERROR_INVALID_PARAMETER, 0);
  const std::size_t copied = std::min(face.size(), static_cast<std::size_t>(count - 1));
  std::memcpy(name, face.data(), copied);
  name[copied] = '\0';
  return static_cast<int>(copied);
}

UINT GetTextAlign(HDC dc_handle) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return GDI_ERROR;
  // Only the DC's own state is read, so neither the pixels nor the font engine are locked.
  std::lock_guard<std::mutex> guard(dc->lock);
  return dc->text_align;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) {
  // Checked before the cast, which would turn a negative count into a huge one.
  if (count < 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOutA(HDC dc_handle, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* advances) {
  // A call without text goes on, since it may still fill its rectangle.
  if (text == nullptr) count = 0;
  if (count > 0x7FFFFFFFu) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  TextScope scope(dc_handle, true);
  if (!scope.Ok()) return FALSE;
  DeviceContext& dc = scope.dc();
  FontInstance& font = scope.font();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const int n = static_cast<int>(count);
  const std::int64_t extent = ExtentOf(font, bytes, n, advances);
  const UINT align = dc.text_align;
  std::int64_t px = x;
  std::int64_t py = y;
  // With TA_UPDATECP the DC's current position replaces x and y.
  if ((align & TA_UPDATECP) != 0) {
    px = dc.position.x;
    py = dc.position.y;
  }
  std::int64_t start = px;
  // TA_CENTER contains the bit of TA_RIGHT, so it is compared as a whole and tested first. With x
  // at 100 and an extent of 50, centred text starts at 75, right-aligned text at 50 and
  // left-aligned text at 100.
  if ((align & TA_CENTER) == TA_CENTER)
    start = px - extent / 2;
  else if ((align & TA_RIGHT) != 0)
    start = px - extent;
  const fonts::PixelMetrics& m = font.metrics();
  // By default y is the top of the cell. TA_BASELINE contains the bit of TA_BOTTOM, hence the same
  // order of tests below. For y = 100, an ascent of 12 and a descent of 3, the baseline is 112 at
  // the top, 100 at the baseline and 97 at the bottom.
  std::int64_t baseline = py + m.ascent;
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = py;
  else if ((align & TA_BOTTOM) != 0)
    baseline = py - m.descent;

  // Without pixels nothing is drawn, but the position below still moves and the call succeeds.
  if (scope.HasPixels()) {
    DcTarget target(dc);
    win::RECT clip_rect{};
    const win::RECT* clip = nullptr;
    if (rect != nullptr) {
      clip_rect = target.ToBitmap(*rect);
      // Null means that only the DC's own clip region limits the drawing.
      if ((options & ETO_CLIPPED) != 0) clip = &clip_rect;
      if ((options & ETO_OPAQUE) != 0) fonts::FillPixels(target.get(), clip_rect, target.Value(dc.bk_colour), nullptr);
    }
    const std::int64_t bx = dc.ToBitmapX(start);
    const std::int64_t by = dc.ToBitmapY(baseline);
    // The cell is filled before the glyphs are drawn, as it would otherwise cover them.
    if (dc.bk_mode == OPAQUE && n > 0) {
      const win::RECT cell = {Clamp32(bx), Clamp32(by - m.ascent), Clamp32(bx + extent), Clamp32(by + m.descent)};
      fonts::FillPixels(target.get(), cell, target.Value(dc.bk_colour), clip);
    }
    if (n > 0) DrawRun(target, font, scope.log_font(), bytes, n, bx, by, extent, advances, dc.text_colour, clip);
  }
  // The position moves to the far side of the text: from 100 with an extent of 50, to 150 for
  // left-aligned text and to 50 for right-aligned text. Centred text leaves it alone.
  if ((align & TA_UPDATECP) != 0) {
    if ((align & TA_CENTER) != TA_CENTER) {
      const std::int64_t moved = (align & TA_RIGHT) != 0 ? px - extent : px + extent;
      dc.position.x = Clamp32(moved);
    }
  }
  return TRUE;
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  // DT_TABSTOP takes the tab length from the high byte of the format's low word.
  DRAWTEXTPARAMS params = {sizeof(DRAWTEXTPARAMS), 8, 0, 0, 0};
  if ((format & DT_TABSTOP) != 0) {
    // A format with 0x0480 in its low word asks for tabs of 4 characters.
    params.iTabLength = static_cast<INT>((format >> 8) & 0xFF);
    // These bits held a number here; left in, they would be read as flags such as DT_CALCRECT or
    // DT_NOCLIP.
    format &= ~0xFF00u;
  }
  // DT_TABSTOP makes DrawTextExA read the length from params. Whether tabs are expanded at all
  // still depends on DT_EXPANDTABS.
  return DrawTextExA(dc, text, count, rect, format | DT_TABSTOP, &params);
}

int DrawTextExA(HDC dc_handle, const char* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  if (rect == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
  // Comes before the -1 test, so strlen never gets a null pointer. Negative counts other than -1
  // are refused.
  if (text == nullptr) count = 0;
  if (count == -1) count = static_cast<int>(std::strlen(text));
  if (count < 0) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (params != nullptr && params->cbSize != sizeof(DRAWTEXTPARAMS)) return Fail(ERROR_INVALID_PARAMETER, 0);
  // DT_CALCRECT only measures, so it goes without the pixels and their lock.
  TextScope scope(dc_handle, (format & DT_CALCRECT) == 0);
  if (!scope.Ok()) return 0;
  DeviceContext& dc = scope.dc();
  FontInstance& font = scope.font();
  const fonts::PixelMetrics& m = font.metrics();

  int tab_length = 8;
  if (params != nullptr && (format & DT_TABSTOP) != 0) tab_length = params->iTabLength;
  if (tab_length <= 0) tab_length = 8;  // the stops divide by it
  const std::int64_t left_margin = params != nullptr ? params->iLeftMargin : 0;
  const std::int64_t right_margin = params != nullptr ? params->iRightMargin : 0;
  // Tab lengths are in average characters: 8 of 7 pixels give a stop every 56. A stop of 0 tells
  // the layout and the loop below that a tab is an ordinary character.
  const int tab_stop = (format & DT_EXPANDTABS) != 0 ? Clamp32(std::int64_t{tab_length} * std::max(1, m.ave_char_width)) : 0;
  const std::int64_t line_width = std::int64_t{rect->right} - rect->left - left_margin - right_margin;
  auto advance = [&font](std::uint8_t c) { return font.Advance(c); };
  const fonts::TextLayout layout = fonts::LayoutText(reinterpret_cast<const std::uint8_t*>(text), count, format,
                                                     Clamp32(line_width), tab_stop, advance);
  const std::int64_t line_height = m.height + ((format & DT_EXTERNALLEADING) != 0 ? m.external_leading : 0);
  const std::int64_t lines = static_cast<std::int64_t>(layout.lines.size());
  const std::int64_t total = lines * line_height;

  // Only the right and bottom edges are changed. The call returns before any drawing and reports
  // the whole text as its length.
  if ((format & DT_CALCRECT) != 0) {
    rect->right = Clamp32(rect->left + left_margin + layout.widest + right_margin);
    rect->bottom = Clamp32(rect->top + total);
    if (params != nullptr) params->uiLengthDrawn = static_cast<UINT>(count);
    return Clamp32(total);
  }

  std::int64_t top = rect->top;
  const bool single = (format & DT_SINGLELINE) != 0;
  if (single && (format & DT_VCENTER) != 0)
    top = rect->top + (std::int64_t{rect->bottom} - rect->top - line_height) / 2;
  else if (single && (format & DT_BOTTOM) != 0)
    top = rect->bottom - line_height;

  std::int64_t drawn = 0;
  int length_drawn = 0;
  std::unique_ptr<DcTarget> target;
  // A null target means no pixels. The loop still runs, so that the returned height and the drawn
  // length come out the same.
  if (scope.HasPixels()) target = std::make_unique<DcTarget>(dc);
  win::RECT clip_rect{};
  const win::RECT* clip = nullptr;
  if (target && (format & DT_NOCLIP) == 0) {
    clip_rect = target->ToBitmap(*rect);
    clip = &clip_rect;
  }
  for (const fonts::LayoutLine& line : layout.lines) {
    const std::int64_t line_top = top + drawn * line_height;
    // An edit control leaves out a last line that would show only in part.
    if ((format & DT_EDITCONTROL) != 0 && line_top + line_height > rect->bottom) break;
    std::int64_t x = rect->left + left_margin;
    // With a rectangle from 10 to 210 and margins of 5, line_width is 190; a line of 100 starts at
    // 15 + 45 = 60 centred and at 210 - 5 - 100 = 105 on the right.
    if ((format & DT_CENTER) != 0)
      x += (line_width - line.width) / 2;
    else if ((format & DT_RIGHT) != 0)
      x = rect->right - right_margin - line.width;
    if (target) {
      // Holds one position more than the line has characters, so the reads at end and at c + 1
      // stay in range at the end of the line.
      const std::vector<int> positions = fonts::LinePositions(layout, line, tab_stop, advance);
      const std::int64_t bx = dc.ToBitmapX(x);
      const std::int64_t baseline = dc.ToBitmapY(line_top) + m.ascent;
      if (dc.bk_mode == OPAQUE && line.count > 0) {
        const win::RECT cell = {Clamp32(bx), Clamp32(baseline - m.ascent), Clamp32(bx + line.width),
                                Clamp32(baseline + m.descent)};
        fonts::FillPixels(target->get(), cell, target->Value(dc.bk_colour), clip);
      }
      const std::uint8_t* chars = layout.chars.data() + line.first;
      // Runs between tabs; a tab only moves the pen.
      int k = 0;
      // For "ab", a tab and "c" at positions 0, 10, 20, 32 and 42, this draws "ab" at 0 with an
      // extent of 20 and "c" at 32 with one of 10. Font underlines therefore leave the tab's gap
      // open.
      while (k < line.count) {
        if (chars[k] == '\t' && tab_stop > 0) {
          ++k;
          continue;
        }
        int end = k;
        while (end < line.count && !(chars[end] == '\t' && tab_stop > 0)) ++end;
        DrawRun(*target, font, scope.log_font(), chars + k, end - k, bx + positions[k], baseline,
                positions[end] - positions[k], nullptr, dc.text_colour, clip);
        k = end;
      }
      const std::uint32_t ink = target->Value(dc.text_colour);
      // Prefix underlines are drawn apart from the runs, as the flags belong to single characters.
      for (int c = 0; c < line.count; ++c)
        if (layout.underlined[line.first + c])
          DrawBar(*target, bx + positions[c], bx + positions[c + 1], baseline, m.underline_offset, m.underline_rows,
                  ink, clip);
    }
    // An offset in the source text, removed prefixes included. It stays 0 if not even the first
    // line was drawn.
    length_drawn = line.source_end;
    ++drawn;
  }
  if (params != nullptr) params->uiLengthDrawn = static_cast<UINT>(length_drawn);
  const std::int64_t height = drawn * line_height;
  if (single && (format & (DT_VCENTER | DT_BOTTOM)) != 0) return Clamp32(top - rect->top + height);
  return Clamp32(height);
}

}  // namespace win
