/*
 * Builds the desktop picture on demand from the windows' back stores and reads it back as 32-bit
 * pixels. Composition fills the area no visible window covers, copies the visible windows from
 * bottom to top and then lets the tray paint over them. The frame bitmap lives in the shared
 * window manager state and is reused until the display mode changes, which is why composing and
 * reading need the kernel lock. The frame for the screen DC adds a step: pixels from an installed
 * reader replace the composed ones when the sizes match.
 */
#include "platform/window/desktop_frame.h"
#include "platform/window/notify_icons.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/back_store.h"
#include "platform/window/wm_state.h"

namespace platform {
namespace wm {
namespace {

// The 1 x 1 DC only supplies the pixel format for the compatible bitmap, so its size does not
// matter and it can go at once.
win::HBITMAP NewFrame(int width, int height) {
  win::HDC screen = gdi::CreatePlaceholderDC(1, 1);
  if (!screen) return nullptr;
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, width, height);
  gdi::DestroyLayerDC(screen);
  return bitmap;
}

// Rows of a bitmap as 0x00RRGGBB, top row first.
bool ReadRows(win::HBITMAP bitmap, int width, int height, std::vector<std::uint32_t>* pixels) {
  win::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for a top-down bitmap; a positive one would deliver the bottom row
  // first.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win::BI_RGB;
  pixels->assign(static_cast<std::size_t>(width) * height, 0);
  win::HDC screen = gdi::CreatePlaceholderDC(1, 1);
  if (!screen) return false;
  const int lines = win::GetDIBits(screen, bitmap, 0, static_cast<win::UINT>(height), pixels->data(), &info,
                                   win::DIB_RGB_COLORS, sizeof info, pixels->size() * 4);
  gdi::DestroyLayerDC(screen);
  // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared to keep the
  // 0x00RRGGBB promise.
  for (std::uint32_t& p : *pixels) p &= 0x00FFFFFFu;
  return lines == height;
}

}  // namespace

void FreeDesktopFrameLocked() {
  State& s = TheState();
  if (s.frame) win::DeleteObject(s.frame);
  s.frame = nullptr;
  // The zeroed sizes go with the null handle, so the next composition makes a new frame.
  s.frame_width = s.frame_height = s.frame_bits = 0;
}

win::HBITMAP ComposeDesktopLocked() {
  State& s = TheState();
  const gdi::DisplayMode mode = gdi::ScreenFormat();
  // The depth counts as well as the size: going from 16 to 32 bits at the same resolution also
  // needs a new bitmap.
  if (!s.frame || s.frame_width != mode.width || s.frame_height != mode.height || s.frame_bits != mode.bits_per_pixel) {
    FreeDesktopFrameLocked();
    s.frame = NewFrame(mode.width, mode.height);
    if (!s.frame) return nullptr;
    s.frame_width = mode.width;
    s.frame_height = mode.height;
    s.frame_bits = mode.bits_per_pixel;
  }
  win::HDC target = gdi::CreateDCOverBitmap(s.frame, 0, 0, nullptr);
  // Without a DC nothing can be drawn, so the frame is answered with whatever it already holds.
  if (!target) return s.frame;
  const win::RECT all{0, 0, mode.width, mode.height};
  const auto& tops = s.desktop->children;  // topmost first
  // The desktop colour only where no window will be drawn over it.
  win::HRGN bare = win::CreateRectRgnIndirect(&all);
  for (const WindowRecord* top : tops) {
    if (!bare || !IsVisibleLocked(top)) continue;
    win::HRGN shape = win::CreateRectRgnIndirect(&top->rect);
    if (!shape) continue;
    if (top->region) {
      win::CombineRgn(shape, top->region, nullptr, win::RGN_COPY);
      // The region is relative to the window, so a copy is moved into desktop coordinates: a part
      // starting at 0, 0 of a window at 100, 80 starts at 100, 80. The window's own region must
      // stay as it is.
      win::OffsetRgn(shape, top->rect.left, top->rect.top);
    }
    win::CombineRgn(bare, bare, shape, win::RGN_DIFF);
    win::DeleteObject(shape);
  }
  std::vector<win::RECT> uncovered;
  // When the bare area cannot be worked out, the whole desktop is filled; that only costs time, as
  // the windows are drawn over it afterwards.
  if (!bare || !gdi::GetRegionRects(bare, &uncovered)) uncovered.assign(1, all);
  for (const win::RECT& r : uncovered) win::FillRect(target, &r, win::GetSysColorBrush(win::COLOR_BACKGROUND));
  if (bare) win::DeleteObject(bare);
  // The list has the topmost window first, so it is walked backwards to let higher windows
  // overwrite lower ones.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    WindowRecord* top = *it;
    if (!IsVisibleLocked(top)) continue;
    win::HBITMAP store = EnsureStoreLocked(top);
    if (!store) continue;
    win::HDC source = gdi::CreateDCOverBitmap(store, 0, 0, nullptr);
    if (!source) continue;
    std::vector<win::RECT> parts;
    if (top->region) {
      // These rectangles are in window coordinates, which are also the store's, so the copy below
      // adds the window's position on the target side only.
      gdi::GetRegionRects(top->region, &parts);  // the window's shape only
    } else {
      parts.push_back({0, 0, top->store_width, top->store_height});
    }
    for (const win::RECT& r : parts) {
      win::BitBlt(target, top->rect.left + r.left, top->rect.top + r.top, r.right - r.left, r.bottom - r.top, source,
                  r.left, r.top, win::SRCCOPY);
    }
    gdi::DestroyLayerDC(source);
  }
  // Comes after the windows so that none of them covers the tray.
  tray::PaintArea(target, mode.width, mode.height);
  gdi::DestroyLayerDC(target);
  return s.frame;
}

