/*
 * Creates, configures and ends device contexts, and keeps each one's effective region, where
 * drawing may land, in step with its bitmap, origin, visible region and clip. Creation goes from
 * NewDC through choosing a bitmap or extent and computing that region to Enter, which gives out
 * the handle; Destroy drops the selections and then removes the object. The functions in win look
 * the handle up and work on the state under the DC's lock, and those that change the clip here
 * recompute the region before releasing it. Hooks shared by the whole process let another device
 * answer capabilities and hear of deletions.
 */
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "platform/base/error_codes.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/font_objects.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {

DeviceHooks DeviceHooksNow();

// Every depth not listed, 32 among them, is treated as kX888.
Layout DesktopLayout() {
  switch (ScreenFormat().bits_per_pixel) {
    case 8: return Layout::kIndexed8;
    case 15: return Layout::k555;
    case 16: return Layout::k565;
    case 24: return Layout::k888;
    default: return Layout::kX888;
  }
}

// The drawable extent in device coordinates: a 100 x 50 bitmap with its origin at (10, 20) gives
// -10, -20, 90, 30.
win::RECT DeviceContext::DeviceBoundsLocked() const {
  if (dc_kind == DcKind::kPlaceholder || !bitmap) return {0, 0, extent_width, extent_height};
  return {-device_origin.x, -device_origin.y, bitmap->image.width - device_origin.x,
          bitmap->image.height - device_origin.y};
}

// Must run after each change to the bitmap, extents, origin, visible region or clip, as drawing
// reads only the result. That result is in bitmap coordinates: visible is already in them, while
// the clip is in device coordinates and has to be shifted.
void DeviceContext::UpdateEffectiveLocked() {
  win::RECT area{0, 0, extent_width, extent_height};
  if (dc_kind != DcKind::kPlaceholder && bitmap) area = {0, 0, bitmap->image.width, bitmap->image.height};
  Region r(area);
  if (visible && dc_kind == DcKind::kOverBitmap) r = Region::Combine(r, *visible, RegionOp::kAnd);
  if (clip) {
    Region c = *clip;
    // A clip that cannot be shifted becomes an empty region, so nothing is drawn instead of
    // drawing unclipped.
    if (!c.Offset(device_origin.x, device_origin.y)) c = Region();
    r = Region::Combine(r, c, RegionOp::kAnd);
  }
  effective = std::move(r);
}

// The null checks let this run on a half-built DC, and clearing the pointers keeps a later call
// from dropping the same selections twice.
void ReleaseSelectionsLocked(DeviceContext& dc) {
  if (dc.bitmap) DropSelection(*dc.bitmap);
  if (dc.pen) DropSelection(*dc.pen);
  if (dc.brush) DropSelection(*dc.brush);
  if (dc.palette) DropSelection(*dc.palette);
  DropFontSelection(dc);
  dc.bitmap.reset();
  dc.pen.reset();
  dc.brush.reset();
  dc.palette.reset();
}

namespace {

// The result has no bitmap, no effective region and no handle yet; the callers add these.
std::shared_ptr<DeviceContext> NewDC(DcKind kind) {
  auto dc = std::shared_ptr<DeviceContext>(new (std::nothrow) DeviceContext);
  if (!dc) return nullptr;
  const StockObjects& s = Stock();
  dc->dc_kind = kind;
  // The table starts at WHITE_PEN, so the stock identifier is made relative to it: 7 - 6 = 1 for
  // BLACK_PEN.
  dc->pen = s.pens[win::BLACK_PEN - win::WHITE_PEN];
  dc->brush = s.brushes[win::WHITE_BRUSH];
  dc->palette = s.default_palette;
  TakeSelection(*dc->pen, false);
  TakeSelection(*dc->brush, false);
  TakeSelection(*dc->palette, false);
  SelectSystemFont(*dc);
  return dc;
}

// Without a handle nobody could destroy the DC later, so its selections are given back here when
// the object table refuses it.
win::HDC Enter(const std::shared_ptr<DeviceContext>& dc) {
  win::HDC handle = static_cast<win::HDC>(AddObject(dc));
  if (!handle) {
    std::lock_guard<std::mutex> guard(dc->lock);
    ReleaseSelectionsLocked(*dc);
  }
  return handle;
}

}  // namespace

