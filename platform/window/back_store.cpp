/*
 * Keeps the pixels of top-level windows in bitmaps and works out which part of such a bitmap a
 * window may draw on. EnsureStoreLocked makes or resizes the bitmap and FreeStoreLocked drops it.
 * The rectangle functions translate screen positions into the bitmap's coordinates, and
 * VisibleRegionLocked builds on them to clip a window against its ancestors, siblings, children
 * and window regions. The functions work on shared window records, so the kernel lock must be held
 * throughout.
 */
#include "platform/window/back_store.h"

#include <algorithm>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"
#include "platform/window/window_styles.h"

namespace platform::wm {
namespace {

int Width(const win::RECT& r) { return r.right - r.left; }
int Height(const win::RECT& r) { return r.bottom - r.top; }

// Besides the limit on each side, the area may be at most 2^26 pixels: 8192 x 8192 just fits, 8193
// x 8192 does not.
bool Fits(int width, int height) {
  return width >= 1 && height >= 1 && width <= 32767 && height <= 32767 &&
         static_cast<long long>(width) * height <= (1LL << 26);
}

// A bitmap in the desktop's format.
win::HBITMAP NewDesktopBitmap(int width, int height) {
  // The one-pixel DC serves only to pass on the screen's format and is not needed once the bitmap
  // exists.
  win::HDC screen = gdi::CreatePlaceholderDC(1, 1);
  if (!screen) return nullptr;
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, width, height);
  gdi::DestroyLayerDC(screen);
  return bitmap;
}

void CopyTopLeft(win::HBITMAP from, win::HBITMAP to, int width, int height) {
  win::HDC source = gdi::CreateDCOverBitmap(from, 0, 0, nullptr);
  win::HDC target = gdi::CreateDCOverBitmap(to, 0, 0, nullptr);
  // If either DC could not be made, the copy is skipped and the new bitmap keeps its initial
  // content.
  if (source && target) win::BitBlt(target, 0, 0, width, height, source, 0, 0, win::SRCCOPY);
  if (source) gdi::DestroyLayerDC(source);
  if (target) gdi::DestroyLayerDC(target);
}

void Subtract(win::HRGN region, const win::RECT& cut) {
  win::HRGN piece = win::CreateRectRgnIndirect(&cut);
  if (!piece) return;
  win::CombineRgn(region, region, piece, win::RGN_DIFF);
  win::DeleteObject(piece);
}

void Intersect(win::HRGN region, const win::RECT& keep) {
  win::HRGN piece = win::CreateRectRgnIndirect(&keep);
  if (!piece) return;
  win::CombineRgn(region, region, piece, win::RGN_AND);
  win::DeleteObject(piece);
}

// Reads the window's own bit only, without regard to hidden ancestors.
bool Shown(const WindowRecord* w) { return (w->style & win::WS_VISIBLE) != 0; }

}  // namespace

win::HBITMAP EnsureStoreLocked(WindowRecord* top) {
  if (!top || top->IsDesktop()) return nullptr;
  const int width = Width(top->rect), height = Height(top->rect);
  const int bits = gdi::ScreenFormat().bits_per_pixel;
  // Size and depth must all match for reuse, so a change of display depth also leads to a new
  // bitmap.
  if (top->store && top->store_width == width && top->store_height == height && top->store_bits == bits) {
    return top->store;
  }
  win::HBITMAP fresh = Fits(width, height) ? NewDesktopBitmap(width, height) : nullptr;
  // Old pixels are carried over only at the same depth. Going from 100 x 80 to 120 x 60 copies 100
  // x 60.
  if (fresh && top->store && top->store_bits == bits) {
    CopyTopLeft(top->store, fresh, std::min(width, top->store_width), std::min(height, top->store_height));
  }
  // The old bitmap goes after the copy has read it. When no new one could be made the fields
  // become null and zero, so the next call tries again.
  if (top->store) win::DeleteObject(top->store);
  top->store = fresh;
  top->store_width = fresh ? width : 0;
  top->store_height = fresh ? height : 0;
  top->store_bits = fresh ? bits : 0;
  return fresh;
}