// Atomic because SetScreenReader changes it without taking the kernel lock.
std::atomic<ScreenReader> g_screen_reader{nullptr};

win::HBITMAP ScreenFrameLocked() {
  // Composed even when a reader is installed: its pixels need a frame to go into, and the composed
  // picture remains if the reader fails.
  win::HBITMAP frame = ComposeDesktopLocked();
  ScreenReader reader = g_screen_reader.load();
  if (!frame || !reader) return frame;
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  const State& s = TheState();
  // The sizes must agree because SetDIBits writes these rows straight into the frame, without
  // scaling.
  if (!reader(&pixels, &width, &height) || width != s.frame_width || height != s.frame_height) return frame;
  win::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win::BI_RGB;
  win::HDC screen = gdi::CreatePlaceholderDC(1, 1);
  if (!screen) return frame;
  win::SetDIBits(screen, frame, 0, static_cast<win::UINT>(height), pixels.data(), &info, win::DIB_RGB_COLORS,
                 sizeof info, pixels.size() * 4);
  gdi::DestroyLayerDC(screen);
  return frame;
}

}  // namespace wm

void SetScreenReader(ScreenReader reader) { wm::g_screen_reader.store(reader); }

bool ReadDesktopPixels(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  KernelLock lock(KernelMutex());
  // Uses the composed desktop directly, so the pixels of an installed screen reader are not
  // included.
  win::HBITMAP frame = wm::ComposeDesktopLocked();
  if (!frame) return false;
  const wm::State& s = wm::TheState();
  *width = s.frame_width;
  *height = s.frame_height;
  if (!wm::ReadRows(frame, s.frame_width, s.frame_height, pixels)) return false;
  // 5- and 6-bit channels come back with their low bits clear: replicate the high bits into them.
  if (s.frame_bits == 15 || s.frame_bits == 16) {
    const int green_bits = s.frame_bits == 16 ? 6 : 5;
    for (std::uint32_t& p : *pixels) {
      std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // A full 5-bit channel arrives as 0xF8, and 0xF8 | 0x07 gives 0xFF; a full 6-bit green
      // arrives as 0xFC, and 0xFC | 0x03 gives 0xFF. Without this, white would come out slightly
      // grey.
      r |= r >> 5;
      g |= g >> green_bits;
      b |= b >> 5;
      p = (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

bool ReadWindowStore(win::HWND hwnd, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  KernelLock lock(KernelMutex());
  wm::WindowRecord* w = wm::FindWindowLocked(hwnd);
  // A child window is refused; only top-level windows are read this way.
  if (!w || !w->IsTopLevel()) return false;
  win::HBITMAP store = wm::EnsureStoreLocked(w);
  if (!store) return false;
  *width = w->store_width;
  *height = w->store_height;
  return wm::ReadRows(store, w->store_width, w->store_height, pixels);
}

}  // namespace platform
