// The SDL2 display: each visible top-level window of the layer is a borderless SDL window that
// follows it (shown, hidden, moved, resized, raised, titled); its back store is presented through
// one renderer and one streaming XRGB8888 texture per window, copying only what drawing touched
// (under the store's own lock) and presenting at most 60 times a second per window. SDL's input
// comes back as desktop input (desktop_input.h), focus as activation, a close request as
// WM_SYSCOMMAND(SC_CLOSE) posted to the window.
//
// Every SDL call is made on the thread that opened the display (the program's main thread),
// from Pump(); other threads only record what changed and wake it with an SDL user event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/desktop_backend.h"
#include "platform/window/window_types.h"

namespace platform::display::sdl {

class SdlDisplay : public DesktopBackend {
 public:
  // Initialises SDL's video (with the display's hints) and makes the layer's desktop the union of
  // SDL's display bounds at 32 bits. Null with SDL's reason when no display opens. Main thread;
  // before any window of the layer exists (the desktop is reset).
  static std::unique_ptr<SdlDisplay> Open(std::string* reason);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Handles SDL's events, follows the windows that changed and presents what is due. Answers how
  // many milliseconds the caller may wait before calling again, or -1 once SDL asked to quit
  // (the user ended the program). Main thread.
  int Pump();

  // The screen saver's look: topmost windows hide the cursor and grab the keyboard.
  void SetSaverLook(bool saver) { saver_ = saver; }

  // Wraps the X11 window `id` as the parent of the preview: a visible top-level window of the
  // layer (owned by the calling thread) presented inside it, sized from it and following its
  // resizes, destroyed when it goes. False with a reason when id names no window.
  bool WrapForeignWindow(std::uint64_t id, win::HWND* host, std::string* reason);

  // Presents every window now, whatever is due (tests).
  void PresentAll();

  // DesktopBackend: any thread.
  void TopLevelWindowChanged(win::HWND window) override;
  void TopLevelWindowDestroyed(win::HWND window) override;
  void CursorChanged() override;

  struct Impl;

 private:
  SdlDisplay();
  std::unique_ptr<Impl> impl_;
  bool saver_ = false;
};

}  // namespace platform::display::sdl
