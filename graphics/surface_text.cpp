// CISurface: the text members. Write and WriteLn lay marked-up text out in lines at the text
// cursor, wrapping at blanks and scrolling the picture up like a console; DrawText draws plain text
// in a box; GetStringWidth and GetStringHeight measure plain text.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/surface_members.h"
#include "graphics/markup_text.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "graphics/surface_owner.h"
#include "gui/fonts/font_class.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

// Saturates instead of wrapping, so that sums of coordinates made in 64 bits stay on the correct
// side of the surface.
int Clamp32(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// One entry of the nesting stack of a line's runs.
struct RunEntry {
  // Each entry holds the values from before its tag took effect, so that the closing tag can put
  // them back.
  win::COLORREF colour;
  char face[win::LF_FACESIZE];
  std::int32_t height;
  // The token code of the tag that made the entry; a closing tag finds its partner by it.
  std::uint32_t code;
  std::int32_t offset;
};

// The font of a device context while a run is measured.
class FontSelection {
 public:
  // Borrows both handles. If either is null, nothing is selected and the destructor has nothing to
  // undo.
  FontSelection(win::HDC dc, win::HFONT font) : m_dc(dc) {
    if (dc != nullptr && font != nullptr) m_old = win::SelectObject(dc, font);
  }
  // Puts the previous font back, which must happen before the device context is released. Users
  // therefore keep the object in a block of its own and release after it.
  ~FontSelection() {
    if (m_dc != nullptr && m_old != nullptr) win::SelectObject(m_dc, m_old);
  }
  // A copy would select the old font back a second time, perhaps after the context is gone.
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;

 private:
  win::HDC m_dc;
  win::HGDIOBJ m_old = nullptr;
};

// The fonts whose advances are kept between calls.
constexpr std::size_t kMaxFontAdvances = 16;

// strncpy leaves no terminator when the name fills the given length, so the last byte is set by
// hand. A face of 40 characters is cut to LF_FACESIZE - 1.
void SetFace(win::LOGFONTA* font, const char* face) {
  std::strncpy(font->lfFaceName, face, win::LF_FACESIZE - 1);
  font->lfFaceName[win::LF_FACESIZE - 1] = '\0';
}

}  // namespace

// The handle is borrowed from the font object or is a stock object, so callers must not delete it.
win::HFONT CISurface::CurrentFontHandle() const {
  CIFont* font = GetFont();
  if (font != nullptr && font->GetHandle() != nullptr) return font->GetHandle();
  return static_cast<win::HFONT>(win::GetStockObject(win::DEFAULT_GUI_FONT));
}

// Sets up the fonts of one text call. The starting font becomes the first entry of m_textFonts,
// where the other methods look for it. Ending any earlier call first frees the fonts it left.
void CISurface::BeginTextCall() {
  EndTextCall();
  // Advances stay put during a call (the splitter holds on to them); the fewest recently used
  // go between calls.
  if (m_fontAdvances.size() > kMaxFontAdvances)
    m_fontAdvances.erase(m_fontAdvances.begin(),
                         m_fontAdvances.end() - static_cast<std::ptrdiff_t>(kMaxFontAdvances));
  // The leading 0 says the record does not own its handle, so EndTextCall leaves that font alone.
  TextFontRecord first{0, CurrentFontHandle(), {}};
  // When the handle yields no LOGFONT, the font object's own description is used; without a font
  // object the record stays zeroed.
  if (first.font == nullptr || win::GetObjectA(first.font, sizeof first.logFont, &first.logFont) == 0) {
    if (CIFont* font = GetFont()) first.logFont = font->GetLogFont();
  }
  m_textFonts.push_back(first);
  // The advances of plain characters stay known while the font is the same.
  if (m_plainAdvancesFont != first.font ||
      std::memcmp(&m_plainAdvancesLogFont, &first.logFont, sizeof first.logFont) != 0) {
    // Both handle and description are compared, because the system can give a deleted font's
    // handle value to a new font.
    m_plainAdvancesKnown = false;
    m_plainAdvancesFont = first.font;
    m_plainAdvancesLogFont = first.logFont;
  }
}

// Deletes the fonts made for tags during the call. The device context goes first, and the
// remembered advances are dropped because they are looked up by handle, and a handle value may
// come back for another font. Calling it twice does no harm: the second call finds nothing left.
void CISurface::EndTextCall() {
  DropMeasureDC();
  m_lastAdvancesFont = nullptr;
  m_lastAdvances = nullptr;
  for (TextFontRecord& record : m_textFonts)
    if (record.owned) win::DeleteObject(record.font);
  m_textFonts.clear();
}

