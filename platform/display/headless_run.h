// The headless desktop's side of a run (marquee-run and the in-process tests): replays the input
// file, takes a frame of the desktop every so often, ends the run after a time or when it goes idle
// under the virtual clock, and writes final.png.
//
// Run time 0 is Start(). Frame k is taken at run time k x frame_every (virtual clock: exactly
// then, once every other thread waits; real clock: at the first moment at or after it). final.png
// shows the desktop before the first top-level window goes, or when the run ends if none does.
// Ending a run: the end callback (the host's stop request), then WM_CLOSE posted to every top-level
// window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/kernel_lock.h"
#include "platform/base/virtual_clock.h"
#include "platform/display/input_script.h"
#include "platform/window/desktop_backend.h"

namespace platform::display {

struct HeadlessRunOptions {
  std::vector<InputEvent> input;
  std::string frames;              // folder; empty: no frames
  std::uint64_t frame_every = 0;   // 0: final.png only
  std::uint64_t end_after = kNoDeadline;
  // Where messages go ("marquee-run: ..." lines); standard error when empty.
  std::function<void(const std::string&)> report;
  // A display back-end on the driving thread (SDL): hears every desktop notification, and is
  // pumped between waits; it answers how long the run may wait before the next pump, or a
  // negative value once the user quit, which ends the run as the end time does.
  DesktopBackend* display = nullptr;
  std::function<int()> pump;
};

class HeadlessRun : private DesktopBackend {
 public:
  // clock: the installed virtual clock, or null under the real clock.
  HeadlessRun(HeadlessRunOptions options, VirtualClock* clock);
  ~HeadlessRun() override;
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // Run time 0; call on the driving thread just before the run's thread starts.
  void Start();
  // Drives the run until run_thread ends; end_run asks the run to stop (once). False when a frame
  // could not be written (error says why); the run is then ended.
  bool Drive(win::HANDLE run_thread, const std::function<void()>& end_run, std::string* error);

  std::uint64_t RunTime() const;
  // The run time at which the run was asked to end, or at which it ended by itself.
  std::uint64_t EndTime() const { return end_time_; }

 private:
  void TopLevelWindowChanged(win::HWND window) override;
  void TopLevelWindowDestroyed(win::HWND window) override;
  void TopLevelWindowDestroying(win::HWND window) override;
  void CursorChanged() override;

  void Deliver(const InputEvent& event);
  void EndRun(const std::function<void()>& end_run);
  void Settle();
  void Report(const std::string& line);

  HeadlessRunOptions options_;
  VirtualClock* clock_;
  std::uint64_t start_ = 0;
  bool ended_ = false;
  std::uint64_t end_time_ = 0;
  std::mutex final_lock_;
  bool final_taken_ = false;
  std::vector<std::uint32_t> final_pixels_;
  int final_width_ = 0, final_height_ = 0;
};

}  // namespace platform::display
