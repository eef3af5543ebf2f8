// The movie controller: playback, selection, looping and volume of one movie through MCDoAction,
// and the edit calls (cut, copy, paste, clear, one level of undo) over the process-wide scrap.
#pragma once

#include "platform/media/movie_engine.h"
#include "platform/window/window_types.h"

namespace qt {

struct MovieControllerRecord;
using MovieController = MovieControllerRecord*;
using ComponentResult = long;

// Controller flags at creation.
inline constexpr long mcTopLeftMovie = 1;
inline constexpr long mcScaleMovieToFit = 2;
inline constexpr long mcWithBadge = 4;
inline constexpr long mcNotVisible = 8;

// Flags of mcActionGetFlags / mcActionSetFlags.
inline constexpr long mcFlagsUseWindowPalette = 8;

// Actions. Parameters: mcActionPlay the rate (a Fixed in the pointer, 0 stops); mcActionGoToTime,
// mcActionSetSelectionBegin and mcActionSetSelectionDuration a TimeRecord*; mcActionSetVolume and
// mcActionGetVolume a short* (8.8, 0x100 full); mcActionStep the frame count in the pointer;
// mcActionSetLooping, mcActionSetKeysEnabled and mcActionSetPlaySelection a Boolean in the
// pointer, their getters a Boolean*; mcActionSetFlags the flags in the pointer, mcActionGetFlags a
// long*.
inline constexpr short mcActionPlay = 8;
inline constexpr short mcActionGoToTime = 12;
inline constexpr short mcActionSetVolume = 14;
inline constexpr short mcActionGetVolume = 15;
inline constexpr short mcActionStep = 18;
inline constexpr short mcActionSetLooping = 21;
inline constexpr short mcActionGetLooping = 22;
inline constexpr short mcActionControllerSizeChanged = 26;
inline constexpr short mcActionSetSelectionBegin = 29;
inline constexpr short mcActionSetSelectionDuration = 30;
inline constexpr short mcActionSetKeysEnabled = 32;
inline constexpr short mcActionSetPlaySelection = 34;
inline constexpr short mcActionGetPlaySelection = 35;
inline constexpr short mcActionSetFlags = 38;
inline constexpr short mcActionGetFlags = 39;
inline constexpr short mcActionMovieClick = 45;
inline constexpr short mcActionResume = 47;

inline constexpr short kControllerBarHeight = 16;

// The filter sees mcActionPlay, mcActionResume, mcActionControllerSizeChanged and
// mcActionMovieClick before the controller acts; answering true swallows the action.
using MCActionFilterWithRefConProcPtr = Boolean (*)(MovieController mc, short action, void* params, long refCon);

// Events as the controller takes them. Points are in the port's own coordinates.
struct Point {
  std::int16_t v;
  std::int16_t h;
};
struct EventRecord {
  std::uint16_t what;
  std::uint32_t message;
  std::uint32_t when;
  Point where;
  std::uint16_t modifiers;
};
inline constexpr std::uint16_t nullEvent = 0;
inline constexpr std::uint16_t mouseDown = 1;
inline constexpr std::uint16_t mouseUp = 2;
inline constexpr std::uint16_t keyDown = 3;
inline constexpr std::uint16_t updateEvt = 6;

// A window message as an event: left button down and up, key down (the virtual key in `message`),
// paint as an update; everything else (timers among them) a null event. Answers true.
Boolean WinEventToMacEvent(const win::MSG* message, EventRecord* event);

MovieController NewMovieController(Movie movie, const Rect* bounds, long flags);
void DisposeMovieController(MovieController mc);
ComponentResult MCDoAction(MovieController mc, short action, void* params);
ComponentResult MCSetActionFilterWithRefCon(MovieController mc, MCActionFilterWithRefConProcPtr filter, long refCon);
ComponentResult MCEnableEditing(MovieController mc, Boolean enabled);
// 1 when the bar is visible.
ComponentResult MCGetVisible(MovieController mc);
ComponentResult MCSetVisible(MovieController mc, Boolean visible);
// Services the movie on every event (draws its frame, and the bar when visible: a play/pause
// button and a time slider along the bottom 16 pixels of the bounds). A click on the button
// plays or pauses, a click on the slider goes to its time, a click on the movie is offered to the
// filter as mcActionMovieClick. Answers 1 when the event was the controller's.
ComponentResult MCIsPlayerEvent(MovieController mc, const EventRecord* event);
ComponentResult MCSetControllerBoundsRect(MovieController mc, const Rect* bounds);
ComponentResult MCGetControllerBoundsRect(MovieController mc, Rect* bounds);

// Editing (needs MCEnableEditing). Cut and copy answer a new movie of the selection (the caller
// disposes it), or null without a selection. Paste inserts `source` (null: the scrap) at the
// selection, which it replaces, or at the current time. Undo takes back the last cut, paste or
// clear, and a second undo takes back the undo.
Movie MCCut(MovieController mc);
Movie MCCopy(MovieController mc);
ComponentResult MCPaste(MovieController mc, Movie source);
ComponentResult MCClear(MovieController mc);
ComponentResult MCUndo(MovieController mc);

}  // namespace qt
