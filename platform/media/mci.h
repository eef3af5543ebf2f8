// The Media Control Interface: mciSendCommandA with parameter blocks (no command strings) and
// mciGetErrorStringA, over the devices of platform/media: the MIDI sequencer ("sequencer" with a
// file element) and the CD audio device (type 516).
//
// Device ids are unique within the process and never 0 or -1. A command with MCI_NOTIFY leaves one
// pending notification on its device, posted as MM_MCINOTIFY (wParam the code, lParam the device id)
// to its callback window: MCI_NOTIFY_SUCCESSFUL when the play ends by itself (or at once for a
// command that completes at once); MCI_NOTIFY_ABORTED when Pause, Stop, Seek or another Play
// interrupts it; MCI_NOTIFY_SUPERSEDED when a notifying command leaves it unmet without
// interrupting it; MCI_NOTIFY_FAILURE on a device error; nothing once the device is closed. A
// command that fails leaves the pending notification as it was.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"
#include "platform/media/mci_window.h"  // the commands, modes and errors the movie window shares

namespace win {

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;
using DWORD_PTR = std::uintptr_t;

inline constexpr UINT MM_MCINOTIFY = 0x3B9;

inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_SET = 0x080D;
inline constexpr UINT MCI_STATUS = 0x0814;

inline constexpr DWORD MCI_NOTIFY = 0x1;
inline constexpr DWORD MCI_WAIT = 0x2;
inline constexpr DWORD MCI_FROM = 0x4;
inline constexpr DWORD MCI_TO = 0x8;
inline constexpr DWORD MCI_TRACK = 0x10;
inline constexpr DWORD MCI_OPEN_ELEMENT = 0x200;
inline constexpr DWORD MCI_OPEN_ALIAS = 0x400;
inline constexpr DWORD MCI_OPEN_TYPE_ID = 0x1000;
inline constexpr DWORD MCI_OPEN_TYPE = 0x2000;
inline constexpr DWORD MCI_SEEK_TO_START = 0x100;
inline constexpr DWORD MCI_SEEK_TO_END = 0x200;
inline constexpr DWORD MCI_STATUS_ITEM = 0x100;
inline constexpr DWORD MCI_SET_DOOR_OPEN = 0x100;
inline constexpr DWORD MCI_SET_DOOR_CLOSED = 0x200;
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x400;

inline constexpr DWORD MCI_STATUS_LENGTH = 1;
inline constexpr DWORD MCI_STATUS_POSITION = 2;
inline constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
inline constexpr DWORD MCI_STATUS_MODE = 4;
inline constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 5;
inline constexpr DWORD MCI_STATUS_TIME_FORMAT = 6;
inline constexpr DWORD MCI_STATUS_READY = 7;
inline constexpr DWORD MCI_STATUS_CURRENT_TRACK = 8;
inline constexpr DWORD MCI_CDA_STATUS_TYPE_TRACK = 0x4001;
inline constexpr DWORD MCI_CDA_TRACK_AUDIO = 0x440;
inline constexpr DWORD MCI_CDA_TRACK_OTHER = 0x441;

inline constexpr DWORD MCI_FORMAT_TMSF = 10;

inline constexpr UINT MCI_DEVTYPE_CD_AUDIO = 516;
inline constexpr UINT MCI_DEVTYPE_SEQUENCER = 523;

inline constexpr LRESULT MCI_MODE_RECORD = 527;
inline constexpr LRESULT MCI_MODE_OPEN = 530;

inline constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1;
inline constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 2;
inline constexpr WPARAM MCI_NOTIFY_ABORTED = 4;
inline constexpr WPARAM MCI_NOTIFY_FAILURE = 8;

inline constexpr MCIERROR MCIERR_BASE = 256;
inline constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
inline constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
inline constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
inline constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
inline constexpr MCIERROR MCIERR_INTERNAL = MCIERR_BASE + 21;
inline constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
inline constexpr MCIERROR MCIERR_DEVICE_TYPE_REQUIRED = MCIERR_BASE + 31;
inline constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
inline constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = MCIERR_BASE + 41;
inline constexpr MCIERROR MCIERR_FILENAME_REQUIRED = MCIERR_BASE + 48;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 61;
inline constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = MCIERR_BASE + 36;
inline constexpr MCIERROR MCIERR_NONAPPLICABLE_FUNCTION = MCIERR_BASE + 46;
inline constexpr MCIERROR MCIERR_SEQ_NOMIDIPRESENT = MCIERR_BASE + 87;

struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};

struct MCI_OPEN_PARMS {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  const char* lpstrDeviceType;  // a name, or the type id itself with MCI_OPEN_TYPE_ID
  const char* lpstrElementName;
  const char* lpstrAlias;
};

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};

struct MCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
};

struct MCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
};

struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
};

// params points to the parameter block of the command (null fails with MCIERR_NULL_PARAMETER_BLOCK
// where one is needed). 0 on success, else an MCIERR_ number.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);
// The text of an error (at most length - 1 bytes and a NUL); FALSE for an unknown number, which
// leaves the empty text.
BOOL mciGetErrorStringA(MCIERROR error, char* text, UINT length);

// TMSF positions: track in the low byte, then minutes, seconds, frames.
constexpr DWORD MCI_MAKE_TMSF(DWORD t, DWORD m, DWORD s, DWORD f) { return t | (m << 8) | (s << 16) | (f << 24); }
constexpr DWORD MCI_TMSF_TRACK(DWORD v) { return v & 0xFF; }
constexpr DWORD MCI_TMSF_MINUTE(DWORD v) { return (v >> 8) & 0xFF; }
constexpr DWORD MCI_TMSF_SECOND(DWORD v) { return (v >> 16) & 0xFF; }
constexpr DWORD MCI_TMSF_FRAME(DWORD v) { return (v >> 24) & 0xFF; }

}  // namespace win

namespace platform::media {

// Before a program ends: the notification thread stops (it parks for good), so that no device is
// polled or rendered while the process's exit tears the libraries down. The exit handler does the
// same for a program that does not call this.
void StopMciNotifier();

}  // namespace platform::media
