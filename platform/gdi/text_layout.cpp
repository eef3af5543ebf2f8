#include "platform/gdi/text_layout.h"

#include <algorithm>

#include "platform/gdi/font_types.h"

namespace platform::fonts {
namespace {

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }

// The pen after a character at pen x.
long long Step(long long x, std::uint8_t c, int tabStop, const AdvanceOf& advance) {
  if (c == '\t' && tabStop > 0) return (x / tabStop + 1) * tabStop;
  return x + advance(c);
}

int Clamp(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 0x7FFFFFFF)); }

}  // namespace

TextLayout LayoutText(const std::uint8_t* text, int length, win::UINT format, int lineWidth, int tabStop,
                      const AdvanceOf& advance) {
  TextLayout layout;
  std::vector<int> sources;  // source index just past each shown character
  const bool prefixes = (format & win::DT_NOPREFIX) == 0;
  for (int i = 0; i < length; ++i) {
    std::uint8_t c = text[i];
    bool underline = false;
    if (prefixes && c == '&') {
      if (i + 1 >= length) break;  // a last '&' shows nothing
      c = text[++i];
      underline = c != '&';
    }
    layout.chars.push_back(c);
    layout.underlined.push_back(underline);
    sources.push_back(i + 1);
  }
  const int n = static_cast<int>(layout.chars.size());
  const std::uint8_t* s = layout.chars.data();
  const bool single = (format & win::DT_SINGLELINE) != 0;
  const bool wrap = !single && (format & win::DT_WORDBREAK) != 0;
  const bool cutWords = (format & win::DT_EDITCONTROL) != 0;

  auto finish = [&](int first, int count, long long width, int next) {
    LayoutLine line;
    line.first = first;
    line.count = count;
    line.width = Clamp(width);
    line.source_end = next > 0 ? sources[next - 1] : 0;
    if (next >= n) line.source_end = length;
    layout.lines.push_back(line);
    layout.widest = std::max(layout.widest, line.width);
  };

  if (single) {
    long long x = 0;
    for (int i = 0; i < n; ++i) x = Step(x, s[i], tabStop, advance);
    if (n > 0) finish(0, n, x, n);
    return layout;
  }

  int start = 0;
  while (start < n) {
    long long x = 0;
    int i = start;
    int lastBlank = -1;         // index of the last blank met on this line
    long long widthAtBlank = 0; // the line's width before that run of blanks
    bool broken = false;
    while (i < n && !IsLineEnd(s[i])) {
      const std::uint8_t c = s[i];
      const long long next = Step(x, c, tabStop, advance);
      if (wrap && !IsBlank(c) && next > lineWidth && i > start) {
        if (lastBlank >= start) {
          // Break after the last blank that fits; the blanks there belong to no line.
          int end = lastBlank;
          while (end > start && IsBlank(s[end - 1])) --end;
          int resume = lastBlank + 1;
          finish(start, end - start, widthAtBlank, resume);
          start = resume;
          broken = true;
          break;
        }
        if (cutWords) {
          // A word wider than the line breaks at the last character that fits.
          finish(start, i - start, x, i);
          start = i;
          broken = true;
          break;
        }
        // Otherwise the word runs on (and is clipped) up to the next blank or line end.
      }
      if (IsBlank(c)) {
        if (lastBlank != i - 1 || lastBlank < start) widthAtBlank = x;
        lastBlank = i;
      }
      x = next;
      ++i;
    }
    if (broken) {
      // The blanks after a break start no line of their own.
      while (start < n && s[start] == ' ') ++start;
      continue;
    }
    int next = i;
    if (i < n) {  // a line end: CR, LF or CR LF
      next = (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ? i + 2 : i + 1;
    }
    finish(start, i - start, x, next);
    start = next;
  }
  return layout;
}

std::vector<int> LinePositions(const TextLayout& layout, const LayoutLine& line, int tabStop,
                               const AdvanceOf& advance) {
  std::vector<int> positions(static_cast<std::size_t>(line.count) + 1);
  long long x = 0;
  for (int k = 0; k < line.count; ++k) {
    positions[k] = Clamp(x);
    x = Step(x, layout.chars[line.first + k], tabStop, advance);
  }
  positions[line.count] = Clamp(x);
  return positions;
}

}  // namespace platform::fonts
