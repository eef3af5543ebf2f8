/*
 * Talks to the X server over connections of its own, behind an error handler installed once for
 * the whole process. Xlib reports errors to that handler, which counts each one and swallows those
 * of windows that are gone; Watch compares the count before and after its query to tell whether an
 * id is good. Once Watch has succeeded, the object owns the connection until its destructor, and
 * Gone reads the events from it. ReadX11Root keeps a separate connection, shared by its callers
 * under one lock.
 */
#include "platform/display/sdl/x11_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <mutex>

namespace platform::display::sdl {
namespace {

int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;
int g_errors_seen = 0;
// The first error code of the GLX extension on this server (-1: none or not known yet). A window
// that goes while a GL renderer still swaps into it gives the GLX forms of a bad drawable.
std::atomic<int> g_glx_error_base{-1};
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadWindow = 12;

bool IsGoneWindowError(const XErrorEvent* event) {
  if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch) return true;
  // The -1 has to be ruled out first: -1 + 2 and -1 + 12 are 1 and 11, the core codes BadRequest
  // and BadAlloc, which would then be swallowed.
  const int glx = g_glx_error_base.load(std::memory_order_relaxed);
  return glx >= 0 && (event->error_code == glx + kGlxBadDrawable || event->error_code == glx + kGlxBadWindow);
}

int FilterXError(Display* display, XErrorEvent* event) {
  ++g_errors_seen;
  if (IsGoneWindowError(event)) return 0;
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void InstallX11ErrorFilter() {
  static std::once_flag once;
  // A second installation would store FilterXError as its own previous handler, and the first
  // error passed on would recurse without end.
  std::call_once(once, [] {
    XInitThreads();
    g_previous_handler = XSetErrorHandler(&FilterXError);
  });
}

ForeignWindowWatch::~ForeignWindowWatch() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool ForeignWindowWatch::Watch(std::uint64_t id, int* width, int* height, std::string* reason) {
  InstallX11ErrorFilter();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *reason = "the X display does not open";
    return false;
  }
  int glx_opcode = 0;
  int glx_event = 0;
  int glx_error = 0;
  if (XQueryExtension(display, "GLX", &glx_opcode, &glx_event, &glx_error)) g_glx_error_base = glx_error;
  XSync(display, False);
  // The sync above has brought in the errors of earlier requests, so a higher count after the next
  // sync is put down to this id.
  const int before = g_errors_seen;
  XWindowAttributes attributes{};
  const Status ok = id != 0 && id <= 0xFFFFFFFFu ? XGetWindowAttributes(display, static_cast<Window>(id), &attributes) : 0;
  XSync(display, False);
  if (!ok || g_errors_seen != before) {
    XCloseDisplay(display);
    *reason = std::to_string(id) + " is not an X11 window";
    return false;
  }
  XSelectInput(display, static_cast<Window>(id), StructureNotifyMask);
  XSync(display, False);
  display_ = display;
  window_ = id;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

// A watch without a connection counts as gone. Of several resizes waiting, the last wins: 640x480
// then 800x600 reports 800x600.
bool ForeignWindowWatch::Gone(bool* resized, int* width, int* height) {
  *resized = false;
  if (!display_) return true;
  auto* display = static_cast<Display*>(display_);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == static_cast<Window>(window_)) return true;
    if (event.type == ConfigureNotify && event.xconfigure.window == static_cast<Window>(window_)) {
      *resized = true;
      *width = event.xconfigure.width;
      *height = event.xconfigure.height;
    }
  }
  return false;
}

bool ReadX11Root(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  std::lock_guard<std::mutex> guard(RootLock());
  static Display* display = nullptr;
  // A failed open is remembered too, so later calls return false without trying again.
  static bool tried = false;
  if (!tried) {
    tried = true;
    InstallX11ErrorFilter();
    display = XOpenDisplay(nullptr);
  }
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, root, &attributes)) return false;
  if (attributes.depth != 24 && attributes.depth != 32) return false;
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  // Depth 24 does not settle how pixels are stored; the copy below needs 32 bits each with red,
  // green and blue in these places.
  bool ok = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
            image->blue_mask == 0xFF;
  if (ok) {
    *width = image->width;
    *height = image->height;
    pixels->resize(static_cast<std::size_t>(image->width) * image->height);
    for (int y = 0; y < image->height; ++y) {
      // Rows may be padded, so they are stepped by bytes_per_line, not by width.
      const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
      std::uint32_t* out = pixels->data() + static_cast<std::size_t>(y) * image->width;
      // Clears the top byte: 0xFF336699 becomes 0x00336699.
      for (int x = 0; x < image->width; ++x) out[x] = row[x] & 0x00FFFFFFu;
    }
  }
  XDestroyImage(image);
  return ok;
}

}  // namespace platform::display::sdl
