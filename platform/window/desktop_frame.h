// The composed desktop: the desktop colour (COLOR_BACKGROUND), then the visible top-level windows
// from the bottom of the Z order up (the topmost band above the rest), each from its back store.
// The screen DC draws into the frame; what it draws lasts until the next composition.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace platform {

// The desktop's pixels as 0x00RRGGBB, top row first, composed now (8-bit desktops through the
// system palette, 15- and 16-bit ones expanded by bit replication). False when there is no frame.
bool ReadDesktopPixels(std::vector<std::uint32_t>* pixels, int* width, int* height);

// A top-level window's back store as 0x00RRGGBB rows (tests and back-ends); false without one.
bool ReadWindowStore(win::HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height);

// A display back-end that can read the real screen installs its reader here: the screen DC (the
// desktop snapshot, screen captures) then shows the screen where it has the desktop's size, rather
// than the composed desktop. The reader is called with the kernel lock held and must not call the
// window manager. Null: the composed desktop.
using ScreenReader = bool (*)(std::vector<std::uint32_t>* pixels, int* width, int* height);
void SetScreenReader(ScreenReader reader);

namespace wm {
// Makes the frame fit the desktop and composes it. Kernel lock held.
win::HBITMAP ComposeDesktopLocked();
// The frame behind the screen DC: composed, then the real screen over it when a reader is
// installed. Kernel lock held.
win::HBITMAP ScreenFrameLocked();
// Frees the frame (the desktop's format changed or the desktop was reset). Kernel lock held.
void FreeDesktopFrameLocked();
}  // namespace wm

}  // namespace platform
