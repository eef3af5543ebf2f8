// The X11 side of the display that SDL does not cover: watching a foreign window (the preview's
// parent) for resizes and destruction, reading the root window's pixels, and keeping X errors
// about windows that went away from ending the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::display::sdl {

// Ignores BadWindow, BadDrawable and BadMatch (a foreign window may go at any moment); other
// errors reach the handler that was there before. Call once X is open.
void InstallX11ErrorFilter();

class ForeignWindowWatch {
 public:
  ForeignWindowWatch() = default;
  ~ForeignWindowWatch();
  ForeignWindowWatch(const ForeignWindowWatch&) = delete;
  ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

  // Opens its own connection to DISPLAY and watches window id. False with a reason when the
  // display does not open or id names no window.
  bool Watch(std::uint64_t id, int* width, int* height, std::string* reason);
  // Reads the window's pending changes: true once it has been destroyed; *resized with its new
  // size.
  bool Gone(bool* resized, int* width, int* height);
  bool watching() const { return display_ != nullptr; }

 private:
  void* display_ = nullptr;
  std::uint64_t window_ = 0;
};

// The root window of DISPLAY as 0x00RRGGBB pixels, top row first; false when X cannot be read
// (no display, a visual other than 24 or 32-bit true colour). Any thread.
bool ReadX11Root(std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace platform::display::sdl
