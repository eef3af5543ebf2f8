// Lines of DrawTextA/DrawTextExA: prefix characters taken out, tabs expanded, lines broken at
// line ends and, with DT_WORDBREAK, after the last blank that fits.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/win_types.h"

namespace platform::fonts {

struct LayoutLine {
  int first = 0;      // index of its first character in TextLayout::chars
  int count = 0;      // characters shown (a line end and the blanks of a break are not among them)
  int width = 0;      // pixels
  int source_end = 0;  // bytes of the source text up to the end of this line and its break
};

struct TextLayout {
  std::vector<std::uint8_t> chars;  // the text as shown ('&' prefixes taken out)
  std::vector<bool> underlined;     // the character after a single '&'
  std::vector<LayoutLine> lines;
  int widest = 0;
};

using AdvanceOf = std::function<int(std::uint8_t)>;

// Lays out text for a line width in pixels; tabStop is the distance of the tab stops in pixels
// (0 when tabs are not expanded: they are then ordinary characters).
TextLayout LayoutText(const std::uint8_t* text, int length, win::UINT format, int lineWidth, int tabStop,
                      const AdvanceOf& advance);

// The pen offset of each character of a line from the line's start (count + 1 values: the last
// is the end of the line).
std::vector<int> LinePositions(const TextLayout& layout, const LayoutLine& line, int tabStop,
                               const AdvanceOf& advance);

}  // namespace platform::fonts
