// The rich edit window classes "RichEdit20A" and "RICHEDIT": the EDIT messages and the rich edit
// messages over a RichDocument, word-wrapped lines in the fonts of every format, keys, mouse and
// links. The older class answers neither redo, text modes, undo limits nor URL detection.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/controls/control_records.h"
#include "platform/controls/richedit_document.h"
#include "platform/controls/richedit_layout.h"
#include "platform/controls/richedit_messages.h"
#include "platform/controls/rtf_reader.h"
#include "platform/controls/rtf_writer.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/system/clipboard.h"
#include "platform/system/module.h"
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/key_state.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {
namespace {

// Keeps one RichState record per window and runs a rich edit control over it. Proc creates the
// record at WM_NCCREATE, hands later messages to Messages and frees the record at WM_NCDESTROY.
// Edits go through the document and then Changed, which drops the wrapped lines, scrolls to the
// caret and may notify the parent; caret moves go through SelectionChanged, which keeps the
// layout. Lines are rebuilt lazily, so code that reads them directly must call EnsureLayout, or a
// helper that does, first. The two window classes share all of this and differ by the version2
// flag.
constexpr win::UINT_PTR kRichCaretTimer = 0xED18;
constexpr win::UINT kRichCaretBlinkMs = 500;
constexpr win::DWORD kRichDefaultLimit = 32767;
// Both streaming directions hand the host's callback a buffer of at most this many bytes, so 10000
// bytes go out as 4096, 4096 and 1808 when the callback takes each block whole.
constexpr std::size_t kStreamBlock = 4096;
// What one stream-in takes at most.
constexpr std::size_t kStreamInLimit = std::size_t{1} << 30;
constexpr win::COLORREF kLinkColour = win::RGB(0, 0, 255);

// One control's whole state. The lines are derived from the document, the client width, the
// margins and the fonts, so a change to one of these has to go through Invalidate; colours, focus
// and selection need just a repaint.
struct RichState {
  win::HWND hwnd = nullptr;
  win::DWORD thread = 0;
  bool version2 = true;
  RichDocument doc;
  // Bounds what Insert adds, that is typing and pasting. Setting the text, streaming in and
  // EM_REPLACESEL do not consult it.
  win::DWORD limit = kRichDefaultLimit;
  // Starts at zero, so the parent gets no EN_CHANGE, EN_VSCROLL or EN_LINK until it asks with
  // EM_SETEVENTMASK. Focus and EN_MAXTEXT notifications are sent whatever the mask holds.
  win::DWORD event_mask = 0;
  win::WPARAM text_mode = win::TM_RICHTEXT | win::TM_MULTILEVELUNDO | win::TM_MULTICODEPAGE;
  bool modified = false, focused = false, caret_shown = false, dragging = false, hide_selection = false;
  bool system_background = true;
  win::COLORREF background = 0;
  int left_margin = 1, right_margin = 1;
  std::vector<int> tab_stops;
  win::HFONT font = nullptr;
  void* ole_callback = nullptr;  // kept for the host; the control never calls it
  // Built for 96 dots per inch, the same figure WM_SETFONT uses to turn pixel heights into twips.
  // FormatRange makes its own cache for the resolution of its target device.
  RichFontCache fonts{96};
  std::vector<RichLine> lines;
  // True only while the lines match the document and the window width; EnsureLayout sets it and
  // Invalidate clears it.
  bool layout_valid = false;
  // Index into lines, not a character position. It can point past the end after the text shrinks,
  // until EnsureLayout pulls it back.
  std::size_t first_line = 0;

  win::DWORD Style() const { return static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE)); }
  // Read from the window style each time rather than cached, so EM_SETREADONLY just changes the
  // style bit and the next edit sees it.
  bool ReadOnly() const { return (Style() & win::ES_READONLY) != 0; }
};

// Every control's record, by window.
ControlRecords<RichState>& States() {
  // Allocated once and never deleted, so the table is not torn down with other statics and a
  // window destroyed late in process exit can still find its record.
  static auto* table = new ControlRecords<RichState>;
  return *table;
}

RichState* StateOf(win::HWND hwnd) { return States().Find(hwnd); }
void AddState(std::unique_ptr<RichState> state) { States().Add(std::move(state)); }
std::unique_ptr<RichState> TakeState(win::HWND hwnd) { return States().Take(hwnd); }

// Sends WM_COMMAND synchronously, with the control id in the low word and the code in the high
// word. The parent's handler runs before this returns and may send messages back to the control,
// so the state should be consistent before the call.
void Notify(const RichState& s, win::WORD code) {
  win::HWND parent = win::GetParent(s.hwnd);
  if (!parent) return;
  const int id = static_cast<int>(win::GetWindowLong(s.hwnd, win::GWL_ID));
  win::SendMessage(parent, win::WM_COMMAND, win::MAKEWPARAM(id & 0xFFFF, code), reinterpret_cast<win::LPARAM>(s.hwnd));
}

// --- Layout -------------------------------------------------------------------------------------

win::RECT FormatRect(const RichState& s) {
  win::RECT r{};
  win::GetClientRect(s.hwnd, &r);
  r.left += s.left_margin;
  // Margins wider than the window give an empty rectangle rather than one whose right edge lies
  // left of its left edge, so the width passed to LayoutLines is never negative.
  r.right = std::max(r.left, r.right - s.right_margin);
  r.top += 1;
  return r;
}

// For changes that can move line breaks or alter line heights. The relayout itself waits for the
// next EnsureLayout, so several changes in a row cost one layout. Callers that change just colours
// or the selection call InvalidateRect directly and keep the lines.
void Invalidate(RichState& s) {
  s.layout_valid = false;
  win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
}

void EnsureLayout(RichState& s) {
  if (s.layout_valid) return;
  const win::RECT r = FormatRect(s);
  win::HDC dc = win::GetDC(s.hwnd);
  s.lines = LayoutLines(s.doc, 0, s.doc.size(), r.right - r.left, dc, s.fonts);
  win::ReleaseDC(s.hwnd, dc);
  s.layout_valid = true;
  // Text may have shrunk above the old scroll position. The subtraction relies on LayoutLines
  // giving at least one line, even for an empty document; PositionAt and ScrollTo rely on the
  // same.
  if (s.first_line >= s.lines.size()) s.first_line = s.lines.size() - 1;
}

std::size_t LineOf(RichState& s, std::size_t position) {
  EnsureLayout(s);
  // The last line whose start is at or before the position.
  auto it = std::upper_bound(s.lines.begin(), s.lines.end(), position,
                             [](std::size_t p, const RichLine& l) { return p < l.start; });
  return it == s.lines.begin() ? 0 : static_cast<std::size_t>(it - s.lines.begin() - 1);
}

std::vector<int> PositionsOf(RichState& s, const RichLine& line) {
  win::HDC dc = win::GetDC(s.hwnd);
  std::vector<int> xs = LinePositions(s.doc, line, dc, s.fonts);
  win::ReleaseDC(s.hwnd, dc);
  return xs;
}

// Counts whole lines from the first visible one, leaving out a line cut off at the bottom. Lines
// differ in height, so the count depends on the scroll position. At least 1 is returned, so that
// paging moves even when the window is shorter than one line.
std::size_t VisibleLines(RichState& s) {
  EnsureLayout(s);
  const win::RECT r = FormatRect(s);
  int y = r.top;
  std::size_t count = 0;
  for (std::size_t i = s.first_line; i < s.lines.size() && y + s.lines[i].height <= r.bottom; ++i, ++count) {
    y += s.lines[i].height;
  }
  return std::max<std::size_t>(count, 1);
}