// The DC returned is not in the object table yet; the caller passes it to Enter.
std::shared_ptr<DeviceContext> NewMemoryDC() {
  auto dc = NewDC(DcKind::kMemory);
  if (!dc) return nullptr;
  dc->bitmap = Stock().mono_bitmap;
  TakeSelection(*dc->bitmap, false);
  dc->UpdateEffectiveLocked();
  return dc;
}

win::HDC CreatePlaceholderDC(int width, int height) {
  auto dc = NewDC(DcKind::kPlaceholder);
  if (!dc) return Fail<win::HDC>(win::ERROR_NOT_ENOUGH_MEMORY, nullptr);
  dc->owned_by_layer = true;
  // A negative size counts as 0 and leaves an empty area.
  dc->extent_width = std::max(width, 0);
  dc->extent_height = std::max(height, 0);
  dc->UpdateEffectiveLocked();
  return Enter(dc);
}

namespace {

// The region is found and copied before any field changes, so a bad handle leaves the DC as it
// was. The region's lock is taken inside the DC's, and later changes to the region object do not
// reach the copy.
bool PlaceLocked(DeviceContext& dc, int origin_x, int origin_y, win::HRGN region_handle) {
  std::optional<Region> visible;
  if (region_handle) {
    auto region = Find<RegionObject>(region_handle);
    if (!region) return false;
    std::lock_guard<std::mutex> guard(region->lock);
    visible = region->region;
  }
  dc.device_origin = {origin_x, origin_y};
  dc.visible = std::move(visible);
  dc.UpdateEffectiveLocked();
  return true;
}

}  // namespace

win::HDC CreateDCOverBitmap(win::HBITMAP bitmap_handle, int origin_x, int origin_y, win::HRGN region) {
  auto bitmap = Find<Bitmap>(bitmap_handle);
  if (!bitmap) return nullptr;
  auto dc = NewDC(DcKind::kOverBitmap);
  if (!dc) return Fail<win::HDC>(win::ERROR_NOT_ENOUGH_MEMORY, nullptr);
  dc->owned_by_layer = true;
  {
    std::lock_guard<std::mutex> guard(dc->lock);
    // The bitmap goes into the DC only after its selection has been taken; otherwise the release
    // on failure would drop a selection that was never made.
    if (!TakeSelection(*bitmap, false)) {
      ReleaseSelectionsLocked(*dc);
      return Fail<win::HDC>(win::ERROR_INVALID_HANDLE, nullptr);
    }
    dc->bitmap = bitmap;
    if (!PlaceLocked(*dc, origin_x, origin_y, region)) {
      ReleaseSelectionsLocked(*dc);
      return nullptr;
    }
  }
  return Enter(dc);
}

bool SetDCOverBitmapPlace(win::HDC dc_handle, int origin_x, int origin_y, win::HRGN region) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return false;
  std::lock_guard<std::mutex> guard(dc->lock);
  if (dc->dc_kind != DcKind::kOverBitmap) return Fail(win::ERROR_INVALID_PARAMETER, false);
  return PlaceLocked(*dc, origin_x, origin_y, region);
}

namespace {

// The DC's lock is let go before the object is removed; the caller's shared pointer keeps the DC
// alive throughout.
bool Destroy(const std::shared_ptr<DeviceContext>& dc) {
  {
    std::lock_guard<std::mutex> guard(dc->lock);
    ReleaseSelectionsLocked(*dc);
  }
  return RemoveObject(*dc);
}

}  // namespace

