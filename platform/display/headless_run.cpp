/*
 * Drives one run from outside its thread: the loop in Drive sleeps until the next input, frame or
 * end time is due, or until the thread ends. Constructing the object makes it the desktop's
 * back-end, and Start must set the zero time before Drive measures from it. Ending is only a
 * request: EndRun posts messages, and the loop goes on until the thread is gone. Window
 * notifications may store the last picture under final_lock_ for Drive to write.
 */
#include "platform/display/headless_run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/display/png_frames.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::display {
namespace {

// Lets the wait in Drive wake once the clock has recorded idleness; with a null clock it is never
// ready.
class IdleCondition : public WaitCondition {
 public:
  explicit IdleCondition(const VirtualClock* clock) : clock_(clock) {}
  bool Ready() override { return clock_ && clock_->IdleAt() != kNoDeadline; }

 private:
  const VirtualClock* clock_;
};

constexpr const char* kDialogClass = "#32770";
constexpr win::LONG kButtonTypeMask = 0x000F;
constexpr win::LONG kDefaultPushButton = 0x0001;

// The button that ends an open dialog as the user would: its Cancel, else its default push
// button; none when it has neither (a dialog without Cancel takes no WM_CLOSE).
struct Button {
  int id = 0;
  win::HWND hwnd = nullptr;
};
Button ClosingButton(win::HWND dialog) {
  Button default_button;
  for (win::HWND c = win::GetWindow(dialog, win::GW_CHILD); c != nullptr; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
    headless::WindowDescription d;
    if (!headless::DescribeWindow(c, &d) || d.class_name.size() != 6) continue;
    std::string name = d.class_name;
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (name != "BUTTON") continue;
    const int id = static_cast<int>(win::GetWindowLong(c, win::GWL_ID));
    // Cancel wins at once, even when a default button came earlier in the child order.
    if (id == win::IDCANCEL) return {id, c};
    // The low four bits of the style hold the button type: 0x50010001 & 0x000F is 1, a default
    // push button, while 0x50010003 gives 3 and is passed over. Id 0 means nothing found so far.
    if (default_button.id == 0 && (static_cast<win::LONG>(d.style) & kButtonTypeMask) == kDefaultPushButton) {
      default_button = {id, c};
    }
  }
  return default_button;
}

}  // namespace

HeadlessRun::HeadlessRun(HeadlessRunOptions options, VirtualClock* clock)
    : options_(std::move(options)), clock_(clock) {
  // From here on desktop notifications come to this object, so the destructor has to take the
  // registration back before the members go.
  SetDesktopBackend(this);
}

HeadlessRun::~HeadlessRun() {
  SetDesktopBackend(nullptr);
  if (clock_) clock_->SetHost(0);
}

void HeadlessRun::Start() {
  if (clock_) {
    clock_->SetHost(win::GetCurrentThreadId());
    clock_->ClearIdle();
  }
  start_ = NowMs();
}

std::uint64_t HeadlessRun::RunTime() const { return NowMs() - start_; }