// Walks down from the first visible line, or up from it for a line scrolled off the top, which
// gives a value above the client area. It reads the lines as they stand, so the layout must
// already be valid and the index in range.
int LineTop(RichState& s, std::size_t line) {
  const win::RECT r = FormatRect(s);
  int y = r.top;
  if (line >= s.first_line) {
    for (std::size_t i = s.first_line; i < line; ++i) y += s.lines[i].height;
  } else {
    for (std::size_t i = line; i < s.first_line; ++i) y -= s.lines[i].height;
  }
  return y;
}

std::size_t PositionAt(RichState& s, int x, int y) {
  EnsureLayout(s);
  const win::RECT r = FormatRect(s);
  std::size_t line = s.first_line;
  int top = r.top;
  if (y < r.top) {
    // A point above the text maps to the line just before the first visible one. During a drag,
    // MoveTo then scrolls to the caret, so each mouse move above the window brings in one more
    // line.
    line = s.first_line > 0 ? s.first_line - 1 : 0;
  } else {
    while (line + 1 < s.lines.size() && top + s.lines[line].height <= y) top += s.lines[line++].height;
  }
  const RichLine& l = s.lines[line];
  const std::vector<int> xs = PositionsOf(s, l);
  const int dx = x - r.left;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    // The caret goes to the nearer edge of the character under the point. With edges at 0, 8 and
    // 16, an offset of 3 gives the line's start, 5 gives one character on, and 13 passes both
    // midpoints and gives the line's end.
    if (dx < (xs[i] + xs[i + 1]) / 2) return l.start + i;
  }
  return l.end;
}

// Puts the given line at the top, held to the last line, so callers may pass an index that is too
// large but must stop negative values themselves. Returns false, with no repaint and no
// notification, when the position does not change.
bool ScrollTo(RichState& s, std::size_t first) {
  EnsureLayout(s);
  first = std::min(first, s.lines.size() - 1);
  if (first == s.first_line) return false;
  s.first_line = first;
  win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  if (s.event_mask & win::ENM_SCROLL) Notify(s, win::EN_VSCROLL);
  return true;
}

void ScrollToCaret(RichState& s) {
  const std::size_t line = LineOf(s, s.doc.model().caret());
  if (line < s.first_line) {
    ScrollTo(s, line);
  } else {
    const std::size_t visible = VisibleLines(s);
    if (line >= s.first_line + visible) ScrollTo(s, line - visible + 1);
  }
}

// --- Changes ------------------------------------------------------------------------------------

void Changed(RichState& s, bool by_user) {
  s.modified = true;
  Invalidate(s);
  ScrollToCaret(s);
  if (by_user || s.version2) {
    if (s.event_mask & win::ENM_CHANGE) Notify(s, win::EN_CHANGE);
  }
}

// Used after the document's selection has already been moved. Ending the typing run keeps text
// typed at the new place apart from what was typed before; the text is unchanged, so the layout
// stays valid.
void SelectionChanged(RichState& s) {
  s.doc.BreakTypingRun();
  win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  ScrollToCaret(s);
}

// Typed or pasted text, held to the limit.
void Insert(RichState& s, std::string text, bool typed) {
  if (s.ReadOnly()) return;
  const std::size_t selected = s.doc.model().selection_end() - s.doc.model().selection_start();
  // Selected text is about to be replaced, so it does not count against the limit. With 100
  // characters, 20 selected and a limit of 90, the room is 90 - 80 = 10. The comparison comes
  // first because the unsigned subtraction would wrap when the text is already over the limit.
  const std::size_t room = s.doc.size() - selected >= s.limit ? 0 : s.limit - (s.doc.size() - selected);
  if (text.size() > room) {
    text.resize(room);
    Notify(s, win::EN_MAXTEXT);
    // With no room at all the selection is left as it was rather than replaced by nothing.
    if (text.empty()) return;
  }
  if (typed) s.doc.Type(text);
  else s.doc.ReplaceSelection(text, true);
  Changed(s, true);
}

// The document stores each line break as CR LF, and Delete and Backspace look for that pair. A
// lone CR, a lone LF and a CR LF each become one pair, so CR CR LF counts as two breaks.
std::string NormalisedBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Replaces the whole document with text in one run of the default format and scrolls back to the
// top.
void SetText(RichState& s, std::string_view text) {
  RichText rich{NormalisedBreaks(text), {}};
  rich.runs.push_back({rich.text.size(), s.doc.default_format()});
  s.doc.SetText(rich);
  s.first_line = 0;
  s.modified = false;
  Changed(s, false);
  // Changed has just set the flag again, so it is cleared a second time: text set by the program
  // counts as unmodified. A parent handling EN_CHANGE inside that call still sees the flag set.
  s.modified = false;
}

bool Copy(RichState& s) {
  const auto& m = s.doc.model();
  // Password controls refuse to copy, and since cutting clears the text only after a successful
  // Copy, they refuse to cut as well.
  if (!m.has_selection() || (s.Style() & win::ES_PASSWORD)) return false;
  const std::string text = s.doc.text().substr(m.selection_start(), m.selection_end() - m.selection_start());
  if (!win::OpenClipboard(s.hwnd)) return false;
  win::EmptyClipboard();
  // CF_TEXT data ends in a null character, so the block is one byte longer than the text, and
  // c_str supplies that byte in the copy below.
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, text.size() + 1);
  if (block) {
    auto* bytes = static_cast<char*>(win::GlobalLock(block));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    win::GlobalUnlock(block);
    // Once the clipboard accepts the block, the system owns it and it must not be freed here; only
    // a refused block is still ours.
    if (!win::SetClipboardData(win::CF_TEXT, block)) win::GlobalFree(block);
  }
  win::CloseClipboard();
  return block != nullptr;
}

void Clear(RichState& s) {
  if (s.ReadOnly() || !s.doc.model().has_selection()) return;
  s.doc.ReplaceSelection(std::string_view{}, true);
  Changed(s, true);
}

void Paste(RichState& s) {
  if (s.ReadOnly() || !win::OpenClipboard(s.hwnd)) return;
  std::string text;
  if (win::HANDLE block = win::GetClipboardData(win::CF_TEXT)) {
    const std::size_t size = win::GlobalSize(block);
    if (const auto* bytes = static_cast<const char*>(win::GlobalLock(block))) {
      // The length is bounded by the block's size because another program's data need not be
      // terminated. When there is a null character, the text stops at the first one.
      text.assign(bytes, strnlen(bytes, size));
      win::GlobalUnlock(block);
    }
  }
  // Closed before inserting, because Insert sends notifications and the parent's handlers may want
  // the clipboard themselves.
  win::CloseClipboard();
  if (!text.empty()) Insert(s, NormalisedBreaks(text), false);
}

bool Undo(RichState& s) {
  if (!s.doc.Undo()) return false;
  Changed(s, true);
  return true;
}

bool Redo(RichState& s) {
  if (!s.doc.Redo()) return false;
  Changed(s, true);
  return true;
}

// --- Streams ------------------------------------------------------------------------------------

