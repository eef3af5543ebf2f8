// Screen modes of the DIB-section kinds: full-screen windows switch the mode and restore it.
#include <cstring>

#include "graphics/surface/dib_section_surface.h"
#include "platform/window/window.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace {

constexpr win::DWORD kFullScreenStyle = win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN;

}  // namespace

// Modes are asked for by number from 0 until the system has no more or the callback answers 0. The
// result is 0 either way, so it does not tell an early stop from a full run.
int cDibSectionSurface::EnumDisplayModes(DisplayModeCallback callback, std::uintptr_t user) {
  if (!callback) return 0;
  for (win::DWORD n = 0;; ++n) {
    win::DEVMODE mode{};
    mode.dmSize = sizeof mode;
    if (!win::EnumDisplaySettingsA(nullptr, n, &mode)) break;
    const DisplayModeInfo info{static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                               static_cast<int>(mode.dmBitsPerPel)};
    if (!callback(&info, user)) break;
  }
  return 0;
}

int cDibSectionSurface::SetDisplayMode(win::HWND window, int width, int height, int bpp) {
  // Only the first switch saves mode and rectangle. Going from the desktop to 800x600 and then to
  // 1024x768 therefore still restores the desktop.
  const bool first = !m_modeChanged;
  if (first) {
    if (window) win::GetWindowRect(window, &m_savedRect);
    m_savedMode = {};
    m_savedMode.dmSize = sizeof m_savedMode;
    win::EnumDisplaySettingsA(nullptr, win::ENUM_CURRENT_SETTINGS, &m_savedMode);
  }
  win::DEVMODE mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = win::DM_BITSPERPEL | win::DM_PELSWIDTH | win::DM_PELSHEIGHT;
  mode.dmPelsWidth = static_cast<win::DWORD>(width);
  mode.dmPelsHeight = static_cast<win::DWORD>(height);
  mode.dmBitsPerPel = static_cast<win::DWORD>(bpp);
  // A refused mode returns before the window is touched and before m_modeChanged is set, so the
  // next attempt saves the state afresh.
  if (win::ChangeDisplaySettingsA(&mode, 0) != win::DISP_CHANGE_SUCCESSFUL) return 0;
  if (window) {
    // The window's own style is kept from the first switch, so that a second one cannot lose it.
    const win::LONG style = win::GetWindowLong(window, win::GWL_STYLE);
    if (first) m_savedStyle = style;
    win::SetWindowLong(window, win::GWL_STYLE, static_cast<win::LONG>(kFullScreenStyle));
    win::SetWindowPos(window, nullptr, 0, 0, width, height, win::SWP_SHOWWINDOW | win::SWP_NOZORDER);
  }
  m_modeChanged = 1;
  return 1;
}

int cDibSectionSurface::RestoreDisplayMode(win::HWND window) {
  if (!m_modeChanged) return 0;
  const win::LONG result = win::ChangeDisplaySettingsA(&m_savedMode, 0);
  // A failed restore hands back the system's non-zero code and keeps m_modeChanged set, so the
  // call can be repeated.
  if (result != 0) return result;
  int answer = 0;
  if (window) {
    win::SetWindowLong(window, win::GWL_STYLE, m_savedStyle);
    // The saved rectangle holds edges, while the call wants a size: left 100 and right 740 give a
    // width of 640.
    answer = win::SetWindowPos(window, nullptr, m_savedRect.left, m_savedRect.top, m_savedRect.right - m_savedRect.left,
                               m_savedRect.bottom - m_savedRect.top, win::SWP_NOZORDER);
  }
  m_modeChanged = 0;
  return answer;
}

void cDibSectionSurface::CopyDisplayState(cSurface* other) {
  // A surface of another kind has no such state and is ignored. The source keeps its own copy.
  auto* from = dynamic_cast<cDibSectionSurface*>(other);
  if (!from || from == this) return;
  m_modeChanged = from->m_modeChanged;
  m_savedRect = from->m_savedRect;
  m_savedMode = from->m_savedMode;
  m_savedStyle = from->m_savedStyle;
}
