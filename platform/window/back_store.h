// Window pixels: every top-level window has a back store, a bitmap at the desktop's depth the
// size of its window rectangle, made when first needed, resized with the window (the old pixels
// kept at the top left, the rest left to the next paint) and freed with it. Child windows draw into
// their top-level window's store; the bitmap's own pixel lock serialises drawing threads and the
// thread that composes or presents. Internal to platform/window.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/window/wm_state.h"

namespace platform::wm {

// The store of the window's top-level window, made or resized to fit; null when the window has
// no area (or is too large for a bitmap). Kernel lock held.
win::HBITMAP EnsureStoreLocked(WindowRecord* top_level);
// Frees a top-level window's store and its kept DC. Kernel lock held.
void FreeStoreLocked(WindowRecord* window);

// A window's rectangle and client rectangle in its top-level window's coordinates (the store's).
win::RECT WindowRectInStoreLocked(const WindowRecord* window);
win::RECT ClientRectInStoreLocked(const WindowRecord* window);

// What the window's DC may touch, in store coordinates: the client area (or with whole_window the
// window rectangle) inside every ancestor's client area, less the visible siblings above with
// WS_CLIPSIBLINGS at each level, less the visible children with WS_CLIPCHILDREN; empty when the
// window is hidden. A new region handle the caller deletes.
win::HRGN VisibleRegionLocked(const WindowRecord* window, bool whole_window);

}  // namespace platform::wm