// While a hold is on, the first context fetched is kept and returned for all later requests. The
// result may be null and goes back through ReleaseTextDC either way.
win::HDC CISurface::TextDC() {
  if (m_measureDC != nullptr) return m_measureDC;
  win::HDC dc = m_pixels->GetDC();
  if (m_holdMeasureDC) m_measureDC = dc;
  return dc;
}

// Leaves the held context alone, so callers can pair it with TextDC without knowing whether a hold
// is on.
void CISurface::ReleaseTextDC(win::HDC dc) {
  if (dc != nullptr && dc != m_measureDC) m_pixels->ReleaseDC(dc);
}

// Only allows holding; the context itself is fetched by the first TextDC that needs it. Each hold
// must end in DropMeasureDC, also when an exception passes.
void CISurface::HoldMeasureDC() { m_holdMeasureDC = m_pixels != nullptr; }

void CISurface::DropMeasureDC() {
  m_holdMeasureDC = false;
  if (m_measureDC == nullptr) return;
  win::HDC dc = m_measureDC;
  m_measureDC = nullptr;
  m_pixels->ReleaseDC(dc);
}

namespace {

// The first 28 bytes of a LOGFONTA are its five 4-byte and eight 1-byte fields, all that comes
// before the face name. The name is compared as text without case, so bytes after its terminator
// do not count.
bool SameLogFont(const win::LOGFONTA& a, const win::LOGFONTA& b) {
  return std::memcmp(&a, &b, 28) == 0 && CompareNoCase(a.lfFaceName, b.lfFaceName) == 0;
}

}  // namespace

// Remembers the last answer, since successive runs often use the same font. A null answer is not
// taken from this memory but looked up again.
CISurface::FontAdvances* CISurface::AdvancesOf(win::HFONT font) {
  if (font == m_lastAdvancesFont && m_lastAdvances != nullptr) return m_lastAdvances;
  FontAdvances* found = FindAdvances(font);
  m_lastAdvancesFont = font;
  m_lastAdvances = found;
  return found;
}

// The tables are found by font description and not by handle, because handles made for tags die
// with the call while the tables live on. A handle without a record in m_textFonts gets null, and
// MeasureRun then measures the text directly.
CISurface::FontAdvances* CISurface::FindAdvances(win::HFONT font) {
  const win::LOGFONTA* logFont = nullptr;
  for (const TextFontRecord& record : m_textFonts) {
    if (record.font == font) {
      logFont = &record.logFont;
      break;
    }
  }
  if (logFont == nullptr) return nullptr;
  // Searches from the end, where the most recently used tables are.
  for (std::size_t i = m_fontAdvances.size(); i-- > 0;) {
    if (!SameLogFont(m_fontAdvances[i]->logFont, *logFont)) continue;
    if (i + 1 != m_fontAdvances.size()) {
      // Moves the table to the end to mark it as recently used. Only the unique_ptr moves; the
      // table keeps its address, so pointers held elsewhere stay valid.
      std::unique_ptr<FontAdvances> found = std::move(m_fontAdvances[i]);
      m_fontAdvances.erase(m_fontAdvances.begin() + static_cast<std::ptrdiff_t>(i));
      m_fontAdvances.push_back(std::move(found));
    }
    return m_fontAdvances.back().get();
  }
  try {
    auto fresh = std::make_unique<FontAdvances>();
    fresh->logFont = *logFont;
    m_fontAdvances.push_back(std::move(fresh));
  } catch (const std::bad_alloc&) {
    // Running out of memory here costs only speed: without a table the text is measured directly.
    return nullptr;
  }
  return m_fontAdvances.back().get();
}

