/*
 * Writes text and its format runs as an RTF document, in two passes over the runs. The first
 * collects the distinct faces and colours, because the tables have to stand before the text; the
 * second writes each run's text and, where the format changes, a full set of format words whose
 * indexes come from the same lookups. Neighbouring link runs are wrapped together in one hyperlink
 * field.
 */
#include "platform/controls/rtf_writer.h"

#include <algorithm>
#include <vector>

#include "platform/controls/richedit_messages.h"

namespace platform::controls {
namespace {

void AppendNumber(std::string& out, long value) { out += std::to_string(value); }

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up compare and shift correctly where char is signed.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // A line break; a lone CR or LF is a character of its own, written in hex below.
      ++i;
      // The raw CR LF ends the control word and is ignored on reading, so only \par makes a break.
      out += "\\par\r\n";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x80 || c < 0x20) {
      // The byte 0xE9 becomes \'e9.
      out += "\\'";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

}  // namespace

std::string WriteRtf(const RichText& rich) {
  std::vector<std::string> fonts;
  std::vector<win::COLORREF> colours;
  auto font_of = [&](const std::string& face) {
    auto it = std::find(fonts.begin(), fonts.end(), face);
    if (it == fonts.end()) {
      fonts.push_back(face);
      return static_cast<long>(fonts.size() - 1);
    }
    return static_cast<long>(it - fonts.begin());
  };
  // Index 0 is the automatic entry, so real colours count from 1: the first one pushed makes the
  // size 1 and is written as \cf1.
  auto colour_of = [&](const CharFormat& f) {
    if (f.effects & win::CFE_AUTOCOLOR) return 0L;
    auto it = std::find(colours.begin(), colours.end(), f.colour);
    if (it == colours.end()) {
      colours.push_back(f.colour);
      return static_cast<long>(colours.size());
    }
    return static_cast<long>(it - colours.begin()) + 1;
  };
  for (const FormatRun& run : rich.runs) {
    font_of(run.format.face);
    colour_of(run.format);
  }
  // Without runs, \deff0 still needs a font 0 to refer to.
  if (fonts.empty()) fonts.push_back("Arial");

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f";
    AppendNumber(out, static_cast<long>(i));
    out += "\\fnil\\fcharset0 ";
    AppendEscaped(out, fonts[i]);
    out += ";}";
  }
  // The lone ';' is the empty entry 0 that colour_of returns for automatic text.
  out += "}\r\n{\\colortbl ;";
  for (const win::COLORREF c : colours) {
    out += "\\red";
    // A COLORREF keeps red in its low byte: 0xFF8040 is written as red 64, green 128, blue 255.
    AppendNumber(out, static_cast<long>(c & 0xFF));
    out += "\\green";
    AppendNumber(out, static_cast<long>((c >> 8) & 0xFF));
    out += "\\blue";
    AppendNumber(out, static_cast<long>((c >> 16) & 0xFF));
    out += ";";
  }
  out += "}\r\n\\pard";

  std::size_t at = 0;
  bool in_link = false;
  const CharFormat* last = nullptr;
  for (std::size_t r = 0; r < rich.runs.size(); ++r) {
    const FormatRun& run = rich.runs[r];
    const CharFormat& f = run.format;
    const bool link = (f.effects & win::CFE_LINK) != 0;
    // Run lengths that exceed the text are cut to what is left, so at never passes the end.
    const std::size_t length = std::min(run.length, rich.text.size() - at);
    const std::string_view text(rich.text.data() + at, length);
    if (link && !in_link) {
      // The link's text is also its target: the control keeps no other.
      std::size_t end = r, link_length = 0;
      while (end < rich.runs.size() && (rich.runs[end].format.effects & win::CFE_LINK)) link_length += rich.runs[end++].length;
      out += "{\\field{\\*\\fldinst{HYPERLINK \"";
      AppendEscaped(out, std::string_view(rich.text).substr(at, link_length));
      out += "\"}}{\\fldrslt{";
      in_link = true;
      // Format words written inside a group lose their effect when it closes, so the next run must
      // state its format in full on either side of a link's edge.
      last = nullptr;
    } else if (!link && in_link) {
      // Closes the inner group, \fldrslt and \field.
      out += "}}}";
      in_link = false;
      last = nullptr;
    }
    if (!last || !(*last == f)) {
      // \plain clears what came before, so effects that are off, and colour 0, need no words.
      out += "\\plain\\f";
      AppendNumber(out, font_of(f.face));
      out += "\\fs";
      AppendNumber(out, std::clamp<long>(f.height / 10, 1, 1638));
      if (const long c = colour_of(f)) {
        out += "\\cf";
        AppendNumber(out, c);
      }
      if (f.effects & win::CFE_BOLD) out += "\\b";
      if (f.effects & win::CFE_ITALIC) out += "\\i";
      if (f.effects & win::CFE_UNDERLINE) out += "\\ul";
      if (f.effects & win::CFE_STRIKEOUT) out += "\\strike";
      // Ends the last control word; otherwise \b before "old" would read as \bold.
      out.push_back(' ');
      last = &f;
    }
    AppendEscaped(out, text);
    at += length;
  }
  // A link that runs to the end of the text has no later run to close it.
  if (in_link) out += "}}}";
  out += "\r\n}";
  return out;
}

}  // namespace platform::controls
