/*
 * Mirrors the desktop's top-level windows as SDL windows and turns SDL's events into desktop
 * input. Open loads and starts SDL, sizes the desktop to the displays and registers the back-end;
 * the destructor unregisters it. Other threads just note changed handles under the lock and wake
 * the main thread, where Pump takes the notes, syncs the windows, delivers events and then
 * presents. ShownWindow remembers what SDL was last told, which lets Sync find differences and
 * lets FollowWindowManager tell echoes of our own requests from moves the window manager made.
 */
#include "platform/display/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/display/sdl/sdl_clipboard.h"
#include "platform/display/sdl/library/sdl_library.h"
#include "platform/display/sdl/sdl_keys.h"
#include "platform/display/sdl/x11_watch.h"
#include "platform/window/activation.h"
#include "platform/window/cursor_position.h"
#include "platform/window/cursor_shape.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/file_drop.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/headless_modes.h"
#include "platform/window/message_queue.h"
#include "platform/window/store_access.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::display::sdl {
namespace {

// At most this many presents a second per window.
constexpr Uint64 kPresentIntervalMs = 1000 / 60;
// How long the caller may wait between pumps.
constexpr int kPumpIntervalMs = 4;
constexpr const char* kForeignHostClass = "MarqueeForeignParent";

// What SDL holds for one desktop window. The SDL pointers are owned but there is no destructor:
// Impl::Release has to run before an entry is erased. An entry may have no SDL window, as when the
// window has not been visible yet or SDL could not make one.
struct ShownWindow {
  win::HWND hwnd = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Size the texture was made with; Present makes a new one when the store's size differs.
  int texture_width = 0;
  int texture_height = 0;
  bool surface_mode = false;  // presented through the window's surface, without a renderer
  // Compared by address only and not owned: SDL frees it with the window and may replace it after
  // a resize.
  SDL_Surface* last_surface = nullptr;
  bool foreign = false;
  bool shown = false;
  bool topmost = false;
  // The next present copies everything, not just the touched rectangle. It stays set until a
  // present succeeds.
  bool redraw_all = true;
  // Last known place in desktop coordinates, right and bottom exclusive.
  win::RECT rect{};
  std::string title;
  win::HICON icon = nullptr;  // the icon given to SDL
  std::uintptr_t store_token = 0;
  // 0 until the first present, which Pump then lets through without waiting for the interval.
  Uint64 last_present = 0;
  std::vector<win::RECT> requested;  // places asked of SDL whose events may still come
};

int Width(const win::RECT& r) { return r.right - r.left; }
int Height(const win::RECT& r) { return r.bottom - r.top; }

// Copies rows of pixels; one copy where whole rows of the same format and pitch follow each other
// (several times faster than one per row).
void CopyRows(const std::uint8_t* from, std::ptrdiff_t from_step, Uint32 from_format, std::uint8_t* to, int to_pitch,
              Uint32 to_format, int width, int height) {
  // A negative size cast to std::size_t below would become a huge byte count.
  if (width <= 0 || height <= 0) return;
  if (from_format == to_format) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    // For 800 by 600 pixels a row is 3200 bytes; with both steps 3200 this is one copy of
    // 1,920,000 bytes. A negative from_step never equals the positive row size, so it goes through
    // the loop.
    if (static_cast<std::ptrdiff_t>(bytes) == from_step && from_step == to_pitch) {
      std::memcpy(to, from, bytes * static_cast<std::size_t>(height));
      return;
    }
    for (int y = 0; y < height; ++y) std::memcpy(to + static_cast<std::ptrdiff_t>(y) * to_pitch, from + y * from_step, bytes);
    return;
  }
  // Row by row, so SDL never sees from_step: it may then be negative or too large for SDL's int
  // pitch.
  for (int y = 0; y < height; ++y) {
    SDL_ConvertPixels(width, 1, from_format, from + y * from_step, width * 4, to_format,
                      to + static_cast<std::ptrdiff_t>(y) * to_pitch, to_pitch);
  }
}