// Answers from the font's table when the metrics and all characters of the text are known, without
// touching a device context. Otherwise it fetches one and fills in just the missing entries.
void CISurface::MeasureRun(win::HFONT font, const std::string& text, std::int32_t* width, std::int32_t* height,
                           std::int32_t* ascent) {
  FontAdvances* advances = AdvancesOf(font);
  bool complete = advances != nullptr && advances->metricsKnown;
  if (complete) {
    for (char c : text) {
      if (!advances->known[static_cast<unsigned char>(c)]) {
        complete = false;
        break;
      }
    }
  }
  if (!complete) {
    win::SIZE extent{};
    win::TEXTMETRICA metrics{};
    win::HDC dc = TextDC();
    // Without a device context the run counts as having no size.
    if (dc == nullptr) {
      *width = *height = *ascent = 0;
      return;
    }
    {
      FontSelection selection(dc, font);
      // With no table to fill, the whole text is measured in one call and the result is returned
      // right after the context is released.
      if (advances == nullptr) {
        win::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent);
        win::GetTextMetricsA(dc, &metrics);
      } else {
        // Height and ascent belong to the font and not to the text, so they are read once per
        // table.
        if (!advances->metricsKnown) {
          win::GetTextExtentPoint32A(dc, "", 0, &extent);
          win::GetTextMetricsA(dc, &metrics);
          advances->height = extent.cy;
          advances->ascent = metrics.tmAscent;
          advances->metricsKnown = true;
        }
        for (char c : text) {
          const auto byte = static_cast<unsigned char>(c);
          if (advances->known[byte]) continue;
          win::SIZE one{};
          win::GetTextExtentPoint32A(dc, &c, 1, &one);
          advances->advance[byte] = one.cx;
          advances->known[byte] = true;
        }
      }
    }
    ReleaseTextDC(dc);
    if (advances == nullptr) {
      *width = extent.cx;
      *height = extent.cy;
      *ascent = metrics.tmAscent;
      return;
    }
  }
  // The platform's extent of a text is the sum of its characters' advances.
  std::int64_t sum = 0;
  // Summed in 64 bits and clamped afterwards; characters of 7, 7 and 3 pixels give a width of 17.
  for (char c : text) sum += advances->advance[static_cast<unsigned char>(c)];
  *width = Clamp32(sum);
  *height = advances->height;
  *ascent = advances->ascent;
}

// Returns the font of this call that matches the description, and makes one only if there is none.
// A font made here belongs to m_textFonts and is deleted by EndTextCall. On failure the caller
// gets its fallback, so text goes on in the font it had.
win::HFONT CISurface::GetCachedFont(const win::LOGFONTA& font, win::HFONT fallback) {
  for (const TextFontRecord& record : m_textFonts) {
    if (std::memcmp(&record.logFont, &font, 28) == 0 && CompareNoCase(record.logFont.lfFaceName, font.lfFaceName) == 0)
      return record.font;
  }
  win::HFONT made = win::CreateFontIndirectA(&font);
  if (made == nullptr) return fallback;
  try {
    m_textFonts.push_back({1, made, font});
  } catch (const std::bad_alloc&) {
    // Without a record nothing would delete the new font later, so it is deleted at once.
    win::DeleteObject(made);
    return fallback;
  }
  return made;
}

void CISurface::NextToken(MarkupToken* token, std::string_view text, std::size_t* pos, const win::LOGFONTA& font) {
  NextMarkupToken(text, pos, font.lfHeight, token);
}

// The state of a line's runs after some of its tokens: what the next token starts from.
struct TextRunState {
  // Tags edit this description; current is the handle made from it by GetCachedFont.
  win::LOGFONTA working{};
  win::HFONT current = nullptr;
  // Shift of the text from the baseline, downwards when positive: superscript makes it negative,
  // subscript positive.
  std::int32_t offset = 0;
  std::vector<RunEntry> stack;
  // Moves only while drawing; measuring adds to width instead.
  std::int64_t penX = 0;
  std::int32_t width = 0, height = 0, ascent = 0;  // measured so far
};

// The state after a token whose reading looked at nothing beyond the text it was read from, so
// that the same token is read from any longer text with the same beginning.
struct TextRunCheckpoint {
  // Index in the text at which reading goes on from this state.
  std::size_t end;
  TextRunState state;
};

// Works in two modes over the same three variables: with measureOnly it writes width, height and
// ascent, without it it reads them to set the clip box and baseline. Drawing therefore needs the
// results of a measuring call for the same text, as PutLine arranges.
void CISurface::RenderRuns(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t* width,
                           std::int32_t* height, std::int32_t* ascent, bool measureOnly) {
  if (m_textFonts.empty()) BeginTextCall();
  TextRunState state;
  state.working = m_textFonts.front().logFont;
  state.current = m_textFonts.front().font;
  state.penX = x;
  win::RECT clip{};
  std::int32_t baseline = 0;
  if (!measureOnly) {
    clip = {x, y, Clamp32(std::min<std::int64_t>(m_width, std::int64_t{x} + *width)),
            Clamp32(std::min<std::int64_t>(m_height, std::int64_t{y} + *height))};
    // All runs of the line stand on this baseline. With runs of ascent 12 and 20 it lies at y +
    // 20, and the smaller text starts 8 pixels lower.
    baseline = y + *ascent;
  }
  RunTokens(&state, text, 0, measureOnly, clip, baseline, nullptr);
  if (measureOnly) {
    *width = state.width;
    *height = state.height;
    *ascent = state.ascent;
  }
}

