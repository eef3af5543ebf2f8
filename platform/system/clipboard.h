// The clipboard: one process-wide store holding one global memory block per format. A thread opens
// it (OpenClipboard) before it empties, sets or reads it, and closes it after; while one thread has
// it open, another's OpenClipboard fails. Blocks given to SetClipboardData belong to the store from
// then on (it frees them when they are replaced or emptied); blocks GetClipboardData answers stay
// the store's.
//
// CF_TEXT is Windows-1252 with CR LF lines and a terminating NUL. When a system clipboard is
// installed (the SDL display does), CF_TEXT set here is offered to it as UTF-8 with LF lines, and
// text another program puts there replaces the store's contents the next time they are asked for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"
#include "platform/system/clipboard_blocks.h"

namespace win {

struct HWND__;
using HWND = HWND__*;

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;  // a bitmap handle rather than a global block
inline constexpr UINT CF_DIB = 8;     // a packed DIB (clipboard_formats.h)
inline constexpr UINT CF_WAVE = 12;   // a RIFF/WAVE image
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every block; the opener becomes the owner. Fails when the caller has not opened it.
BOOL EmptyClipboard();
// Replaces the block of the format (the old one is freed) and answers the block; null when the
// clipboard is not open by the caller or the block is not a valid handle.
HANDLE SetClipboardData(UINT format, HANDLE block);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
// The format of a name, the same for every letter case: ids from 0xC000 (the atom table's); 0 for
// a missing or empty name, or one longer than 255 characters.
UINT RegisterClipboardFormatA(const CHAR* name);

}  // namespace win

namespace platform::clipboard {

// The seam to the desktop's clipboard. Called from any thread; an implementation that must reach
// its library from one thread only keeps what it is given and answers from what it last read.
class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // The player's new text for other programs (UTF-8, LF lines).
  virtual void OfferText(const std::string& utf8) = 0;
  // The count of changes others made, and the text of the last one.
  virtual std::uint64_t ChangeCount() = 0;
  virtual std::string Text() = 0;
};

// Installs (or with null removes) the system clipboard; the store forgets what it saw of the last.
void SetSystemClipboard(SystemClipboard* desktop);

// The text conversions at that boundary: bytes the code page leaves undefined become '?', and
// characters outside it too.
std::string Windows1252ToUtf8Lines(const std::string& text);
std::string Utf8ToWindows1252Lines(const std::string& utf8);

// A format whose data is another kind of handle than a global block (CF_BITMAP): the store takes
// such handles once a releaser is installed for the format, and calls it when it lets one go.
using HandleReleaser = void (*)(win::HANDLE handle);
void SetHandleReleaser(win::UINT format, HandleReleaser releaser);

// Forgets every block and the owner, and closes the clipboard (tests).
void ResetClipboard();

}  // namespace platform::clipboard
