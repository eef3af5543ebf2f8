/*
 * Draws a label, rectangle, frame or etched line chosen by the type bits of the window style, and
 * handles the messages that change what is shown. StaticProc passes WM_PAINT to Paint, which draws
 * the sunken edge, selects the font, and leaves labels to PaintText and plain frames to FrameIn.
 * The font is held as a window property and the text by the default window procedure, so no
 * variables here outlive a message. Changes of text or enabled state invalidate the window, and
 * the next painting reads the new values.
 */
#include "platform/controls/static_control.h"

#include <string>

#include "platform/controls/control_classes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {

namespace {

constexpr const char* kFontProperty = "#StaticFont";

win::DWORD StyleOf(win::HWND hwnd) { return static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE)); }

// Draws a frame one pixel thick as four filled strips inside r, whose right and bottom are
// exclusive: for {0, 0, 10, 5} the right strip is {9, 0, 10, 5} and the bottom one {0, 4, 10, 5}.
// An empty rectangle must return early, or the right and bottom strips would land outside it.
void FrameIn(win::HDC dc, const win::RECT& r, int colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  win::HBRUSH brush = win::GetSysColorBrush(colour);
  const win::RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                              {r.left, r.bottom - 1, r.right, r.bottom},
                              {r.left, r.top, r.left + 1, r.bottom},
                              {r.right - 1, r.top, r.right, r.bottom}};
  for (const win::RECT& side : sides) win::FillRect(dc, &side, brush);
}

void PaintText(win::HWND hwnd, win::HDC dc, win::DWORD style, const win::RECT& area) {
  win::HBRUSH brush = ControlBrush(hwnd, dc, win::WM_CTLCOLORSTATIC, win::COLOR_WINDOWTEXT);
  // The fill comes before the return for empty text, so a label whose text was cleared still wipes
  // the old words.
  win::FillRect(dc, &area, brush);
  win::UINT format = win::DT_EXPANDTABS;
  switch (style & win::SS_TYPEMASK) {
    case win::SS_CENTER: format |= win::DT_CENTER | win::DT_WORDBREAK; break;
    case win::SS_RIGHT: format |= win::DT_RIGHT | win::DT_WORDBREAK; break;
    case win::SS_SIMPLE: format |= win::DT_SINGLELINE; break;
    // Without DT_WORDBREAK or DT_SINGLELINE, lines break just at the line breaks in the text
    // itself.
    case win::SS_LEFTNOWORDWRAP: break;
    default: format |= win::DT_WORDBREAK; break;
  }
  if (style & win::SS_NOPREFIX) format |= win::DT_NOPREFIX;
  const std::string text = wm::WindowText(hwnd);
  if (text.empty()) return;
  win::RECT rect = area;
  win::SetBkMode(dc, win::TRANSPARENT);
  // This must follow ControlBrush, so that the grey of a disabled label replaces a text colour the
  // parent chose there.
  if (!win::IsWindowEnabled(hwnd)) win::SetTextColor(dc, win::GetSysColor(win::COLOR_GRAYTEXT));
  win::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

void Paint(win::HWND hwnd, win::HDC dc) {
  const win::DWORD style = StyleOf(hwnd);
  win::RECT area{};
  win::GetClientRect(hwnd, &area);
  // BF_ADJUST shrinks area by the edge drawn, so the drawing below stays inside it: a 100 by 20
  // client area becomes {1, 1, 99, 19}.
  if (style & win::SS_SUNKEN) win::DrawEdge(dc, &area, win::BDR_SUNKENOUTER, win::BF_RECT | win::BF_ADJUST);
  auto font = reinterpret_cast<win::HFONT>(win::GetProp(hwnd, kFontProperty));
  win::HGDIOBJ old_font = win::SelectObject(dc, font ? font : win::GetStockObject(win::DEFAULT_GUI_FONT));
  switch (style & win::SS_TYPEMASK) {
    case win::SS_LEFT:
    case win::SS_CENTER:
    case win::SS_RIGHT:
    case win::SS_SIMPLE:
    case win::SS_LEFTNOWORDWRAP: PaintText(hwnd, dc, style, area); break;
    case win::SS_BLACKRECT: win::FillRect(dc, &area, win::GetSysColorBrush(win::COLOR_WINDOWFRAME)); break;
    case win::SS_GRAYRECT: win::FillRect(dc, &area, win::GetSysColorBrush(win::COLOR_BTNSHADOW)); break;
    case win::SS_WHITERECT: win::FillRect(dc, &area, win::GetSysColorBrush(win::COLOR_WINDOW)); break;
    case win::SS_BLACKFRAME: FrameIn(dc, area, win::COLOR_WINDOWFRAME); break;
    case win::SS_GRAYFRAME: FrameIn(dc, area, win::COLOR_BTNSHADOW); break;
    case win::SS_WHITEFRAME: FrameIn(dc, area, win::COLOR_WINDOW); break;
    case win::SS_ETCHEDHORZ: win::DrawEdge(dc, &area, win::EDGE_ETCHED, win::BF_TOP); break;
    case win::SS_ETCHEDVERT: win::DrawEdge(dc, &area, win::EDGE_ETCHED, win::BF_LEFT); break;
    case win::SS_ETCHEDFRAME: win::DrawEdge(dc, &area, win::EDGE_ETCHED, win::BF_RECT); break;
    default: break;  // kinds without a drawing of their own
  }
  // The font is put back before StaticProc calls EndPaint, so the device context does not leave
  // with the control's font still selected.
  if (old_font) win::SelectObject(dc, old_font);
}

}  // namespace

