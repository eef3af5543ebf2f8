// The per-window records of a control class, by window handle. A window can go without
// WM_NCDESTROY (with the desktop, or with its thread): the records of the calling thread's windows
// that are gone are dropped when it makes the next control, and a handle made again replaces the
// old record. Record needs `hwnd` and `thread` members.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/window/window_types.h"
#include "platform/window/window.h"

namespace platform::controls {

template <typename Record>
class ControlRecords {
 public:
  Record* Find(win::HWND hwnd) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = records_.find(hwnd);
    return it == records_.end() ? nullptr : it->second.get();
  }

  void Add(std::unique_ptr<Record> record) {
    // Freed after the lock is given back.
    std::vector<std::unique_ptr<Record>> gone;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = records_.begin(); it != records_.end();) {
      if (it->second->thread == record->thread && !win::IsWindow(it->first)) {
        gone.push_back(std::move(it->second));
        it = records_.erase(it);
      } else {
        ++it;
      }
    }
    auto& slot = records_[record->hwnd];
    if (slot) gone.push_back(std::move(slot));
    slot = std::move(record);
  }

  std::unique_ptr<Record> Take(win::HWND hwnd) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = records_.find(hwnd);
    if (it == records_.end()) return nullptr;
    std::unique_ptr<Record> record = std::move(it->second);
    records_.erase(it);
    return record;
  }

 private:
  std::mutex lock_;
  std::unordered_map<win::HWND, std::unique_ptr<Record>> records_;
};

}  // namespace platform::controls
