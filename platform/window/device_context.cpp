#include "platform/window/device_context.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/display_modes.h"
#include "platform/window/wm_state.h"

namespace platform {

namespace wm {

win::HDC NewDcLocked(win::HWND window) {
  State& s = TheState();
  int width = ScreenWidth(), height = ScreenHeight();
  if (window) {
    if (const WindowRecord* w = FindWindowLocked(window)) {
      const win::RECT client = ClientRectLocked(w);
      width = client.right - client.left;
      height = client.bottom - client.top;
    }
  }
  win::HDC dc = gdi::CreatePlaceholderDC(width, height);
  if (!dc) return nullptr;
  try {
    s.dcs.emplace(dc, DcRecord{window});
  } catch (...) {
    gdi::DestroyLayerDC(dc);
    throw;
  }
  return dc;
}

}  // namespace wm

bool QueryDeviceContext(win::HDC dc, DeviceContextInfo* info) {
  KernelLock lock(KernelMutex());
  const wm::State& s = wm::TheState();
  auto it = s.dcs.find(dc);
  if (it == s.dcs.end()) return false;
  if (info) *info = {it->second.window, gdi::ScreenFormat().bits_per_pixel};
  return true;
}

}  // namespace platform

namespace win {

HDC GetDC(HWND window) {
  platform::KernelLock lock(platform::KernelMutex());
  platform::wm::State& s = platform::wm::TheState();
  if (window == s.desktop->hwnd) window = nullptr;
  if (window && !platform::wm::FindWindowLocked(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return platform::wm::NewDcLocked(window);
}

int ReleaseDC(HWND window, HDC dc) {
  platform::KernelLock lock(platform::KernelMutex());
  platform::wm::State& s = platform::wm::TheState();
  if (window == s.desktop->hwnd) window = nullptr;
  auto it = s.dcs.find(dc);
  if (it == s.dcs.end() || it->second.window != window) return 0;
  platform::wm::EndDcLocked(dc);
  s.dcs.erase(it);
  return 1;
}

}  // namespace win