win::LRESULT StaticProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_NCHITTEST:
      if (!(StyleOf(hwnd) & win::SS_NOTIFY)) return win::HTTRANSPARENT;
      break;
    // Drops the property and leaves the font alone: it belongs to whoever sent WM_SETFONT.
    case win::WM_NCDESTROY: win::RemoveProp(hwnd, kFontProperty); break;
    case win::WM_ERASEBKGND: return 1;  // WM_PAINT draws what the control shows
    case win::WM_PAINT: {
      win::PAINTSTRUCT paint{};
      win::HDC dc = win::BeginPaint(hwnd, &paint);
      if (dc) Paint(hwnd, dc);
      win::EndPaint(hwnd, &paint);
      return 0;
    }
    case win::WM_SETTEXT: {
      // The default procedure stores the text first, so the repaint asked for next reads the new
      // one.
      const win::LRESULT answer = win::DefWindowProc(hwnd, message, wparam, lparam);
      win::InvalidateRect(hwnd, nullptr, win::TRUE);
      return answer;
    }
    case win::WM_ENABLE: win::InvalidateRect(hwnd, nullptr, win::TRUE); return 0;
    case win::WM_SETFONT:
      // A null font removes the property, after which Paint falls back to DEFAULT_GUI_FONT and
      // WM_GETFONT answers null. The low word of lparam says whether to repaint at once.
      if (wparam) {
        win::SetProp(hwnd, kFontProperty, reinterpret_cast<win::HANDLE>(wparam));
      } else {
        win::RemoveProp(hwnd, kFontProperty);
      }
      if (win::LOWORD(static_cast<std::uintptr_t>(lparam))) win::InvalidateRect(hwnd, nullptr, win::TRUE);
      return 0;
    case win::WM_GETFONT: return reinterpret_cast<win::LRESULT>(win::GetProp(hwnd, kFontProperty));
    case win::WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & win::SS_NOTIFY) NotifyParent(hwnd, win::STN_CLICKED);
      return 0;
    case win::WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & win::SS_NOTIFY) NotifyParent(hwnd, win::STN_DBLCLK);
      return 0;
    default: break;
  }
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace platform::controls