void HeadlessRun::Report(const std::string& line) {
  if (options_.report) {
    options_.report(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

void HeadlessRun::Settle() {
  if (clock_) clock_->WaitUntilOthersSleep();
}

void HeadlessRun::TopLevelWindowChanged(win::HWND window) {
  if (options_.display) options_.display->TopLevelWindowChanged(window);
}

void HeadlessRun::TopLevelWindowDestroyed(win::HWND window) {
  if (options_.display) options_.display->TopLevelWindowDestroyed(window);
}

void HeadlessRun::CursorChanged() {
  if (options_.display) options_.display->CursorChanged();
}

void HeadlessRun::TopLevelWindowDestroying(win::HWND window) {
  if (options_.display) options_.display->TopLevelWindowDestroying(window);
  if (options_.frames.empty()) return;
  std::lock_guard guard(final_lock_);
  if (final_taken_) return;
  // A failed read leaves the flag false, so the next window to go gets another try; once a picture
  // is taken, later windows don't replace it.
  final_taken_ = ReadDesktopPixels(&final_pixels_, &final_width_, &final_height_);
}

void HeadlessRun::Deliver(const InputEvent& e) {
  bool taken = false;
  switch (e.kind) {
    case InputEvent::Kind::kMove: taken = InjectDesktopMouseMove(e.x, e.y); break;
    case InputEvent::Kind::kButton: taken = InjectDesktopMouseButton(e.button, e.down); break;
    case InputEvent::Kind::kWheel: taken = InjectDesktopMouseWheel(e.delta); break;
    case InputEvent::Kind::kKey: taken = InjectDesktopKey(static_cast<win::BYTE>(e.key), e.down); break;
    case InputEvent::Kind::kText: taken = InjectDesktopText(e.text); break;
  }
  if (!taken) Report("marquee-run: input at " + std::to_string(e.ms) + " ms: no window takes it");
}

void HeadlessRun::EndRun(const std::function<void()>& end_run) {
  // Several paths lead here, and a second call must neither ask again nor move the end time.
  if (ended_) return;
  ended_ = true;
  end_time_ = RunTime();
  if (end_run) end_run();
  // Owned windows first: an open modal box or dialog closes (as by its Cancel button) before the
  // window it belongs to.
  for (bool owned : {true, false}) {
    for (win::HWND hwnd : headless::AllWindows()) {
      headless::WindowDescription d;
      // Child windows are skipped; the first pass takes windows with an owner, the second those
      // without.
      if (!headless::DescribeWindow(hwnd, &d) || d.parent || (d.owner != nullptr) != owned) continue;
      const Button button = d.class_name == kDialogClass ? ClosingButton(hwnd) : Button{};
      if (button.id != 0) {
        // WM_COMMAND(id, BN_CLICKED) from the button, as a click sends it.
        win::PostMessage(hwnd, win::WM_COMMAND, static_cast<win::WPARAM>(button.id),
                         reinterpret_cast<win::LPARAM>(button.hwnd));
      } else {
        win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
      }
    }
  }
}

bool HeadlessRun::Drive(win::HANDLE run_thread, const std::function<void()>& end_run, std::string* error) {
  bool written = true;
  if (!options_.frames.empty() && !MakeFolders(options_.frames, error)) {
    written = false;
    // The thread still has to be waited for, so a missing folder doesn't return here: the run is
    // asked to end and the loop below goes on.
    EndRun(end_run);
  }
  std::size_t next_input = 0;
  std::uint64_t next_frame = 1;
  IdleCondition idle(clock_);
  for (;;) {
    std::uint64_t due = kNoDeadline;  // run time
    std::uint64_t work = kNoDeadline;
    if (next_input < options_.input.size()) work = options_.input[next_input].ms;
    if (!ended_) work = std::min(work, options_.end_after);
    due = work;
    if (written && !options_.frames.empty() && options_.frame_every) due = std::min(due, next_frame * options_.frame_every);
    // The clock hears of input and end time only, as absolute times; frame times are left out, so
    // a pending frame does not count as host work.
    if (clock_) clock_->SetHostWorkDue(work == kNoDeadline ? kNoDeadline : start_ + work);
    const std::uint64_t now = RunTime();
    // Work already due gives 0. The cap 0xFFFFFFFE stays one below INFINITE, so a far deadline
    // never turns into a wait without end.
    win::DWORD timeout =
        due == kNoDeadline ? win::INFINITE : static_cast<win::DWORD>(std::min<std::uint64_t>(due > now ? due - now : 0, 0xFFFFFFFEu));
    if (options_.pump) {
      const int next = options_.pump();
      if (next < 0 && !ended_) {
        EndRun(end_run);
        continue;
      }
      timeout = std::min<win::DWORD>(timeout, static_cast<win::DWORD>(next < 0 ? 4 : next));
    }
    // Idleness ends a run once; after that only the run's own end counts.
    const win::DWORD r = WaitForObjects(1, &run_thread, false, timeout, clock_ && !ended_ ? &idle : nullptr);
    if (r == win::WAIT_OBJECT_0) {
      if (!ended_) end_time_ = RunTime();
      break;
    }
    // The handle is index 0, so index 1 is the idle condition. It is passed only with a clock, so
    // clock_ is not null here.
    if (r == win::WAIT_OBJECT_0 + 1) {
      Report("marquee-run: the run is idle at " + std::to_string(clock_->IdleAt() - start_) + " ms; ended");
      EndRun(end_run);
      // From now on the host has nothing due: the run's own waits move time as they end.
      options_.input.resize(next_input);
      continue;
    }
    if (r == win::WAIT_FAILED) {
      if (!ended_) end_time_ = RunTime();
      break;
    }
    const std::uint64_t at = RunTime();
    // Order at one instant matters: input, then frames, then the end. With all three at 100 ms
    // under the virtual clock, the frame shows what the input did, since Settle runs in between.
    while (next_input < options_.input.size() && options_.input[next_input].ms <= at) {
      Settle();
      Deliver(options_.input[next_input++]);
    }
    // After a late wake-up the missed frames all show the present desktop: with frame_every 100
    // and a wake-up at 350, frames 1, 2 and 3 are written in one go.
    while (written && !options_.frames.empty() && options_.frame_every && next_frame * options_.frame_every <= at) {
      Settle();
      if (!WriteDesktopPng(FramePath(options_.frames, next_frame), error)) {
        written = false;
        EndRun(end_run);
      }
      ++next_frame;
    }
    if (!ended_ && options_.end_after <= at) {
      Settle();
      EndRun(end_run);
    }
  }
  if (written && !options_.frames.empty()) {
    std::lock_guard guard(final_lock_);
    const std::string path = options_.frames + "/final.png";
    if (final_taken_) {
      written = WriteRgbPng(path, final_pixels_, final_width_, final_height_, error);
    } else {
      written = WriteDesktopPng(path, error);
    }
  }
  return written;
}

}  // namespace platform::display