// Reads tokens from pos to the end: text is measured or drawn, tags change the state. The state
// belongs to the caller, so SplitLines can resume from a saved one. With checkpoints given, the
// state after each token that cannot change is added to them.
void CISurface::RunTokens(TextRunState* state, std::string_view text, std::size_t pos, bool measureOnly,
                          const win::RECT& clip, std::int32_t baseline, std::vector<TextRunCheckpoint>* checkpoints) {
  win::LOGFONTA& working = state->working;
  win::HFONT& current = state->current;
  std::int32_t& offset = state->offset;
  std::vector<RunEntry>& stack = state->stack;
  std::int64_t& penX = state->penX;
  std::int32_t* width = &state->width;
  std::int32_t* height = &state->height;
  std::int32_t* ascent = &state->ascent;
  // Must run before the tag changes anything. If memory runs out the entry is left out, and the
  // closing tag then finds no partner and changes nothing.
  auto push = [&](std::uint32_t code) {
    RunEntry entry{m_penColour, {}, working.lfHeight, code, offset};
    std::memcpy(entry.face, working.lfFaceName, sizeof entry.face);
    try {
      if (stack.size() == stack.capacity()) stack.reserve(stack.size() + 16);
      stack.push_back(entry);
    } catch (const std::bad_alloc&) {
    }
  };
  auto fontChanged = [&] { current = GetCachedFont(working, current); };
  MarkupToken token;
  while (pos < text.size()) {
    const std::size_t start = pos;
    NextToken(&token, text, &pos, working);
    const std::uint32_t code = token.type & kTokenCodeMask;
    // A text token that stopped at a "<" of the text, and a tag closed by its ">", read nothing
    // past their end; a text token that reached the end, or a malformed tag, may read otherwise
    // from a longer text.
    const bool stable = text[start] == '<' ? code != kTokenText : pos < text.size();
    switch (code) {
      case kTokenText: {
        const std::string decoded = DecodeMarkupEntities(token.text);
        std::int32_t runWidth = 0, runHeight = 0, runAscent = 0;
        MeasureRun(current, decoded, &runWidth, &runHeight, &runAscent);
        // A shifted run makes the line taller by its shift in either direction: offset -5 with a
        // run height of 10 needs 15.
        const std::int32_t lift = offset < 0 ? -offset : offset;
        if (measureOnly) {
          *width = Clamp32(std::int64_t{*width} + runWidth);
          *height = std::max(*height, Clamp32(std::int64_t{lift} + runHeight));
          *ascent = std::max(*ascent, Clamp32(std::int64_t{lift} + runAscent));
        } else {
          if (!m_locked) InvalidateCoords(clip.left, clip.top, clip.right, clip.bottom);
          if (!decoded.empty())
            m_pixels->TextOut(decoded.data(), static_cast<int>(decoded.size()), Clamp32(penX),
                              Clamp32(std::int64_t{baseline} + offset), 24, &clip, m_penColour, current, 1,
                              m_drawMode, static_cast<std::uint32_t>(m_drawLevel), m_antialias);
          // The measured width moves the pen, so runs are placed by the same numbers that the line
          // was measured with.
          penX += runWidth;
        }
        break;
      }
      case kTokenUnderline:
      case kTokenClose + kTokenUnderline:
        // Underline, italic, strike and bold are plain switches and are not put on the stack.
        // After two opening bold tags, a single closing one turns bold off.
        working.lfUnderline = code == kTokenUnderline ? 1 : 0;
        fontChanged();
        break;
      case kTokenItalic:
      case kTokenClose + kTokenItalic:
        working.lfItalic = code == kTokenItalic ? 1 : 0;
        fontChanged();
        break;
      case kTokenStrike:
      case kTokenClose + kTokenStrike:
        working.lfStrikeOut = code == kTokenStrike ? 1 : 0;
        fontChanged();
        break;
      case kTokenBold:
      case kTokenClose + kTokenBold:
        working.lfWeight = code == kTokenBold ? 700 : 400;
        fontChanged();
        break;
      case kTokenFont:
        push(kTokenFont);
        // The colour changes only while drawing. A measuring call would otherwise leave its last
        // colour behind for the drawing that follows.
        if ((token.type & kTokenHasColour) && !measureOnly) m_penColour = token.colour;
        if (token.type & kTokenHasSize) working.lfHeight = token.size;
        if (token.type & kTokenHasFace) SetFace(&working, token.face.c_str());
        fontChanged();
        break;
      case kTokenFixed:
        push(kTokenFixed);
        SetFace(&working, "Courier New");
        fontChanged();
        break;
      case kTokenSmall:
      case kTokenBig:
        push(code);
        // Scales the height, keeping its sign, and cuts the fraction: -16 becomes -9 for small and
        // -28 for big. Nested tags scale the already scaled value.
        working.lfHeight = static_cast<std::int32_t>(working.lfHeight * (code == kTokenSmall ? 0.5714285714285714 : 1.75));
        fontChanged();
        break;
      case kTokenSup:
      case kTokenSub: {
        // Pushed even if the metrics below cannot be read; the closing tag then puts back values
        // that never changed.
        push(code);
        win::OUTLINETEXTMETRICA outline{};
        win::UINT got = 0;
        win::HDC dc = TextDC();
        if (dc != nullptr) {
          {
            FontSelection selection(dc, current);
            got = win::GetOutlineTextMetricsA(dc, sizeof outline, &outline);
          }
          ReleaseTextDC(dc);
        }
        // A font without outline metrics gives 0, and the tag then changes neither size nor
        // position.
        if (got != 0) {
          if (code == kTokenSup) {
            // The metric counts upwards and the offset downwards, hence the sign: 7 becomes -7.
            // The offset is replaced, not added to, so a nested tag is placed from the line's
            // baseline.
            offset = -outline.otmptSuperscriptOffset.y;
            working.lfHeight = -outline.otmptSuperscriptSize.y;
          } else {
            offset = outline.otmptSubscriptOffset.y;
            working.lfHeight = -outline.otmptSubscriptSize.y;
          }
          fontChanged();
        }
        break;
      }
      case kTokenClose + kTokenFont:
      case kTokenClose + kTokenFixed:
      case kTokenClose + kTokenSmall:
      case kTokenClose + kTokenBig:
      case kTokenClose + kTokenSup:
      case kTokenClose + kTokenSub: {
        const std::uint32_t open = code - kTokenClose;
        // Searches from the innermost entry outwards, so nested tags of one kind close in the
        // right order. A closing tag without a partner is ignored.
        auto found = std::find_if(stack.rbegin(), stack.rend(), [&](const RunEntry& e) { return e.code == open; });
        if (found == stack.rend()) break;
        const RunEntry entry = *found;
        // Turns the reverse iterator into one to the same element and removes just that entry.
        // Tags opened later and still open keep theirs, so crossed tags such as a font closed
        // before the small inside it still find their partners.
        stack.erase(std::next(found).base());
        // Only what this kind of tag could change is put back; a closing fixed tag, for example,
        // restores the face but leaves the height.
        if (open == kTokenFont) {
          if (!measureOnly) m_penColour = entry.colour;
          working.lfHeight = entry.height;
          std::memcpy(working.lfFaceName, entry.face, sizeof entry.face);
        } else if (open == kTokenFixed) {
          std::memcpy(working.lfFaceName, entry.face, sizeof entry.face);
        } else if (open == kTokenSmall || open == kTokenBig) {
          working.lfHeight = entry.height;
        } else {
          working.lfHeight = entry.height;
          offset = entry.offset;
        }
        fontChanged();
        break;
      }
      default:
        break;
    }
    // For "abc" alone the text token reaches the end and could grow to "abcd", so no state is
    // saved. In "abc<b>" it stops at index 3 of 6, and the state after it holds for any longer
    // line with that beginning.
    if (checkpoints != nullptr && stable) {
      try {
        checkpoints->push_back({pos, *state});
      } catch (const std::bad_alloc&) {
        // The checkpoints only save work: without them the next measure starts at the beginning of
        // the line.
        checkpoints->clear();
        checkpoints = nullptr;
      }
    }
  }
}

