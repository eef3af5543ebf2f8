/*
 * Offers regions through handles: a call finds the RegionObject behind its handle and works on its
 * Region under that object's lock. Creation goes through Enter, which puts a finished Region into
 * a new object and gets the handle from AddObject. CombineRgn takes the locks of its operands one
 * after another, never two at once, so calls that name the same regions in a different order
 * cannot deadlock.
 */
#include "platform/gdi/regions.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/error_codes.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {

bool GetRegionRects(win::HRGN handle, std::vector<win::RECT>* rects) {
  auto region = Find<RegionObject>(handle);
  if (!region || !rects) return false;
  std::lock_guard<std::mutex> guard(region->lock);
  *rects = region->region.Rects();
  return true;
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

namespace {

// The object is filled before AddObject gives it a handle, so no lock is needed here.
HRGN Enter(Region r) {
  auto object = std::shared_ptr<RegionObject>(new (std::nothrow) RegionObject);
  if (!object) return Fail<HRGN>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  object->region = std::move(r);
  return static_cast<HRGN>(AddObject(object));
}

// Returns a snapshot, so the caller can compute on it after the lock is released.
Region Copy(const std::shared_ptr<RegionObject>& r) {
  std::lock_guard<std::mutex> guard(r->lock);
  return r->region;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Swapped corners are put in order: (10,10,0,0) gives the square from 0 to 10. Equal edges still
  // create a region, an empty one.
  return Enter(Region(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)}));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  // This check also makes the cast to RegionOp valid, since the modes and the enumerators both run
  // from 1 to 5.
  if (mode < RGN_AND || mode > RGN_COPY) return Fail(ERROR_INVALID_PARAMETER, ERROR);
  auto out = Find<RegionObject>(destination);
  auto a = Find<RegionObject>(source1);
  if (!out || !a) return ERROR;
  std::shared_ptr<RegionObject> b;
  if (mode != RGN_COPY && !(b = Find<RegionObject>(source2))) return ERROR;
  // Copies first, so that the destination may also be a source.
  const Region ra = Copy(a);
  Region result;
  try {
    result = mode == RGN_COPY ? ra : Region::Combine(ra, Copy(b), static_cast<RegionOp>(mode));
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, ERROR);
  }
  // The result was built aside, so running out of memory earlier leaves the destination as it was.
  std::lock_guard<std::mutex> guard(out->lock);
  out->region = std::move(result);
  return out->region.Kind();
}

HRGN ExtCreateRegion(const XFORM* transform, DWORD bytes, const RGNDATA* data) {
  if (transform || !data || bytes < sizeof(RGNDATAHEADER)) return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  RGNDATAHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.dwSize < sizeof h || h.iType != RDH_RECTANGLES || h.dwSize > bytes) {
    return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  }
  // dwSize was checked against bytes, so the subtraction cannot wrap, and dividing the room avoids
  // a product of nCount that might overflow. With bytes = 70 and dwSize = 32, the 38 bytes left
  // hold 2 rectangles of 16 bytes.
  const std::uint64_t room = (std::uint64_t{bytes} - h.dwSize) / sizeof(RECT);
  if (h.nCount > room) return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  try {
    std::vector<RECT> rects(h.nCount);
    if (h.nCount) std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + h.dwSize, h.nCount * sizeof(RECT));
    return Enter(Region::FromRects(rects.data(), rects.size()));
  } catch (const std::bad_alloc&) {
    return Fail<HRGN>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  auto r = Find<RegionObject>(handle);
  if (!r) return ERROR;
  std::lock_guard<std::mutex> guard(r->lock);
  if (!r->region.Offset(dx, dy)) return Fail(ERROR_INVALID_PARAMETER, ERROR);
  return r->region.Kind();
}

// A handle that is not found and a point outside the region both give FALSE.
BOOL PtInRegion(HRGN handle, int x, int y) {
  auto r = Find<RegionObject>(handle);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> guard(r->lock);
  return r->region.Contains(x, y) ? TRUE : FALSE;
}

// An empty region gives a box of zeros and the result 1. On ERROR the box is not written.
int GetRgnBox(HRGN handle, RECT* box) {
  auto r = Find<RegionObject>(handle);
  if (!r || !box) return ERROR;
  std::lock_guard<std::mutex> guard(r->lock);
  *box = r->region.Bounds();
  return r->region.Kind();
}

}  // namespace win
