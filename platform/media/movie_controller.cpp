/*
 * Drives a movie through a controller: it turns window messages into events, hit-tests and draws
 * the bar, and carries out play, seek, step, volume, selection and edit commands. A controller is
 * registered from creation to disposal, and calls that act on one first check that it and its
 * movie are still live. Clicks on the bar are turned into MCDoAction calls, so they take the same
 * path as a caller's commands. Cut, clear and paste first take a snapshot, which MCUndo swaps with
 * the movie's current tracks. The lock guards the register alone, not the controllers' fields.
 */
#include "platform/media/movie_controller.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "platform/base/clock.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/media/gworld.h"
#include "platform/window/device_context.h"
#include "platform/window/window_messages.h"
#include "platform/media/movie_model.h"

namespace qt {

struct MovieControllerRecord {
  // Borrowed: disposing of the controller stops the movie but does not delete it, and the movie
  // may go first.
  Movie movie = nullptr;
  Rect bounds{};
  long flags = 0;         // mcActionSetFlags
  long create_flags = 0;
  bool visible = false;
  bool editing = false;
  bool keys = false;
  std::int16_t volume = 0x100;
  MCActionFilterWithRefConProcPtr filter = nullptr;
  long ref_con = 0;
  // One level of undo: the movie's edit lists and selection before the last edit.
  std::unique_ptr<MovieRecord> undo;
};

namespace {

std::mutex g_lock;
// Allocated once and never deleted, so it remains usable while other statics are being destroyed
// at exit.
std::set<MovieController>& Live() {
  static auto* live = new std::set<MovieController>;
  return *live;
}

// The address is looked up before it is dereferenced, so a disposed handle is rejected without
// reading freed memory. The movie is tested as well because it can be disposed of separately.
bool IsLive(MovieController mc) {
  std::lock_guard<std::mutex> hold(g_lock);
  return mc && Live().count(mc) && IsLiveMovie(mc->movie);
}

constexpr ComponentResult kBadController = invalidMovie;

// True when the filter returned nonzero, which means it has dealt with the action. It runs without
// g_lock held, so a filter can call back into this controller without deadlock.
bool Filtered(MovieController mc, short action, void* params) {
  return mc->filter && mc->filter(mc, action, params, mc->ref_con) != 0;
}

TimeValue64 ToMovieTime(const TimeRecord* t) {
  if (!t) return 0;
  if (t->scale == kMovieTimeScale || t->scale <= 0) return t->value;
  // Multiplying first keeps fractions of a second: 3 at scale 2 gives one and a half times
  // kMovieTimeScale. Scales of zero or less were taken as movie units above, which also avoids
  // dividing by zero.
  return t->value * kMovieTimeScale / t->scale;
}

// A rate of 0 just stops. Otherwise the current time is first brought into the range to be played,
// which is the whole movie or, with play_selection on, the selection.
void Play(MovieController mc, Fixed rate) {
  Movie m = mc->movie;
  if (rate != 0) {
    const TimeValue64 length = m->Duration();
    TimeValue64 lo = 0;
    TimeValue64 hi = length;
    if (m->play_selection && m->selection_duration > 0) {
      // The selection may reach past the end, so both ends are clamped: with length 1000, a
      // selection of 500 from 800 plays 800 to 1000.
      lo = std::clamp<TimeValue64>(m->selection_start, 0, length);
      hi = std::clamp<TimeValue64>(m->selection_start + m->selection_duration, lo, length);
    }
    const TimeValue64 now = m->Now();
    // Playing on from an end starts again from the other.
    if (rate > 0 && (now >= hi || now < lo)) SetMovieTimeValue(m, static_cast<TimeValue>(lo));
    // Mirror of the forward case: a time at or before the start, or beyond the end, jumps to the
    // end, while a time exactly at the end already suits playing backwards.
    if (rate < 0 && (now <= lo || now > hi)) SetMovieTimeValue(m, static_cast<TimeValue>(hi));
  }
  // Set after the seek, so playback starts from the corrected time.
  SetMovieRate(m, rate);
}

// Stops the movie, then walks one frame at a time, because the frame length can differ between
// segments. Zero frames only stops it.
void Step(MovieController mc, long frames) {
  Movie m = mc->movie;
  SetMovieRate(m, 0);
  TimeValue64 t = m->Now();
  Track track = GetMovieIndTrackType(m, 1, VideoMediaType, movieTrackMediaType | movieTrackEnabledOnly);
  for (long i = 0; i < std::abs(frames); ++i) {
    // A tenth of a second stands in where there is no enabled video track or no segment at that
    // time.
    TimeValue64 frame = kMovieTimeScale / 10;
    TimeValue64 source_time = 0;
    // Going backwards, the frame to cross lies before t, so the time just before it is probed; t
    // itself may already belong to the next segment.
    const TimeValue64 probe = frames > 0 ? t : t - 1;
    if (track) {
      if (const Segment* s = track->SegmentAt(std::max<TimeValue64>(probe, 0), &source_time)) {
        frame = s->source->FrameDuration();
      }
    }
    t += frames > 0 ? frame : -frame;
  }
  // The walk may overrun either end, and only its result is clamped.
  SetMovieTimeValue(m, static_cast<TimeValue>(std::clamp<TimeValue64>(t, 0, m->Duration())));
}

// The movie's rectangle: the controller's bounds above the bar when the movie is scaled to fit,
// else its natural size at the bounds' top left.
void PlaceMovie(MovieController mc) {
  Rect box = mc->bounds;
  // Room for the bar is taken off only while it is shown, and never so much that the bottom rises
  // above the top.
  if (mc->visible) box.bottom = static_cast<std::int16_t>(std::max<int>(box.top, box.bottom - kControllerBarHeight));
  if (!(mc->create_flags & mcScaleMovieToFit)) {
    Rect natural{};
    // Drops the box set by an earlier placement, so that GetMovieBox reports the natural size
    // instead of returning that box.
    mc->movie->has_box = false;
    GetMovieBox(mc->movie, &natural);
    box.right = static_cast<std::int16_t>(box.left + natural.right);
    box.bottom = static_cast<std::int16_t>(box.top + natural.bottom);
  }
  SetMovieBox(mc->movie, &box);
}

void CopySelection(MovieRecord& to, const MovieRecord& from) {
  to.selection_start = from.selection_start;
  to.selection_duration = from.selection_duration;
}

// Must run before the movie is changed. It replaces the previous snapshot, and if cloning throws
// bad_alloc the previous one survives; the callers catch it.
void KeepForUndo(MovieController mc) {
  mc->undo = CloneMovie(*mc->movie);
  CopySelection(*mc->undo, *mc->movie);
}

// Drawing and hit-testing share this strip. Bounds lower than the bar give a strip as high as the
// bounds. Visibility is left to the callers.
Rect BarOf(MovieController mc) {
  Rect bar = mc->bounds;
  bar.top = static_cast<std::int16_t>(std::max<int>(bar.top, bar.bottom - kControllerBarHeight));
  return bar;
}

void Fill(win::HDC dc, int left, int top, int right, int bottom, win::COLORREF colour) {
  // DrawBar relies on this for bars too small for the button or slider, where edges cross.
  if (right <= left || bottom <= top) return;
  win::HBRUSH brush = win::CreateSolidBrush(colour);
  const win::RECT r{left, top, right, bottom};
  win::FillRect(dc, &r, brush);
  win::DeleteObject(brush);
}

// The bar: a grey strip, the button (a triangle while stopped, two bars while playing) and the
// slider with its thumb at the current time.
void DrawBar(MovieController mc) {
  CGrafPtr port = mc->movie->port;
  win::HWND window = GetPortNativeWindow(port);
  // A DC obtained from the window is released at the end; the port's own DC, used when there is no
  // window, is not.
  win::HDC dc = window ? win::GetDC(window) : GetPortHDC(port);
  if (!dc) return;
  const Rect bar = BarOf(mc);
  const int top = bar.top, left = bar.left, right = bar.right, bottom = bar.bottom;
  Fill(dc, left, top, right, bottom, 0x00C0C0C0);
  Fill(dc, left, top, right, top + 1, 0x00808080);
  const win::COLORREF ink = 0x00202020;
  if (mc->movie->rate != 0) {
    Fill(dc, left + 4, top + 4, left + 7, bottom - 3, ink);
    Fill(dc, left + 9, top + 4, left + 12, bottom - 3, ink);
  } else {
    // Seven one-pixel columns, losing a pixel at top and bottom every second column: the first
    // runs from top + 4 to bottom - 3, the last from top + 7 to bottom - 6.
    for (int x = 0; x < 7; ++x) Fill(dc, left + 5 + x, top + 4 + x / 2, left + 6 + x, bottom - 3 - x / 2, ink);
  }
  // The button is as wide as the bar is high. These slider edges must match those in
  // MCIsPlayerEvent, or clicks would miss the drawn thumb.
  const int slider_left = left + kControllerBarHeight + 2;
  const int slider_right = right - 4;
  Fill(dc, slider_left, top + 7, slider_right, top + 9, 0x00606060);
  const TimeValue64 length = mc->movie->Duration();
  if (slider_right > slider_left && length > 0) {
    // A quarter of the way through, on a slider 200 wide, the thumb is centred 50 pixels in. An
    // empty movie has no thumb, which also avoids dividing by zero.
    const int x = slider_left + static_cast<int>(mc->movie->Now() * (slider_right - slider_left) / length);
    Fill(dc, x - 2, top + 3, x + 3, bottom - 2, ink);
  }
  if (window) win::ReleaseDC(window, dc);
}

}  // namespace

// Returns 1 even for messages without a counterpart, which become a nullEvent; 0 means only that a
// pointer was null.
Boolean WinEventToMacEvent(const win::MSG* message, EventRecord* event) {
  if (!message || !event) return 0;
  *event = EventRecord{nullEvent, 0, message->time, Point{0, 0}, 0};
  // The signed cast keeps positions left of or above the client area negative: 0xFFFF becomes -1.
  // Point takes the vertical value first.
  const auto x = static_cast<std::int16_t>(message->lParam & 0xFFFF);
  const auto y = static_cast<std::int16_t>((message->lParam >> 16) & 0xFFFF);
  switch (message->message) {
    case win::WM_LBUTTONDOWN:
      event->what = mouseDown;
      event->where = Point{y, x};
      break;
    case win::WM_LBUTTONUP:
      event->what = mouseUp;
      event->where = Point{y, x};
      break;
    case win::WM_KEYDOWN:
      event->what = keyDown;
      event->message = static_cast<std::uint32_t>(message->wParam);
      break;
    case win::WM_PAINT:
      event->what = updateEvt;
      break;
    default:
      break;
  }
  return 1;
}

// Claims clicks inside the bounds and updates, and returns 0 for the rest. Any event, even a
// nullEvent, still gives the movie its time and redraws a visible bar, so idle events must be
// passed in too.
ComponentResult MCIsPlayerEvent(MovieController mc, const EventRecord* event) {
  if (!IsLive(mc) || !event) return 0;
  Movie m = mc->movie;
  ComponentResult handled = 0;
  const Rect& b = mc->bounds;
  const int x = event->where.h, y = event->where.v;
  const bool inside = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
  if (event->what == mouseDown && inside) {
    handled = 1;
    const Rect bar = BarOf(mc);
    if (mc->visible && y >= bar.top) {
      if (x < bar.left + kControllerBarHeight) {
        m->Now();  // a play that reached its end has stopped
        const Fixed current = m->rate;
        // The rate travels inside the pointer itself, as mcActionPlay expects: 0 to stop a running
        // movie, else its preferred rate.
        MCDoAction(mc, mcActionPlay,
                   reinterpret_cast<void*>(static_cast<std::intptr_t>(current != 0 ? 0 : m->preferred_rate)));
      } else {
        const int slider_left = bar.left + kControllerBarHeight + 2;
        const int slider_right = bar.right - 4;
        if (slider_right > slider_left) {
          const int at = std::clamp(x, slider_left, slider_right);
          // Inverse of the thumb position in DrawBar: 50 pixels into a slider of 200 seeks to a
          // quarter of the duration. Clicks beside the slider were clamped to its ends.
          TimeRecord to{m->Duration() * (at - slider_left) / (slider_right - slider_left), kMovieTimeScale, nullptr};
          MCDoAction(mc, mcActionGoToTime, &to);
        }
      }
    } else {
      // The filter is told of a click on the picture, but the click counts as handled whatever it
      // answers.
      Filtered(mc, mcActionMovieClick, const_cast<EventRecord*>(event));
    }
  }
  if (event->what == updateEvt) {
    UpdateMovie(m);
    handled = 1;
  }
  // Serviced before drawing, so the thumb shows the time after this event.
  MoviesTask(m, 0);
  if (mc->visible) DrawBar(mc);
  return handled;
}

MovieController NewMovieController(Movie movie, const Rect* bounds, long flags) {
  if (!IsLiveMovie(movie) || !bounds) {
    SetMoviesError(paramErr);
    return nullptr;
  }
  try {
    auto mc = std::make_unique<MovieControllerRecord>();
    mc->movie = movie;
    mc->bounds = *bounds;
    mc->visible = (flags & mcNotVisible) == 0;
    mc->create_flags = flags;
    // The controller's starting volume replaces whatever the movie had.
    movie->volume = mc->volume;
    PlaceMovie(mc.get());
    std::lock_guard<std::mutex> hold(g_lock);
    // Registered while the unique_ptr still owns the record, so a failed insertion frees it.
    // Ownership passes to the caller only on release.
    Live().insert(mc.get());
    SetMoviesError(noErr);
    return mc.release();
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return nullptr;
  }
}

void DisposeMovieController(MovieController mc) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Taking the handle out under the lock lets just one caller go on to delete it; a second
    // disposal, or a null handle, does nothing.
    if (!mc || !Live().erase(mc)) return;
  }
  if (IsLiveMovie(mc->movie)) SetMovieRate(mc->movie, 0);
  delete mc;
}

