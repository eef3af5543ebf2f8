// What a Surface needs of the window whose client area it is. The Window class implements it; tests
// use a stand-in over a headless window. A Surface also reaches the surface and the handle of a
// Window object passed to its members (Copy, Stretch, CaptureWindow) through the access functions
// that the Window class installs.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

class CIBaseClassImpl;
class CISurface;

class CISurfaceOwner {
 public:
  virtual ~CISurfaceOwner() = default;
  // The window handle, null while the window does not exist.
  virtual win::HWND GetOwnerWindowHandle() = 0;
  // The window's colour setters; they pass the COLORREF back to the surface (SetColor,
  // SetBackgroundColour).
  virtual void ApplyColor(win::COLORREF colour) = 0;
  virtual void ApplyBackColor(win::COLORREF colour) = 0;
  // The window drops its reference to the surface.
  virtual void ReleaseSurface() = 0;
  // The script object of the window, so that its deletion reaches the surface.
  virtual CIBaseClassImpl* GetOwnerObject() = 0;
};

struct WindowObjectAccess {
  CISurface* (*surfaceOf)(CIBaseClassImpl* window) = nullptr;
  win::HWND (*handleOf)(CIBaseClassImpl* window) = nullptr;
};
void SetWindowObjectAccess(const WindowObjectAccess& access);
const WindowObjectAccess& GetWindowObjectAccess();
