// The one handle table of the graphics objects (device contexts, bitmaps, pens, brushes, regions,
// palettes, icons). Handles are typed and generation-checked: a stale, deleted or wrong-kind handle
// makes the call fail with ERROR_INVALID_HANDLE, never crash. Objects are shared: a device context
// keeps what is selected into it alive, and a deletion of a selected object waits until the last
// selection ends.
//
// Locks, in the order they are taken (after the kernel lock when that is held too):
//   1. device-context locks (several at once through std::scoped_lock);
//   2. bitmap pixel locks (likewise);
//   3. the table lock, a leaf: nothing else is taken under it.
// Internal to platform/gdi.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/gdi_types.h"

namespace platform::gdi {

enum class ObjectKind : std::uint8_t { kDC = 1, kBitmap, kPen, kBrush, kRegion, kPalette, kIcon, kFont };

class GdiObject {
 public:
  explicit GdiObject(ObjectKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  ObjectKind kind() const { return kind_; }
  // Null once the object has left the table.
  win::HGDIOBJ handle() const;

 private:
  friend struct TableAccess;
  const ObjectKind kind_;
  // Guarded by the table lock.
  win::HGDIOBJ handle_ = nullptr;
  bool stock_ = false;
  bool delete_pending_ = false;
  int selections_ = 0;
};

// Enters an object; its handle, or null (ERROR_NOT_ENOUGH_MEMORY) when the table is full. Stock
// objects are never deleted.
win::HGDIOBJ AddObject(std::shared_ptr<GdiObject> object, bool stock = false);

// The object behind a handle when it is live and of the kind; else null and ERROR_INVALID_HANDLE.
std::shared_ptr<GdiObject> FindObject(win::HGDIOBJ handle);
void SetInvalidHandleError();
template <class T>
std::shared_ptr<T> Find(win::HGDIOBJ handle) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return nullptr;
  if (object->kind() != T::kKind) {
    SetInvalidHandleError();
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}

// Removes an object from the table at once (device contexts and icons); false when it was not there.
bool RemoveObject(GdiObject& object);

// Selection bookkeeping: a selection holds the object in the table until it ends. TakeSelection
// fails for an object whose deletion is pending or that has left the table; exclusive (bitmaps)
// also fails while another selection holds it.
bool TakeSelection(GdiObject& object, bool exclusive);
void DropSelection(GdiObject& object);

// The kind of the object a handle named before it left the table, while its slot is not reused;
// ObjectKind{} for any other handle.
ObjectKind KindOfDeletedHandle(win::HGDIOBJ handle);

// DeleteObject: stock objects stay, selected ones go when their last selection ends.
bool DeleteGdiObject(win::HGDIOBJ handle);

// Live objects of a kind (tests).
int CountObjects(ObjectKind kind);


}  // namespace platform::gdi
