// libX11, opened the first time the SDL display watches a foreign window or reads the X root: a
// headless run never loads it (nor the libraries behind it). Every Xlib function the back-end
// calls is defined here under its own name and declaration and forwards to the library; until it
// is loaded (and when it cannot be) each answers as Xlib does when it fails, so the display does
// not open.
#include <cstddef>

#include <X11/Xlib.h>

#include "platform/base/lazy_library.h"

#ifndef X11_SONAME
#error "the soname of libX11 comes from the build (platform/display/sdl/CMakeLists.txt)"
#endif

namespace platform::display::sdl {
namespace {

enum File : std::size_t { kX11 };

constexpr LazyLibraryFile kFiles[] = {{X11_SONAME, "MARQUEE_SONAME_X11"}};

// F(file, result, name, (parameters), (arguments), answer when not loaded)
#define MARQUEE_X11_CALLS(F) \
  F(kX11, int, XCloseDisplay, (Display* display), (display), 0) \
  F(kX11, XImage*, XGetImage, (Display* display, Drawable d, int x, int y, unsigned int width, unsigned int height, unsigned long plane_mask, int format), (display, d, x, y, width, height, plane_mask, format), nullptr) \
  F(kX11, Status, XGetWindowAttributes, (Display* display, Window w, XWindowAttributes* attributes), (display, w, attributes), 0) \
  F(kX11, Status, XInitThreads, (), (), 0) \
  F(kX11, int, XNextEvent, (Display* display, XEvent* event), (display, event), 0) \
  F(kX11, Display*, XOpenDisplay, (const char* name), (name), nullptr) \
  F(kX11, int, XPending, (Display* display), (display), 0) \
  F(kX11, Bool, XQueryExtension, (Display* display, const char* name, int* opcode, int* event, int* error), (display, name, opcode, event, error), False) \
  F(kX11, int, XSelectInput, (Display* display, Window w, long mask), (display, w, mask), 0) \
  F(kX11, XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler), nullptr) \
  F(kX11, int, XSync, (Display* display, Bool discard), (display, discard), 0)

struct Calls {
  MARQUEE_X11_CALLS(MARQUEE_LAZY_SLOT)
};

Calls g_calls;

bool BindCalls(LazyLibrarySet& set) { return true MARQUEE_X11_CALLS(MARQUEE_LAZY_BIND); }

constinit LazyLibrarySet g_x11(kFiles, &BindCalls);

}  // namespace
}  // namespace platform::display::sdl

#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed) \
  MARQUEE_LAZY_FORWARD(MARQUEE_LAZY_HIDDEN, platform::display::sdl::g_x11, platform::display::sdl::g_calls, result, name, parameters, arguments, failed)
MARQUEE_X11_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD
