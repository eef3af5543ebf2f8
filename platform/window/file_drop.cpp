/*
 * Turns host files dropped at the cursor into one WM_DROPFILES and keeps their paths in a
 * process-wide table until the receiver is done with them. InjectDrop stores the entry first and
 * then posts its handle as wParam; the query calls look the entry up by that handle and DragFinish
 * erases it. The table has its own mutex, and no code here holds it together with the kernel lock
 * that guards the window records.
 */
#include "platform/window/file_drop.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/system/path_map.h"
#include "platform/window/desktop_input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform {
namespace {

struct Drop {
  std::vector<std::string> paths;
  win::POINT point{};
  bool in_client = false;
};

struct Drops {
  std::mutex lock;
  std::map<win::HDROP, std::unique_ptr<Drop>> live;
  // Handles are counted up from here and serve only as map keys, never as addresses, so a finished
  // handle does not find a later drop.
  std::uintptr_t next = 0xD000;
};

Drops& TheDrops() {
  static Drops* drops = new Drops;
  return *drops;
}

}  // namespace

bool InjectDrop(const std::vector<std::string>& host_paths) {
  auto drop = std::make_unique<Drop>();
  for (const std::string& host : host_paths) {
    // A file without a Windows path is left out and the others still drop: three files with one
    // unmapped give a count of 2.
    if (auto windows = win::paths::HostToWindows(host)) drop->paths.push_back(*windows);
  }
  if (drop->paths.empty()) return false;
  const win::POINT cursor = DesktopCursor();
  const win::HWND under = WindowFromDesktopPoint(cursor.x, cursor.y);
  win::HWND target = nullptr;
  {
    KernelLock lock(KernelMutex());
    wm::WindowRecord* w = wm::FindWindowLocked(under);
    while (w && !w->IsDesktop() && !(w->ex_style & win::WS_EX_ACCEPTFILES)) w = w->parent;
    if (!w || w->IsDesktop()) return false;
    // Only the handle leaves this block, since the record may be destroyed once the kernel lock is
    // released.
    target = w->hwnd;
    const win::POINT origin = wm::ClientOriginOnScreenLocked(w);
    const win::RECT client = wm::ClientRectLocked(w);
    // With the cursor at (250, 130) and the client origin at (200, 100) the point is (50, 30). A
    // drop on the caption gives a negative y: the window still gets the message, but in_client
    // stays false.
    drop->point = {cursor.x - origin.x, cursor.y - origin.y};
    drop->in_client = drop->point.x >= 0 && drop->point.y >= 0 && drop->point.x < client.right &&
                      drop->point.y < client.bottom;
  }
  win::HDROP handle;
  {
    Drops& d = TheDrops();
    // The entry must be in the table before the post, because the receiving thread may query the
    // handle at once.
    std::lock_guard guard(d.lock);
    handle = reinterpret_cast<win::HDROP>(d.next++);
    d.live.emplace(handle, std::move(drop));
  }
  if (win::PostMessage(target, win::WM_DROPFILES, reinterpret_cast<win::WPARAM>(handle), 0)) return true;
  // With no message delivered nobody else would release the entry.
  win::DragFinish(handle);
  return false;
}

}  // namespace platform

namespace win {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  platform::KernelLock lock(platform::KernelMutex());
  platform::wm::WindowRecord* w = platform::wm::FindWindowLocked(hwnd);
  if (!w || w->IsDesktop()) return;
  if (accept) {
    w->ex_style |= WS_EX_ACCEPTFILES;
  } else {
    w->ex_style &= ~WS_EX_ACCEPTFILES;
  }
}

UINT DragQueryFileA(HDROP handle, UINT index, CHAR* buffer, UINT size) {
  platform::Drops& d = platform::TheDrops();
  std::lock_guard guard(d.lock);
  auto it = d.live.find(handle);
  if (it == d.live.end()) return 0;
  const auto& paths = it->second->paths;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
  if (index >= paths.size()) return 0;
  const std::string& path = paths[index];
  if (!buffer) return static_cast<UINT>(path.size());
  // Must precede the subtraction below, where an unsigned size of 0 would wrap. A size of 5 copies
  // at most 4 characters and the terminator.
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP handle, POINT* point) {
  platform::Drops& d = platform::TheDrops();
  std::lock_guard guard(d.lock);
  auto it = d.live.find(handle);
  if (it == d.live.end() || !point) return FALSE;
  *point = it->second->point;
  return it->second->in_client ? TRUE : FALSE;
}

void DragFinish(HDROP handle) {
  platform::Drops& d = platform::TheDrops();
  std::lock_guard guard(d.lock);
  // Erasing an unknown or already finished handle does nothing.
  d.live.erase(handle);
}

}  // namespace win