win::LRESULT StreamIn(RichState& s, win::WPARAM format, win::EDITSTREAM* stream) {
  if (!stream || !stream->pfnCallback) return 0;
  stream->dwError = 0;
  std::string data;
  std::vector<win::BYTE> block(kStreamBlock);
  while (data.size() < kStreamInLimit) {
    win::LONG got = 0;
    const win::DWORD error = stream->pfnCallback(stream->dwCookie, block.data(), static_cast<win::LONG>(block.size()), &got);
    if (error != 0) {
      stream->dwError = error;
      break;
    }
    if (got <= 0) break;
    // The callback reports its own count, so it is held to the block size; a larger figure would
    // read past the buffer.
    data.append(reinterpret_cast<const char*>(block.data()), std::min<std::size_t>(static_cast<std::size_t>(got), block.size()));
  }
  const bool selection = (format & win::SFF_SELECTION) != 0;
  // A replaced selection takes on the formatting at the insertion point, while a whole new
  // document starts from the default format.
  const CharFormat base = selection ? s.doc.InsertionFormat() : s.doc.default_format();
  RichText rich;
  if ((format & win::SF_RTF) && LooksLikeRtf(data) && !(s.text_mode & win::TM_PLAINTEXT)) {
    // An error from the callback takes precedence over a parse failure, so the host sees the first
    // cause. Whatever the reader managed to put in rich is still inserted.
    if (!ReadRtf(data, base, &rich) && stream->dwError == 0) stream->dwError = static_cast<win::DWORD>(-1);
  } else {
    rich.text = NormalisedBreaks(data);
    rich.runs.push_back({rich.text.size(), base});
  }
  if (selection) {
    s.doc.ReplaceSelection(rich, true);
  } else {
    s.doc.SetText(rich);
    s.first_line = 0;
  }
  Changed(s, false);
  // A freshly loaded document counts as unmodified; text streamed into a selection is an edit and
  // keeps the flag Changed has set.
  if (!selection) s.modified = false;
  return static_cast<win::LRESULT>(rich.text.size());
}

win::LRESULT StreamOut(RichState& s, win::WPARAM format, win::EDITSTREAM* stream) {
  if (!stream || !stream->pfnCallback) return 0;
  stream->dwError = 0;
  const auto& m = s.doc.model();
  const bool selection = (format & win::SFF_SELECTION) != 0;
  const std::size_t start = selection ? m.selection_start() : 0;
  const std::size_t end = selection ? m.selection_end() : s.doc.size();
  std::string data;
  if (format & win::SF_RTF) data = WriteRtf(s.doc.Range(start, end));
  else data = s.doc.text().substr(start, end - start);
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t count = std::min(kStreamBlock, data.size() - at);
    // Copied into its own block because the callback takes a writable buffer; whatever it does
    // there cannot touch the data still to be sent.
    std::vector<win::BYTE> block(data.begin() + static_cast<std::ptrdiff_t>(at),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + count));
    win::LONG done = 0;
    const win::DWORD error = stream->pfnCallback(stream->dwCookie, block.data(), static_cast<win::LONG>(count), &done);
    if (error != 0) {
      stream->dwError = error;
      break;
    }
    if (done <= 0) break;
    // The callback may take less than it was offered, and the next block starts where it stopped:
    // if 1000 of 4096 bytes are taken, sending resumes at byte 1000. The function returns the
    // total accepted.
    at += std::min<std::size_t>(static_cast<std::size_t>(done), count);
  }
  return static_cast<win::LRESULT>(at);
}

// --- Formats ------------------------------------------------------------------------------------

bool ReadCharFormat(const win::LPARAM lparam, CharFormat* out, win::DWORD* mask) {
  const auto* cf = reinterpret_cast<const win::CHARFORMATA*>(lparam);
  // A larger structure is accepted, since its first part has this layout; only the fields of
  // CHARFORMATA are read.
  if (!cf || cf->cbSize < sizeof(win::CHARFORMATA)) return false;
  out->face.assign(cf->szFaceName, strnlen(cf->szFaceName, sizeof cf->szFaceName - 1));
  out->height = std::clamp<win::LONG>(cf->yHeight, 1, 16380);
  out->colour = cf->crTextColor & 0xFFFFFF;
  out->effects = cf->dwEffects;
  *mask = cf->dwMask;
  // An empty face name cannot select a font, so the face is dropped from the change and the other
  // attributes still apply.
  if ((*mask & win::CFM_FACE) && out->face.empty()) *mask &= ~win::CFM_FACE;
  return true;
}

win::LRESULT SetCharFormat(RichState& s, win::WPARAM which, win::LPARAM lparam) {
  CharFormat format;
  win::DWORD mask = 0;
  if (!ReadCharFormat(lparam, &format, &mask)) return 0;
  if (!s.version2) mask &= ~win::CFM_LINK;
  const auto& m = s.doc.model();
  // Plain text mode has one format for everything, so there a change to the selection becomes a
  // change to the whole text and the default.
  const bool all = (which & win::SCF_ALL) || (s.text_mode & win::TM_PLAINTEXT);
  if (which == win::SCF_DEFAULT || all) {
    CharFormat d = s.doc.default_format();
    s.doc.ApplyFormat(0, 0, format, mask);  // what the merge would make of the caret's format
    if (mask & win::CFM_FACE) d.face = format.face;
    if (mask & win::CFM_SIZE) d.height = format.height;
    if (mask & win::CFM_COLOR) {
      d.colour = format.colour;
      d.effects = (d.effects & ~win::CFE_AUTOCOLOR) | (format.effects & win::CFE_AUTOCOLOR);
    }
    // Merges just the effects named in the mask into the default. With bold in the mask but not in
    // the effects, bold is switched off, while italic outside the mask stays as it was.
    const win::DWORD bits = mask & (win::CFM_BOLD | win::CFM_ITALIC | win::CFM_UNDERLINE | win::CFM_STRIKEOUT | win::CFM_LINK);
    d.effects = (d.effects & ~bits) | (format.effects & bits);
    s.doc.SetDefaultFormat(d);
    if (!all) {
      Invalidate(s);
      return 1;
    }
  }
  const std::size_t start = all ? 0 : m.selection_start();
  const std::size_t end = all ? s.doc.size() : m.selection_end();
  s.doc.ApplyFormat(start, end, format, mask);
  // An empty range changes no existing text, so the control is not marked as modified and its
  // layout is kept.
  if (start != end) {
    s.modified = true;
    Invalidate(s);
  }
  return 1;
}

win::LRESULT GetCharFormat(RichState& s, win::WPARAM which, win::LPARAM lparam) {
  auto* cf = reinterpret_cast<win::CHARFORMATA*>(lparam);
  if (!cf || cf->cbSize < sizeof(win::CHARFORMATA)) return 0;
  win::DWORD mask = 0;
  CharFormat f;
  if (which == win::SCF_DEFAULT) {
    f = s.doc.default_format();
    mask = win::CFM_FACE | win::CFM_SIZE | win::CFM_COLOR | win::CFM_BOLD | win::CFM_ITALIC | win::CFM_UNDERLINE |
           win::CFM_STRIKEOUT | win::CFM_LINK;
  } else {
    f = s.doc.RangeFormat(s.doc.model().selection_start(), s.doc.model().selection_end(), &mask);
  }
  if (!s.version2) {
    mask &= ~win::CFM_LINK;
    f.effects &= ~win::CFE_LINK;
  }
  // Clears everything after the size field, which the caller filled in and must keep. This also
  // supplies the terminator for the face name, because strncpy below stops one byte short of the
  // array.
  std::memset(reinterpret_cast<char*>(cf) + sizeof cf->cbSize, 0, sizeof(win::CHARFORMATA) - sizeof cf->cbSize);
  cf->dwMask = mask;
  cf->dwEffects = f.effects;
  cf->yHeight = f.height;
  cf->crTextColor = f.colour;
  std::strncpy(cf->szFaceName, f.face.c_str(), sizeof cf->szFaceName - 1);
  return static_cast<win::LRESULT>(mask);
}

