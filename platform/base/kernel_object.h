// Kernel-object handles. A HANDLE names an entry of the process's handle table, which keeps the
// object alive; CloseHandle removes the entry and lets the object's own close run. Events,
// mutexes, semaphores and threads derive from KernelObject here; other kinds (file handles)
// derive from it elsewhere and answer CloseHandle through OnCloseHandle.
//
// Handle values are multiples of 4 that are never reused, so a stale handle fails with
// ERROR_INVALID_HANDLE instead of reaching a newer object.
#pragma once

#include <memory>

#include "platform/base/win_types.h"

namespace win {

// Security descriptors are not supported: every caller passes null.
struct SECURITY_ATTRIBUTES;

BOOL CloseHandle(HANDLE handle);

}  // namespace win

namespace platform {

class KernelObject : public std::enable_shared_from_this<KernelObject> {
 public:
  virtual ~KernelObject() = default;
  // Runs when CloseHandle has taken the handle out of the table; the object itself lives on
  // while a waiting thread still holds it. Kinds that own an outside resource release it here and
  // report a failure with SetLastError and FALSE.
  virtual win::BOOL OnCloseHandle() { return win::TRUE; }
};

// Enters object into the handle table and answers its new handle.
win::HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object of a handle that is open, or null.
std::shared_ptr<KernelObject> LookupHandle(win::HANDLE handle);

// The object of an open handle when it is of kind T, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(win::HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace platform
