/*
 * Gives a reader one look at a window's back store, finding the bitmap under the kernel lock and
 * then reading it under its pixel lock alone, so a slow copy does not hold up the window manager.
 */
#include "platform/window/store_access.h"

#include <memory>
#include <mutex>

#include "platform/base/kernel_lock.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/window/back_store.h"
#include "platform/window/wm_state.h"

namespace platform {

bool ReadStoreChanges(win::HWND hwnd, std::uintptr_t* last, const std::function<void(const StoreView&)>& read) {
  std::shared_ptr<gdi::Bitmap> bitmap;
  win::HBITMAP handle = nullptr;
  {
    KernelLock lock(KernelMutex());
    wm::WindowRecord* w = wm::FindWindowLocked(hwnd);
    if (!w || !w->IsTopLevel()) return false;
    handle = wm::EnsureStoreLocked(w);
    if (!handle) return false;
    bitmap = gdi::Find<gdi::Bitmap>(handle);
  }
  if (!bitmap) return false;
  std::lock_guard<std::mutex> pixels(bitmap->pixels_lock);
  StoreView view;
  view.top = bitmap->image.top;
  view.step = bitmap->image.step;
  view.width = bitmap->image.width;
  view.height = bitmap->image.height;
  view.bits_per_pixel = gdi::BitsOf(bitmap->image.layout);
  const auto token = reinterpret_cast<std::uintptr_t>(handle);
  // A caller that starts with 0 gets a new store on its first call, since the handle is not null
  // here.
  view.new_store = *last != token;
  *last = token;
  // Taken even for a new store, so that the old area is not reported again next time.
  view.touched = bitmap->TakeTouched();
  if (view.new_store) view.touched = {0, 0, view.width, view.height};
  if (view.bits_per_pixel == 32) read(view);
  else {
    // Other depths are read through the frame conversion by the caller; only the area is told.
    view.top = nullptr;
    read(view);
  }
  return true;
}

}  // namespace platform
