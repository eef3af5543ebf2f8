// Lines of a rich edit document laid out in a device context: fonts of every format at a
// resolution, word wrap at a width, and drawing of laid-out lines.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"
#include "platform/controls/richedit_document.h"

namespace platform::controls {

struct RichFont {
  win::HFONT font = nullptr;
  int height = 0, ascent = 0;
  std::array<int, 256> widths{};
};

// The fonts of formats at one resolution, made once each.
class RichFontCache {
 public:
  explicit RichFontCache(int dpi = 96) : dpi_(dpi) {}
  ~RichFontCache();
  RichFontCache(const RichFontCache&) = delete;
  RichFontCache& operator=(const RichFontCache&) = delete;
  const RichFont& Get(win::HDC dc, const CharFormat& format, bool link);
  int dpi() const { return dpi_; }

 private:
  int dpi_;
  std::map<std::string, RichFont> fonts_;
};

// One laid-out line: the bytes [start, end) shown, the next line starting at next (after the
// line's break or the wrap point).
struct RichLine {
  std::size_t start = 0, end = 0, next = 0;
  int height = 0, ascent = 0;
};

// Lines of [from, to) wrapped at width pixels (no wrap when width <= 0).
std::vector<RichLine> LayoutLines(const RichDocument& doc, std::size_t from, std::size_t to, int width, win::HDC dc,
                                  RichFontCache& fonts);
// The x of every position of a line (end - start + 1 entries) from its left end.
std::vector<int> LinePositions(const RichDocument& doc, const RichLine& line, win::HDC dc, RichFontCache& fonts);

struct RichPaintColours {
  win::COLORREF text, back, link, selected_text, selected_back;
  bool opaque = true;
};
// Draws a line with its top left at (x, y); bytes in [sel_start, sel_end) in the selection colours.
void DrawLine(const RichDocument& doc, const RichLine& line, win::HDC dc, RichFontCache& fonts, int x, int y,
              const RichPaintColours& colours, std::size_t sel_start, std::size_t sel_end, const win::RECT& clip);

}  // namespace platform::controls
