/*
 * Answers mode enumeration and mode switches for the headless desktop, from a built-in table or
 * from the list a display back-end supplies. ChangeMode checks a request against the same GetMode
 * that enumeration uses, then updates the layout, the screen format and the desktop rectangle
 * before it tells the windows. The layout has its own mutex, taken and released separately from
 * the kernel lock.
 */
#include "platform/window/headless_modes.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/gdi/display_modes.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/wm_state.h"

namespace platform::wm {
namespace {

constexpr int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
// The 4 in GetMode's index arithmetic is the length of this array; adding a depth means changing
// it there too.
constexpr int kDepths[] = {8, 16, 24, 32};

struct Layout {
  std::mutex lock;
  DisplayLayout layout;
};
Layout& TheLayout() {
  static auto* layout = new Layout;
  return *layout;
}

gdi::DisplayMode StartingMode() {
  win::DEVMODE registry{};
  win::EnumDisplaySettingsA(nullptr, win::ENUM_REGISTRY_SETTINGS, &registry);
  return {static_cast<int>(registry.dmPelsWidth), static_cast<int>(registry.dmPelsHeight),
          static_cast<int>(registry.dmBitsPerPel), static_cast<int>(registry.dmDisplayFrequency)};
}

class HeadlessModes final : public gdi::DisplayModeBackend {
 public:
  bool GetMode(win::DWORD number, gdi::DisplayMode* mode) override {
    if (number == 0) {
      *mode = StartingMode();
      return true;
    }
    // Mode 7 has index 6: row 6 / 4 = 1 is 800x600 and depth 6 % 4 = 2 is 24 bits.
    const win::DWORD index = number - 1;
    {
      Layout& l = TheLayout();
      std::lock_guard<std::mutex> guard(l.lock);
      if (!l.layout.modes.empty()) {
        // A false answer ends an enumeration, and ChangeMode's loop relies on it to stop.
        if (index >= l.layout.modes.size()) return false;
        *mode = l.layout.modes[index];
        return true;
      }
    }
    if (index >= std::size(kSizes) * std::size(kDepths)) return false;
    *mode = {kSizes[index / 4][0], kSizes[index / 4][1], kDepths[index % 4], 60};
    return true;
  }

  win::LONG ChangeMode(const gdi::DisplayMode* wanted, win::DWORD flags) override {
    const gdi::DisplayMode target = wanted ? *wanted : StartingMode();
    bool known = false;
    gdi::DisplayMode m;
    // GetMode locks the layout's non-recursive mutex, so this loop must run without it. Mode 0
    // takes part, which lets the starting mode pass even if the list lacks it. The frequency is
    // not compared: a request for 75 Hz matches and still becomes 60 below.
    for (win::DWORD n = 0; GetMode(n, &m); ++n) {
      known = known || (m.width == target.width && m.height == target.height && m.bits_per_pixel == target.bits_per_pixel);
    }
    if (!known) return win::DISP_CHANGE_BADMODE;
    if (flags != 0) return win::DISP_CHANGE_SUCCESSFUL;  // a test or a registry update: nothing changes now
    {
      Layout& l = TheLayout();
      std::lock_guard<std::mutex> guard(l.lock);
      l.layout.primary_width = 0;  // one logical screen from now on
      l.layout.primary_height = 0;
    }
    // Handles are gathered under the kernel lock and the messages sent after it is released, since
    // window procedures run during the sends and may create or destroy windows.
    std::vector<win::HWND> tops;
    {
      KernelLock lock(KernelMutex());
      gdi::SetCurrentScreenMode({target.width, target.height, target.bits_per_pixel, 60});
      State& s = TheState();
      s.desktop->rect = {0, 0, target.width, target.height};
      FreeDesktopFrameLocked();
      for (const WindowRecord* top : s.desktop->children) tops.push_back(top->hwnd);
    }
    for (win::HWND hwnd : tops) {
      win::SendMessage(hwnd, win::WM_DISPLAYCHANGE, static_cast<win::WPARAM>(target.bits_per_pixel),
                       win::MAKELPARAM(target.width, target.height));
    }
    return win::DISP_CHANGE_SUCCESSFUL;
  }
};

}  // namespace

// Takes effect at the next query; the desktop is not resized and no window is told.
void SetDisplayLayout(DisplayLayout layout) {
  Layout& l = TheLayout();
  std::lock_guard<std::mutex> guard(l.lock);
  l.layout = std::move(layout);
}

int PrimaryScreenWidth() {
  const int desktop = ScreenWidth();
  Layout& l = TheLayout();
  std::lock_guard<std::mutex> guard(l.lock);
  // A primary width of 1920 on a 1024 desktop answers 1024; zero or less counts as unset.
  return l.layout.primary_width > 0 ? std::min(l.layout.primary_width, desktop) : desktop;
}

int PrimaryScreenHeight() {
  const int desktop = ScreenHeight();
  Layout& l = TheLayout();
  std::lock_guard<std::mutex> guard(l.lock);
  return l.layout.primary_height > 0 ? std::min(l.layout.primary_height, desktop) : desktop;
}

void InstallHeadlessDisplayModes() {
  // One object for the whole process, never freed, so repeated calls install the same back-end.
  static HeadlessModes* modes = new HeadlessModes;
  gdi::SetDisplayModeBackend(modes);
}

}  // namespace platform::wm