// Gives SplitMarkupLines two callbacks: measure returns the width of the line built so far, and
// advance the width of one plain character in the starting font. The first line starts at the text
// cursor m_x, and wrapping follows m_wrapping.
std::vector<std::string> CISurface::SplitLines(std::string_view text) {
  // The splitter measures a line after each character it adds; the tokens read before stay
  // the same, so a measure goes on from the state after the last token that cannot change.
  std::string measured;
  // Holds only for the text in measured; a line that does not begin with that text empties it.
  std::vector<TextRunCheckpoint> checkpoints;
  struct {
    FontAdvances* advances = nullptr;  // the font of the plain run that ends the line
    std::int32_t before = 0;           // the width before that run
    std::int64_t sum = 0;              // the run's advances
  } tail;
  auto measure = [&](std::string_view line) -> std::int64_t {
    if (m_textFonts.empty()) BeginTextCall();
    const bool longer = line.size() >= measured.size() && line.substr(0, measured.size()) == measured;
    if (!longer) checkpoints.clear();
    TextRunState state;
    std::size_t from = 0;
    if (!checkpoints.empty()) {
      // Copied, because RunTokens changes the state and appends to the same vector.
      state = checkpoints.back().state;
      from = checkpoints.back().end;
    } else {
      state.working = m_textFonts.front().logFont;
      state.current = m_textFonts.front().font;
    }
    // A line one plain character longer than the last, which ended in plain text: the last run
    // grows by that character's advance.
    if (longer && tail.advances != nullptr && line.size() == measured.size() + 1) {
      const auto c = static_cast<unsigned char>(line.back());
      // A "<" or "&" could begin a tag or an entity and has to be read as markup. For other known
      // characters, addition is enough: a width of 40 before the run, a run of 21 and an advance
      // of 7 give 68.
      if (c != '<' && c != '&' && tail.advances->known[c]) {
        tail.sum += tail.advances->advance[c];
        measured.push_back(static_cast<char>(c));
        // Clamps in the same two steps as a full measure, so both ways give the same width.
        return Clamp32(std::int64_t{tail.before} + Clamp32(tail.sum));
      }
    }
    tail.advances = nullptr;
    measured.assign(line);
    // Taken before RunTokens adds to the width, so that it leaves out the run that ends the line.
    const std::int32_t before = state.width;
    RunTokens(&state, line, from, true, win::RECT{}, 0, &checkpoints);
    const std::string_view rest = line.substr(from);
    // The shortcut needs the rest to be one plain run: a tag would change the font, and an entity
    // decodes to other characters than those written.
    if (!rest.empty() && rest.front() != '<' && rest.find_first_of("<&") == std::string_view::npos) {
      if (FontAdvances* advances = AdvancesOf(state.current); advances != nullptr && advances->metricsKnown) {
        tail.advances = advances;
        tail.before = before;
        tail.sum = 0;
        for (char c : rest) tail.sum += advances->advance[static_cast<unsigned char>(c)];
        // The sum must reproduce the measured width exactly, or the shortcut stays off for the
        // next character.
        if (Clamp32(std::int64_t{before} + Clamp32(tail.sum)) != state.width) tail.advances = nullptr;
      }
    }
    return state.width;
  };
  auto advance = [&](unsigned char c) -> std::int32_t {
    // The table is filled once and outlives the call; BeginTextCall discards it when the starting
    // font differs.
    if (!m_plainAdvancesKnown) {
      std::fill(std::begin(m_plainAdvances), std::end(m_plainAdvances), 0);
      win::HDC dc = TextDC();
      if (dc != nullptr) {
        {
          FontSelection selection(dc, m_textFonts.empty() ? CurrentFontHandle() : m_textFonts.front().font);
          // Starts at 1, so the zero character keeps an advance of 0.
          for (int i = 1; i < 256; ++i) {
            const char one = static_cast<char>(i);
            win::SIZE extent{};
            win::GetTextExtentPoint32A(dc, &one, 1, &extent);
            m_plainAdvances[i] = extent.cx;
          }
        }
        ReleaseTextDC(dc);
      }
      m_plainAdvancesKnown = true;
    }
    return m_plainAdvances[c];
  };
  // Holding one context spares fetching it anew for each measured character. Both ways out of the
  // block below drop it.
  HoldMeasureDC();
  try {
    std::vector<std::string> lines = SplitMarkupLines(text, m_wrapping != 0, m_x, m_width, measure, advance);
    DropMeasureDC();
    return lines;
  } catch (...) {
    DropMeasureDC();
    throw;
  }
}