// --- Printing and drawing onto any device context ------------------------------------------------

win::LRESULT FormatRange(RichState& s, bool render, const win::FORMATRANGE* range) {
  if (!range || !range->hdc) return 0;
  win::HDC dc = range->hdc;
  const int dpi_x = std::max(1, win::GetDeviceCaps(dc, win::LOGPIXELSX));
  const int dpi_y = std::max(1, win::GetDeviceCaps(dc, win::LOGPIXELSY));
  // The rectangle comes in twips, 1440 to the inch: 720 twips at 600 dots per inch is 300 pixels.
  const win::RECT r{win::MulDiv(range->rc.left, dpi_x, 1440), win::MulDiv(range->rc.top, dpi_y, 1440),
                    win::MulDiv(range->rc.right, dpi_x, 1440), win::MulDiv(range->rc.bottom, dpi_y, 1440)};
  const std::size_t size = s.doc.size();
  const std::size_t from = range->chrg.cpMin < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(range->chrg.cpMin), size);
  const std::size_t to =
      range->chrg.cpMax < 0 ? size : std::clamp<std::size_t>(static_cast<std::size_t>(range->chrg.cpMax), from, size);
  if (from >= to) return static_cast<win::LRESULT>(from);
  RichFontCache fonts(dpi_y);
  const std::vector<RichLine> lines = LayoutLines(s.doc, from, to, r.right - r.left, dc, fonts);
  const RichPaintColours colours{win::GetSysColor(win::COLOR_WINDOWTEXT), 0, kLinkColour, 0, 0, false};
  const int old_mode = win::SetBkMode(dc, win::TRANSPARENT);
  const win::COLORREF old_text = win::SetTextColor(dc, colours.text);
  int y = r.top;
  std::size_t next = from;
  for (const RichLine& line : lines) {
    if (line.start >= to) break;
    if (y + line.height > r.bottom) break;
    if (render) DrawLine(s.doc, line, dc, fonts, r.left, y, colours, 0, 0, r);
    y += line.height;
    // A line's next lies past its break, so the following page does not start with the break; it
    // is held to the end of the requested range.
    next = std::min(line.next, to);
  }
  win::SetBkMode(dc, old_mode);
  win::SetTextColor(dc, old_text);
  return static_cast<win::LRESULT>(next);
}

// --- Painting -----------------------------------------------------------------------------------

void Paint(RichState& s) {
  win::PAINTSTRUCT ps{};
  win::HDC dc = win::BeginPaint(s.hwnd, &ps);
  if (!dc) return;
  EnsureLayout(s);
  const bool disabled = (s.Style() & win::WS_DISABLED) != 0;
  const win::COLORREF back =
      disabled ? win::GetSysColor(win::COLOR_BTNFACE) : (s.system_background ? win::GetSysColor(win::COLOR_WINDOW) : s.background);
  win::HBRUSH brush = win::CreateSolidBrush(back);
  win::RECT client{};
  win::GetClientRect(s.hwnd, &client);
  // The background is filled here, which is why WM_ERASEBKGND reports the work as done; erasing
  // separately would make each caret blink flicker.
  win::FillRect(dc, &ps.rcPaint, brush);
  win::DeleteObject(brush);
  const RichPaintColours colours{disabled ? win::GetSysColor(win::COLOR_GRAYTEXT) : win::GetSysColor(win::COLOR_WINDOWTEXT),
                                 back,
                                 disabled ? win::GetSysColor(win::COLOR_GRAYTEXT) : kLinkColour,
                                 win::GetSysColor(win::COLOR_HIGHLIGHTTEXT),
                                 win::GetSysColor(win::COLOR_HIGHLIGHT),
                                 true};
  const auto& m = s.doc.model();
  const bool show = m.has_selection() && !s.hide_selection && (s.focused || (s.Style() & win::ES_NOHIDESEL));
  // Equal bounds mean that no text is drawn as selected, so a hidden selection needs no separate
  // drawing path.
  const std::size_t sel_start = show ? m.selection_start() : 0, sel_end = show ? m.selection_end() : 0;
  const win::RECT r = FormatRect(s);
  win::RECT clip{r.left, client.top, r.right, client.bottom};
  int y = r.top;
  for (std::size_t i = s.first_line; i < s.lines.size() && y < r.bottom; ++i) {
    DrawLine(s.doc, s.lines[i], dc, s.fonts, r.left, y, colours, sel_start, sel_end, clip);
    y += s.lines[i].height;
  }
  // The caret is a one pixel wide inverted bar drawn over the finished text. Inverting twice would
  // remove it, so it depends on the background and the line having just been redrawn; a blink is
  // therefore a repaint with caret_shown flipped.
  if (s.focused && s.caret_shown && !m.has_selection()) {
    const std::size_t line = LineOf(s, m.caret());
    if (line >= s.first_line) {
      const std::vector<int> xs = LinePositions(s.doc, s.lines[line], dc, s.fonts);
      // A caret within the line break lies beyond the measured characters, so the index is held to
      // the last edge, the end of the line.
      const int x = r.left + xs[std::min(m.caret() - s.lines[line].start, xs.size() - 1)];
      win::PatBlt(dc, x, LineTop(s, line), 1, s.lines[line].height, win::DSTINVERT);
    }
  }
  win::EndPaint(s.hwnd, &ps);
}

// --- Keys and mouse -----------------------------------------------------------------------------

void MoveTo(RichState& s, std::size_t position, bool extend) {
  s.doc.MoveCaret(position, extend);
  SelectionChanged(s);
}

// Handles navigation and Delete; characters and the Ctrl letter commands arrive as WM_CHAR and go
// to Char. Shift extends the selection. Without it, Left or Right on a selection just drops it and
// puts the caret at that side.
void KeyDown(RichState& s, win::WPARAM key) {
  const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
  const bool control = win::GetKeyState(win::VK_CONTROL) < 0;
  const auto& m = s.doc.model();
  const std::size_t caret = m.caret();
  const std::size_t line = LineOf(s, caret);
  switch (key) {
    case win::VK_LEFT:
      if (!shift && m.has_selection()) MoveTo(s, m.selection_start(), false);
      else MoveTo(s, control ? m.PreviousWordStart(caret) : (caret > 0 ? m.Snap(caret - 1, false) : 0), shift);
      break;
    case win::VK_RIGHT:
      if (!shift && m.has_selection()) MoveTo(s, m.selection_end(), false);
      else MoveTo(s, control ? m.NextWordStart(caret) : m.Snap(std::min(caret + 1, s.doc.size()), true), shift);
      break;
    case win::VK_UP:
    case win::VK_DOWN: {
      if ((key == win::VK_UP && line == 0) || (key == win::VK_DOWN && line + 1 >= s.lines.size())) break;
      const RichLine& from = s.lines[line];
      const std::vector<int> xs = PositionsOf(s, from);
      // Up and Down keep the caret's horizontal place: its x on this line is compared with the
      // midpoints on the neighbouring line, as PositionAt does for the mouse. A shorter neighbour
      // gives its end, and that x becomes the starting point of the next move.
      const int x = xs[std::min(caret - from.start, xs.size() - 1)];
      const RichLine& to = s.lines[key == win::VK_UP ? line - 1 : line + 1];
      const std::vector<int> ys = PositionsOf(s, to);
      std::size_t at = to.end;
      for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        if (x < (ys[i] + ys[i + 1]) / 2) {
          at = to.start + i;
          break;
        }
      }
      MoveTo(s, at, shift);
      break;
    }
    case win::VK_HOME:
      MoveTo(s, control ? 0 : s.lines[line].start, shift);
      break;
    case win::VK_END:
      MoveTo(s, control ? s.doc.size() : s.lines[line].end, shift);
      break;
    case win::VK_PRIOR:
    case win::VK_NEXT: {
      const std::size_t page = VisibleLines(s);
      const std::size_t target = key == win::VK_PRIOR ? (line > page ? line - page : 0) : std::min(line + page, s.lines.size() - 1);
      MoveTo(s, s.lines[target].start, shift);
      break;
    }
    case win::VK_DELETE:
      if (s.ReadOnly()) break;
      if (shift && m.has_selection()) {
        if (Copy(s)) Clear(s);
      } else if (m.has_selection()) {
        Clear(s);
      } else if (caret < s.doc.size()) {
        // A CR LF pair is deleted as one unit; removing just the CR would leave half a break in
        // the text. Backspace does the same in the other direction.
        const std::size_t next = (s.doc.text()[caret] == '\r' && caret + 1 < s.doc.size() && s.doc.text()[caret + 1] == '\n') ? caret + 2 : caret + 1;
        s.doc.Select(caret, next);
        Clear(s);
      }
      break;
    default:
      break;
  }
}