bool DestroyLayerDC(win::HDC dc_handle) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc || !dc->owned_by_layer) return Fail(win::ERROR_INVALID_HANDLE, false);
  return Destroy(dc);
}

namespace {
std::atomic<bool (*)(win::HDC, int, int*)> g_device_caps{nullptr};
std::atomic<void (*)(win::HDC)> g_before_delete{nullptr};
}  // namespace

void SetDeviceHooks(const DeviceHooks& hooks) {
  g_device_caps.store(hooks.device_caps);
  g_before_delete.store(hooks.before_delete);
}

DeviceHooks DeviceHooksNow() {
  DeviceHooks hooks;
  hooks.device_caps = g_device_caps.load();
  hooks.before_delete = g_before_delete.load();
  return hooks;
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

HDC CreateCompatibleDC(HDC other) {
  // The other DC is only checked for existence; nothing is taken over from it.
  if (other && !Find<DeviceContext>(other)) return nullptr;
  auto dc = NewMemoryDC();
  if (!dc) return Fail<HDC>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return Enter(dc);
}

BOOL DeleteDC(HDC dc_handle) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return FALSE;
  if (dc->owned_by_layer) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // Called without the DC's lock and while the handle is still valid, so the hook can still use
  // the DC.
  if (auto hook = platform::gdi::DeviceHooksNow().before_delete) hook(dc_handle);
  return Destroy(dc) ? TRUE : FALSE;
}

BOOL SetWindowOrgEx(HDC dc_handle, int x, int y, POINT* previous) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> guard(dc->lock);
  if (previous) *previous = dc->window_org;
  dc->window_org = {x, y};
  return TRUE;
}

BOOL GetWindowOrgEx(HDC dc_handle, POINT* origin) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc || !origin) return FALSE;
  std::lock_guard<std::mutex> guard(dc->lock);
  *origin = dc->window_org;
  return TRUE;
}

int IntersectClipRect(HDC dc_handle, int left, int top, int right, int bottom) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return ERROR;
  std::lock_guard<std::mutex> guard(dc->lock);
  // Logical to device coordinates, in 64 bits because the difference of two ints can overflow:
  // left 5 with window origin -10 gives 15.
  const win::RECT r{Clamp32(std::int64_t{left} - dc->window_org.x), Clamp32(std::int64_t{top} - dc->window_org.y),
                    Clamp32(std::int64_t{right} - dc->window_org.x),
                    Clamp32(std::int64_t{bottom} - dc->window_org.y)};
  // With no clip set, the rectangle is cut to the DC's bounds, so the new clip never reaches
  // beyond them.
  const Region base = dc->clip ? *dc->clip : Region(dc->DeviceBoundsLocked());
  dc->clip = Region::Combine(base, Region(r), RegionOp::kAnd);
  dc->UpdateEffectiveLocked();
  return dc->clip->Kind();
}

// The clip is copied out under the DC's lock and stored under the region's, so the two locks are
// never held together.
int GetClipRgn(HDC dc_handle, HRGN region_handle) {
  auto dc = Find<DeviceContext>(dc_handle);
  auto region = Find<RegionObject>(region_handle);
  if (!dc || !region) return -1;
  std::optional<Region> clip;
  {
    std::lock_guard<std::mutex> guard(dc->lock);
    clip = dc->clip;
  }
  if (!clip) return 0;
  std::lock_guard<std::mutex> guard(region->lock);
  region->region = std::move(*clip);
  return 1;
}

int SelectClipRgn(HDC dc_handle, HRGN region_handle) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return ERROR;
  if (!region_handle) {
    std::lock_guard<std::mutex> guard(dc->lock);
    dc->clip.reset();
    dc->UpdateEffectiveLocked();
    return SIMPLEREGION;
  }
  // For a region, SelectObject answers the region's kind in place of a previous object, hence the
  // cast to an integer.
  const int kind = static_cast<int>(reinterpret_cast<std::intptr_t>(SelectObject(dc_handle, region_handle)));
  return kind;
}