// Makes room when a line would end below the surface. At height 200, a line of 40 at y 190 ends at
// 230, so the picture moves up by 30, the rows from 170 down are filled with the background
// colour, and y becomes 160.
void CISurface::ScrollForText(std::int64_t bottom) {
  const std::int64_t d = bottom - m_height;
  if (d <= 0) return;
  if (!m_locked) InvalidateCoords(0, 0, m_width, m_height);
  // When the shift is as large as the surface or larger, no row survives and the whole surface is
  // filled.
  if (d < m_height) m_pixels->CopyRectWithin(0, 0, 0, static_cast<int>(d), m_width, static_cast<int>(m_height - d));
  m_pixels->FillRect(0, d < m_height ? static_cast<int>(m_height - d) : 0, m_width, m_height, m_backgroundColour);
  // A line taller than the surface starts at the top instead of above it.
  m_y = static_cast<std::int32_t>(std::max<std::int64_t>(0, m_y - d));
}

// Measures, scrolls if needed and then draws. The order matters: scrolling needs the height and
// changes m_y, which the drawing call reads afterwards.
void CISurface::PutLine(std::string_view line, std::int32_t* width, std::int32_t* height) {
  std::int32_t w = 0, h = 0, ascent = 0;
  HoldMeasureDC();
  try {
    RenderRuns(line, m_x, m_y, &w, &h, &ascent, true);
  } catch (...) {
    DropMeasureDC();
    throw;
  }
  DropMeasureDC();
  // At y 0 there is nothing above the line to push out, so a line that is too tall is cut at the
  // bottom.
  if (m_y > 0) ScrollForText(std::int64_t{m_y} + h);
  RenderRuns(line, m_x, m_y, &w, &h, &ascent, false);
  *width = w;
  *height = h;
}