// Takes Windows' standard cursor ids, such as 32513 for IDC_IBEAM. Any other id gives the arrow,
// also the 0 that UpdateCursor passes for a shape without pixels.
SDL_SystemCursor SystemCursorOf(int id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The primary display (SDL's display 0) for the screen metrics, and its sizes for the modes. The
// player's modes are logical (the X server's mode stays), so each size comes at every depth the
// desktop takes.
wm::DisplayLayout PrimaryDisplayLayout() {
  wm::DisplayLayout layout;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) == 0) {
    layout.primary_width = bounds.w;
    layout.primary_height = bounds.h;
  }
  const int count = SDL_GetNumDisplayModes(0);
  // A failed count is negative, so the loop does not run and no modes are added.
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w < 64 || m.h < 64) continue;
    // One SDL mode of 1920 by 1080 at 60 Hz gives four entries. SDL reports a refresh rate of 0
    // when it does not know it; 60 stands in.
    for (int bits : {8, 16, 24, 32}) {
      const gdi::DisplayMode mode{m.w, m.h, bits, m.refresh_rate > 0 ? m.refresh_rate : 60};
      // SDL lists modes that differ only in pixel format, which would be equal here.
      const bool seen = std::any_of(layout.modes.begin(), layout.modes.end(), [&](const gdi::DisplayMode& o) {
        return o.width == mode.width && o.height == mode.height && o.bits_per_pixel == mode.bits_per_pixel &&
               o.frequency == mode.frequency;
      });
      if (!seen) layout.modes.push_back(mode);
    }
  }
  return layout;
}

}  // namespace

struct SdlDisplay::Impl {
  // Filled by any thread, taken by Pump.
  std::mutex lock;
  std::set<win::HWND> changed;
  std::set<win::HWND> destroyed;
  // True from the start, so the first Pump sets the cursor without a notification.
  bool cursor_changed = true;
  // True from the first Wake until Pump takes the sets, so a burst of changes queues one event.
  // Atomic because Wake tests it without the lock.
  std::atomic<bool> wake_pending{false};
  Uint32 wake_event = 0;
  // The callback keeps this pointer; Impl is held by unique_ptr and so never changes its address.
  SdlClipboard clipboard{[this] { Wake(); }};

  // Main thread only.
  std::map<win::HWND, ShownWindow> windows;
  win::HWND last_top = nullptr;
  bool quit = false;
  ForeignWindowWatch foreign;
  win::HWND foreign_host = nullptr;
  KeyTranslator keys;
  std::vector<std::string> drops;
  SDL_Cursor* cursor = nullptr;
  // Set once a saver's topmost window is shown; it outranks CursorShown in UpdateCursor.
  bool cursor_hidden = false;
  // False until SDL reports the mouse, so the real pointer is not moved before that.
  bool mouse_known = false;
  win::POINT mouse{};  // where SDL last put the desktop's cursor

  void MouseAt(int x, int y) {
    InjectDesktopMouseMove(x, y);
    // Reads the position back instead of keeping x and y. If the desktop settled on another point,
    // FollowCursorPosition would otherwise take the difference for a SetCursorPos and warp the
    // pointer.
    mouse = DesktopCursor();
    mouse_known = true;
  }

  // SetCursorPos moved the desktop's cursor: the real one follows.
  void FollowCursorPosition() {
    const win::POINT at = DesktopCursor();
    if (!mouse_known || (at.x == mouse.x && at.y == mouse.y)) return;
    // Stored before the warp, so the next pump sees no difference and does not warp again.
    mouse = at;
    SDL_WarpMouseGlobal(at.x, at.y);
  }

  void Wake() {
    // An event is already queued, and the Pump that handles it will also take this change, which
    // the caller has stored before waking.
    if (wake_pending.exchange(true)) return;
    SDL_Event event{};
    event.type = wake_event;
    SDL_PushEvent(&event);
  }

  // Null for an event whose window is already destroyed, which can still be in the queue; Deliver
  // then skips the window's part.
  ShownWindow* ByWindowId(Uint32 id) {
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    if (!sdl) return nullptr;
    for (auto& [hwnd, w] : windows) {
      if (w.sdl == sdl) return &w;
    }
    return nullptr;
  }