ComponentResult MCDoAction(MovieController mc, short action, void* params) {
  if (!IsLive(mc)) return kBadController;
  // Depending on the action, params is either the value itself, as for play, step and the on/off
  // switches, or a pointer, as for times, volume and the Get actions.
  const auto value = reinterpret_cast<std::intptr_t>(params);
  Movie m = mc->movie;
  switch (action) {
    case mcActionPlay:
      // Play and resume are the actions a filter can stop; the size and click notices ignore its
      // answer, and the others are not offered to it.
      if (!Filtered(mc, action, params)) Play(mc, static_cast<Fixed>(value));
      return noErr;
    case mcActionResume:
      if (!Filtered(mc, action, params)) Play(mc, m->preferred_rate);
      return noErr;
    case mcActionControllerSizeChanged:
    case mcActionMovieClick:
      Filtered(mc, action, params);
      return noErr;
    case mcActionGoToTime:
      // A null time seeks to the start, and times outside the movie are clamped to it.
      SetMovieTimeValue(m, static_cast<TimeValue>(std::clamp<TimeValue64>(ToMovieTime(static_cast<TimeRecord*>(params)), 0,
                                                                           m->Duration())));
      return noErr;
    case mcActionSetVolume:
      if (!params) return paramErr;
      mc->volume = *static_cast<std::int16_t*>(params);
      m->volume = mc->volume;
      // Services the sound at once instead of leaving the new volume to the next MoviesTask.
      ServiceMovieSound(*m);
      return noErr;
    case mcActionGetVolume:
      if (!params) return paramErr;
      *static_cast<std::int16_t*>(params) = mc->volume;
      return noErr;
    case mcActionStep:
      Step(mc, static_cast<long>(value));
      return noErr;
    case mcActionSetLooping:
      SetMovieLooping(m, value != 0);
      return noErr;
    case mcActionGetLooping:
      if (!params) return paramErr;
      *static_cast<Boolean*>(params) = m->looping ? 1 : 0;
      return noErr;
    case mcActionSetSelectionBegin:
      // Only negative starts are corrected here. A start past the end is kept, and Play and
      // MCPaste limit it when they use it.
      m->selection_start = std::max<TimeValue64>(0, ToMovieTime(static_cast<TimeRecord*>(params)));
      return noErr;
    case mcActionSetSelectionDuration:
      m->selection_duration = std::max<TimeValue64>(0, ToMovieTime(static_cast<TimeRecord*>(params)));
      return noErr;
    case mcActionSetKeysEnabled:
      mc->keys = value != 0;
      return noErr;
    case mcActionSetPlaySelection:
      SetMoviePlaySelection(m, value != 0);
      return noErr;
    case mcActionGetPlaySelection:
      if (!params) return paramErr;
      *static_cast<Boolean*>(params) = m->play_selection ? 1 : 0;
      return noErr;
    case mcActionSetFlags:
      mc->flags = static_cast<long>(value);
      return noErr;
    case mcActionGetFlags:
      if (!params) return paramErr;
      *static_cast<long*>(params) = mc->flags;
      return noErr;
    default:
      return paramErr;
  }
}