void Char(RichState& s, win::WPARAM wparam) {
  const auto c = static_cast<unsigned char>(wparam & 0xFF);
  const auto& m = s.doc.model();
  switch (c) {
    case 1:  // Ctrl+A
      s.doc.Select(0, s.doc.size());
      SelectionChanged(s);
      return;
    case 3:  // Ctrl+C
      Copy(s);
      return;
    case 22:  // Ctrl+V
      Paste(s);
      return;
    case 24:  // Ctrl+X
      if (!s.ReadOnly() && Copy(s)) Clear(s);
      return;
    case 26:  // Ctrl+Z
      Undo(s);
      return;
    case 25:  // Ctrl+Y
      if (s.version2) Redo(s);
      return;
    case 8: {  // Backspace
      if (s.ReadOnly()) return;
      if (!m.has_selection()) {
        const std::size_t caret = m.caret();
        if (caret == 0) return;
        const std::size_t from = (caret >= 2 && s.doc.text()[caret - 1] == '\n' && s.doc.text()[caret - 2] == '\r') ? caret - 2 : caret - 1;
        // Selecting the character and clearing the selection sends Backspace through the same
        // undoable path as deleting a selection.
        s.doc.Select(caret, from);
      }
      Clear(s);
      return;
    }
    case '\r':
      Insert(s, "\r\n", true);
      return;
    default:
      if (c == '\t' || c >= 0x20) Insert(s, std::string(1, static_cast<char>(c)), true);
      return;
  }
}

// EN_LINK to the parent for a button message over a link; true when the parent took the click.
bool NotifyLink(RichState& s, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (!s.version2 || !(s.event_mask & win::ENM_LINK)) return false;
  // The coordinates are signed 16-bit values: while the mouse is captured they can be negative,
  // and without the cast -5 would read as 65531.
  const int x = static_cast<std::int16_t>(win::LOWORD(lparam));
  const int y = static_cast<std::int16_t>(win::HIWORD(lparam));
  const std::size_t at = PositionAt(s, x, y);
  std::size_t start = 0, end = 0;
  if (!s.doc.LinkRange(at, &start, &end)) return false;
  win::HWND parent = win::GetParent(s.hwnd);
  if (!parent) return false;
  win::ENLINK link{};
  link.nmhdr.hwndFrom = s.hwnd;
  link.nmhdr.idFrom = static_cast<win::UINT_PTR>(win::GetWindowLong(s.hwnd, win::GWL_ID));
  link.nmhdr.code = win::EN_LINK;
  link.msg = message;
  link.wParam = wparam;
  link.lParam = lparam;
  link.chrg = {static_cast<win::LONG>(start), static_cast<win::LONG>(end)};
  return win::SendMessage(parent, win::WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<win::LPARAM>(&link)) != 0;
}

// --- Messages -----------------------------------------------------------------------------------

void ExSetSelection(RichState& s, const win::CHARRANGE& range) {
  const std::size_t size = s.doc.size();
  if (range.cpMin == -1) {
    // The selection goes; the caret stays, or moves to cpMax when that is a position.
    const std::size_t caret = range.cpMax >= 0 && static_cast<std::size_t>(range.cpMax) <= size
                                  ? static_cast<std::size_t>(range.cpMax) : s.doc.model().caret();
    s.doc.MoveCaret(caret, false);
  } else {
    // A negative end stands for the end of the text, so a range of 0 to -1 selects everything.
    // Positions past the end are held to it, and reversed bounds are swapped.
    const std::size_t a = range.cpMin < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(range.cpMin), size);
    const std::size_t b = range.cpMax < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(range.cpMax), size);
    s.doc.Select(std::min(a, b), std::max(a, b));
  }
  SelectionChanged(s);
}

// Copies the range with a terminator, so the caller's buffer needs one byte more than the range is
// long; the structure carries no buffer size to check against. A cpMax below cpMin gives an empty
// string.
win::LRESULT TextRange(const RichState& s, win::TEXTRANGEA* range) {
  if (!range || !range->lpstrText) return 0;
  const std::size_t size = s.doc.size();
  const std::size_t start = range->chrg.cpMin < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(range->chrg.cpMin), size);
  std::size_t end = range->chrg.cpMax < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(range->chrg.cpMax), size);
  end = std::max(end, start);
  std::memcpy(range->lpstrText, s.doc.text().data() + start, end - start);
  range->lpstrText[end - start] = '\0';
  return static_cast<win::LRESULT>(end - start);
}

// The older class passes these messages to DefWindowProc as if it had never heard of them, so
// hosts that probe for features get the default answer.
bool Version2Only(win::UINT message) {
  switch (message) {
    case win::EM_REDO:
    case win::EM_CANREDO:
    case win::EM_SETUNDOLIMIT:
    case win::EM_SETTEXTMODE:
    case win::EM_GETTEXTMODE:
    case win::EM_AUTOURLDETECT:
      return true;
    default:
      return false;
  }
}