// Leaves the cursor behind the last line, so that the next write goes on there. The sizes returned
// are those of the last line alone. The pen colour is saved because font tags change it, and it is
// put back on both ways out.
void CISurface::WriteText(const char* text, std::int32_t* width, std::int32_t* height) {
  *width = *height = 0;
  if (m_pixels == nullptr) return;
  const win::COLORREF colour = m_penColour;
  BeginTextCall();
  try {
    const std::vector<std::string> lines = SplitLines(text != nullptr ? text : "");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      PutLine(lines[i], width, height);
      if (i + 1 < lines.size()) {
        m_x = 0;
        // Held at the surface height, so that the next PutLine scrolls by just its own line: at y
        // 200 of 200, a line of 16 moves the picture by 16.
        m_y = Clamp32(std::min<std::int64_t>(m_height, std::int64_t{m_y} + *height));
      } else {
        m_x = Clamp32(std::int64_t{m_x} + *width);
        // Only with wrapping does a full line send the cursor to the next row; otherwise it stops
        // at the right edge below.
        if (m_wrapping && m_x >= m_width) {
          m_y = Clamp32(std::min<std::int64_t>(m_height, std::int64_t{m_y} + *height));
          m_x = 0;
        }
      }
    }
    m_x = std::min(m_width, m_x);
  } catch (...) {
    m_penColour = colour;
    EndTextCall();
    throw;
  }
  m_penColour = colour;
  EndTextCall();
}

// Unlike WriteText, it puts the cursor at the start of the next row after each line, including the
// last. Null or empty text draws nothing but still moves down, and scrolls, by the height of the
// font.
void CISurface::WriteLine(const char* text) {
  if (m_pixels == nullptr) return;
  const win::COLORREF colour = m_penColour;
  BeginTextCall();
  try {
    if (text != nullptr && *text != '\0') {
      std::int32_t w = 0, h = 0;
      for (const std::string& line : SplitLines(text)) {
        PutLine(line, &w, &h);
        m_x = 0;
        m_y = Clamp32(std::min<std::int64_t>(m_height, std::int64_t{m_y} + h));
      }
    } else {
      // The height of the font: its LOGFONT height when given as a character height (negative),
      // else the cell height it was made with.
      const win::LOGFONTA& font = m_textFonts.front().logFont;
      // A height of -13 gives 13 directly; zero or a positive height is replaced below by the real
      // height from the font's metrics.
      std::int64_t fontHeight = font.lfHeight < 0 ? -std::int64_t{font.lfHeight} : 0;
      if (font.lfHeight >= 0) {
        win::TEXTMETRICA metrics{};
        win::HDC dc = m_pixels->GetDC();
        if (dc != nullptr) {
          {
            FontSelection selection(dc, m_textFonts.front().font);
            if (win::GetTextMetricsA(dc, &metrics)) fontHeight = metrics.tmHeight;
          }
          m_pixels->ReleaseDC(dc);
        }
      }
      if (m_y > 0) ScrollForText(m_y + fontHeight);
      m_x = 0;
      m_y = Clamp32(std::min<std::int64_t>(m_height, m_y + fontHeight));
    }
  } catch (...) {
    m_penColour = colour;
    EndTextCall();
    throw;
  }
  m_penColour = colour;
  EndTextCall();
}

