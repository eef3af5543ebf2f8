/*
 * Holds the one installed display back-end and passes window and cursor changes on to it; with
 * none installed, a notification does nothing.
 */
#include "platform/window/desktop_backend.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<DesktopBackend*> g_backend{nullptr};

}  // namespace

// The release store pairs with the acquire loads below, so a thread that sees the pointer also
// sees the finished object behind it. An earlier back-end is not deleted.
void SetDesktopBackend(DesktopBackend* backend) { g_backend.store(backend, std::memory_order_release); }

void NotifyTopLevelChanged(win::HWND window) {
  if (DesktopBackend* backend = g_backend.load(std::memory_order_acquire)) {
    backend->TopLevelWindowChanged(window);
  }
}

void NotifyTopLevelDestroying(win::HWND window) {
  if (DesktopBackend* backend = g_backend.load(std::memory_order_acquire)) {
    backend->TopLevelWindowDestroying(window);
  }
}

void NotifyTopLevelDestroyed(win::HWND window) {
  if (DesktopBackend* backend = g_backend.load(std::memory_order_acquire)) {
    backend->TopLevelWindowDestroyed(window);
  }
}

void NotifyCursorChanged() {
  if (DesktopBackend* backend = g_backend.load(std::memory_order_acquire)) {
    backend->CursorChanged();
  }
}

}  // namespace platform