win::LRESULT Messages(RichState& s, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (!s.version2 && Version2Only(message)) return win::DefWindowProc(s.hwnd, message, wparam, lparam);
  const auto& m = s.doc.model();
  switch (message) {
    case win::WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lparam);
      SetText(s, text ? text : "");
      return win::TRUE;
    }
    case win::WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lparam);
      if (!buffer || wparam == 0) return 0;
      // The count passed in includes the terminator: 5 with the text "abcdefgh" copies "abcd" and
      // returns 4.
      const std::size_t count = std::min<std::size_t>(wparam - 1, s.doc.size());
      std::memcpy(buffer, s.doc.text().data(), count);
      buffer[count] = '\0';
      return static_cast<win::LRESULT>(count);
    }
    case win::WM_GETTEXTLENGTH:
      return static_cast<win::LRESULT>(s.doc.size());
    case win::WM_SETFONT: {
      s.font = reinterpret_cast<win::HFONT>(wparam);
      win::LOGFONTA lf{};
      if (s.font && win::GetObjectA(s.font, sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
        win::CHARFORMATA cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = win::CFM_FACE | win::CFM_SIZE | win::CFM_BOLD | win::CFM_ITALIC | win::CFM_UNDERLINE | win::CFM_STRIKEOUT;
        std::memcpy(cf.szFaceName, lf.lfFaceName, strnlen(lf.lfFaceName, sizeof cf.szFaceName - 1));
        // Turns a pixel height at 96 dots per inch into twips: a height of -16 gives 16 * 1440 /
        // 96 = 240, which is 12 points. The sign only tells cell height from character height, so
        // it is dropped.
        cf.yHeight = std::max(1, win::MulDiv(std::abs(lf.lfHeight), 1440, 96));
        cf.dwEffects = (lf.lfWeight >= win::FW_BOLD ? win::CFE_BOLD : 0) | (lf.lfItalic ? win::CFE_ITALIC : 0) |
                       (lf.lfUnderline ? win::CFE_UNDERLINE : 0) | (lf.lfStrikeOut ? win::CFE_STRIKEOUT : 0);
        SetCharFormat(s, win::SCF_ALL, reinterpret_cast<win::LPARAM>(&cf));
      }
      Invalidate(s);
      return 0;
    }
    case win::WM_GETFONT:
      return reinterpret_cast<win::LRESULT>(s.font);
    case win::WM_PAINT:
      Paint(s);
      return 0;
    case win::WM_ERASEBKGND:
      return 1;
    case win::WM_SIZE:
      Invalidate(s);
      return 0;
    case win::WM_ENABLE:
      // Paint picks its colours by the disabled style, so the window must be redrawn, though no
      // line moves.
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return 0;
    case win::WM_SETFOCUS:
      s.focused = true;
      s.caret_shown = true;
      win::SetTimer(s.hwnd, kRichCaretTimer, kRichCaretBlinkMs, nullptr);
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      Notify(s, win::EN_SETFOCUS);
      return 0;
    case win::WM_KILLFOCUS:
      s.focused = false;
      s.caret_shown = false;
      win::KillTimer(s.hwnd, kRichCaretTimer);
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      Notify(s, win::EN_KILLFOCUS);
      return 0;
    case win::WM_TIMER:
      if (wparam != kRichCaretTimer) break;
      s.caret_shown = !s.caret_shown;
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return 0;
    case win::WM_KEYDOWN:
      KeyDown(s, wparam);
      return 0;
    case win::WM_CHAR:
      Char(s, wparam);
      return 0;
    case win::WM_LBUTTONDOWN: {
      // The parent is asked first. If it takes the click, focus, caret and capture all stay as
      // they were.
      if (NotifyLink(s, message, wparam, lparam)) return 0;
      if (win::GetFocus() != s.hwnd) win::SetFocus(s.hwnd);
      const std::size_t at = PositionAt(s, static_cast<std::int16_t>(win::LOWORD(lparam)), static_cast<std::int16_t>(win::HIWORD(lparam)));
      MoveTo(s, at, (wparam & win::MK_SHIFT) != 0);
      s.dragging = true;
      // Capture keeps mouse moves coming when the pointer leaves the window, so the drag can
      // continue outside it and the button release is not missed.
      win::SetCapture(s.hwnd);
      return 0;
    }
    case win::WM_MOUSEMOVE:
      if (s.dragging) {
        MoveTo(s, PositionAt(s, static_cast<std::int16_t>(win::LOWORD(lparam)), static_cast<std::int16_t>(win::HIWORD(lparam))), true);
      }
      return 0;
    case win::WM_LBUTTONUP: {
      // Remembered first, because releasing the capture sends WM_CAPTURECHANGED, which clears the
      // flag too.
      const bool was_dragging = s.dragging;
      s.dragging = false;
      if (win::GetCapture() == s.hwnd) win::ReleaseCapture();
      // A release that ends a real drag selection is not a click on a link, so the parent hears
      // about it only when nothing was selected or no drag was under way.
      if (!was_dragging || !m.has_selection()) NotifyLink(s, message, wparam, lparam);
      return 0;
    }
    case win::WM_CAPTURECHANGED:
      s.dragging = false;
      return 0;
    case win::WM_LBUTTONDBLCLK: {
      std::size_t a = 0, b = 0;
      m.WordAt(PositionAt(s, static_cast<std::int16_t>(win::LOWORD(lparam)), static_cast<std::int16_t>(win::HIWORD(lparam))), &a, &b);
      s.doc.Select(a, b);
      SelectionChanged(s);
      return 0;
    }
    case win::WM_MOUSEWHEEL: {
      const int delta = static_cast<std::int16_t>(win::HIWORD(wparam));
      // One wheel notch of 120 moves three lines, and turning away from the user, a positive
      // delta, scrolls towards the start.
      const long lines = -delta / 40;
      ScrollTo(s, static_cast<std::size_t>(std::max<long>(0, static_cast<long>(s.first_line) + lines)));
      return 0;
    }
    case win::WM_VSCROLL:
    case win::EM_SCROLL: {
      EnsureLayout(s);
      const int request = static_cast<int>(win::LOWORD(wparam));
      const long page = static_cast<long>(VisibleLines(s));
      long delta = 0;
      switch (request) {
        case win::SB_LINEUP: delta = -1; break;
        case win::SB_LINEDOWN: delta = 1; break;
        case win::SB_PAGEUP: delta = -page; break;
        case win::SB_PAGEDOWN: delta = page; break;
        default:
          // EM_SCROLL knows just the four line and page requests above; the scroll bar message
          // also has top, bottom and thumb positions, whose thumb value is taken as a line index.
          if (message == win::EM_SCROLL) return 0;
          if (request == win::SB_TOP) delta = -static_cast<long>(s.first_line);
          else if (request == win::SB_BOTTOM) delta = static_cast<long>(s.lines.size());
          else if (request == win::SB_THUMBPOSITION || request == win::SB_THUMBTRACK)
            delta = static_cast<long>(win::HIWORD(wparam)) - static_cast<long>(s.first_line);
          break;
      }
      const std::size_t before = s.first_line;
      ScrollTo(s, static_cast<std::size_t>(std::max<long>(0, static_cast<long>(s.first_line) + delta)));
      const long moved = static_cast<long>(s.first_line) - static_cast<long>(before);
      if (message == win::WM_VSCROLL) return 0;
      // Reports the lines actually moved, which may be fewer than requested near either end, in
      // the low word with TRUE above it. One line up gives 0x1FFFF, since -1 is cut to 16 bits.
      return static_cast<win::LRESULT>((static_cast<win::DWORD>(win::TRUE) << 16) | (static_cast<win::DWORD>(moved) & 0xFFFF));
    }
    case win::EM_LINESCROLL:
      EnsureLayout(s);
      ScrollTo(s, static_cast<std::size_t>(std::max<long>(0, static_cast<long>(s.first_line) + static_cast<std::int32_t>(lparam))));
      return win::TRUE;
    case win::EM_SCROLLCARET:
      ScrollToCaret(s);
      return 0;
    case win::WM_COPY:
      Copy(s);
      return 0;
    case win::WM_CUT:
      if (!s.ReadOnly() && Copy(s)) Clear(s);
      return 0;
    case win::WM_PASTE:
      Paste(s);
      return 0;
    case win::WM_CLEAR:
      Clear(s);
      return 0;
    case win::WM_UNDO:
    case win::EM_UNDO:
      return Undo(s) ? win::TRUE : win::FALSE;
    case win::EM_REDO:
      return Redo(s) ? win::TRUE : win::FALSE;
    case win::EM_CANUNDO:
      return s.doc.CanUndo() ? win::TRUE : win::FALSE;
    case win::EM_CANREDO:
      return s.doc.CanRedo() ? win::TRUE : win::FALSE;
    case win::EM_EMPTYUNDOBUFFER:
      s.doc.EmptyUndo();
      return 0;
    case win::EM_SETUNDOLIMIT: {
      s.doc.SetUndoMode(s.doc.multilevel(), static_cast<std::size_t>(wparam));
      return static_cast<win::LRESULT>(s.doc.undo_limit());
    }
    case win::EM_SETTEXTMODE: {
      if (s.doc.size() != 0) return 1;  // only an empty control changes its mode
      win::WPARAM mode = s.text_mode;
      // The mode is three independent pairs of flags, and a pair changes only when the request
      // names one of its members. Asking just for plain text therefore leaves the undo and code
      // page choices alone.
      if (wparam & (win::TM_PLAINTEXT | win::TM_RICHTEXT)) mode = (mode & ~(win::TM_PLAINTEXT | win::TM_RICHTEXT)) | (wparam & (win::TM_PLAINTEXT | win::TM_RICHTEXT));
      if (wparam & (win::TM_SINGLELEVELUNDO | win::TM_MULTILEVELUNDO)) mode = (mode & ~(win::TM_SINGLELEVELUNDO | win::TM_MULTILEVELUNDO)) | (wparam & (win::TM_SINGLELEVELUNDO | win::TM_MULTILEVELUNDO));
      if (wparam & (win::TM_SINGLECODEPAGE | win::TM_MULTICODEPAGE)) mode = (mode & ~(win::TM_SINGLECODEPAGE | win::TM_MULTICODEPAGE)) | (wparam & (win::TM_SINGLECODEPAGE | win::TM_MULTICODEPAGE));
      s.text_mode = mode;
      const bool multi = (mode & win::TM_MULTILEVELUNDO) != 0;
      // Single-level undo means a limit of 1. Going back to multiple levels keeps a limit above 1
      // and otherwise takes 100, since the old limit of 1 would still allow just one step.
      s.doc.SetUndoMode(multi, multi ? (s.doc.undo_limit() > 1 ? s.doc.undo_limit() : 100) : 1);
      return 0;
    }
    case win::EM_GETTEXTMODE:
      return static_cast<win::LRESULT>(s.text_mode);
    case win::EM_GETSEL: {
      const auto start = static_cast<win::DWORD>(m.selection_start());
      const auto end = static_cast<win::DWORD>(m.selection_end());
      if (wparam) *reinterpret_cast<win::DWORD*>(wparam) = start;
      if (lparam) *reinterpret_cast<win::DWORD*>(lparam) = end;
      // The packed result has 16 bits for each end, so a position of 70000 reads as 65535 there;
      // the values written through the pointers are complete.
      return static_cast<win::LRESULT>(std::min<win::DWORD>(start, 0xFFFF) | (std::min<win::DWORD>(end, 0xFFFF) << 16));
    }
    case win::EM_SETSEL:
      ExSetSelection(s, {static_cast<win::LONG>(static_cast<std::int32_t>(wparam)), static_cast<win::LONG>(static_cast<std::int32_t>(lparam))});
      return 0;
    case win::EM_EXGETSEL:
      if (auto* range = reinterpret_cast<win::CHARRANGE*>(lparam)) {
        range->cpMin = static_cast<win::LONG>(m.selection_start());
        range->cpMax = static_cast<win::LONG>(m.selection_end());
      }
      return 0;
    case win::EM_EXSETSEL:
      if (const auto* range = reinterpret_cast<const win::CHARRANGE*>(lparam)) ExSetSelection(s, *range);
      return static_cast<win::LRESULT>(m.selection_end());
    case win::EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lparam);
      if (s.doc.model().has_selection() || (text && *text)) {
        // The host's wparam decides whether the replacement can be undone. An empty string with a
        // selection deletes it; with neither there is nothing to do and no change is reported.
        s.doc.ReplaceSelection(NormalisedBreaks(text ? text : ""), wparam != 0);
        Changed(s, false);
      }
      return 0;
    }
    case win::EM_GETMODIFY:
      return s.modified ? win::TRUE : win::FALSE;
    case win::EM_SETMODIFY:
      s.modified = wparam != 0;
      return 0;
    case win::EM_LIMITTEXT:
      // Zero asks for the default maximum, not for an empty control. Lowering the limit does not
      // cut text that is already there.
      s.limit = wparam == 0 ? 65536 : static_cast<win::DWORD>(std::min<win::WPARAM>(wparam, 0x7FFFFFFF));
      return 0;
    case win::EM_EXLIMITTEXT:
      s.limit = lparam <= 0 ? 65536 : static_cast<win::DWORD>(std::min<win::LPARAM>(lparam, 0x7FFFFFFF));
      return 0;
    case win::EM_GETLIMITTEXT:
      return static_cast<win::LRESULT>(s.limit);
    case win::EM_GETFIRSTVISIBLELINE:
      EnsureLayout(s);
      return static_cast<win::LRESULT>(s.first_line);
    case win::EM_GETLINECOUNT:
      EnsureLayout(s);
      return static_cast<win::LRESULT>(s.lines.size());
    case win::EM_LINEINDEX: {
      EnsureLayout(s);
      const auto arg = static_cast<std::int32_t>(wparam);
      const std::size_t line = arg == -1 ? LineOf(s, m.caret()) : static_cast<std::size_t>(arg);
      // An argument of -1 means the caret's line; other negative values and lines past the end
      // give -1.
      if (arg < -1 || line >= s.lines.size()) return -1;
      return static_cast<win::LRESULT>(s.lines[line].start);
    }
    case win::EM_LINELENGTH: {
      const auto index = static_cast<std::int32_t>(wparam);
      if (index < 0) return 0;
      // The argument is a character position anywhere on the line, not a line number. The length
      // leaves out the line break.
      const RichLine& line = s.lines[LineOf(s, std::min<std::size_t>(static_cast<std::size_t>(index), s.doc.size()))];
      return static_cast<win::LRESULT>(line.end - line.start);
    }
    case win::EM_GETLINE: {
      EnsureLayout(s);
      auto* buffer = reinterpret_cast<char*>(lparam);
      if (!buffer || wparam >= s.lines.size()) return 0;
      win::WORD capacity = 0;
      // The caller puts the buffer's capacity in its first two bytes, so it must be read before
      // the text overwrites it. No terminator is added; the returned count tells how much was
      // copied.
      std::memcpy(&capacity, buffer, sizeof capacity);
      const RichLine& line = s.lines[wparam];
      const std::size_t count = std::min<std::size_t>(capacity, line.end - line.start);
      std::memcpy(buffer, s.doc.text().data() + line.start, count);
      return static_cast<win::LRESULT>(count);
    }
    case win::EM_LINEFROMCHAR:
    case win::EM_EXLINEFROMCHAR: {
      const auto index = static_cast<std::int64_t>(message == win::EM_LINEFROMCHAR ? static_cast<std::int32_t>(wparam) : lparam);
      // A negative position asks for the line on which the selection starts.
      const std::size_t at = index < 0 ? m.selection_start() : std::min<std::size_t>(static_cast<std::size_t>(index), s.doc.size());
      return static_cast<win::LRESULT>(LineOf(s, at));
    }
    case win::EM_SETREADONLY: {
      const win::DWORD style = s.Style();
      win::SetWindowLong(s.hwnd, win::GWL_STYLE, static_cast<win::LONG>(wparam ? style | win::ES_READONLY : style & ~win::ES_READONLY));
      return win::TRUE;
    }
    case win::EM_SETTABSTOPS: {
      const auto* stops = reinterpret_cast<const int*>(lparam);
      if (wparam > 0 && !stops) return win::FALSE;
      s.tab_stops.assign(stops, stops + wparam);
      return win::TRUE;
    }
    case win::EM_SETMARGINS:
      if (wparam & win::EC_LEFTMARGIN) s.left_margin = win::LOWORD(lparam);
      if (wparam & win::EC_RIGHTMARGIN) s.right_margin = win::HIWORD(lparam);
      Invalidate(s);
      return 0;
    case win::EM_GETMARGINS:
      return static_cast<win::LRESULT>((static_cast<win::DWORD>(s.right_margin) << 16) | (static_cast<win::DWORD>(s.left_margin) & 0xFFFF));
    case win::EM_CANPASTE:
      return (wparam == 0 || wparam == win::CF_TEXT) && win::IsClipboardFormatAvailable(win::CF_TEXT) ? win::TRUE : win::FALSE;
    case win::EM_HIDESELECTION:
      s.hide_selection = wparam != 0;
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return 0;
    case win::EM_SELECTIONTYPE: {
      const std::size_t count = m.selection_end() - m.selection_start();
      if (count == 0) return win::SEL_EMPTY;
      return count > 1 ? (win::SEL_TEXT | win::SEL_MULTICHAR) : win::SEL_TEXT;
    }
    case win::EM_SETBKGNDCOLOR: {
      // The colour in use so far is worked out before either field changes, because the host gets
      // it back as the result.
      const win::COLORREF previous = s.system_background ? win::GetSysColor(win::COLOR_WINDOW) : s.background;
      s.system_background = wparam != 0;
      s.background = static_cast<win::COLORREF>(lparam) & 0xFFFFFF;
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return static_cast<win::LRESULT>(previous);
    }
    case win::EM_SETCHARFORMAT:
      return SetCharFormat(s, wparam, lparam);
    case win::EM_GETCHARFORMAT:
      return GetCharFormat(s, wparam, lparam);
    case win::EM_SETEVENTMASK: {
      const win::DWORD previous = s.event_mask;
      s.event_mask = static_cast<win::DWORD>(lparam);
      return static_cast<win::LRESULT>(previous);
    }
    case win::EM_GETEVENTMASK:
      return static_cast<win::LRESULT>(s.event_mask);
    case win::EM_SETOLECALLBACK:
      s.ole_callback = reinterpret_cast<void*>(lparam);
      return win::TRUE;
    case win::EM_AUTOURLDETECT:
      s.doc.SetUrlDetection(wparam != 0);
      Invalidate(s);
      return 0;
    case win::EM_FINDTEXT: {
      const auto* find = reinterpret_cast<const win::FINDTEXTA*>(lparam);
      if (!find || !find->lpstrText) return -1;
      return static_cast<win::LRESULT>(s.doc.Find(find->lpstrText, find->chrg.cpMin, find->chrg.cpMax, static_cast<win::DWORD>(wparam)));
    }
    case win::EM_GETTEXTRANGE:
      return TextRange(s, reinterpret_cast<win::TEXTRANGEA*>(lparam));
    case win::EM_STREAMIN:
      return StreamIn(s, wparam, reinterpret_cast<win::EDITSTREAM*>(lparam));
    case win::EM_STREAMOUT:
      return StreamOut(s, wparam, reinterpret_cast<win::EDITSTREAM*>(lparam));
    case win::EM_FORMATRANGE:
      return FormatRange(s, wparam != 0, reinterpret_cast<const win::FORMATRANGE*>(lparam));
    default:
      break;
  }
  return win::DefWindowProc(s.hwnd, message, wparam, lparam);
}

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam, bool version2) {
  RichState* s = StateOf(hwnd);
  if (message == win::WM_NCCREATE) {
    // The record must exist before the base handling continues, since messages for a window
    // without one go straight to DefWindowProc. The initial text is put into the document
    // directly, not through SetText, so creation sends no notification.
    auto state = std::make_unique<RichState>();
    state->hwnd = hwnd;
    state->thread = win::GetCurrentThreadId();
    state->version2 = version2;
    if (!version2) {
      state->text_mode = win::TM_RICHTEXT | win::TM_SINGLELEVELUNDO | win::TM_SINGLECODEPAGE;
      state->doc.SetUndoMode(false, 1);
    }
    const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lparam);
    if (create && create->lpszName) {
      RichText rich{NormalisedBreaks(create->lpszName), {}};
      rich.runs.push_back({rich.text.size(), state->doc.default_format()});
      state->doc.SetText(rich);
    }
    AddState(std::move(state));
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  if (!s) return win::DefWindowProc(hwnd, message, wparam, lparam);
  if (message == win::WM_NCDESTROY) {
    win::KillTimer(hwnd, kRichCaretTimer);
    // The returned owner is dropped at once, which destroys the record. From here s points to
    // freed memory, so just the window handle is used.
    TakeState(hwnd);
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  return Messages(*s, message, wparam, lparam);
}

win::LRESULT RichEdit2Proc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  return Proc(hwnd, message, wparam, lparam, true);
}