// Calls DrawText twice: first to calculate the rectangle the text takes up, then to draw. The
// calculated rectangle decides where the cursor goes. Missing position arguments default to the
// cursor, and missing sizes to those of the surface.
void CISurface::DrawTextMember() {
  if (m_run.IsArgumentMissing(0)) return;
  const char* text = m_run.GetArgument(0)->GetString();
  if (text == nullptr) return;
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  const std::int64_t x = intOr(1, m_x), y = intOr(2, m_y), w = intOr(3, m_width), h = intOr(4, m_height);
  const bool wrap = intOr(5, 0) != 0;
  const int tab = static_cast<int>(intOr(6, 8));
  const win::UINT format = wrap ? 0x28D0 : 0x08E0;
  const win::RECT box{Clamp32(x), Clamp32(y), Clamp32(x + w), Clamp32(y + h)};
  // The calculating call overwrites its rectangle, so it works on a copy and leaves the box for
  // the drawing.
  win::RECT calculated = box;
  const win::HFONT font = CurrentFontHandle();
  const int length = static_cast<int>(std::strlen(text));
  const std::uint32_t level = static_cast<std::uint32_t>(m_drawLevel);
  // A result of 0 ends the method with nothing drawn and the cursor unmoved.
  if (m_pixels->DrawText(text, length, &calculated, format | win::DT_CALCRECT, m_penColour, font, 1, m_drawMode,
                         level, m_antialias, 0, 0, tab) == 0)
    return;
  if (!m_locked) InvalidateCoords(box.left, box.top, box.right, box.bottom);
  win::RECT target = box;
  m_pixels->DrawText(text, length, &target, format, m_penColour, font, 1, m_drawMode, level, m_antialias, 0, 0, tab);
  // The cursor goes to the lower right corner of the text, with each axis checked by itself. On a
  // surface 320 wide, a right edge of 340 sets x to 0 while y can still follow the text.
  m_x = calculated.right < 0 || calculated.right > m_width ? 0 : calculated.right;
  m_y = calculated.bottom < 0 || calculated.bottom > m_height ? 0 : calculated.bottom;
}

void CISurface::CallTextMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const std::int32_t count = m_run.GetArgumentCount();
  switch (static_cast<SurfaceMember>(member_id)) {
    case SurfaceMember::Write: {
      std::string joined;
      // All arguments are joined before writing, so they wrap as one text and a tag opened in one
      // can close in the next.
      for (std::int32_t i = 0; i < count; ++i) {
        if (m_run.IsArgumentMissing(i)) continue;
        if (const char* text = m_run.GetArgument(i)->GetString()) joined += text;
      }
      std::int32_t w = 0, h = 0;
      WriteText(joined.c_str(), &w, &h);
      return;
    }
    case SurfaceMember::WriteLn:
      if (count == 0) {
        WriteLine("");
        return;
      }
      // Each argument is written by its own WriteLine call, so tags do not carry over to the next.
      // A missing or null one gives an empty line.
      for (std::int32_t i = 0; i < count; ++i) {
        const char* text = m_run.IsArgumentMissing(i) ? nullptr : m_run.GetArgument(i)->GetString();
        // The text is copied: writing may run script-visible conversions into shared buffers.
        const std::string line = text != nullptr ? text : "";
        WriteLine(line.c_str());
      }
      return;
    case SurfaceMember::DrawText:
      DrawTextMember();
      return;
    case SurfaceMember::GetStringWidth:
    case SurfaceMember::GetStringHeight: {
      // Only a real string is accepted; other kinds of value raise an error rather than being
      // converted.
      if (count < 1 || m_run.IsArgumentMissing(0) || m_run.GetArgument(0)->GetKind() != ValueKind::String)
        m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const std::string text = m_run.GetArgument(0)->GetStringOrEmpty();
      win::SIZE size{};
      win::HDC dc = m_pixels->GetDC();
      // Without a device context the size stays zero, and so does the result.
      if (dc != nullptr) {
        GetTextExtent(dc, text.c_str(), &size);
        m_pixels->ReleaseDC(dc);
      }
      result->SetInt(static_cast<SurfaceMember>(member_id) == SurfaceMember::GetStringWidth ? size.cx : size.cy);
      return;
    }
    default:
      CIBaseClassImpl::CallMember(member_id);
  }
}