void FreeStoreLocked(WindowRecord* w) {
  if (w->store) win::DeleteObject(w->store);
  w->store = nullptr;
  w->store_width = w->store_height = w->store_bits = 0;
  w->own_dc = nullptr;  // its DC record goes with the window's other DCs
  w->own_dc_store = nullptr;
}

// Subtracting the two screen origins gives store coordinates: with the top-level window at (100,
// 50), a 40 x 20 child at (110, 80) yields {10, 30, 50, 50}.
win::RECT WindowRectInStoreLocked(const WindowRecord* w) {
  const WindowRecord* top = TopLevelOf(const_cast<WindowRecord*>(w));
  const win::POINT top_origin = WindowOriginOnScreenLocked(top);
  const win::POINT origin = WindowOriginOnScreenLocked(w);
  const int x = origin.x - top_origin.x, y = origin.y - top_origin.y;
  return {x, y, x + Width(w->rect), y + Height(w->rect)};
}

// Measured from the top-level window's outer corner, not its client corner, so a top-level
// window's own client area starts after its frame.
win::RECT ClientRectInStoreLocked(const WindowRecord* w) {
  const WindowRecord* top = TopLevelOf(const_cast<WindowRecord*>(w));
  const win::POINT top_origin = WindowOriginOnScreenLocked(top);
  const win::POINT origin = ClientOriginOnScreenLocked(w);
  const win::RECT client = ClientRectLocked(w);
  const int x = origin.x - top_origin.x, y = origin.y - top_origin.y;
  return {x, y, x + Width(client), y + Height(client)};
}

win::HRGN VisibleRegionLocked(const WindowRecord* w, bool whole_window) {
  // A hidden window gets an empty region, whereas null means that the region could not be made.
  if (!IsVisibleLocked(w)) return win::CreateRectRgn(0, 0, 0, 0);
  const win::RECT area = whole_window ? WindowRectInStoreLocked(w) : ClientRectInStoreLocked(w);
  win::HRGN region = win::CreateRectRgnIndirect(&area);
  if (!region) return nullptr;
  // Climbs from the window to just below the top-level one, clipping at each level; for a
  // top-level window the loop does not run.
  for (const WindowRecord* p = w; p && !p->IsTopLevel() && !p->IsDesktop(); p = p->parent) {
    const WindowRecord* parent = p->parent;
    Intersect(region, ClientRectInStoreLocked(parent));
    if (p->style & win::WS_CLIPSIBLINGS) {
      for (const WindowRecord* sibling : parent->children) {
        // The list runs from top to bottom, so stopping at the window itself leaves out the
        // siblings beneath it.
        if (sibling == p) break;
        // A transparent sibling (a group box) paints after the others and over them.
        if (Shown(sibling) && !(sibling->ex_style & win::WS_EX_TRANSPARENT)) {
          Subtract(region, WindowRectInStoreLocked(sibling));
        }
      }
    }
  }
  // Visible children are cut out even when transparent, unlike the siblings above.
  if (w->style & win::WS_CLIPCHILDREN) {
    for (const WindowRecord* child : w->children) {
      if (Shown(child)) Subtract(region, WindowRectInStoreLocked(child));
    }
  }
  // The window regions of the window and its ancestors.
  for (const WindowRecord* p = w; p && !p->IsDesktop(); p = p->parent) {
    if (!p->region) continue;
    // CombineRgn needs an existing region to write to. Working on this copy keeps the window's own
    // region unmoved.
    win::HRGN shape = win::CreateRectRgn(0, 0, 0, 0);
    if (!shape) continue;
    const win::RECT at = WindowRectInStoreLocked(p);
    win::CombineRgn(shape, p->region, nullptr, win::RGN_COPY);
    // A window region is relative to its window's corner and must be shifted to store coordinates
    // before it is combined.
    win::OffsetRgn(shape, at.left, at.top);
    win::CombineRgn(region, region, shape, win::RGN_AND);
    win::DeleteObject(shape);
  }
  return region;
}

}  // namespace platform::wm
