/*
 * Breaks a document into lines that fit a width and draws them, measuring with byte widths that
 * are taken from GDI once and cached with the font. LayoutLines decides where lines start and end;
 * LinePositions walks a line again for the x of each byte, and DrawLine paints from these
 * positions. Both walks must use the same width and tab rules, or drawn text would not end where
 * the layout broke it.
 */
#include "platform/controls/richedit_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/richedit_messages.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace platform::controls {
namespace {

// Default tab stops every half inch.
int TabWidth(int dpi) { return std::max(1, dpi / 2); }

}  // namespace

RichFontCache::~RichFontCache() {
  for (auto& [key, f] : fonts_) {
    if (f.font) win::DeleteObject(f.font);
  }
}

// The key leaves the colour out, so runs that differ only in colour share a font, and a link
// shares one with underlined text. LayoutLines keeps pointers to the results, so entries must stay
// in place as the cache grows.
const RichFont& RichFontCache::Get(win::HDC dc, const CharFormat& format, bool link) {
  const win::DWORD effects = (format.effects & (win::CFE_BOLD | win::CFE_ITALIC | win::CFE_UNDERLINE | win::CFE_STRIKEOUT)) |
                             (link ? win::CFE_UNDERLINE : 0);
  std::string key = format.face;
  key.push_back('\0');
  key += std::to_string(format.height) + ':' + std::to_string(effects);
  auto [it, made] = fonts_.try_emplace(key);
  RichFont& f = it->second;
  if (!made) return f;
  win::LOGFONTA lf{};
  // Heights are in twips, 1440 to the inch: 200 at 96 dpi gives 13. The negative sign asks for
  // character height rather than cell height, and the minimum is 1 because 0 would mean a default
  // size.
  lf.lfHeight = -std::max(1, win::MulDiv(format.height, dpi_, 1440));
  lf.lfWeight = (effects & win::CFE_BOLD) ? win::FW_BOLD : win::FW_NORMAL;
  lf.lfItalic = (effects & win::CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (effects & win::CFE_UNDERLINE) ? 1 : 0;
  lf.lfStrikeOut = (effects & win::CFE_STRIKEOUT) ? 1 : 0;
  lf.lfQuality = win::NONANTIALIASED_QUALITY;
  std::strncpy(lf.lfFaceName, format.face.c_str(), win::LF_FACESIZE - 1);
  f.font = win::CreateFontIndirectA(&lf);
  win::HGDIOBJ old = win::SelectObject(dc, f.font);
  win::TEXTMETRICA tm{};
  if (win::GetTextMetricsA(dc, &tm)) {
    f.height = tm.tmHeight;
    f.ascent = tm.tmAscent;
  } else {
    f.height = -lf.lfHeight;
    f.ascent = f.height * 4 / 5;
  }
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    win::SIZE size{};
    f.widths[c] = win::GetTextExtentPoint32A(dc, &ch, 1, &size) ? size.cx : 0;
  }
  // GDI does not delete a font that is still selected, so the old one goes back before the
  // destructor has to free this one.
  win::SelectObject(dc, old);
  return f;
}

std::vector<RichLine> LayoutLines(const RichDocument& doc, std::size_t from, std::size_t to, int width, win::HDC dc,
                                  RichFontCache& fonts) {
  std::vector<RichLine> lines;
  const std::string& text = doc.text();
  to = std::min(to, text.size());
  from = std::min(from, to);
  const int tab = TabWidth(fonts.dpi());
  const RichFont& base = fonts.Get(dc, doc.InsertionFormat(), false);
  std::size_t i = from;
  const CharFormat* last_format = nullptr;
  const RichFont* font = &base;
  std::size_t link_end = 0;
  std::unordered_map<const CharFormat*, const RichFont*> seen, seen_links;
  while (true) {
    RichLine line{i, i, i, 0, 0};
    bool broke = false, wrapped = false;
    int x = 0;
    std::size_t wrap_at = 0;  // the byte after the last blank of the line, 0 for none
    while (i < to) {
      const char c = text[i];
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        line.end = i;
        line.next = i + 2;
        broke = true;
        break;
      }
      const CharFormat& format = doc.FormatAt(i);
      if (&format != last_format || (link_end != 0 && i >= link_end)) {
        // Formats repeat: each is looked up once per layout, a link once per run of it.
        std::size_t a = 0, b = 0;
        const bool link = doc.LinkRange(i, &a, &b);
        link_end = link ? b : 0;
        const RichFont*& known = (link ? seen_links : seen)[&format];
        if (!known) known = &fonts.Get(dc, format, link);
        font = known;
        last_format = &format;
      }
      // A tab runs to the next stop: with stops of 48 and x at 50 it advances 46, and from a stop
      // a whole 48.
      const int advance = c == '\t' ? tab - x % tab : font->widths[static_cast<unsigned char>(c)];
      // Testing i against line.start puts at least one byte on a wrapped line, so a very narrow
      // width cannot stop progress. Spaces do not wrap but hang over the edge.
      if (width > 0 && x + advance > width && i > line.start && c != ' ') {
        // If "ab cd" overflows at the d, wrap_at is 3: the line keeps "ab " and the c is measured
        // again on the next. A line without a blank is cut where it overflows.
        const std::size_t cut = wrap_at > line.start ? wrap_at : i;
        line.end = line.next = i = cut;
        wrapped = true;
        break;
      }
      line.height = std::max(line.height, font->height);
      line.ascent = std::max(line.ascent, font->ascent);
      x += advance;
      ++i;
      if (c == ' ' || c == '\t') wrap_at = i;
    }
    if (!broke && !wrapped) line.end = line.next = i;
    if (line.height == 0) {
      line.height = base.height;
      line.ascent = base.ascent;
    }
    lines.push_back(line);
    if (wrapped) continue;
    if (broke) {
      i = line.next;
      if (i < to) continue;
      // A break at the end of the text starts one more, empty line.
      if (i >= text.size()) lines.push_back({text.size(), text.size(), text.size(), base.height, base.ascent});
    }
    break;
  }
  return lines;
}