win::LRESULT RichEdit1Proc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  return Proc(hwnd, message, wparam, lparam, false);
}

std::mutex g_only_version1_lock;
bool g_only_version1 = false;

bool OnlyVersion1() {
  std::lock_guard<std::mutex> guard(g_only_version1_lock);
  // The flag set by the program wins over the environment; clearing it does not override the
  // variable. That counts as set for values other than an empty string or exactly "0" and is read
  // again on each call.
  if (g_only_version1) return true;
  const char* env = std::getenv("MARQUEE_RICHEDIT1_ONLY");
  return env && *env && std::strcmp(env, "0") != 0;
}

bool LoadRichEdit2() { return !OnlyVersion1() && RegisterRichEditClass(true); }
bool LoadRichEdit1() { return RegisterRichEditClass(false); }

}  // namespace

bool RegisterRichEditClass(bool version2) {
  win::WNDCLASS wc{};
  // Without this style Windows sends a second button press instead of WM_LBUTTONDBLCLK, and
  // double-click word selection would not work.
  wc.style = win::CS_DBLCLKS;
  wc.lpfnWndProc = version2 ? &RichEdit2Proc : &RichEdit1Proc;
  wc.hCursor = win::LoadCursor(nullptr, win::IDC_IBEAM);
  wc.lpszClassName = version2 ? kRichEdit2ClassName : kRichEdit1ClassName;
  // A class that already exists counts as success, so loading the same module again does not fail.
  return win::RegisterClass(&wc) != 0 || win::GetLastError() == win::ERROR_CLASS_ALREADY_EXISTS;
}

void SetOnlyRichEdit1Loadable(bool only) {
  std::lock_guard<std::mutex> guard(g_only_version1_lock);
  g_only_version1 = only;
}

void RegisterRichEditModules() {
  // Safe to call repeatedly and from several threads: the modules are added once. The window
  // classes are not registered here but when a module's load function runs, so the check for the
  // older version is made at that time.
  static std::once_flag once;
  std::call_once(once, [] {
    platform::BuiltinModule v2;
    v2.name = kRichEdit2Module;
    v2.load = &LoadRichEdit2;
    platform::RegisterBuiltinModule(v2);
    platform::BuiltinModule v1;
    v1.name = kRichEdit1Module;
    v1.load = &LoadRichEdit1;
    platform::RegisterBuiltinModule(v1);
  });
}

}  // namespace platform::controls
