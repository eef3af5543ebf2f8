// A display back-end's view of a top-level window's back store: the pixels, read under the
// store's own pixel lock (so drawing threads wait for the copy, and nothing else does), with the
// area that drawing touched since the back-end last looked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace platform {

struct StoreView {
  const std::uint8_t* top = nullptr;  // first byte of the top row
  std::ptrdiff_t step = 0;            // from a row to the row below
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;             // 32: 0x00RRGGBB pixels
  bool new_store = false;             // another store than the last call saw: every pixel counts
  win::RECT touched{0, 0, 0, 0};      // store coordinates; all of it when new_store
};

// Calls read with the window's store under its pixel lock and forgets the touched area. False
// (read not called) when the window is not a top-level window or has no store. `last` is the
// caller's token for the store it saw last (updated here).
bool ReadStoreChanges(win::HWND window, std::uintptr_t* last, const std::function<void(const StoreView&)>& read);

}  // namespace platform