ComponentResult MCSetActionFilterWithRefCon(MovieController mc, MCActionFilterWithRefConProcPtr filter, long refCon) {
  if (!IsLive(mc)) return kBadController;
  // A null filter removes the current one.
  mc->filter = filter;
  mc->ref_con = refCon;
  return noErr;
}

ComponentResult MCEnableEditing(MovieController mc, Boolean enabled) {
  if (!IsLive(mc)) return kBadController;
  // Off in a new controller; copy, cut, clear, paste and undo all refuse until it is turned on.
  mc->editing = enabled != 0;
  return noErr;
}

ComponentResult MCGetVisible(MovieController mc) { return IsLive(mc) && mc->visible ? 1 : 0; }

ComponentResult MCSetVisible(MovieController mc, Boolean visible) {
  if (!IsLive(mc)) return kBadController;
  mc->visible = visible != 0;
  // Showing or hiding the bar changes the height left for the picture.
  PlaceMovie(mc);
  return noErr;
}

ComponentResult MCSetControllerBoundsRect(MovieController mc, const Rect* bounds) {
  if (!IsLive(mc) || !bounds) return paramErr;
  mc->bounds = *bounds;
  PlaceMovie(mc);
  // Sent after the movie has been placed, so the filter sees the new layout.
  Filtered(mc, mcActionControllerSizeChanged, nullptr);
  return noErr;
}

