#include "platform/window/window_procedure_call.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace platform::wm {
namespace {

thread_local MessageDelivery t_delivery = MessageDelivery::kSent;

class DeliveryScope {
 public:
  explicit DeliveryScope(MessageDelivery delivery) : saved_(t_delivery) { t_delivery = delivery; }
  ~DeliveryScope() { t_delivery = saved_; }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;

 private:
  MessageDelivery saved_;
};

// Whether the log is on, apart from the log so that a delivery reads it without touching the log.
constinit std::atomic<bool> g_logging{false};

// The log has a leaf lock of its own; it is taken with no other lock held.
struct MessageLog {
  std::mutex mutex;
  std::vector<LoggedMessage> entries;
};

MessageLog& Log() {
  static MessageLog* log = new MessageLog;
  return *log;
}

[[gnu::noinline]] void LogDelivery(const LoggedMessage& entry) {
  MessageLog& log = Log();
  std::lock_guard guard(log.mutex);
  log.entries.push_back(entry);
}

}  // namespace

win::LRESULT CallWindowProcedure(win::WNDPROC proc, win::HWND hwnd, win::UINT message,
                                 win::WPARAM wparam, win::LPARAM lparam, MessageDelivery delivery) {
  if (g_logging.load(std::memory_order_acquire)) [[unlikely]] {
    LogDelivery({hwnd, message, wparam, lparam, delivery});
  }
  if (!proc) return 0;
  DeliveryScope scope(delivery);
  return proc(hwnd, message, wparam, lparam);
}

MessageDelivery CurrentDelivery() { return t_delivery; }

void SetMessageLogging(bool on) {
  MessageLog& log = Log();
  std::lock_guard guard(log.mutex);
  g_logging.store(on, std::memory_order_release);
  log.entries.clear();
}

std::vector<LoggedMessage> TakeLoggedMessages() {
  MessageLog& log = Log();
  std::lock_guard guard(log.mutex);
  return std::exchange(log.entries, {});
}

}  // namespace platform::wm