  void Release(ShownWindow& w) {
    // The order matters: destroying a renderer also frees its textures, and both belong to the
    // window. The pointers are nulled afterwards, so a second call does nothing and Sync can build
    // the window again in the same entry.
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.sdl) SDL_DestroyWindow(w.sdl);
    w.texture = nullptr;
    w.renderer = nullptr;
    w.sdl = nullptr;
  }

  void Forget(win::HWND hwnd) {
    auto it = windows.find(hwnd);
    if (it == windows.end()) return;
    Release(it->second);
    windows.erase(it);
    // A later window may get the same handle value, and Restack must then raise it as new.
    if (last_top == hwnd) last_top = nullptr;
  }

  // A renderer with a streaming texture; where SDL has only its software renderer (no GPU, a
  // foreign window), the window's own surface instead, which takes the touched rectangles alone
  // (SDL's software renderer pushes the whole window at every present).
  bool MakeRenderer(ShownWindow& w) {
    if (!w.foreign) w.renderer = SDL_CreateRenderer(w.sdl, -1, SDL_RENDERER_ACCELERATED);
    if (w.renderer) {
      SDL_RendererInfo info{};
      // info starts zeroed, so if the query fails the renderer counts as an accelerated one and is
      // kept.
      SDL_GetRendererInfo(w.renderer, &info);
      if ((info.flags & SDL_RENDERER_SOFTWARE) == 0) return true;
      // Has to go before the surface is asked for: SDL does not allow a window surface and a
      // renderer on the same window.
      SDL_DestroyRenderer(w.renderer);
      w.renderer = nullptr;
    }
    w.surface_mode = SDL_GetWindowSurface(w.sdl) != nullptr;
    return w.surface_mode;
  }

  // Brings the SDL window into line with the desktop's window: made at first showing, hidden and
  // kept while invisible, forgotten when the window is gone or has a parent. Work that fails is
  // tried again at the window's next change.
  void Sync(win::HWND hwnd, bool saver) {
    headless::WindowDescription d{};
    if (!headless::DescribeWindow(hwnd, &d) || d.parent != nullptr) {
      Forget(hwnd);
      return;
    }
    ShownWindow& w = windows[hwnd];
    w.hwnd = hwnd;
    const bool visible = d.visible && Width(d.window_rect) > 0 && Height(d.window_rect) > 0;
    // The other program owns this window's place and size, so they are noted and nothing is sent
    // to SDL.
    if (w.foreign) {
      if (Width(d.window_rect) != Width(w.rect) || Height(d.window_rect) != Height(w.rect)) w.redraw_all = true;
      w.rect = d.window_rect;
      w.shown = visible;
      return;
    }
    if (!visible) {
      if (w.sdl && w.shown) SDL_HideWindow(w.sdl);
      w.shown = false;
      w.rect = d.window_rect;
      return;
    }
    w.topmost = (d.ex_style & win::WS_EX_TOPMOST) != 0;
    if (!w.sdl) {
      // Made hidden, so it has its renderer, title and icon before it first appears.
      Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
      if (w.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
      if (d.ex_style & win::WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
      w.title = d.text;
      w.sdl = SDL_CreateWindow(Windows1252ToUtf8(d.text).c_str(), d.window_rect.left, d.window_rect.top,
                               Width(d.window_rect), Height(d.window_rect), flags);
      if (!w.sdl || !MakeRenderer(w)) {
        Release(w);
        return;
      }
      // With rect set to the new place, the comparisons below find neither a move nor a resize for
      // a window just made.
      w.rect = d.window_rect;
      w.redraw_all = true;
    }
    if (d.text != w.title) {
      // Kept in the desktop's Windows-1252 bytes so it compares with d.text directly; SDL gets
      // UTF-8.
      w.title = d.text;
      SDL_SetWindowTitle(w.sdl, Windows1252ToUtf8(d.text).c_str());
    }
    UpdateIcon(w);
    const bool moved = d.window_rect.left != w.rect.left || d.window_rect.top != w.rect.top;
    const bool sized = Width(d.window_rect) != Width(w.rect) || Height(d.window_rect) != Height(w.rect);
    if (moved || sized) {
      // Noted before SDL is asked, for FollowWindowManager to recognise the answer. The oldest
      // goes at 16, since some requests never get an event and the list would grow.
      if (w.requested.size() >= 16) w.requested.erase(w.requested.begin());
      w.requested.push_back(d.window_rect);
    }
    if (moved) SDL_SetWindowPosition(w.sdl, d.window_rect.left, d.window_rect.top);
    if (sized) {
      SDL_SetWindowSize(w.sdl, Width(d.window_rect), Height(d.window_rect));
      w.redraw_all = true;
    }
    w.rect = d.window_rect;
    if (!w.shown) {
      SDL_ShowWindow(w.sdl);
      // A window manager may place a new window where it likes; the layer's place holds.
      SDL_SetWindowPosition(w.sdl, w.rect.left, w.rect.top);
      w.shown = true;
      w.redraw_all = true;
      // A saver takes over the screen: it goes on top, takes the keyboard and hides the pointer.
      if (saver && w.topmost) {
        SDL_RaiseWindow(w.sdl);
        SDL_SetWindowKeyboardGrab(w.sdl, SDL_TRUE);
        cursor_hidden = true;
        SDL_ShowCursor(SDL_DISABLE);
      }
    }
  }

  // The window's icon, when it has changed; SDL keeps the last one it was given.
  void UpdateIcon(ShownWindow& w) {
    win::HICON icon = nullptr;
    CursorShape shape;
    // An icon is known by its handle, so the pixels go to SDL once for each new handle.
    if (!DescribeWindowIcon(w.hwnd, &icon, &shape) || icon == w.icon || shape.width <= 0 || shape.height <= 0) return;
    // The surface borrows shape.argb without copying it, so shape has to outlive the surface. SDL
    // keeps its own copy of the icon, which is why the surface can be freed right after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(shape.argb.data(), shape.width, shape.height, 32,
                                                              shape.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(w.sdl, surface);
    SDL_FreeSurface(surface);
    w.icon = icon;
  }

  // The SDL window of the layer's topmost visible top-level window goes on top.
  void Restack() {
    win::HWND top = nullptr;
    // Takes the first match, so it relies on AllWindows listing the windows from the top down.
    for (win::HWND hwnd : headless::AllWindows()) {
      auto it = windows.find(hwnd);
      if (it != windows.end() && it->second.shown && it->second.sdl && !it->second.foreign) {
        top = hwnd;
        break;
      }
    }
    // Raised only when the top window changes; otherwise each change of any window would bring
    // ours in front of other programs' windows again.
    if (top && top != last_top) SDL_RaiseWindow(windows[top].sdl);
    last_top = top;
  }

  void UpdateCursor() {
    const bool shown = CursorShown() && !cursor_hidden;
    // Done before the shape is looked up, so hiding and showing work even when the shape cannot be
    // described.
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    CursorShape shape;
    if (!DescribeCursor(CurrentDesktopCursor(), &shape)) return;
    SDL_Cursor* made = nullptr;
    if (shape.standard_id != 0 || shape.argb.empty()) {
      made = SDL_CreateSystemCursor(SystemCursorOf(shape.standard_id));
    } else if (shape.width > 0 && shape.height > 0 &&
               shape.argb.size() >= static_cast<std::size_t>(shape.width) * shape.height) {
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(shape.argb.data(), shape.width, shape.height, 32,
                                                                shape.width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        made = SDL_CreateColorCursor(surface, shape.hot_x, shape.hot_y);
        SDL_FreeSurface(surface);
      }
    }
    // The cursor set before stays in use.
    if (!made) return;
    SDL_SetCursor(made);
    // Freed only once the new one is set: SDL falls back to its default cursor when the current
    // one is freed.
    if (cursor) SDL_FreeCursor(cursor);
    cursor = made;
  }

  // Copies what drawing touched into the window's texture (or, with SDL's software renderer, its
  // surface) and presents it; false when nothing was due.
  bool Present(ShownWindow& w, Uint64 now) {
    if (!w.shown || (!w.renderer && !w.surface_mode)) return false;
    SDL_Surface* surface = nullptr;
    if (w.surface_mode) {
      // Asked for at each present, because a pointer kept from before a resize is no longer valid.
      surface = SDL_GetWindowSurface(w.sdl);
      if (!surface) return false;
      // A new surface does not hold the old pixels, so touched rectangles alone would leave the
      // rest unpainted.
      if (surface != w.last_surface) w.redraw_all = true;
      w.last_surface = surface;
    }
    bool copied = false;
    bool convert = false;
    SDL_Rect area{0, 0, 0, 0};
    const bool read = ReadStoreChanges(w.hwnd, &w.store_token, [&](const StoreView& view) {
      int width = view.width, height = view.height;
      if (surface) {
        // The window may not have its new size yet: what fits now, the rest once it has.
        width = std::min(width, surface->w);
        height = std::min(height, surface->h);
        if (view.new_store) w.redraw_all = true;
      } else if (view.width != w.texture_width || view.height != w.texture_height || !w.texture) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        // SDL's RGB888 takes 32 bits a pixel with the top byte unused, the same layout as the
        // store's 0x00RRGGBB, so rows are copied without conversion.
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, view.width,
                                      view.height);
        w.texture_width = w.texture ? view.width : 0;
        w.texture_height = w.texture ? view.height : 0;
        w.redraw_all = true;
        if (!w.texture) return;
      }
      win::RECT t = w.redraw_all ? win::RECT{0, 0, width, height} : view.touched;
      // With a surface still 640 wide and a touched rectangle reaching 700, the copy ends at 640.
      t.right = std::min<win::LONG>(t.right, width);
      t.bottom = std::min<win::LONG>(t.bottom, height);
      // Nothing to copy leaves copied false, and Present returns without showing anything or
      // clearing redraw_all.
      if (t.right <= t.left || t.bottom <= t.top) return;
      area = {t.left, t.top, t.right - t.left, t.bottom - t.top};
      copied = true;
      // No direct pixels to read. The store is read again in converted form below, after this
      // callback has returned.
      if (!view.top) {
        convert = true;
        return;
      }
      // Signed arithmetic, as the step may be negative. At area x 10, y 2 and a step of 3200 the
      // offset is 2 * 3200 + 10 * 4 = 6440 bytes.
      const std::uint8_t* first =
          view.top + static_cast<std::ptrdiff_t>(area.y) * view.step + static_cast<std::ptrdiff_t>(area.x) * 4;
      if (surface) {
        const bool lock = SDL_MUSTLOCK(surface);
        if (lock && SDL_LockSurface(surface) != 0) return;
        // The window's surface has the screen's format, which need not be 4 bytes a pixel, so its
        // own pixel size counts here.
        auto* target = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * surface->format->BytesPerPixel;
        CopyRows(first, view.step, SDL_PIXELFORMAT_RGB888, target, surface->pitch, surface->format->format, area.w, area.h);
        if (lock) SDL_UnlockSurface(surface);
        return;
      }
      void* pixels = nullptr;
      int pitch = 0;
      // SDL returns the address of the area's corner, so no offset is added. What was there before
      // is not readable, so the whole area has to be written.
      if (SDL_LockTexture(w.texture, &area, &pixels, &pitch) != 0) return;
      CopyRows(first, view.step, SDL_PIXELFORMAT_RGB888, static_cast<std::uint8_t*>(pixels), pitch,
               SDL_PIXELFORMAT_RGB888, area.w, area.h);
      SDL_UnlockTexture(w.texture);
    });
    if (!read || !copied || (!surface && !w.texture)) return false;
    if (convert) {
      // Desktops below 32 bits: the whole store, converted.
      std::vector<std::uint32_t> pixels;
      int width = 0, height = 0;
      if (ReadWindowStore(w.hwnd, &pixels, &width, &height)) {
        if (surface) {
          const bool lock = SDL_MUSTLOCK(surface);
          if (!lock || SDL_LockSurface(surface) == 0) {
            CopyRows(reinterpret_cast<const std::uint8_t*>(pixels.data()), width * 4, SDL_PIXELFORMAT_RGB888,
                     static_cast<std::uint8_t*>(surface->pixels), surface->pitch, surface->format->format,
                     std::min(width, surface->w), std::min(height, surface->h));
            if (lock) SDL_UnlockSurface(surface);
          }
        } else if (width == w.texture_width && height == w.texture_height) {
          // The store was read a second time and may have changed size in between; pixels of
          // another size would not fit the texture.
          SDL_UpdateTexture(w.texture, nullptr, pixels.data(), width * 4);
        }
      }
      // The whole store was converted, so the whole surface has to be shown and not just the
      // touched area.
      w.redraw_all = true;
    }
    if (surface) {
      const SDL_Rect all{0, 0, surface->w, surface->h};
      SDL_UpdateWindowSurfaceRects(w.sdl, w.redraw_all ? &all : &area, 1);
    } else {
      // The whole texture each time: SDL does not promise that the back buffer keeps its contents
      // after a present.
      SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
      SDL_RenderPresent(w.renderer);
    }
    w.redraw_all = false;
    // Set only when something was shown, so a window that was idle presents its next change at
    // once.
    w.last_present = now;
    return true;
  }

  // SDL reports a place or size: the echo of one the layer asked for, or the window manager's
  // own, which the layer's window then takes (SetWindowPos notifies its thread as a move would).
  void FollowWindowManager(ShownWindow& w, int x, int y, int width, int height) {
    // A wrapped window's size comes through FollowForeignWindow instead.
    if (w.foreign) return;
    const win::RECT now{x, y, x + width, y + height};
    auto same = [&](const win::RECT& r, bool position) {
      return position ? r.left == now.left && r.top == now.top : Width(r) == width && Height(r) == height;
    };
    const bool position = x != w.rect.left || y != w.rect.top;
    // SDL has arrived at the place the layer wants, so earlier requests no longer matter.
    if (!position && Width(w.rect) == width && Height(w.rect) == height) {
      w.requested.clear();
      return;
    }
    // Say the layer moved a window to x 200 and then to 300. The event for 200 differs from rect
    // but is in the list, so it is ignored; without this the window would jump back to 200. The
    // event for 300 equals rect and clears the list.
    for (const win::RECT& r : w.requested) {
      if (same(r, position)) return;
    }
    // Updated before SetWindowPos, so the Sync that its notification leads to finds no difference
    // and does not send the place back to SDL. Deliver changes either the place or the size in one
    // call, so the other half is taken from rect.
    w.rect = position ? win::RECT{x, y, x + Width(w.rect), y + Height(w.rect)}
                      : win::RECT{w.rect.left, w.rect.top, w.rect.left + width, w.rect.top + height};
    win::SetWindowPos(w.hwnd, nullptr, w.rect.left, w.rect.top, Width(w.rect), Height(w.rect),
                      (position ? win::SWP_NOSIZE : win::SWP_NOMOVE) | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }

  // A key press waits for the text SDL sends right after it; any other event ends the wait.
  void InjectKeyActions() {
    for (const KeyAction& a : keys.Take()) {
      switch (a.kind) {
        case KeyAction::kKeyDown:
          // Text that came with the press goes in together with the key; text without a press has
          // its own kind below.
          if (a.text.empty()) InjectDesktopKey(a.vk, true);
          else InjectDesktopKeyWithText(a.vk, a.text);
          break;
        case KeyAction::kKeyUp: InjectDesktopKey(a.vk, false); break;
        case KeyAction::kText: InjectDesktopText(a.text); break;
      }
    }
  }

  void EndKeyWait() {
    keys.Flush();
    InjectKeyActions();
  }

  void Deliver(const SDL_Event& e) {
    // A press still waiting for text goes in first, so the desktop gets the input in the order it
    // happened.
    if (e.type != SDL_TEXTINPUT) EndKeyWait();
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_CLIPBOARDUPDATE:
        clipboard.NoteUpdate();
        break;
      case SDL_WINDOWEVENT: {
        ShownWindow* w = ByWindowId(e.window.windowID);
        if (!w) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            // Posted as the system menu's Close would be, so the window's own procedure decides
            // whether it closes.
            win::PostMessage(w->hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The desktop may have caused this focus change itself; the test keeps it from
            // activating the window twice.
            if (!w->foreign && win::GetActiveWindow() != w->hwnd) win::SetActiveWindow(w->hwnd);
            break;
          case SDL_WINDOWEVENT_MOVED:
            FollowWindowManager(*w, e.window.data1, e.window.data2, Width(w->rect), Height(w->rect));
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            FollowWindowManager(*w, w->rect.left, w->rect.top, e.window.data1, e.window.data2);
            // Also for the echo of our own resize, since the surface may have been replaced.
            w->redraw_all = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
            w->redraw_all = true;
            break;
          default:
            break;
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        ShownWindow* w = ByWindowId(e.motion.windowID);
        // SDL counts from the window's corner and the windows have no SDL border: motion to 5, 7
        // in a window at 200, 150 is desktop point 205, 157.
        if (w) MouseAt(w->rect.left + e.motion.x, w->rect.top + e.motion.y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        ShownWindow* w = ByWindowId(e.button.windowID);
        MouseButton button;
        if (e.button.button == SDL_BUTTON_LEFT) button = MouseButton::kLeft;
        else if (e.button.button == SDL_BUTTON_RIGHT) button = MouseButton::kRight;
        else if (e.button.button == SDL_BUTTON_MIDDLE) button = MouseButton::kMiddle;
        else break;
        // The move comes first, so the button acts where it was pressed. Without a known window
        // the button still counts at the last position, so a release is not lost.
        if (w) MouseAt(w->rect.left + e.button.x, w->rect.top + e.button.y);
        InjectDesktopMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        // With natural scrolling SDL reports the values turned round; this restores the wheel's
        // own direction.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // Windows counts 120 a notch, so two notches give 240.
        if (notches != 0) InjectDesktopMouseWheel(notches * 120);
        break;
      }
      case SDL_KEYDOWN:
        // Not injected yet: SDL_TEXTINPUT may follow with the text of this press. The next event
        // or the end of the pump releases it.
        keys.KeyDown(e.key.keysym.sym, e.key.keysym.scancode);
        break;
      case SDL_KEYUP:
        keys.KeyUp(e.key.keysym.sym, e.key.keysym.scancode);
        InjectKeyActions();
        break;
      case SDL_TEXTINPUT:
        keys.Text(e.text.text);
        InjectKeyActions();
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          // Copied, because SDL allocated the name and it is freed here. Several files dropped
          // together come as one event each, so they are gathered until SDL_DROPCOMPLETE and
          // injected as one drop.
          drops.emplace_back(e.drop.file);
          SDL_free(e.drop.file);
        }
        break;
      case SDL_DROPCOMPLETE:
        if (!drops.empty()) InjectDrop(drops);
        drops.clear();
        break;
      default:
        break;
    }
  }

  void FollowForeignWindow() {
    if (!foreign.watching() || !foreign_host) return;
    bool resized = false;
    int width = 0, height = 0;
    if (foreign.Gone(&resized, &width, &height)) {
      win::HWND host = foreign_host;
      // Cleared before DestroyWindow, so nothing that runs from there or in later pumps treats the
      // dead window as the host.
      foreign_host = nullptr;
      auto it = windows.find(host);
      if (it != windows.end()) {
        // The X window is gone: its SDL window forgets it without touching X.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.renderer) SDL_DestroyRenderer(it->second.renderer);
        if (it->second.sdl) SDL_DestroyWindow(it->second.sdl);
        windows.erase(it);
      }
      // After the map entry is gone: the Forget that follows the destroy notification then finds
      // nothing to release.
      win::DestroyWindow(host);
      return;
    }
    if (resized && width > 0 && height > 0) {
      win::SetWindowPos(foreign_host, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
      // Windows whose parent is the host fill it, so they take the new size too.
      for (win::HWND child : headless::AllWindows()) {
        headless::WindowDescription d{};
        if (headless::DescribeWindow(child, &d) && d.parent == foreign_host) {
          win::SetWindowPos(child, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        }
      }
      auto it = windows.find(foreign_host);
      if (it != windows.end()) {
        // SDL learns the foreign window's size from us; its surface follows.
        SDL_SetWindowSize(it->second.sdl, width, height);
        it->second.redraw_all = true;
      }
    }
  }
};

SdlDisplay::SdlDisplay() : impl_(std::make_unique<Impl>()) {}

// reason must point to a string, as each failure writes to it. The steps are ordered: load, hints,
// start of SDL's video, and registering last, so a failure leaves no back-end behind.
std::unique_ptr<SdlDisplay> SdlDisplay::Open(std::string* reason) {
  if (!LoadSdl()) { *reason = SDL_GetError(); return nullptr; }
  // Closing the last SDL window would otherwise make SDL send SDL_QUIT, which ends the run through
  // Pump; here windows come and go while a program runs.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // Pump limits the rate itself; waiting for the screen at each window's present would hold up
  // input.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
  // A real screen only: SDL's off-screen and dummy drivers serve when they are named.
  const char* named = std::getenv("SDL_VIDEODRIVER");
  // Set but empty counts as not set. The driver has to be chosen before SDL's video starts.
  if (!named || !*named) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // With both variables set, X11 wins; with neither, SDL tries X11 and then Wayland.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && *x11 ? "x11" : wayland && *wayland ? "wayland" : "x11,wayland");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *reason = SDL_GetError();
    return nullptr;
  }
  const int displays = SDL_GetNumVideoDisplays();
  if (displays < 1) {
    *reason = SDL_GetError();
    // Balances the successful start above, as SDL counts them.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_Rect all{0, 0, 0, 0};
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    // The first display that answers starts the union. Two of 1920 by 1080 side by side give 3840
    // by 1080.
    if (all.w == 0) all = bounds;
    else SDL_UnionRect(&all, &bounds, &all);
  }
  // Also covers the case where no display gave its bounds and all is still empty.
  if (all.w < 64 || all.h < 64) all = {0, 0, 1024, 768};
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
    InstallX11ErrorFilter();
    // The screen DC reads the X screen itself.
    SetScreenReader(&ReadX11Root);
  }
  std::unique_ptr<SdlDisplay> display(new SdlDisplay);
  // Before the back-end is registered, because from then on any thread may call Wake, which uses
  // this type.
  display->impl_->wake_event = SDL_RegisterEvents(1);
  // The desktop starts at 0, 0, so its size is the union's right and bottom edge rather than its
  // width and height, at most 8192 each.
  headless::ResetDesktop(std::min(all.x + all.w, 8192), std::min(all.y + all.h, 8192), 32);
  wm::SetDisplayLayout(PrimaryDisplayLayout());
  SetDesktopBackend(display.get());
  clipboard::SetSystemClipboard(&display->impl_->clipboard);
  return display;
}

