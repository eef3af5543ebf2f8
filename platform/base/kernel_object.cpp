/*
 * Maps handle values to shared objects under one leaf mutex. RegisterHandle stores a reference,
 * LookupHandle hands out another, and CloseHandle drops the table's own. An object looked up
 * before a close therefore stays alive for its holder.
 */
#include "platform/base/kernel_object.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"

namespace platform {
namespace {

// The handle table: a leaf lock (see kernel_lock.h).
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = 0x100;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

win::HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard guard(t.mutex);
  std::uintptr_t value = t.next;
  // Values run 0x100, 0x104, 0x108 and so on; erasing an entry does not give its value back.
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<win::HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(win::HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard guard(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

}  // namespace platform

namespace win {

BOOL CloseHandle(HANDLE handle) {
  // Declared outside the locked scope so that OnCloseHandle, and the destructor if this is the
  // last reference, run with the table mutex released.
  std::shared_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& t = platform::Table();
    std::lock_guard guard(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    t.objects.erase(it);
  }
  return object->OnCloseHandle();
}

}  // namespace win