// Gives one entry more than the line has bytes: entry k is the left edge of byte k, the last is
// the right end, and an empty line gives just 0.
std::vector<int> LinePositions(const RichDocument& doc, const RichLine& line, win::HDC dc, RichFontCache& fonts) {
  std::vector<int> xs;
  xs.reserve(line.end - line.start + 1);
  const int tab = TabWidth(fonts.dpi());
  int x = 0;
  xs.push_back(0);
  for (std::size_t i = line.start; i < line.end; ++i) {
    const char c = doc.text()[i];
    const RichFont& f = fonts.Get(dc, doc.FormatAt(i), doc.IsLink(i));
    x += c == '\t' ? tab - x % tab : f.widths[static_cast<unsigned char>(c)];
    xs.push_back(x);
  }
  return xs;
}

void DrawLine(const RichDocument& doc, const RichLine& line, win::HDC dc, RichFontCache& fonts, int x, int y,
              const RichPaintColours& colours, std::size_t sel_start, std::size_t sel_end, const win::RECT& clip) {
  const std::vector<int> xs = LinePositions(doc, line, dc, fonts);
  const std::string& text = doc.text();
  win::SetBkMode(dc, colours.opaque ? win::OPAQUE : win::TRANSPARENT);
  std::size_t i = line.start;
  while (i < line.end) {
    const bool selected = i >= sel_start && i < sel_end;
    const bool link = doc.IsLink(i);
    const CharFormat& format = doc.FormatAt(i);
    std::size_t j = i + 1;
    // A tab forms a run of its own, since it is painted as a filled cell and not as a glyph.
    if (text[i] != '\t') {
      while (j < line.end && text[j] != '\t' && &doc.FormatAt(j) == &format && doc.IsLink(j) == link &&
             (j >= sel_start && j < sel_end) == selected) {
        ++j;
      }
    }
    const RichFont& f = fonts.Get(dc, format, link);
    win::COLORREF colour = (format.effects & win::CFE_AUTOCOLOR) ? colours.text : format.colour;
    if (link) colour = colours.link;
    if (selected) colour = colours.selected_text;
    win::SetTextColor(dc, colour);
    win::SetBkColor(dc, selected ? colours.selected_back : colours.back);
    win::RECT cell{x + xs[i - line.start], y, x + xs[j - line.start], y + line.height};
    cell.left = std::max(cell.left, clip.left);
    cell.right = std::min(cell.right, clip.right);
    cell.top = std::max(cell.top, clip.top);
    cell.bottom = std::min(cell.bottom, clip.bottom);
    if (cell.right > cell.left && cell.bottom > cell.top) {
      win::HGDIOBJ old = win::SelectObject(dc, f.font);
      // A selected run is filled even on a transparent background, or its highlight would not
      // show.
      const win::UINT options = win::ETO_CLIPPED | ((colours.opaque || selected) ? win::ETO_OPAQUE : 0);
      if (text[i] == '\t') {
        if (colours.opaque || selected) win::ExtTextOutA(dc, cell.left, y, options, &cell, "", 0, nullptr);
      } else {
        // Text starts at its unclipped x and the cell cuts it off. The ascents line up the
        // baselines: with 20 for the line and 12 for the font, it starts 8 lower.
        win::ExtTextOutA(dc, x + xs[i - line.start], y + line.ascent - f.ascent, options, &cell, text.data() + i,
                         static_cast<win::UINT>(j - i), nullptr);
      }
      win::SelectObject(dc, old);
    }
    i = j;
  }
}

}  // namespace platform::controls
