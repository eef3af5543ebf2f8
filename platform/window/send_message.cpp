/*
 * Hands a message to a window: by calling its procedure directly when the window belongs to the
 * calling thread, otherwise by queueing a SentMessage for the owning thread and waking it. A
 * blocking send then sleeps until the entry is marked done, delivering what arrives in its own
 * queue meanwhile, whereas a notification returns at once. Queues and window records are touched
 * under the kernel lock, and window procedures run with it released.
 */
#include "platform/window/send_message.h"

#include <algorithm>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/window_procedure_call.h"
#include "platform/window/wm_state.h"

namespace platform::wm {
namespace {

// Leaves a pending send consistent when its sender unwinds by an exception: the message is
// withdrawn when the receiver has not taken it yet, and nobody wakes the sender afterwards.
class PendingSendGuard {
 public:
  PendingSendGuard(KernelLock& lock, std::shared_ptr<SentMessage> sent,
                   std::shared_ptr<ThreadQueue> target)
      : lock_(lock), sent_(std::move(sent)), target_(std::move(target)) {}
  ~PendingSendGuard() {
    if (sent_->done) return;
    // Unwinding may begin while the lock is released, and the queue may be changed only under it.
    if (!lock_.owns_lock()) lock_.lock();
    sent_->sender_gone = true;
    auto& incoming = target_->incoming;
    // Removes by pointer identity; when the receiver has already popped the entry nothing matches,
    // and sender_gone alone records that nobody waits.
    incoming.erase(std::remove(incoming.begin(), incoming.end(), sent_), incoming.end());
  }
  PendingSendGuard(const PendingSendGuard&) = delete;
  PendingSendGuard& operator=(const PendingSendGuard&) = delete;

 private:
  KernelLock& lock_;
  std::shared_ptr<SentMessage> sent_;
  std::shared_ptr<ThreadQueue> target_;
};

}  // namespace

void DeliverOneSentLocked(KernelLock& lock, ThreadQueue& queue) {
  // This reference keeps the message alive after the pop and while the lock is released.
  std::shared_ptr<SentMessage> sent = queue.incoming.front();
  queue.incoming.pop_front();
  WindowRecord* w = FindWindowLocked(sent->hwnd);
  if (!w || w->thread_id != queue.thread_id()) {
    FinishSentLocked(*sent, 0);
    return;
  }
  win::WNDPROC proc = w->proc;
  // Declared before completion and so destroyed after it: completion can take the kernel lock for
  // itself before this object takes it back for the caller.
  KernelUnlocked unlocked(lock);
  // Completes the message also when the procedure throws, so the sender never waits for ever.
  struct Completion {
    SentMessage& sent;
    win::LRESULT result = 0;
    ~Completion() {
      KernelLock relock(KernelMutex());
      FinishSentLocked(sent, result);
    }
  } completion{*sent};
  completion.result = CallWindowProcedure(proc, sent->hwnd, sent->message, sent->wparam,
                                          sent->lparam, MessageDelivery::kSent);
}

void SendNotification(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam,
                      std::shared_ptr<void> payload) {
  win::WNDPROC proc = nullptr;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) return;
    if (w->thread_id != CurrentThreadRecord().id()) {
      auto sent = std::make_shared<SentMessage>();
      sent->hwnd = hwnd;
      sent->message = message;
      sent->wparam = wparam;
      sent->lparam = lparam;
      sent->payload = std::move(payload);
      w->queue->incoming.push_back(std::move(sent));
      w->queue->thread->Wake();
      return;
    }
    proc = w->proc;
  }
  CallWindowProcedure(proc, hwnd, message, wparam, lparam, MessageDelivery::kSent);
}

}  // namespace platform::wm

namespace win {

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace platform::wm;
  auto self = platform::CurrentThreadRecordShared();
  platform::KernelLock lock(platform::KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->IsDesktop()) return 0;
  if (w->thread_id == self->id()) {
    WNDPROC proc = w->proc;
    lock.unlock();
    return CallWindowProcedure(proc, hwnd, message, wparam, lparam,
                               platform::MessageDelivery::kSent);
  }
  // Holding the queue itself, not the window record, lets the guard reach it even if the window
  // goes during the wait.
  auto target = w->queue;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wparam = wparam;
  sent->lparam = lparam;
  sent->sender = self;
  target->incoming.push_back(sent);
  target->thread->Wake();
  std::shared_ptr<ThreadQueue> own = QueueOfLocked(self->id());
  PendingSendGuard guard(lock, sent, target);
  while (!sent->done) {
    // One message per pass, so done is tested again before another is delivered; a thread without
    // a queue just sleeps.
    if (own && !own->incoming.empty()) {
      DeliverOneSentLocked(lock, *own);
      continue;
    }
    platform::SleepOnce(lock, *self, platform::kNoDeadline);
  }
  return sent->result;
}

}  // namespace win