SdlDisplay::~SdlDisplay() {
  // Unregistered before anything is released, so no new calls reach an object that is being taken
  // apart. The registrations are plain pointers and would dangle otherwise.
  clipboard::SetSystemClipboard(nullptr);
  SetDesktopBackend(nullptr);
  wm::SetDisplayLayout({});
  SetScreenReader(nullptr);
  // Entries do not free their SDL objects themselves, so each is released before the map is
  // cleared.
  for (auto& [hwnd, w] : impl_->windows) impl_->Release(w);
  impl_->windows.clear();
  if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
  // SDL's video stays initialised until the process ends (a later Open takes it up again):
  // quitting it unloads the X libraries it opened while allocations of theirs are still held.
}

void SdlDisplay::TopLevelWindowChanged(win::HWND window) {
  {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->changed.insert(window);
  }
  // After the lock is released, since Pump takes the same lock.
  impl_->Wake();
}

void SdlDisplay::TopLevelWindowDestroyed(win::HWND window) {
  {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->destroyed.insert(window);
    // A change noted earlier has nothing left to sync.
    impl_->changed.erase(window);
  }
  impl_->Wake();
}

void SdlDisplay::CursorChanged() {
  {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->cursor_changed = true;
  }
  impl_->Wake();
}

// One round of the main thread's work. Returns the milliseconds the caller may wait, or -1 once
// SDL has asked to quit.
int SdlDisplay::Pump() {
  Impl& m = *impl_;
  std::set<win::HWND> changed, destroyed;
  bool cursor = false;
  {
    std::lock_guard<std::mutex> guard(m.lock);
    // The sets are taken under the lock and worked on without it: the calls below can lead to new
    // notifications, and those take this mutex, which must not be locked twice by one thread.
    changed.swap(m.changed);
    destroyed.swap(m.destroyed);
    cursor = m.cursor_changed;
    m.cursor_changed = false;
    // Cleared together with taking the sets, so a change noted from here on queues a new event.
    m.wake_pending = false;
  }
  // Destroyed before changed: when a handle value is used again within one round, the old SDL
  // window goes first and the new window gets its own.
  for (win::HWND hwnd : destroyed) m.Forget(hwnd);
  for (win::HWND hwnd : changed) m.Sync(hwnd, saver_);
  if (!changed.empty()) m.Restack();
  if (cursor) m.UpdateCursor();
  SDL_Event event;
  while (SDL_PollEvent(&event)) m.Deliver(event);
  // No more events are waiting, so a press without text goes in now rather than at the next pump.
  m.EndKeyWait();
  m.clipboard.Service();
  m.FollowForeignWindow();
  // After the events, so a move the mouse just made is not taken for a SetCursorPos.
  m.FollowCursorPosition();
  const Uint64 now = SDL_GetTicks64();
  for (auto& [hwnd, w] : m.windows) {
    // 1000 / 60 is 16 in whole milliseconds, so a window presented at 100 is due again at 116.
    // What is not due stays in the store for a later round.
    if (now - w.last_present >= kPresentIntervalMs || w.last_present == 0) m.Present(w, now);
  }
  return m.quit ? -1 : kPumpIntervalMs;
}

