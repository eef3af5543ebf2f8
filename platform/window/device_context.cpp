/*
 * Makes, records and ends the device contexts used to draw on windows and the screen. GetDC and
 * GetWindowDC go through GetDcOf to NewDcLocked, which places and clips a DC and enters it in the
 * window manager's dcs map. ReleaseDC and QueryDeviceContext work from that entry, so a DC missing
 * from the map is unknown to both. The map and the window records are used under the kernel lock.
 */
#include "platform/window/device_context.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"
#include "platform/window/back_store.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform {

namespace wm {
namespace {

bool OwnsDc(const WindowRecord* w) { return w->window_class && (w->window_class->style & win::CS_OWNDC) != 0; }

// Enters a new DC in the map and passes null through. If the insertion throws, the DC is destroyed
// first, since no record would be left to release it by.
win::HDC Remember(State& s, win::HDC dc, win::HWND window, bool own) {
  if (!dc) return nullptr;
  try {
    s.dcs.emplace(dc, DcRecord{window, own});
  } catch (...) {
    gdi::DestroyLayerDC(dc);
    throw;
  }
  return dc;
}

}  // namespace

win::HDC NewDcLocked(win::HWND window, DcArea area, const win::RECT* paint) {
  State& s = TheState();
  if (!window) {
    win::HBITMAP frame = ScreenFrameLocked();
    win::HDC dc = frame ? gdi::CreateDCOverBitmap(frame, 0, 0, nullptr)
                        : gdi::CreatePlaceholderDC(ScreenWidth(), ScreenHeight());
    return Remember(s, dc, nullptr, false);
  }
  WindowRecord* w = FindWindowLocked(window);
  if (!w) return nullptr;
  WindowRecord* top = TopLevelOf(w);
  win::HBITMAP store = EnsureStoreLocked(top);
  const bool whole = area == DcArea::kWindow;
  const win::RECT place = whole ? WindowRectInStoreLocked(w) : ClientRectInStoreLocked(w);
  if (!store) {
    // Without a store the caller still gets a DC of the right size, but it is recorded as not own,
    // so ReleaseDC ends it.
    return Remember(s, gdi::CreatePlaceholderDC(place.right - place.left, place.bottom - place.top), window, false);
  }
  win::HRGN region = VisibleRegionLocked(w, whole);
  if (region && paint) {
    // The paint rectangle is in client coordinates and the region in store coordinates. With place
    // at (4, 23), paint (10, 10, 50, 40) becomes (14, 33, 54, 63).
    win::HRGN update = win::CreateRectRgn(paint->left + place.left, paint->top + place.top, paint->right + place.left,
                                          paint->bottom + place.top);
    if (update) {
      win::CombineRgn(region, region, update, win::RGN_AND);
      win::DeleteObject(update);
    }
  }
  win::HDC dc = nullptr;
  const bool own = OwnsDc(w) && !whole;
  // The kept DC is reused only while it lies over the current store and is still on record. Its
  // place and clip are set anew each time, as the window may have moved or been covered.
  if (own && w->own_dc && w->own_dc_store == store && s.dcs.count(w->own_dc)) {
    dc = gdi::SetDCOverBitmapPlace(w->own_dc, place.left, place.top, region) ? w->own_dc : nullptr;
    if (region) win::DeleteObject(region);
    return dc;
  }
  if (own && w->own_dc) {
    // The store was remade: the kept DC moves to the new one.
    auto it = s.dcs.find(w->own_dc);
    if (it != s.dcs.end()) {
      EndDcLocked(it->first);
      s.dcs.erase(it);
    }
    w->own_dc = nullptr;
  }
  dc = gdi::CreateDCOverBitmap(store, place.left, place.top, region);
  if (region) win::DeleteObject(region);
  // own_dc is set only after the DC is on record, because the reuse test above looks it up in the
  // map.
  if (!Remember(s, dc, window, own)) return nullptr;
  if (own) {
    w->own_dc = dc;
    w->own_dc_store = store;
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
namespace {

HDC GetDcOf(HWND window, platform::wm::DcArea area) {
  platform::KernelLock lock(platform::KernelMutex());
  platform::wm::State& s = platform::wm::TheState();
  // Screen DCs are recorded under a null window, so the desktop's handle is turned into null here
  // and in ReleaseDC alike.
  if (window == s.desktop->hwnd) window = nullptr;
  if (window && !platform::wm::FindWindowLocked(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return platform::wm::NewDcLocked(window, area, nullptr);
}

}  // namespace

HDC GetDC(HWND window) { return GetDcOf(window, platform::wm::DcArea::kClient); }

HDC GetWindowDC(HWND window) { return GetDcOf(window, platform::wm::DcArea::kWindow); }

int ReleaseDC(HWND window, HDC dc) {
  platform::KernelLock lock(platform::KernelMutex());
  platform::wm::State& s = platform::wm::TheState();
  if (window == s.desktop->hwnd) window = nullptr;
  auto it = s.dcs.find(dc);
  // The window is only compared with the recorded one, not looked up; a mismatch leaves the DC
  // alive.
  if (it == s.dcs.end() || it->second.window != window) return 0;
  if (it->second.own) return 1;  // kept for the window's next GetDC
  platform::wm::EndDcLocked(dc);
  s.dcs.erase(it);
  return 1;
}

}  // namespace win