ComponentResult MCGetControllerBoundsRect(MovieController mc, Rect* bounds) {
  if (!IsLive(mc) || !bounds) return paramErr;
  *bounds = mc->bounds;
  return noErr;
}

// Returns null without setting a movies error when editing is off or nothing is selected.
Movie MCCopy(MovieController mc) {
  if (!IsLive(mc) || !mc->editing || mc->movie->selection_duration <= 0) return nullptr;
  return CopyMovieSelection(mc->movie);
}

Movie MCCut(MovieController mc) {
  if (!IsLive(mc) || !mc->editing || mc->movie->selection_duration <= 0) return nullptr;
  Movie m = mc->movie;
  // The copy and the snapshot both come before the deletion, so running out of memory in either
  // leaves the movie whole.
  Movie cut = CopyMovieSelection(m);
  if (!cut) return nullptr;
  try {
    KeepForUndo(mc);
  } catch (const std::bad_alloc&) {
    DisposeMovie(cut);
    SetMoviesError(memFullErr);
    return nullptr;
  }
  const TimeValue start = static_cast<TimeValue>(m->selection_start);
  DeleteMovieSegment(m, start, static_cast<TimeValue>(m->selection_duration));
  m->selection_duration = 0;
  SetMovieTimeValue(m, start);
  SetMoviesError(noErr);
  return cut;
}

