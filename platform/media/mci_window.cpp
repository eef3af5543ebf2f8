/*
 * Plays a movie in a window whose state, a MovieWindow, is found by window handle in a locked map.
 * MCIWndCreateA makes the window, opens the movie and shows frame 0; MovieWindowProc then passes
 * commands to Command and timer ticks to Advance. Playing records a starting frame and time, and
 * each tick works out the current frame from the time passed or from the sound track, decodes it
 * and invalidates the window, so that drawing happens later in Paint.
 */
#include "platform/media/mci_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/audio/mixer.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/clock.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/media/movie_media.h"
#include "platform/system/path_map.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/timers.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::media {
namespace {

using namespace win;

constexpr UINT_PTR kPlaybackTimer = 1;
constexpr UINT kTimerMs = 10;
constexpr std::size_t kSoundAhead = audio::kOutputRate;  // one second decoded ahead

// State of one window, kept until WM_NCDESTROY. media stays null when no movie was opened, and
// mode then stays MCI_MODE_NOT_READY. The position is held in frames whatever the time format, so
// switching formats loses nothing.
struct MovieWindow {
  HWND window = nullptr;
  std::unique_ptr<MovieMedia> media;
  bool in_frames = false;
  LRESULT mode = MCI_MODE_NOT_READY;
  int direction = 1;
  int zoom = 100;
  std::int64_t frame = 0;       // the position in frames (the frame count at the end)
  std::int64_t clock_frame = 0;  // where the clock started
  std::uint64_t clock_start = 0;
  bool with_sound = false;  // the clock follows the sound track
};

std::mutex& MapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::unordered_map<HWND, std::unique_ptr<MovieWindow>>& Windows() {
  static auto* map = new std::unordered_map<HWND, std::unique_ptr<MovieWindow>>;
  return *map;
}

// The lock covers the lookup only; the pointer stays good until WM_NCDESTROY takes the entry out.
// The answer is null during window creation, before the state is stored.
MovieWindow* Find(HWND window) {
  std::lock_guard<std::mutex> guard(MapLock());
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : it->second.get();
}

// Only a is folded to lower case, so b must already be lower case: "FRAMES" matches "frames", but
// not the other way round. Both must end together, so a prefix does not match.
bool SameText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    if (x != *b) return false;
  }
  return *a == 0 && *b == 0;
}

