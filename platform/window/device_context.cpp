#include "platform/window/device_context.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/wm_state.h"

namespace platform {

namespace wm {

win::HDC NewDcLocked(win::HWND window) {
  State& s = TheState();
  auto dc = reinterpret_cast<win::HDC>(s.next_dc);
  s.next_dc += 4;
  s.dcs.emplace(dc, DcRecord{window});
  return dc;
}

}  // namespace wm

bool QueryDeviceContext(win::HDC dc, DeviceContextInfo* info) {
  KernelLock lock(KernelMutex());
  const wm::State& s = wm::TheState();
  auto it = s.dcs.find(dc);
  if (it == s.dcs.end()) return false;
  if (info) *info = {it->second.window, s.bits_per_pixel};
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
  s.dcs.erase(it);
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  platform::KernelLock lock(platform::KernelMutex());
  const platform::wm::State& s = platform::wm::TheState();
  if (!s.dcs.count(dc)) return 0;
  switch (index) {
    case HORZRES: return s.screen_width;
    case VERTRES: return s.screen_height;
    case BITSPIXEL: return s.bits_per_pixel;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

}  // namespace win