// Ignores the interval, for callers that need the current picture on the screen now.
void SdlDisplay::PresentAll() {
  const Uint64 now = SDL_GetTicks64();
  for (auto& [hwnd, w] : impl_->windows) impl_->Present(w, now);
}

bool SdlDisplay::WrapForeignWindow(std::uint64_t id, win::HWND* host, std::string* reason) {
  Impl& m = *impl_;
  int width = 0, height = 0;
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
    *reason = "the preview needs an X11 display";
    return false;
  }
  // Comes before SDL sees the window, as it also gives the size the host is made with.
  if (!m.foreign.Watch(id, &width, &height, reason)) return false;
  // On X11 SDL takes the window's number itself, passed in the pointer's place.
  SDL_Window* sdl = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  if (!sdl) {
    *reason = SDL_GetError();
    return false;
  }
  win::WNDCLASS host_class{};
  host_class.lpfnWndProc = &win::DefWindowProc;
  host_class.lpszClassName = kForeignHostClass;
  win::RegisterClass(&host_class);
  // The desktop's side of the wrapped window. Each dimension is at least 1, as Sync treats an
  // empty window as invisible.
  win::HWND hwnd = win::CreateWindowEx(0, kForeignHostClass, "", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                       std::max(width, 1), std::max(height, 1), nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) {
    SDL_DestroyWindow(sdl);
    *reason = "the window inside it cannot be made";
    return false;
  }
  // Filled in before the next Pump: the change noted while the host was created then finds an
  // entry marked foreign, and Sync does not make a second SDL window for it.
  ShownWindow& w = m.windows[hwnd];
  w.hwnd = hwnd;
  w.sdl = sdl;
  w.foreign = true;
  w.shown = true;
  w.rect = {0, 0, width, height};
  if (!m.MakeRenderer(w)) {
    // Releases the SDL window while the entry still exists; the desktop's window goes after it.
    m.Forget(hwnd);
    win::DestroyWindow(hwnd);
    *reason = SDL_GetError();
    return false;
  }
  // Set last, so FollowForeignWindow starts only once the host is complete.
  m.foreign_host = hwnd;
  *host = hwnd;
  return true;
}

}  // namespace platform::display::sdl