void CopyText(const char* text, WPARAM size, LPARAM buffer) {
  if (!buffer || size == 0) return;
  char* out = reinterpret_cast<char*>(buffer);
  const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

std::int64_t Length(const MovieWindow& w) {
  const std::int64_t frames = w.media->FrameCount();
  return w.in_frames ? frames : w.media->FrameToMs(frames);
}

std::int64_t Position(const MovieWindow& w) { return w.in_frames ? w.frame : w.media->FrameToMs(w.frame); }

// The end position equals the frame count, one past the last frame, so the frame is clamped: with
// 100 frames, position 100 shows frame 99. The window is invalidated only when a different frame
// was decoded, which keeps ticks that land on the same frame from repainting.
void Show(MovieWindow& w, std::int64_t frame) {
  if (w.media->FrameCount() <= 0) return;
  const std::int64_t shown = std::clamp<std::int64_t>(frame, 0, w.media->FrameCount() - 1);
  if (shown != w.media->ShownFrame() && w.media->DecodeFrame(shown)) InvalidateRect(w.window, nullptr, FALSE);
}

void StopSound(MovieWindow& w) {
  if (MovieSound* sound = w.media->Sound()) sound->Stop();
}

void StopPlaying(MovieWindow& w, LRESULT mode) {
  KillTimer(w.window, kPlaybackTimer);
  StopSound(w);
  w.mode = mode;
}

// Sound is used only forwards and only from a position before the end. It is moved to the frame's
// time and filled before it starts, so that playing begins with samples already decoded.
void StartClock(MovieWindow& w) {
  w.clock_frame = w.frame;
  w.clock_start = platform::NowMs();
  MovieSound* sound = w.media->Sound();
  w.with_sound = w.direction > 0 && sound && w.frame < w.media->FrameCount();
  if (w.with_sound) {
    sound->SeekTo(w.media->FrameToMs(w.frame));
    sound->Fill(kSoundAhead);
    sound->Start();
  }
}

// Stopping first lets StartClock reposition a sound track that was already running. The start is
// the current frame, so a play at the end, or a reverse play at frame 0, stops on its first tick.
LRESULT Play(MovieWindow& w, int direction) {
  StopPlaying(w, MCI_MODE_STOP);
  w.direction = direction;
  w.mode = MCI_MODE_PLAY;
  StartClock(w);
  SetTimer(w.window, kPlaybackTimer, kTimerMs, nullptr);
  return 0;
}

// One step of playback: the frame the clock has reached, shown; the end stops.
void Advance(MovieWindow& w) {
  if (w.mode != MCI_MODE_PLAY) return;
  const std::int64_t count = w.media->FrameCount();
  // Counted from the start of the play and not from the last tick, so late timer messages skip
  // frames and do not add up to a drift.
  std::int64_t elapsed_ms = static_cast<std::int64_t>(platform::NowMs() - w.clock_start);
  MovieSound* sound = w.media->Sound();
  if (w.with_sound) {
    sound->Fill(kSoundAhead);
    // The picture follows the sound.
    elapsed_ms = static_cast<std::int64_t>(sound->FramesPlayed() * 1000 / audio::kOutputRate);
  }
  // If 400 ms is 10 frames, a play begun at frame 50 is at frame 60 forwards and at frame 40 in
  // reverse.
  const std::int64_t passed = w.media->MsToFrame(elapsed_ms);
  if (w.direction > 0) {
    w.frame = std::min(w.clock_frame + passed, count);
    Show(w, w.frame);
    if (w.frame >= count) StopPlaying(w, MCI_MODE_STOP);
  } else {
    w.frame = std::max<std::int64_t>(w.clock_frame - passed, 0);
    Show(w, w.frame);
    if (w.frame <= 0) StopPlaying(w, MCI_MODE_STOP);
  }
}

// The borders are measured as window size less client size and added back, so the client area gets
// the scaled movie size. A movie 320 pixels wide at zoom 150 needs 480 client pixels; the product
// is taken in 64 bits before dividing.
void ApplyZoom(MovieWindow& w) {
  RECT window_rect{};
  RECT client{};
  GetWindowRect(w.window, &window_rect);
  GetClientRect(w.window, &client);
  const int extra_w = (window_rect.right - window_rect.left) - (client.right - client.left);
  const int extra_h = (window_rect.bottom - window_rect.top) - (client.bottom - client.top);
  const int width = static_cast<int>(static_cast<std::int64_t>(w.media->Width()) * w.zoom / 100);
  const int height = static_cast<int>(static_cast<std::int64_t>(w.media->Height()) * w.zoom / 100);
  SetWindowPos(w.window, nullptr, 0, 0, width + extra_w, height + extra_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(w.window, nullptr, FALSE);
}

void Paint(MovieWindow* w, HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (w && w->media && w->media->ShownFrame() >= 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w->media->Width();
    info.bmiHeader.biHeight = -w->media->Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int width = static_cast<int>(static_cast<std::int64_t>(w->media->Width()) * w->zoom / 100);
    const int height = static_cast<int>(static_cast<std::int64_t>(w->media->Height()) * w->zoom / 100);
    StretchDIBits(dc, 0, 0, width, height, 0, 0, w->media->Width(), w->media->Height(), w->media->Pixels().data(), &info,
                  DIB_RGB_COLORS, SRCCOPY, sizeof(info), w->media->Pixels().size());
  }
  EndPaint(window, &paint);
}

LRESULT Command(MovieWindow& w, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case MCI_PLAY:
      return Play(w, 1);
    case MCIWNDM_PLAYREVERSE:
      return Play(w, -1);
    case MCI_STOP:
      StopPlaying(w, MCI_MODE_STOP);
      return 0;
    case MCI_PAUSE:
      if (w.mode == MCI_MODE_PLAY) StopPlaying(w, MCI_MODE_PAUSE);
      return 0;
    case MCI_RESUME:
      if (w.mode != MCI_MODE_PAUSE) return 0;
      return Play(w, w.direction);
    case MCI_SEEK: {
      StopPlaying(w, MCI_MODE_STOP);
      // The target is in the current time format, as is Length. With 50 frames lasting 5000 ms,
      // 7000 is clamped to 5000 and becomes frame 50, the end position, while Show draws frame 49.
      const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(lparam), 0, Length(w));
      w.frame = w.in_frames ? to : w.media->MsToFrame(to);
      w.frame = std::min(w.frame, w.media->FrameCount());
      Show(w, w.frame);
      return 0;
    }
    case MCIWNDM_SETTIMEFORMATA: {
      const char* name = reinterpret_cast<const char*>(lparam);
      if (!name) return MCIERR_BAD_TIME_FORMAT;
      if (SameText(name, "frames")) {
        w.in_frames = true;
      } else if (SameText(name, "ms")) {
        w.in_frames = false;
      } else {
        return MCIERR_BAD_TIME_FORMAT;
      }
      return 0;
    }
    case MCIWNDM_GETTIMEFORMATA:
      CopyText(w.in_frames ? "frames" : "ms", wparam, lparam);
      return w.in_frames ? MCI_FORMAT_FRAMES : MCI_FORMAT_MILLISECONDS;
    case MCIWNDM_GETPOSITIONA:
      return static_cast<LRESULT>(Position(w));
    case MCIWNDM_GETSTART:
      return 0;
    case MCIWNDM_GETLENGTH:
      return static_cast<LRESULT>(Length(w));
    case MCIWNDM_SETZOOM:
      w.zoom = lparam > 0 && lparam <= 1000 ? static_cast<int>(lparam) : 100;
      ApplyZoom(w);
      return 0;
    case MCIWNDM_GETZOOM:
      return w.zoom;
    case MCIWNDM_SETPALETTE:
      return 0;  // frames are converted to the window's depth: nothing to realise
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

// The movie-window range also covers numbers Command has no case for; those answer
// MCIERR_UNRECOGNIZED_COMMAND once a movie is open and do not reach DefWindowProc.
bool IsCommand(UINT message) {
  return message == MCI_PLAY || message == MCI_SEEK || message == MCI_STOP || message == MCI_PAUSE ||
         message == MCI_RESUME || (message >= MCIWNDM_GETPOSITIONA && message <= MCIWNDM_PLAYREVERSE);
}

LRESULT MovieWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MovieWindow* w = Find(window);
  if (IsCommand(message)) {
    if (message == MCIWNDM_GETMODEA) {
      const LRESULT mode = w ? w->mode : MCI_MODE_NOT_READY;
      CopyText(mode == MCI_MODE_PLAY    ? "playing"
               : mode == MCI_MODE_PAUSE ? "paused"
               : mode == MCI_MODE_STOP  ? "stopped"
                                        : "not ready",
               wparam, lparam);
      return mode;
    }
    if (!w || !w->media) return MCIERR_INVALID_DEVICE_ID;
    return Command(*w, message, wparam, lparam);
  }
  switch (message) {
    case WM_TIMER:
      if (w && wparam == kPlaybackTimer) Advance(*w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(w, window);
      return 0;
    case WM_NCDESTROY: {
      // The state is taken out of the map under the lock but destroyed after the lock is released,
      // so closing the movie does not hold up lookups for other windows.
      std::unique_ptr<MovieWindow> gone;
      {
        std::lock_guard<std::mutex> guard(MapLock());
        auto it = Windows().find(window);
        if (it != Windows().end()) {
          gone = std::move(it->second);
          Windows().erase(it);
        }
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

// The class is registered again whenever it is missing (a fresh desktop drops the classes).
bool RegisterMovieClass(HINSTANCE instance) {
  WNDCLASSEX c{};
  c.cbSize = sizeof(c);
  c.lpfnWndProc = &MovieWindowProc;
  c.hInstance = instance;
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  c.lpszClassName = "MCIWndClass";
  return RegisterClassEx(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace
}  // namespace platform::media

namespace win {

HWND MCIWndCreateA(HWND parent, HINSTANCE instance, DWORD style, const char* file) {
  using namespace platform::media;
  if (!RegisterMovieClass(instance)) return nullptr;
  auto state = std::make_unique<MovieWindow>();
  if (file && *file && std::strlen(file) < 260) {
    paths::HostPath host;
    if (paths::ResolveToHost(file, host) == 0 && host.exists) state->media = MovieMedia::Open(host.path);
  }
  const DWORD shown = style & WS_VISIBLE;
  // Created hidden and sized 0 by 0; WS_VISIBLE is honoured at the end, when the size and first
  // frame are in place. Messages sent during this call find no state yet, so the window procedure
  // has to cope with a null one.
  HWND window = CreateWindowEx(0, "MCIWndClass", "", style & ~WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
  if (!window) return nullptr;
  state->window = window;
  MovieWindow* w = state.get();
  {
    std::lock_guard<std::mutex> guard(MapLock());
    Windows()[window] = std::move(state);
  }
  if (w->media) {
    w->mode = MCI_MODE_STOP;
    ApplyZoom(*w);
    Show(*w, 0);
  }
  if (shown) ShowWindow(window, SW_SHOW);
  return window;
}

}  // namespace win