int GetClipBox(HDC dc_handle, RECT* box) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc || !box) return ERROR;
  std::lock_guard<std::mutex> guard(dc->lock);
  if (dc->effective.Empty()) {
    *box = {0, 0, 0, 0};
    return NULLREGION;
  }
  const RECT b = dc->effective.Bounds();
  // From bitmap to logical coordinates: take off the DC's origin, add the window origin. Bitmap
  // column 30 with origin 10 and window origin 5 is logical 25.
  const std::int64_t dx = std::int64_t{dc->window_org.x} - dc->device_origin.x;
  const std::int64_t dy = std::int64_t{dc->window_org.y} - dc->device_origin.y;
  *box = {Clamp32(b.left + dx), Clamp32(b.top + dy), Clamp32(b.right + dx), Clamp32(b.bottom + dy)};
  return dc->effective.Kind();
}

namespace {

// Runs change on the DC under its lock and passes on its result, or answers failure when the
// handle is bad. The setters below use std::exchange in it, so reading the old value and storing
// the new one is a single step for other threads.
template <class T, class F>
T Exchange(HDC dc_handle, T failure, F change) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return failure;
  std::lock_guard<std::mutex> guard(dc->lock);
  return change(*dc);
}

}  // namespace

int SetBkMode(HDC dc, int mode) {
  // Checked before the handle is looked up, so a bad mode changes nothing and answers 0.
  if (mode != TRANSPARENT && mode != OPAQUE) return Fail(ERROR_INVALID_PARAMETER, 0);
  return Exchange(dc, 0, [&](DeviceContext& d) { return std::exchange(d.bk_mode, mode); });
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  return Exchange(dc, CLR_INVALID, [&](DeviceContext& d) { return std::exchange(d.bk_colour, colour); });
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return Exchange(dc, CLR_INVALID, [&](DeviceContext& d) { return std::exchange(d.text_colour, colour); });
}

UINT SetTextAlign(HDC dc, UINT align) {
  return Exchange(dc, static_cast<UINT>(GDI_ERROR), [&](DeviceContext& d) { return std::exchange(d.text_align, align); });
}

int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return Fail(ERROR_INVALID_PARAMETER, 0);
  return Exchange(dc, 0, [&](DeviceContext& d) { return std::exchange(d.poly_fill_mode, mode); });
}

int GetDeviceCaps(HDC dc, int index) {
  if (!Find<DeviceContext>(dc)) return 0;
  if (auto hook = platform::gdi::DeviceHooksNow().device_caps) {
    int value = 0;
    // The hook has the first say; when it answers false, value is ignored and the desktop's
    // figures follow.
    if (hook(dc, index, &value)) return value;
  }
  const DisplayMode screen = ScreenFormat();
  switch (index) {
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    case BITSPIXEL: return screen.bits_per_pixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    // RC_PALETTE is left out, which agrees with the palette size of 0 below.
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // Two 32-bit factors give at most 2^62, so the product fits.
  const std::int64_t product = std::int64_t{a} * b;
  const std::int64_t magnitude = (product < 0 ? -product : product);
  // Widened before it is negated, since -INT32_MIN does not fit in an int.
  const std::int64_t divisor = c < 0 ? -std::int64_t{c} : c;
  // Rounding is done on magnitudes and the sign put back afterwards, which sends halves away from
  // zero: 7 x 1 / 2 is (7 + 1) / 2 = 4, and -7 x 1 / 2 is -4.
  std::int64_t q = (magnitude + divisor / 2) / divisor;
  if ((product < 0) != (c < 0)) q = -q;
  // -1 is also a possible true quotient, so a caller cannot tell failure from that result alone.
  if (q < INT32_MIN || q > INT32_MAX) return -1;
  return static_cast<int>(q);
}

}  // namespace win