ComponentResult MCClear(MovieController mc) {
  if (!IsLive(mc) || !mc->editing) return paramErr;
  Movie m = mc->movie;
  // An empty selection succeeds without touching the snapshot, so the previous edit can still be
  // undone.
  if (m->selection_duration <= 0) return noErr;
  try {
    KeepForUndo(mc);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  const TimeValue start = static_cast<TimeValue>(m->selection_start);
  const OSErr error = DeleteMovieSegment(m, start, static_cast<TimeValue>(m->selection_duration));
  m->selection_duration = 0;
  SetMovieTimeValue(m, start);
  return error;
}

ComponentResult MCPaste(MovieController mc, Movie source) {
  if (!IsLive(mc) || !mc->editing) return paramErr;
  // A movie made from the scrap belongs to this call and is disposed of below; one passed in stays
  // the caller's.
  Movie from = source ? source : NewMovieFromScrap(0);
  if (!from) return noErr;  // nothing to paste
  Movie m = mc->movie;
  OSErr error = noErr;
  try {
    KeepForUndo(mc);
    // With a selection the paste replaces it, starting no later than the movie's end; otherwise it
    // goes in at the current time.
    const TimeValue64 at = m->selection_duration > 0 ? std::min(m->selection_start, m->Duration()) : m->Now();
    if (m->selection_duration > 0) {
      error = DeleteMovieSegment(m, static_cast<TimeValue>(at), static_cast<TimeValue>(m->selection_duration));
    }
    const TimeValue64 length = from->Duration();
    if (error == noErr) {
      error = InsertMovieSegment(from, m, 0, static_cast<TimeValue>(length), static_cast<TimeValue>(at));
    }
    if (error == noErr) {
      // The pasted stretch becomes the selection and the time moves to its end: 300 units pasted
      // at 500 select 500 to 800 and leave the time at 800.
      m->selection_start = at;
      m->selection_duration = length;
      SetMovieTimeValue(m, static_cast<TimeValue>(at + length));
    }
  } catch (const std::bad_alloc&) {
    error = memFullErr;
  }
  if (!source) DisposeMovie(from);
  SetMoviesError(error);
  return error;
}

ComponentResult MCUndo(MovieController mc) {
  if (!IsLive(mc) || !mc->editing) return paramErr;
  if (!mc->undo) return noErr;
  Movie m = mc->movie;
  SetMovieRate(m, 0);
  // Swapping rather than copying puts the edited state in the snapshot, so a second call redoes
  // the edit.
  std::swap(m->tracks, mc->undo->tracks);
  // The tracks have changed owner, so their back pointers must follow. Left alone, the restored
  // tracks would refer to the snapshot, which the next edit destroys.
  for (const auto& t : m->tracks) t->movie = m;
  for (const auto& t : mc->undo->tracks) t->movie = mc->undo.get();
  MovieRecord selection;
  CopySelection(selection, *m);
  CopySelection(*m, *mc->undo);
  CopySelection(*mc->undo, selection);
  // The restored movie may be shorter, so the time is held to its length: 900 in a movie of 600
  // becomes 600.
  SetMovieTimeValue(m, static_cast<TimeValue>(std::min(m->base_value, m->Duration())));
  return noErr;
}

}  // namespace qt
