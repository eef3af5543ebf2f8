// The movie window (window class "MCIWndClass"): a window that opens a movie file, shows its frames
// scaled by a zoom, plays its first sound track through the mixer (the picture following the sound
// when there is one) and answers the MCI commands and movie-window messages sent to it.
//
// Playback runs on the window's own thread from a window timer. Positions are in the time format
// set ("ms" by default, or "frames"); the start is always 0; the end does not loop. Commands that
// fail answer an MCI error; without an open movie every command fails.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Window styles of the movie window.
inline constexpr DWORD MCIWNDF_NOAUTOSIZEWINDOW = 0x0001;
inline constexpr DWORD MCIWNDF_NOPLAYBAR = 0x0002;
inline constexpr DWORD MCIWNDF_NOAUTOSIZEMOVIE = 0x0004;
inline constexpr DWORD MCIWNDF_NOMENU = 0x0008;
inline constexpr DWORD MCIWNDF_NOERRORDLG = 0x4000;

// Commands, sent as messages.
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_SEEK = 0x0807;
inline constexpr UINT MCI_STOP = 0x0808;
inline constexpr UINT MCI_PAUSE = 0x0809;
inline constexpr UINT MCI_RESUME = 0x0855;

inline constexpr UINT MCIWNDM_GETPOSITIONA = 0x0400 + 102;
inline constexpr UINT MCIWNDM_GETSTART = 0x0400 + 103;
inline constexpr UINT MCIWNDM_GETLENGTH = 0x0400 + 104;
inline constexpr UINT MCIWNDM_GETMODEA = 0x0400 + 106;
inline constexpr UINT MCIWNDM_SETZOOM = 0x0400 + 108;
inline constexpr UINT MCIWNDM_GETZOOM = 0x0400 + 109;
inline constexpr UINT MCIWNDM_SETTIMEFORMATA = 0x0400 + 119;
inline constexpr UINT MCIWNDM_GETTIMEFORMATA = 0x0400 + 120;
inline constexpr UINT MCIWNDM_SETPALETTE = 0x0400 + 127;
inline constexpr UINT MCIWNDM_PLAYREVERSE = 0x0400 + 139;

// Modes (MCIWNDM_GETMODEA answers one and writes its name).
inline constexpr LRESULT MCI_MODE_NOT_READY = 524;
inline constexpr LRESULT MCI_MODE_STOP = 525;
inline constexpr LRESULT MCI_MODE_PLAY = 526;
inline constexpr LRESULT MCI_MODE_SEEK = 528;
inline constexpr LRESULT MCI_MODE_PAUSE = 529;

// Time formats (MCIWNDM_GETTIMEFORMATA answers one and writes its name).
inline constexpr LRESULT MCI_FORMAT_MILLISECONDS = 0;
inline constexpr LRESULT MCI_FORMAT_FRAMES = 3;

// Errors the movie window answers.
inline constexpr LRESULT MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr LRESULT MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr LRESULT MCIERR_OUTOFRANGE = 282;
inline constexpr LRESULT MCIERR_BAD_TIME_FORMAT = 293;

// Creates the movie window (hidden unless WS_VISIBLE is in the style) and opens `file` (a
// Windows path; null or one that cannot be opened leaves it without a movie). With a movie the
// client area takes the movie's size. Null when the window cannot be made.
HWND MCIWndCreateA(HWND parent, HINSTANCE instance, DWORD style, const char* file);

}  // namespace win
